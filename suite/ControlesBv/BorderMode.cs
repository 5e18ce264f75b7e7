// How a bordered form is framed: fixed or sizable, without or with an owner
// window of the host.
namespace ControlesBv
{
    public enum BorderMode
    {
        SinDuennoFijo = 0,
        SinDuennoRedimensionable = 1,
        ConDuennoFijo = 2,
        ConDuennoRedimensionable = 3,
    }
}

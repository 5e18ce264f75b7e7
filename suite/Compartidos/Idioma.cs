// The language of the suite's user texts, as the host numbers it.
namespace Compartidos
{
    public enum Idioma
    {
        Espannol = 0,
        Ingles = 1,
        Italiano = 2,
    }

    public static class Idiomas
    {
        // Whether a number the host passes names one of the languages above.
        public static bool EsValido(int valor)
        {
            return valor >= 0 && valor <= (int)Idioma.Italiano;
        }
    }
}

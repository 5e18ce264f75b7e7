// Modules that load but cannot give a window, one namespace each: the entry
// class without getTypePanel, a getTypePanel that returns no Type or throws,
// panels that are not subordinate panels, lack the owner constructor, throw in
// their constructor or in Setup. A namespace without an entry class is the
// module without one.
using System;
using System.Reflection;
using System.Windows.Forms;
using Acoplables;
using Compartidos;

[assembly: AssemblyVersion("1.4.2.7")]

namespace SinMetodo
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type otroMetodo() { return typeof(Defectos.PanelBueno); }
    }
}

namespace TipoMalo
{
    public static class PrincipalSubordinadoInfo
    {
        public static object getTypePanel() { return "not a type"; }
    }
}

namespace MetodoLanza
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type getTypePanel() { throw new InvalidOperationException("getTypePanel fails"); }
    }
}

namespace NoPanel
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type getTypePanel() { return typeof(Panel); }
    }
}

namespace SinConstructor
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type getTypePanel() { return typeof(Defectos.PanelSinConstructor); }
    }
}

namespace ConstructorFalla
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type getTypePanel() { return typeof(Defectos.PanelConstructorFalla); }
    }
}

namespace SetupFalla
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type getTypePanel() { return typeof(Defectos.PanelSetupFalla); }
    }
}

namespace Defectos
{
    public class PanelBueno : PanelSubordinado
    {
        public PanelBueno(Duenno d, Idioma i, IntPtr e) : base(d, i, e) { }
    }

    public class PanelSinConstructor : PanelSubordinado
    {
    }

    public class PanelConstructorFalla : PanelSubordinado
    {
        public PanelConstructorFalla(Duenno d, Idioma i, IntPtr e) : base(d, i, e)
        {
            throw new InvalidOperationException("the panel cannot be built");
        }
    }

    public class PanelSetupFalla : PanelSubordinado
    {
        public PanelSetupFalla(Duenno d, Idioma i, IntPtr e) : base(d, i, e) { }

        public override void Setup(string[] argv)
        {
            throw new ArgumentException("bad command line");
        }
    }
}

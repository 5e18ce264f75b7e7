// Checks of the managed side run by the runtime's own launcher, outside any
// native host:
//   comprobador ensamblado       subformhost.dll's identity and record layouts
//   comprobador sin_duenno DLL   two owner-less forms of the module DLL's panel
//                                (fixed, sizable), shown until standard input closes
// Prints one line per fact ("clave valor") and exits with 0 when every check holds.
using System;
using System.Drawing;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Threading;
using System.Windows.Forms;

public static class Comprobador
{
    private static int fallos;

    private static void Hecho(string clave, object valor, bool bien)
    {
        Console.WriteLine(clave + " " + valor + (bien ? "" : " MAL"));
        if (!bien) fallos++;
    }

    public static int Main(string[] args)
    {
        if (args.Length >= 1 && args[0] == "ensamblado") Ensamblado();
        else if (args.Length >= 2 && args[0] == "sin_duenno") SinDuenno(args[1]);
        else { Console.WriteLine("uso: comprobador ensamblado | sin_duenno MODULO.dll"); return 2; }
        return fallos == 0 ? 0 : 1;
    }

    private static void Ensamblado()
    {
        Assembly a = typeof(FormSub.FormSubBelvane).Assembly;
        Hecho("nombre", a.GetName().Name, a.GetName().Name == "subformhost");
        Hecho("version", a.GetName().Version, a.GetName().Version.ToString() == "0.5.0.0");
        var cls = (CLSCompliantAttribute)Attribute.GetCustomAttribute(a, typeof(CLSCompliantAttribute));
        Hecho("cls", cls != null && cls.IsCompliant, cls != null && cls.IsCompliant);
        // The managed mirror of the host's owner record, offsets as subformhost.h pins them.
        Type info = a.GetType("FormSub.InitDependent_Info", true);
        string[] campos = { "modo", "parent", "ThreadId", "idioma", "x", "y", "visible" };
        int[] esperados = { 0, 8, 16, 20, 24, 28, 32 };
        for (int i = 0; i < campos.Length; i++)
        {
            int d = (int)Marshal.OffsetOf(info, campos[i]);
            Hecho("InitDependent_Info." + campos[i], d, d == esperados[i]);
        }
        Hecho("InitDependent_Info.tamano", Marshal.SizeOf(info), Marshal.SizeOf(info) == 40);
        Hecho("DuennoP.ThreadId", (int)Marshal.OffsetOf(typeof(FormSub.DuennoP), "ThreadId"),
              (int)Marshal.OffsetOf(typeof(FormSub.DuennoP), "ThreadId") == 8);
        Hecho("Duenno.ThreadId", (int)Marshal.OffsetOf(typeof(Acoplables.Duenno), "ThreadId"),
              (int)Marshal.OffsetOf(typeof(Acoplables.Duenno), "ThreadId") == 16);
    }

    private static void SinDuenno(string modulo)
    {
        Type panel = Assembly.LoadFrom(modulo).GetType("Muestra.PanelMuestra", true);
        var fijo = new FormSub.FormSubBelvane(panel, new string[] { "--titulo", "modo 0: sin dueno, fijo" });
        var redim = new FormSub.FormSubBelvane(panel, new string[] { "--titulo", "modo 1: sin dueno, redimensionable",
                                                                      "--redimensionable", "--minimo", "200x120" });
        Hecho("modo_fijo", (int)fijo.BorderMode, (int)fijo.BorderMode == 0);
        Hecho("modo_redimensionable", (int)redim.BorderMode, (int)redim.BorderMode == 1);
        Hecho("posicion", fijo.Location, fijo.Location == new Point(75, 141));
        Hecho("handle_antes_de_mostrar", fijo.IsHandleCreated, !fijo.IsHandleCreated);
        Hecho("fondo", fijo.BackColor.ToArgb().ToString("X8"), fijo.BackColor.ToArgb() == unchecked((int)0xFFE8E5DE));
        Hecho("minimo_redimensionable", redim.MinimumSize, redim.MinimumSize == new Size(208, 144));
        redim.Location = new Point(75, 420);
        fijo.Show();
        redim.Show();
        Application.DoEvents();
        Console.WriteLine("ventanas 0x{0:x} 0x{1:x}", fijo.Handle.ToInt64(), redim.Handle.ToInt64());
        Console.WriteLine("listo");
        Console.Out.Flush();
        // Shown until the caller closes our standard input.
        var lector = new Thread(delegate() { Console.In.ReadToEnd(); fijo.BeginInvoke(new MethodInvoker(Application.ExitThread)); });
        lector.IsBackground = true;
        lector.Start();
        Application.Run();
    }
}

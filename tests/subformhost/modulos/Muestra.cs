// The sample subordinate module: a panel that greets in the panel's language,
// lists its command line and tells its owner window what happens to it, so
// that a host (the tests, `belvane subform`) can follow it. Command line:
//   --tamano WxH      the panel's size (default 320x200)
//   --minimo WxH      its minimum size
//   --redimensionable the panel may be resized
//   --cierre a,b,...  the answers of cierra_panel in turn (0 close, 1 refuse,
//                     2 the owner decides); the last one repeats (default 0)
//   --motivo TEXT     the reason given with an answer 2
//   --titulo TEXT     the form's caption
//   --testigo HWND    a window (decimal handle) told at each cierra_panel how
//                     many thread messages were waiting in the queue of our
//                     platform layer of the panel's thread (0x605, lParam = the
//                     count): nobody reads that queue, so anything there is lost
//   --enlace TEXT     at Setup, the first link of the host's table is checked
//                     through the link exports, as a module's panel uses them
//                     (0x606, lParam = the checks that held: 1 its name is TEXT,
//                     2 two panel handles are distinct, 4 both lead to the
//                     linked form's panel, whose window is the link's, 8 both freed)
// Notices to the owner (wParam = ThreadId): 0x601 after Setup (lParam = the
// argument count), 0x602 language changed (lParam = the language), 0x603 a
// message from 0x450 on reached the bordered form (lParam = its number), 0x604
// cierra_panel answered (lParam = the answer).
using System;
using System.Drawing;
using System.Globalization;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Windows.Forms;
using Acoplables;
using Compartidos;
using ControlesBv;

[assembly: AssemblyVersion("2.3.0.33944")]

namespace Muestra
{
    public static class PrincipalSubordinadoInfo
    {
        public static Type getTypePanel()
        {
            return typeof(PanelMuestra);
        }
    }

    public class PanelMuestra : PanelSubordinado
    {
        private const int AvisoSetup = 0x601;
        private const int AvisoIdioma = 0x602;
        private const int AvisoMensaje = 0x603;
        private const int AvisoCierre = 0x604;
        private const int AvisoCola = 0x605;
        private const int AvisoEnlace = 0x606;
        private const uint PM_REMOVE = 1;
        private static readonly IntPtr SoloMensajesDelHilo = new IntPtr(-1);

        [DllImport("bvplatform")]
        private static extern int PeekMessageA(byte[] msg, IntPtr ventana, uint minimo, uint maximo, uint opciones);

        [DllImport("bvplatform")]
        private static extern int PostMessageA(IntPtr ventana, uint mensaje, UIntPtr wParam, IntPtr lParam);

        [DllImport("subformhost")]
        private static extern IntPtr get_enlace_nombre(IntPtr enlace);

        [DllImport("subformhost")]
        private static extern IntPtr get_enlace_hwnd(IntPtr enlace);

        [DllImport("subformhost")]
        private static extern ulong get_enlace_Panel(IntPtr enlace);

        private static readonly string[] Saludos = { "Hola", "Hello", "Ciao" };

        private Label saludo_;
        private Label detalle_;
        private int[] respuestas_ = { 0 };
        private int turno_;
        private string motivo_ = "El panel tiene cambios sin guardar";
        private IntPtr testigo_ = IntPtr.Zero;

        public PanelMuestra()
        {
            Construye();
        }

        public PanelMuestra(Duenno duenno, Idioma idioma, IntPtr enlaces) : base(duenno, idioma, enlaces)
        {
            Construye();
        }

        private void Construye()
        {
            BackColor = Color.FromArgb(0xD8, 0xE8, 0xF4);
            Size = new Size(320, 200);
            saludo_ = new Label();
            saludo_.Font = new Font(FontFamily.GenericSansSerif, 20f, FontStyle.Bold);
            saludo_.ForeColor = Color.FromArgb(0x20, 0x40, 0x80);
            saludo_.SetBounds(12, 12, 280, 40);
            detalle_ = new Label();
            detalle_.SetBounds(12, 60, 290, 120);
            Controls.Add(saludo_);
            Controls.Add(detalle_);
            PonTextos();
        }

        private void PonTextos()
        {
            if (saludo_ == null) return;  // the base constructor sets the language before the labels exist
            int i = (int)idioma;
            saludo_.Text = i >= 0 && i < Saludos.Length ? Saludos[i] : "?";
        }

        protected override void AplicaIdioma()
        {
            PonTextos();
            Avisa(AvisoIdioma, (int)idioma);
        }

        private static Size Tamanno(string texto)
        {
            string[] p = texto.Split('x');
            return new Size(int.Parse(p[0], CultureInfo.InvariantCulture), int.Parse(p[1], CultureInfo.InvariantCulture));
        }

        public override void Setup(string[] argv)
        {
            for (int i = 0; i < argv.Length; i++)
            {
                string a = argv[i];
                string siguiente = i + 1 < argv.Length ? argv[i + 1] : null;
                if (a == "--tamano" && siguiente != null) { Size = Tamanno(siguiente); i++; }
                else if (a == "--minimo" && siguiente != null) { MinimumSize = Tamanno(siguiente); i++; }
                else if (a == "--redimensionable") sizable = true;
                else if (a == "--cierre" && siguiente != null)
                {
                    string[] p = siguiente.Split(',');
                    respuestas_ = new int[p.Length];
                    for (int k = 0; k < p.Length; k++) respuestas_[k] = int.Parse(p[k], CultureInfo.InvariantCulture);
                    i++;
                }
                else if (a == "--motivo" && siguiente != null) { motivo_ = siguiente; i++; }
                else if (a == "--testigo" && siguiente != null)
                {
                    testigo_ = new IntPtr(long.Parse(siguiente, CultureInfo.InvariantCulture));
                    i++;
                }
                else if (a == "--enlace" && siguiente != null)
                {
                    Avisa(AvisoEnlace, CompruebaEnlace(siguiente));
                    i++;
                }
                else if (a == "--titulo" && siguiente != null)
                {
                    Form f = FindForm();
                    if (f != null) f.Text = siguiente;
                    i++;
                }
            }
            detalle_.Text = "Argumentos: " + argv.Length + "\n" + string.Join("\n", argv);
            var borde = FindForm() as FormBorde;
            if (borde != null) borde.MensajePropioRecibido += delegate(int m) { Avisa(AvisoMensaje, m); };
            Avisa(AvisoSetup, argv.Length);
        }

        private int CompruebaEnlace(string nombre)
        {
            if (enlaces == IntPtr.Zero) return 0;
            IntPtr enlace = Marshal.ReadIntPtr(enlaces);
            int r = 0;
            if (Marshal.PtrToStringUni(get_enlace_nombre(enlace)) == nombre) r |= 1;
            ulong a = get_enlace_Panel(enlace), b = get_enlace_Panel(enlace);
            if (a != 0 && b != 0 && a != b) r |= 2;
            if (a == 0 || b == 0) return r;
            GCHandle ha = GCHandle.FromIntPtr(new IntPtr((long)a)), hb = GCHandle.FromIntPtr(new IntPtr((long)b));
            var pa = ha.Target as PanelSubordinado;
            Form fa = pa != null ? pa.FindForm() : null;
            if (pa != null && pa != this && ReferenceEquals(pa, hb.Target) && fa != null && fa.Handle == get_enlace_hwnd(enlace))
                r |= 4;
            ha.Free();
            hb.Free();
            return r | 8;
        }

        public override int cierra_panel()
        {
            int r = respuestas_[Math.Min(turno_, respuestas_.Length - 1)];
            turno_++;
            if (r == 2 && P_mensaje_estado == IntPtr.Zero) P_mensaje_estado = Marshal.StringToHGlobalUni(motivo_);
            Avisa(AvisoCierre, r);
            if (testigo_ != IntPtr.Zero)
            {
                var msg = new byte[64];  // larger than the layer's MSG
                int n = 0;
                while (PeekMessageA(msg, SoloMensajesDelHilo, 0, 0, PM_REMOVE) != 0) n++;
                PostMessageA(testigo_, AvisoCola, UIntPtr.Zero, (IntPtr)n);
            }
            return r;
        }

        private void Avisa(int mensaje, int valor)
        {
            if (duenno.parent == IntPtr.Zero) return;
            PostMessageA(duenno.parent, (uint)mensaje, (UIntPtr)(uint)duenno.ThreadId, (IntPtr)valor);
        }
    }
}

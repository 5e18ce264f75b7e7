// The bordered form that holds one subordinate panel and reports the life of
// its window to the owner window of the host (the owner protocol of
// subformhost.h): the owner asks it to close (0x451), closes it (0x452) or
// sets its language (0x453); it tells the owner of a refused close (0x552),
// its activation (0x553), its size and a mouse-up on its frame (0x554) and a
// close the owner must decide (0x555). Everything runs on the form's thread.
using System;
using System.Collections.Generic;
using System.Drawing;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Windows.Forms;
using Acoplables;
using Compartidos;
using ControlesBv;

namespace FormSub
{
    public class FormSubBelvane : FormBorde
    {
        private const int PideCierre = 0x451;
        private const int CierraSinPreguntar = 0x452;
        private const int CambiaIdioma = 0x453;
        private const int CierreRechazado = 0x552;
        private const int Activacion = 0x553;
        private const int Tamanno = 0x554;
        private const int DecideDuenno = 0x555;

        // The private messages of the protocol and of the suite's forms; from
        // 0x2000 on are the toolkit's own (reflected notifications, internal
        // close, input-method messages) and the registered messages (0xC000
        // on), which the base form must see.
        private const int PrimerPropio = 0x450;
        private const int PrimerDelMarco = 0x2000;

        private static readonly Point PosicionComun = new Point(75, 141);
        private const uint ColorFondo = 0xFFE8E5DE;

        private DuennoP duenno;
        public PanelSubordinado Panel1;

        // A weak handle of this form, given to the registry of foreign windows
        // so that the owner's messages find it.
        private GCHandle registro_;
        // A form of the host's (the owned constructor) is reachable by the
        // host's messages even without an owner window.
        private bool delAnfitrion_;

        // The host thread that created the form (an id of our platform layer),
        // 0 for a form that managed code made itself; set by the host's entry
        // just before it builds a form, on the forms' thread.
        internal static int CreadorActual;
        private readonly int creador_;

        // The forms whose close ended their creator's loop; MessageLoop
        // disposes them when it returns, so their windows leave the screen.
        private static readonly List<FormSubBelvane> cerrados_ = new List<FormSubBelvane>();

        // Owned form: `owner` points at the host's InitDependent_Info, `argv`
        // at a null-terminated list of UTF-16 strings, `enlaces` at the host's
        // link table (handed to the panel unread).
        public FormSubBelvane(Type tipoPanel, IntPtr owner, IntPtr argv, IntPtr enlaces)
        {
            try
            {
                var info = (InitDependent_Info)Marshal.PtrToStructure(owner, typeof(InitDependent_Info));
                duenno.parent = info.parent;
                duenno.ThreadId = info.ThreadId;
                delAnfitrion_ = true;
                creador_ = CreadorActual;
                ConectaAvisos();
                // Out of the taskbar before the handle exists: the toolkit
                // maps a window whose taskbar flag changes, shown or not.
                ShowInTaskbar = false;
                CreateHandle();
                Location = new Point(info.x, info.y);
                Visible = info.visible != 0;
                var d = new Duenno();
                d.modo = info.modo;
                d.parent = info.parent;
                d.ThreadId = info.ThreadId;
                ConstructorInfo ctor = tipoPanel.GetConstructor(new Type[] { typeof(Duenno), typeof(Idioma), typeof(IntPtr) });
                object[] args = { d, (Idioma)info.idioma, enlaces };
                ConstruyePanel(ctor, args, Cadenas.convert_to_strings(argv));
                BorderMode = Panel1.sizable ? BorderMode.ConDuennoRedimensionable : BorderMode.ConDuennoFijo;
                comun(true);
            }
            catch
            {
                Dispose(true);
                throw;
            }
        }

        // Owner-less form, for managed code that has a panel type at hand.
        public FormSubBelvane(Type tipoPanel, string[] argv)
        {
            try
            {
                duenno.parent = IntPtr.Zero;
                ConectaAvisos();
                ConstruyePanel(tipoPanel.GetConstructor(Type.EmptyTypes), new object[0], argv);
                BorderMode = Panel1.sizable ? BorderMode.SinDuennoRedimensionable : BorderMode.SinDuennoFijo;
                comun(false);
            }
            catch
            {
                Dispose(true);
                throw;
            }
        }

        // The toolkit here never sends WM_SIZE or WM_NCACTIVATE to the window
        // procedure, so the size and activation notices come from the events
        // it raises for them.
        private void ConectaAvisos()
        {
            SizeChanged += delegate { Avisa(Tamanno, IntPtr.Zero); };
            Activated += delegate { Avisa(Activacion, (IntPtr)1); };
            Deactivate += delegate { Avisa(Activacion, IntPtr.Zero); };
        }

        private void ConstruyePanel(ConstructorInfo Panelctor, object[] args, string[] argv)
        {
            object panel = Panelctor == null ? null : Panelctor.Invoke(args);
            Panel1 = panel as PanelSubordinado;
            if (Panel1 == null)
                throw new InvalidOperationException("the module's panel type is not a PanelSubordinado with the expected constructor");
            Panel1.Location = Point.Empty;
            Panel1.TabIndex = 0;
            PanelTotal.Controls.Add(Panel1);
            Panel1.Setup(argv);
            ClientSize = new Size(Panel1.Width, Panel1.Height);
            Panel1.Dock = DockStyle.Fill;
        }

        // An owned form keeps the position its owner gave; only an owner-less
        // one goes to the common place.
        private void comun(bool conDuenno)
        {
            StartPosition = FormStartPosition.Manual;
            if (!conDuenno) Location = PosicionComun;
            BackColor = Colores.NETColor(ColorFondo);
            ResumeLayout(false);
            if (Panel1.icono != null) Icon = Panel1.icono;
        }

        public void evento(ref Message m)
        {
            switch (m.Msg)
            {
                case PideCierre:
                    Cerrar();
                    break;
                case CierraSinPreguntar:
                    Cerrar_Cerrar();
                    break;
                case CambiaIdioma:
                    // Only a language the suite has: the low byte may hold anything.
                    int valor = (int)((long)m.WParam & 0xFF);
                    if (Panel1 != null && Idiomas.EsValido(valor)) Panel1.idioma = (Idioma)valor;
                    break;
            }
        }

        protected override void WndProc(ref Message m)
        {
            if (m.Msg >= PrimerPropio && m.Msg < PrimerDelMarco)
            {
                evento(ref m);
                return;
            }
            base.WndProc(ref m);
        }

        protected override void LabelsBorde_MouseUp(object sender, MouseEventArgs e)
        {
            base.LabelsBorde_MouseUp(sender, e);
            if (duenno.parent != IntPtr.Zero)
                Nativo.Envia(duenno.parent, Tamanno, (IntPtr)duenno.ThreadId, IntPtr.Zero);
        }

        protected virtual void Cerrar_Cerrar()
        {
            if (Panel1 == null) return;
            Panel1.cerrando = false;
            LiberaTexto();
            TerminaBucle();
        }

        private void Cerrar()
        {
            if (Panel1 == null || Panel1.cerrando) return;
            Panel1.cerrando = true;
            int r = Panel1.cierra_panel();
            if (r == 2)
            {
                Avisa(DecideDuenno, Panel1.P_mensaje_estado);
            }
            else if (r == 1)
            {
                Panel1.cerrando = false;
                Avisa(CierreRechazado, (IntPtr)1);
            }
            else
            {
                LiberaTexto();
                TerminaBucle();
            }
        }

        private void LiberaTexto()
        {
            if (Panel1.P_mensaje_estado == IntPtr.Zero) return;
            Marshal.FreeHGlobal(Panel1.P_mensaje_estado);
            Panel1.P_mensaje_estado = IntPtr.Zero;
        }

        // No notice goes to a form without an owner: posted to no window it
        // would become a message of this thread that nobody reads.
        private void Avisa(int mensaje, IntPtr lParam)
        {
            if (duenno.parent == IntPtr.Zero) return;
            Nativo.Publica(duenno.parent, mensaje, (IntPtr)duenno.ThreadId, lParam);
        }

        // The close ends the creator's loop: the host's MessageLoop, or the
        // loop of the thread that runs a form managed code made.
        private void TerminaBucle()
        {
            if (creador_ == 0)
            {
                FinDeBucle.Pide(this);
                return;
            }
            lock (cerrados_)
                if (!cerrados_.Contains(this)) cerrados_.Add(this);
            Nativo.TerminaBucle(creador_);
        }

        // After the MessageLoop of host thread `creador` has returned: the forms whose close ended it.
        internal static void DisponeCerrados(int creador)
        {
            var estos = new List<FormSubBelvane>();
            lock (cerrados_)
            {
                estos.AddRange(cerrados_.FindAll(delegate(FormSubBelvane f) { return f.creador_ == creador; }));
                cerrados_.RemoveAll(delegate(FormSubBelvane f) { return f.creador_ == creador; });
            }
            foreach (FormSubBelvane f in estos)
                if (!f.IsDisposed) f.Dispose();
        }

        // A message of the owner, posted to this thread by the registry of foreign windows.
        internal void EntregaMensaje(int mensaje, IntPtr wParam, IntPtr lParam)
        {
            if (IsDisposed || !IsHandleCreated) return;
            Message m = Message.Create(Handle, mensaje, wParam, lParam);
            WndProc(ref m);
        }

        protected override void OnHandleCreated(EventArgs e)
        {
            base.OnHandleCreated(e);
            if (!delAnfitrion_) return;
            if (!registro_.IsAllocated) registro_ = GCHandle.Alloc(this, GCHandleType.Weak);
            Nativo.RegistraFormulario(Handle, GCHandle.ToIntPtr(registro_));
        }

        protected override void OnHandleDestroyed(EventArgs e)
        {
            if (registro_.IsAllocated) Nativo.QuitaFormulario(Handle);
            base.OnHandleDestroyed(e);
        }

        protected override void Dispose(bool disposing)
        {
            base.Dispose(disposing);
            if (disposing && registro_.IsAllocated) registro_.Free();
        }
    }
}

// The bordered form of the suite: a form without the window manager's frame,
// framed by labels of its own (a caption strip on top, thin edges on the
// other sides) around PanelTotal, the container of its content. The caption
// moves the form; in the sizable modes the edges resize it. Its ClientSize is
// the content's size: the frame is added around it.
using System;
using System.Drawing;
using System.Windows.Forms;
using Compartidos;

namespace ControlesBv
{
    public class FormBorde : Form
    {
        // Thickness of the frame, in pixels.
        public const int AltoTitulo = 20;
        public const int AnchoBorde = 4;

        public Panel PanelTotal;

        protected Label LabelTitulo;
        protected Label LabelIzquierda;
        protected Label LabelDerecha;
        protected Label LabelInferior;

        private BorderMode modo_ = BorderMode.SinDuennoFijo;

        // A drag in progress on the frame: the pointer and the form's bounds when it began.
        private Label arrastre_;
        private Point inicioPuntero_;
        private Rectangle inicioLimites_;

        public FormBorde()
        {
            SuspendLayout();
            FormBorderStyle = FormBorderStyle.None;
            PanelTotal = new Panel();
            PanelTotal.Name = "PanelTotal";
            LabelTitulo = NuevaLabel("LabelTitulo");
            LabelTitulo.TextAlign = ContentAlignment.MiddleLeft;
            LabelTitulo.ForeColor = Color.White;
            LabelTitulo.Font = new Font(FontFamily.GenericSansSerif, 9f, FontStyle.Bold);
            LabelIzquierda = NuevaLabel("LabelIzquierda");
            LabelDerecha = NuevaLabel("LabelDerecha");
            LabelInferior = NuevaLabel("LabelInferior");
            Controls.Add(PanelTotal);
            Controls.Add(LabelTitulo);
            Controls.Add(LabelIzquierda);
            Controls.Add(LabelDerecha);
            Controls.Add(LabelInferior);
            AplicaModo();
            MinimumSize = Size.Empty;  // until the content has a size
            // The caller resumes layout once its content is in place.
        }

        private Label NuevaLabel(string nombre)
        {
            var l = new Label();
            l.Name = nombre;
            l.AutoSize = false;
            l.MouseDown += Borde_MouseDown;
            l.MouseMove += Borde_MouseMove;
            l.MouseUp += Borde_MouseUp;
            return l;
        }

        public BorderMode BorderMode
        {
            get { return modo_; }
            set
            {
                modo_ = value;
                AplicaModo();
                MinimumSize = TamannoMinimo();
            }
        }

        public bool Redimensionable
        {
            get { return modo_ == BorderMode.SinDuennoRedimensionable || modo_ == BorderMode.ConDuennoRedimensionable; }
        }

        // The content's size; setting it sizes the form to the content plus the frame.
        public new Size ClientSize
        {
            get { return PanelTotal.Size; }
            set
            {
                MinimumSize = Size.Empty;
                Size = new Size(value.Width + 2 * AnchoBorde, value.Height + AltoTitulo + AnchoBorde);
                MinimumSize = TamannoMinimo();
            }
        }

        // The colours tell the modes apart: the caption is blue-grey for a form
        // with an owner, grey without; the edges are amber where they resize.
        private void AplicaModo()
        {
            bool conDuenno = modo_ == BorderMode.ConDuennoFijo || modo_ == BorderMode.ConDuennoRedimensionable;
            Color titulo = Colores.NETColor(conDuenno ? 0xFF2F4F6Fu : 0xFF505050u);
            Color borde = Redimensionable ? Colores.NETColor(0xFFB0883Cu) : titulo;
            LabelTitulo.BackColor = titulo;
            LabelIzquierda.BackColor = borde;
            LabelDerecha.BackColor = borde;
            LabelInferior.BackColor = borde;
            Cursor lado = Redimensionable ? Cursors.SizeWE : Cursors.Default;
            LabelIzquierda.Cursor = lado;
            LabelDerecha.Cursor = lado;
            LabelInferior.Cursor = Redimensionable ? Cursors.SizeNS : Cursors.Default;
        }

        // A sizable form may shrink to the frame around its content's own
        // minimum; a fixed one keeps its size.
        private Size TamannoMinimo()
        {
            if (!Redimensionable) return Size;
            Size contenido = Size.Empty;
            foreach (Control c in PanelTotal.Controls)
                contenido = new Size(Math.Max(contenido.Width, c.MinimumSize.Width),
                                     Math.Max(contenido.Height, c.MinimumSize.Height));
            return new Size(contenido.Width + 2 * AnchoBorde, contenido.Height + AltoTitulo + AnchoBorde);
        }

        protected override void OnTextChanged(EventArgs e)
        {
            base.OnTextChanged(e);
            LabelTitulo.Text = Text;
        }

        protected override void OnLayout(LayoutEventArgs e)
        {
            base.OnLayout(e);
            ColocaMarco();
        }

        // The frame follows the form's size even while its layout is
        // suspended (the form is sized before its content is in place).
        protected override void OnSizeChanged(EventArgs e)
        {
            ColocaMarco();
            base.OnSizeChanged(e);
        }

        private void ColocaMarco()
        {
            int an = Width, al = Height;
            int interior = Math.Max(0, al - AltoTitulo - AnchoBorde);
            LabelTitulo.SetBounds(0, 0, an, AltoTitulo);
            LabelIzquierda.SetBounds(0, AltoTitulo, AnchoBorde, interior);
            LabelDerecha.SetBounds(Math.Max(0, an - AnchoBorde), AltoTitulo, AnchoBorde, interior);
            LabelInferior.SetBounds(0, Math.Max(0, al - AnchoBorde), an, AnchoBorde);
            PanelTotal.SetBounds(AnchoBorde, AltoTitulo, Math.Max(0, an - 2 * AnchoBorde), interior);
        }

        private void Borde_MouseDown(object sender, MouseEventArgs e)
        {
            if (e.Button != MouseButtons.Left) return;
            arrastre_ = (Label)sender;
            inicioPuntero_ = Control.MousePosition;
            inicioLimites_ = Bounds;
        }

        private void Borde_MouseMove(object sender, MouseEventArgs e)
        {
            if (arrastre_ == null) return;
            Point p = Control.MousePosition;
            int dx = p.X - inicioPuntero_.X, dy = p.Y - inicioPuntero_.Y;
            Rectangle r = inicioLimites_;
            if (arrastre_ == LabelTitulo)
            {
                Location = new Point(r.X + dx, r.Y + dy);
                return;
            }
            if (!Redimensionable) return;
            if (arrastre_ == LabelDerecha) r.Width += dx;
            else if (arrastre_ == LabelInferior) r.Height += dy;
            else if (arrastre_ == LabelIzquierda)
            {
                int ancho = Math.Max(MinimumSize.Width, r.Width - dx);
                r.X += r.Width - ancho;
                r.Width = ancho;
            }
            Bounds = r;
        }

        private void Borde_MouseUp(object sender, MouseEventArgs e)
        {
            arrastre_ = null;
            LabelsBorde_MouseUp(sender, e);
        }

        // A mouse button released over the frame's labels (after a move or a resize, or a plain click).
        protected virtual void LabelsBorde_MouseUp(object sender, MouseEventArgs e)
        {
        }

        // Raised with the number of every message from 0x450 on that reaches
        // this class's window procedure: a form derived from it decides which
        // of its private messages pass on, and its content can watch them.
        public event Action<int> MensajePropioRecibido;

        protected override void WndProc(ref Message m)
        {
            if (m.Msg >= 0x450)
            {
                Action<int> aviso = MensajePropioRecibido;
                if (aviso != null) aviso(m.Msg);
            }
            base.WndProc(ref m);
        }
    }
}

// The base of every subordinate module's panel. The form that hosts it reads
// `sizable` and `icono`, gives it its command line through Setup, asks it
// whether it may close (cierra_panel: 0 yes, 1 no, 2 the owner must decide,
// the reason in P_mensaje_estado) and keeps `cerrando` set while a close is
// in progress.
using System;
using System.Drawing;
using Compartidos;
using ControlesBv;

namespace Acoplables
{
    public class PanelSubordinado : IdiomaControl
    {
        // Global-memory block (Marshal.AllocHGlobal) holding a UTF-16 text
        // that explains a refused close; 0 when none. The hosting form frees it.
        public IntPtr P_mensaje_estado;
        public bool cerrando;
        public Icon icono;
        public bool sizable;

        // The owner and the host's link table of an owned panel (zero for an owner-less one).
        protected Duenno duenno;
        protected IntPtr enlaces;

        public PanelSubordinado()
        {
        }

        public PanelSubordinado(Duenno duenno, Idioma idioma, IntPtr enlaces)
        {
            this.duenno = duenno;
            this.enlaces = enlaces;
            this.idioma = idioma;
        }

        public virtual void Setup(string[] argv)
        {
        }

        public virtual int cierra_panel()
        {
            return 0;
        }
    }
}

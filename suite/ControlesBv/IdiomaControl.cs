// A control whose texts follow a language of the suite; derived controls
// redo their texts in AplicaIdioma.
using System.Windows.Forms;
using Compartidos;

namespace ControlesBv
{
    public class IdiomaControl : UserControl
    {
        private Idioma idioma_ = Idioma.Espannol;

        public Idioma idioma
        {
            get { return idioma_; }
            set
            {
                if (idioma_ == value) return;
                idioma_ = value;
                AplicaIdioma();
            }
        }

        protected virtual void AplicaIdioma()
        {
        }
    }
}

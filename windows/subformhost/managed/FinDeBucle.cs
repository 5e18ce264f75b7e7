// Ends the message loop of a form's own thread, as a quit message posted to
// that thread would. The toolkit's Application.ExitThread posts its quit to a
// window of the first thread that ran a loop, so on any later thread the loop
// would never end; a quit posted to the form's own window reaches its thread.
using System;
using System.Reflection;
using System.Windows.Forms;

namespace FormSub
{
    internal static class FinDeBucle
    {
        private const int WM_QUIT = 0x12;

        private static readonly MethodInfo publica_;
        private static readonly object quit_;

        static FinDeBucle()
        {
            try
            {
                Assembly formularios = typeof(Form).Assembly;
                Type plataforma = formularios.GetType("System.Windows.Forms.XplatUI");
                Type mensaje = formularios.GetType("System.Windows.Forms.Msg");
                if (plataforma == null || mensaje == null) return;
                publica_ = plataforma.GetMethod("PostMessage", BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic,
                                                null, new Type[] { typeof(IntPtr), mensaje, typeof(IntPtr), typeof(IntPtr) }, null);
                quit_ = Enum.ToObject(mensaje, WM_QUIT);
            }
            catch (Exception)
            {
                publica_ = null;
            }
        }

        public static void Pide(Control formulario)
        {
            if (publica_ != null && formulario.IsHandleCreated)
            {
                try
                {
                    publica_.Invoke(null, new object[] { formulario.Handle, quit_, IntPtr.Zero, IntPtr.Zero });
                    return;
                }
                catch (Exception)
                {
                }
            }
            Application.ExitThread();
        }
    }
}

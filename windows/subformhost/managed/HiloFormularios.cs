// The one thread on which every form of subformhost lives. The toolkit's
// drawing library is not safe for forms drawn by several threads at once
// (font and text calls from two threads crash it), and its quit message
// reaches only the first thread that ran a loop; so the forms of all the
// host's threads share this thread and its loop, which runs for the life of
// the process. A host thread that asks for something here waits for it while
// still serving the sends of our platform layer addressed to it, so a form
// that sends to a window of that thread meanwhile does not deadlock it.
using System;
using System.IO;
using System.Threading;
using System.Windows.Forms;

namespace FormSub
{
    internal static class HiloFormularios
    {
        private static Control marshal_;
        private static Thread hilo_;

        // Runs on the thread the native side started for the forms, for the
        // life of the process: `listo` is called once invokes can come here.
        public static void Corre(IntPtr listo)
        {
            hilo_ = Thread.CurrentThread;
            hilo_.Name = "subformhost";
            // The toolkit starts with the first window: it notes on the error
            // output that it keeps its own colours without GTK 2, which the
            // runtime's start-up maps away on purpose.
            TextWriter errores = Console.Error;
            Console.SetError(TextWriter.Null);
            try
            {
                marshal_ = new Control();
                IntPtr h = marshal_.Handle;  // made on this thread, so invokes come here
                GC.KeepAlive(h);
            }
            finally
            {
                Console.SetError(errores);
            }
            Nativo.Listo(listo);
            Application.Run();
        }

        public static bool EsEste()
        {
            return Thread.CurrentThread == hilo_;
        }

        // Runs `trabajo` on the forms' thread and returns its result.
        public static object Ejecuta(Func<object> trabajo)
        {
            if (EsEste()) return trabajo();
            IAsyncResult r = marshal_.BeginInvoke(trabajo);
            while (!r.AsyncWaitHandle.WaitOne(5)) Nativo.AtiendeEnvios();
            return marshal_.EndInvoke(r);
        }
    }
}

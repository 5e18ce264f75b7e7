// The calls into libsubformhost.so (the runtime maps "subformhost" to it):
// notices to the owner window through our platform layer, and the entry that
// lets the owner's messages reach the form.
using System;
using System.Runtime.InteropServices;

namespace FormSub
{
    internal static class Nativo
    {
        [DllImport("subformhost", EntryPoint = "subformhost_publica")]
        public static extern int Publica(IntPtr ventana, int mensaje, IntPtr wParam, IntPtr lParam);

        [DllImport("subformhost", EntryPoint = "subformhost_envia")]
        public static extern IntPtr Envia(IntPtr ventana, int mensaje, IntPtr wParam, IntPtr lParam);

        // Makes the form's window reachable by the owner's PostMessageA;
        // `formulario` is a GC handle the entry hands back with each message.
        [DllImport("subformhost", EntryPoint = "subformhost_registra_formulario")]
        public static extern int RegistraFormulario(IntPtr ventana, IntPtr formulario);

        [DllImport("subformhost", EntryPoint = "subformhost_quita_formulario")]
        public static extern void QuitaFormulario(IntPtr ventana);

        // Ends the MessageLoop of the host thread that created a form (a quit
        // message to that thread's queue of our platform layer).
        [DllImport("subformhost", EntryPoint = "subformhost_termina_bucle")]
        public static extern void TerminaBucle(int hilo);

        // Tells the native side that the forms' thread takes invokes.
        [DllImport("subformhost", EntryPoint = "subformhost_hilo_listo")]
        public static extern void Listo(IntPtr aviso);

        // Serves the sends of our platform layer addressed to the calling thread.
        [DllImport("subformhost", EntryPoint = "subformhost_atiende_envios")]
        public static extern void AtiendeEnvios();
    }
}

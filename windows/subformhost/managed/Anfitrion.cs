// The managed entries that libsubformhost.so calls through the embedded
// runtime (one per step of its exports). Every failure is a null or zero
// result: no exception goes back to native code. GC handles are made and freed
// here only; native code keeps them as opaque integers.
using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Windows.Forms;
using ControlesBv;

namespace FormSub
{
    internal static class Anfitrion
    {
        private static string carpeta_;

        // The folder of this assembly holds the stand-ins of the suite's
        // assemblies; a module loaded from elsewhere finds them there.
        private static void Inicia(string carpeta)
        {
            carpeta_ = carpeta;
            AppDomain.CurrentDomain.AssemblyResolve += Resuelve;
        }

        private static Assembly Resuelve(object emisor, ResolveEventArgs pedido)
        {
            string nombre = new AssemblyName(pedido.Name).Name;
            foreach (Assembly a in AppDomain.CurrentDomain.GetAssemblies())
                if (a.GetName().Name == nombre) return a;
            string ruta = Path.Combine(carpeta_, nombre + ".dll");
            return File.Exists(ruta) ? Assembly.LoadFrom(ruta) : null;
        }

        private static Assembly Carga(string ruta)
        {
            try
            {
                return Assembly.LoadFrom(ruta);
            }
            catch (Exception)
            {
                return null;
            }
        }

        private static string Version(Assembly modulo)
        {
            Version v = modulo.GetName().Version;
            return v.Major + "." + v.Minor + "." + v.Build;
        }

        private static Type TipoPanel(Assembly modulo, string espacio)
        {
            try
            {
                Type entrada = modulo.GetType(espacio + ".PrincipalSubordinadoInfo");
                if (entrada == null) return null;
                MethodInfo m = entrada.GetMethod("getTypePanel", BindingFlags.Public | BindingFlags.Static, null, Type.EmptyTypes, null);
                if (m == null) return null;
                return m.Invoke(null, null) as Type;
            }
            catch (Exception)
            {
                return null;
            }
        }

        // `hilo` is the creating host thread's id in our platform layer: its
        // MessageLoop ends when the form closes.
        private static IntPtr CreaFormulario(Type tipo, IntPtr initinfo, IntPtr argv, IntPtr enlaces, int hilo)
        {
            try
            {
                return (IntPtr)HiloFormularios.Ejecuta(delegate()
                {
                    try
                    {
                        FormSubBelvane.CreadorActual = hilo;
                        var f = new FormSubBelvane(tipo, initinfo, argv, enlaces);
                        return GCHandle.ToIntPtr(GCHandle.Alloc(f, GCHandleType.Normal));
                    }
                    catch (Exception)
                    {
                        return IntPtr.Zero;
                    }
                    finally
                    {
                        FormSubBelvane.CreadorActual = 0;
                    }
                });
            }
            catch (Exception)
            {
                return IntPtr.Zero;
            }
        }

        private static FormSubBelvane Formulario(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return null;
            try
            {
                return GCHandle.FromIntPtr(handle).Target as FormSubBelvane;
            }
            catch (Exception)
            {
                return null;
            }
        }

        // Never creates a window: after the loop the form is disposed, and
        // asking a disposed form for its Handle would make a new one.
        private static IntPtr Ventana(IntPtr handle)
        {
            FormSubBelvane f = Formulario(handle);
            return f != null && !f.IsDisposed && f.IsHandleCreated ? f.Handle : IntPtr.Zero;
        }

        private static int EsRedimensionable(IntPtr handle)
        {
            FormSubBelvane f = Formulario(handle);
            return f != null && f.BorderMode == BorderMode.ConDuennoRedimensionable ? 1 : 0;
        }

        // Width in the low 32 bits, height in the high ones.
        private static long TamannoMinimo(IntPtr handle)
        {
            FormSubBelvane f = Formulario(handle);
            if (f == null) return 0;
            return (long)(uint)f.MinimumSize.Width | ((long)(uint)f.MinimumSize.Height << 32);
        }

        private static IntPtr PanelDebil(IntPtr handle)
        {
            FormSubBelvane f = Formulario(handle);
            if (f == null || f.Panel1 == null) return IntPtr.Zero;
            return GCHandle.ToIntPtr(GCHandle.Alloc(f.Panel1, GCHandleType.Weak));
        }

        private static void Libera(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return;
            try
            {
                GCHandle.FromIntPtr(handle).Free();
            }
            catch (Exception)
            {
            }
        }

        // After the MessageLoop of host thread `hilo` has returned: its closed forms leave the screen.
        private static void Termina(int hilo)
        {
            try
            {
                HiloFormularios.Ejecuta(delegate() { FormSubBelvane.DisponeCerrados(hilo); return null; });
            }
            catch (Exception)
            {
            }
        }

        // From the owner's thread: the message goes to the form's thread.
        private static int Entrega(IntPtr registro, int mensaje, IntPtr wParam, IntPtr lParam)
        {
            try
            {
                var f = GCHandle.FromIntPtr(registro).Target as FormSubBelvane;
                if (f == null || f.IsDisposed || !f.IsHandleCreated) return 0;
                f.BeginInvoke(new Action<int, IntPtr, IntPtr>(f.EntregaMensaje), mensaje, wParam, lParam);
                return 1;
            }
            catch (Exception)
            {
                return 0;
            }
        }
    }
}

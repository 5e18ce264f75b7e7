// The records the form reads from the host, mirrored field by field
// (natural 64-bit alignment, as subformhost.h pins them).
using System;
using System.Runtime.InteropServices;

namespace FormSub
{
    // The form's owner: the window that receives its notices and the
    // identifier echoed as wParam of each.
    [StructLayout(LayoutKind.Sequential)]
    public struct DuennoP
    {
        public IntPtr parent;
        public int ThreadId;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct InitDependent_Info
    {
        public int modo;
        public IntPtr parent;
        public int ThreadId;
        public uint idioma;
        public int x;
        public int y;
        public byte visible;
    }

    internal static class Cadenas
    {
        // A null-terminated list of UTF-16 strings as a string array (the list itself is never null here).
        public static string[] convert_to_strings(IntPtr argv)
        {
            int n = 0;
            while (Marshal.ReadIntPtr(argv, n * IntPtr.Size) != IntPtr.Zero) n++;
            var r = new string[n];
            for (int i = 0; i < n; i++) r[i] = Marshal.PtrToStringUni(Marshal.ReadIntPtr(argv, i * IntPtr.Size));
            return r;
        }
    }
}

// The owner of a subordinate panel as the panel sees it: the host's mode
// value, the owner window and the identifier the owner knows the panel by.
using System;
using System.Runtime.InteropServices;

namespace Acoplables
{
    [StructLayout(LayoutKind.Sequential)]
    public struct Duenno
    {
        public int modo;
        public IntPtr parent;
        public int ThreadId;
    }
}

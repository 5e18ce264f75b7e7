// Identity of our stand-in for the suite's shared assembly.
using System;
using System.Reflection;

[assembly: AssemblyTitle("Compartidos")]
[assembly: AssemblyVersion("1.0.0.0")]
[assembly: CLSCompliant(true)]

// Identity of our stand-in for the suite's docking assembly.
using System;
using System.Reflection;

[assembly: AssemblyTitle("Acoplables")]
[assembly: AssemblyVersion("1.0.0.0")]
[assembly: CLSCompliant(true)]

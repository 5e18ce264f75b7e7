// Identity of our stand-in for the suite's control assembly.
using System;
using System.Reflection;

[assembly: AssemblyTitle("ControlesBv")]
[assembly: AssemblyVersion("1.0.0.0")]
[assembly: CLSCompliant(true)]

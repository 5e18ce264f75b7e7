// Identity of the managed part of subformhost.
using System;
using System.Reflection;

[assembly: AssemblyTitle("subformhost")]
[assembly: AssemblyVersion("0.5.0.0")]
[assembly: CLSCompliant(true)]

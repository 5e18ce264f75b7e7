// The suite's 32-bit colour values in the toolkit's form.
using System;
using System.Drawing;

namespace Compartidos
{
    public static class Colores
    {
        // The suite's colour value is 0xAARRGGBB (alpha in the high byte), so
        // 0xFFE8E5DE is an opaque warm light grey.
        [CLSCompliant(false)]
        public static Color NETColor(uint valor)
        {
            return Color.FromArgb(unchecked((int)valor));
        }
    }
}

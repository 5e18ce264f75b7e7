// Conversions of the self-calibration library that the adjustment itself does
// not use: between a polar pair (rho, theta) and its Cayley image
// z = (w - 1) / (w + 1) with w = rho e^(i theta), and the small-rotation
// increment of a 2-vector. Double and single-precision twins.
#pragma once

// (rho, theta) -> z = ((rho - 1/rho), 2 sin theta) / (rho + 1/rho + 2 cos theta).
// rho > 0; theta in radians.
void polar_a_cayley_dbl(double rho, double theta, double z[2]);
void polar_a_cayley(float rho, float theta, float z[2]);

// The inverse: rho = |(1 + z) / (1 - z)|, theta = atan2(2y, 1 - x^2 - y^2) in
// (-pi, pi]: the quadrant is kept also for |theta| > pi/2, where |z| > 1.
void cayley_a_polar_dbl(double x, double y, double polar[2]);
void cayley_a_polar(float x, float y, float polar[2]);

// With k = sqrt(1 - a^2 - b^2) (a^2 + b^2 < 1): the increment
// (((1 - k + a) x + b y) / k, (b x - a y + (1 - k) y) / k) of the vector (x, y).
void incremento_giro_pequeno_dbl(double a, double b, const double v[2], double incremento[2]);
void incremento_giro_pequeno(float a, float b, const float v[2], float incremento[2]);
// Adds that increment to v in place and returns v.
double* aplica_giro_pequeno_dbl(double a, double b, double v[2]);
float* aplica_giro_pequeno(float a, float b, float v[2]);

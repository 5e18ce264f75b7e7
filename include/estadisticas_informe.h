// Summary statistics of a block adjustment that its reports print and the
// result-table library (suite/writelib) writes: the median precisions of the
// points and the mean image residuals per zone of the photograph.
#pragma once
#include <cstdint>

// Median planimetric and height precision of the control points and of the
// tie points (all of them, and by the number of photographs they are seen in).
// A precision is sqrt(median) x sigma0, planimetric from (qxx + qyy) / 2.
// A field that cannot be given (a non-finite median) holds NaN; a class
// without points holds count 0 and precisions 0.
struct PrecisionesMedianas {
  uint32_t apoyo_planimetrico_n;  // control points in the planimetric median
  uint32_t apoyo_altimetrico_n;   // control points in the height median
  float apoyo_planimetrico;
  float apoyo_altimetrico;
  uint32_t enlace_n;              // tie points with at least one ray (sum of the three classes)
  float enlace_planimetrico;
  float enlace_altimetrico;
  uint32_t dos_n;                 // tie points in exactly 2 photographs
  float dos_planimetrico;
  float dos_altimetrico;
  uint32_t tres_n;                // ... in exactly 3
  float tres_planimetrico;
  float tres_altimetrico;
  uint32_t otros_n;               // ... in 1, or in 4 or more
  float otros_planimetrico;
  float otros_altimetrico;
};
static_assert(sizeof(PrecisionesMedianas) == 64);

// Mean (vx, vy) of the image residuals in each zone of the 3 x 3 division of
// the photo-coordinate window: zone z = column + 3 row, column 0 = lowest x
// third, row 0 = lowest y third; mean x of zone z at 2z, mean y at 2z + 1;
// the NaN pattern 0xFFC00000 for an empty zone.
struct ResiduosZonas {
  float media[18];
};
static_assert(sizeof(ResiduosZonas) == 72);

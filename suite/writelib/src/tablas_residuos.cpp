// Residual tables of the block adjustment reports (tablas_residuos.h).
#include "tablas_residuos.h"

#include <cmath>

#include "textos_writelib.h"

using writelib::abre_tabla;
using writelib::cierra_tabla;
using writelib::nombre_de;
using writelib::nombre_foto;
using writelib::Trilingue;

namespace {

// Stands for "no entry" in three kinds of array here: the control index of a point, the lists that
// say which control or check points take part, and the end of a point's list of rays.
constexpr uint32_t kNinguno = 0xFFFFFFFFu;
constexpr Trilingue kResFotos{"Residuos de las fotocoordenadas", "Photo-coordinate residuals",
                              "Residui delle coordinate immagine"};
constexpr Trilingue kFotograma{"    Fotograma ", "    Photograph ", "    Fotogramma "};
// Column labels end where their column ends; nx, ny (nX, nY, nZ): the level
// marks of the normalised residuals.
constexpr Trilingue kCabeceraFoto{"        Punto         vx         vy    nx ny\n",
                                  "        Point         vx         vy    nx ny\n",
                                  "        Punto         vx         vy    nx ny\n"};
constexpr Trilingue kResApoyo{"Residuos de los puntos de apoyo", "Control-point residuals",
                              "Residui dei punti di appoggio"};
constexpr Trilingue kResControl{"Residuos de los puntos de control (control - ajustado)",
                                "Check-point residuals (check - adjusted)",
                                "Residui dei punti di controllo (controllo - compensato)"};
// The columns match what tres writes: 13 characters for indent and name, 12 per residual, then two
// blanks and three marks of two characters separated by a blank.
constexpr Trilingue kCabeceraXYZ{"        Punto          vX          vY          vZ  nX nY nZ\n",
                                 "        Point          vX          vY          vZ  nX nY nZ\n",
                                 "        Punto          vX          vY          vZ  nX nY nZ\n"};
constexpr Trilingue kDist{"Proporción de residuos que superan cada nivel, en %",
                          "Proportion of residuals that exceed each level, in %",
                          "Proporzione di residui che superano ogni livello, in %"};
constexpr Trilingue kNivel{"           Nivel", "           Level", "         Livello"};
// Same order as the array grupos in escribe_dist_res, which shares the index g. The labels are 16
// characters wide, like the level heading, so the columns of 8 line up below it.
constexpr Trilingue kGrupos[4] = {{"Fotocoordenadas ", "   Photo coord. ", "Coord. immagine "},
                                  {"          Apoyo ", "        Control ", "       Appoggio "},
                                  {"       Obs. GPS ", "       GPS obs. ", "    Osserv. GPS "},
                                  {"       Obs. INS ", "       INS obs. ", "    Osserv. INS "}};
constexpr Trilingue kSinNiveles{"    No hay niveles\n", "    There are no levels\n", "    Non ci sono livelli\n"};
constexpr Trilingue kZonas{"Residuos medios en cada zona del fotograma (x arriba, y abajo)",
                           "Mean residuals in each area of the photograph (x above, y below)",
                           "Residui medi in ogni zona del fotogramma (x sopra, y sotto)"};
constexpr Trilingue kGirada{"    (fotogramas girados por los datos INS llevados al fotograma sin girar)\n",
                            "    (photographs rotated by the INS data taken back to the unrotated photograph)\n",
                            "    (fotogrammi girati dai dati INS riportati al fotogramma senza girare)\n"};
constexpr Trilingue kElevados{"Puntos con algún residuo elevado", "Points with high residuals",
                              "Punti con qualche residuo elevato"};
constexpr Trilingue kCabeceraElevados{"        Punto    Fotograma         vx         vy    nx ny\n",
                                      "        Point   Photograph         vx         vy    nx ny\n",
                                      "        Punto   Fotogramma         vx         vy    nx ny\n"};

// Two residual components with the stream set by the precision code.
void par(FlujoSalida* s, const float* v, int32_t precision) {
  pon_precision(s, precision);
  towrite8_string(s, " ");
  towrite8_aligned_double(s, v[0], 10);
  towrite8_string(s, " ");
  towrite8_aligned_double(s, v[1], 10);
}

// Takes the two normalised residuals of one image measurement, x then y, and writes the mark that
// each one earns against the L levels.
void marcas2(FlujoSalida* s, const float* n, const float* niveles, uint32_t L) {
  towrite8_string(s, "    ");
  escribe_marca_nivel(s, n[0], niveles, L);
  towrite8_string(s, " ");
  escribe_marca_nivel(s, n[1], niveles, L);
}

// X, Y, Z of one point: a component with its bit set as a number, else "--".
void tres(FlujoSalida* s, const float* v, const float* n, uint8_t bits, const float* niveles, uint32_t L,
          int32_t precision) {
  pon_precision(s, precision);
  for (int c = 0; c < 3; ++c) {
    towrite8_string(s, " ");
    // Bit 0 is X, bit 1 is Y and bit 2 is Z. With bits = 3 the first two appear as numbers and Z
    // as dashes of the same width, so the columns hold.
    if (bits & (1u << c)) towrite8_aligned_double(s, v[c], 11); else towrite8_aligned_string(s, "--", 11);
  }
  towrite8_string(s, "  ");
  for (int c = 0; c < 3; ++c) {
    if (c) towrite8_string(s, " ");
    // A null n means that no marks are wanted. Two blanks then take the place of the mark, as they
    // do for a coordinate whose bit is clear.
    if (n != nullptr && (bits & (1u << c))) escribe_marca_nivel(s, n[c], niveles, L);
    else towrite8_string(s, "  ");
  }
}

}  // namespace

extern "C" {

// Prints one block per photograph. The observations are stored photograph after photograph, and
// the same running index k addresses observaciones (4 values per entry, the first being the
// point), residuos and normalizados (2 values each).
void escribe_res_fotogramas(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroCentro* centros,
                            uint32_t n_centros, const uint32_t* orden, const uint32_t* incidencia,
                            const RegistroPunto* puntos, const uint32_t* observaciones, const float* residuos,
                            const float* normalizados, int32_t marcas, const uint32_t* prefijo_rayos,
                            const uint32_t* indice_apoyo, const RegistroPunto* apoyo, const float* niveles,
                            uint32_t n_niveles, int32_t precision, const char16_t* unidad) {
  abre_tabla(s, modo, kResFotos(idioma), unidad, "Res.Fotocoordenadas");
  for (uint32_t i = 0; i < n_centros; ++i) {
    uint32_t c = orden != nullptr ? orden[i] : i;
    // A photograph with marcas at zero is passed over together with its measurements. Its range in
    // incidencia still exists, so the ranges of the others do not shift.
    if (centros[c].marcas == 0) continue;
    // incidencia[c] is the end of the range of photograph c, and its start is the end of the one
    // before. With incidencia = {5, 9}, photograph 0 has observations 0 to 4 and photograph 1 has
    // 5 to 8. An empty range leaves just the headings.
    uint32_t desde = c == 0 ? 0 : incidencia[c - 1], hasta = incidencia[c];
    towrite8_string(s, kFotograma(idioma));
    escribe_nombre(s, nombre_foto(centros[c]), 0, modo);
    towrite8_string(s, "\n");
    towrite8_string(s, kCabeceraFoto(idioma));
    for (uint32_t k = desde; k < hasta; ++k) {
      uint32_t p = observaciones[4 * size_t{k}];
      towrite8_string(s, "    ");
      escribe_nombre(s, nombre_de(puntos[p]), 9, modo);
      par(s, residuos + 2 * size_t{k}, precision);
      // normalizados and niveles are read only when marcas is set, and the letters after the marks
      // depend on it as well.
      if (marcas) {
        marcas2(s, normalizados + 2 * size_t{k}, niveles, n_niveles);
        bool es_apoyo = indice_apoyo != nullptr && indice_apoyo[p] != kNinguno;
        // "A" marks a control point and takes precedence over the "!" of a point measured in two
        // photographs. That case shows as a difference of 3 because the range counts the two rays
        // and the end mark.
        if (es_apoyo) towrite8_string(s, "  A");
        else if (prefijo_rayos != nullptr && prefijo_rayos[p + 1] - prefijo_rayos[p] == 3) towrite8_string(s, "  !");
      }
      towrite8_string(s, "\n");
    }
    towrite8_string(s, "\n");
  }
  (void)apoyo;
  cierra_tabla(s, modo);
}

void escribe_res_apoyo(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroPunto* apoyo, uint32_t n,
                       const uint32_t* orden, const uint32_t* ajustado, const float* residuos,
                       const float* normalizados, int32_t marcas, const float* niveles, uint32_t n_niveles,
                       int32_t precision, const char16_t* unidad) {
  abre_tabla(s, modo, kResApoyo(idioma), unidad, "Res.Apoyo");
  towrite8_string(s, kCabeceraXYZ(idioma));
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t a = orden != nullptr ? orden[i] : i;
    // A control point whose ajustado entry is empty has no row. A null ajustado lists them all.
    if (ajustado != nullptr && ajustado[a] == kNinguno) continue;
    towrite8_string(s, "    ");
    escribe_nombre(s, nombre_de(apoyo[a]), 9, modo);
    // The residuals are addressed by the control point a, not by the output row, so orden changes
    // the sequence without moving the data. The mask keeps the three coordinate bits of tipo, and
    // marcas at zero passes null so that tres leaves the marks blank.
    tres(s, residuos + 3 * size_t{a}, marcas ? normalizados + 3 * size_t{a} : nullptr, apoyo[a].tipo & 7u, niveles,
         n_niveles, precision);
    towrite8_string(s, "\n");
  }
  cierra_tabla(s, modo);
}

// Unlike the control table, this one follows the stored order and has no switch for the marks:
// they appear when normalizados is given.
void escribe_res_control(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroPunto* control, uint32_t n,
                         const uint32_t* indice, const float* residuos, const float* normalizados,
                         const float* niveles, uint32_t n_niveles, int32_t precision, const char16_t* unidad) {
  abre_tabla(s, modo, kResControl(idioma), unidad, "Res.Puntos de control");
  towrite8_string(s, kCabeceraXYZ(idioma));
  for (uint32_t i = 0; i < n; ++i) {
    // The residual arrays keep a place for the points skipped here, which is why they are
    // addressed by i and not by a count of rows.
    if (indice != nullptr && indice[i] == kNinguno) continue;
    towrite8_string(s, "    ");
    escribe_nombre(s, nombre_de(control[i]), 9, modo);
    tres(s, residuos + 3 * size_t{i}, normalizados != nullptr ? normalizados + 3 * size_t{i} : nullptr,
         control[i].tipo & 7u, niveles, n_niveles, precision);
    towrite8_string(s, "\n");
  }
  cierra_tabla(s, modo);
}

// Each group is an array of n_niveles + 1 counts: element 0 is the number of residuals and element
// k the number that exceed level k. A null group has no row.
void escribe_dist_res(FlujoSalida* s, int32_t idioma, const uint32_t* fotos, uint32_t n_niveles,
                      const uint32_t* apoyo, const uint32_t* gps, const uint32_t* ins) {
  abre_tabla(s, 0, kDist(idioma), nullptr, nullptr);
  // The title is already out, so the reader finds a note under it instead of an empty table.
  if (n_niveles == 0) {
    towrite8_string(s, kSinNiveles(idioma));
    return;
  }
  towrite8_string(s, kNivel(idioma));
  for (uint32_t k = 1; k <= n_niveles; ++k) towrite8_aligned_uint(s, k, 8);
  towrite8_string(s, "\n");
  const uint32_t* grupos[4] = {fotos, apoyo, gps, ins};
  // Set after the level numbers and once for all groups, since the percentages share one decimal.
  pon_decimales(s, 1);
  for (int g = 0; g < 4; ++g) {
    const uint32_t* c = grupos[g];
    if (c == nullptr) continue;
    towrite8_string(s, kGrupos[g](idioma));
    for (uint32_t k = 1; k <= n_niveles; ++k) {
      // A group with no residuals has no percentage, and the dash also avoids a division by zero.
      // Counts {200, 10, 2} give 5.0 and 1.0. The factor 100.0 comes first so that the arithmetic
      // is in double and not in whole numbers.
      if (c[0] == 0) towrite8_aligned_string(s, "-", 8);
      else towrite8_aligned_double(s, 100.0 * c[k] / c[0], 8);
    }
    towrite8_string(s, "\n");
  }
}

void escribe_res_zonas(FlujoSalida* s, int32_t idioma, const ResiduosZonas* zonas, float sigma, int32_t girada,
                       const char16_t* unidad) {
  abre_tabla(s, 0, kZonas(idioma), unidad, nullptr);
  if (girada) towrite8_string(s, kGirada(idioma));
  // Decimals: one figure below a fourteenth of the a-priori value, at most 15.
  float a = std::fabs(sigma) / 14.0f;
  // This value remains when sigma is zero or not finite, for which the logarithm below would have
  // no usable result.
  uint32_t d = 4;
  if (std::isfinite(a) && a > 0) {
    // For sigma = 0.005, a is about 0.000357, its logarithm about -3.45 and the floor -4, which
    // gives 4 decimals. For sigma = 28, a is 2, the exponent is 0 and no decimals are written.
    int e = static_cast<int>(std::floor(std::log10(a)));
    d = e >= 0 ? 0 : static_cast<uint32_t>(-e > 15 ? 15 : -e);
  }
  pon_decimales(s, d);
  // The rows run from the last to the first, so the zone row with index 2 is at the top of the
  // printed table.
  for (int fila = 2; fila >= 0; --fila) {
    for (int comp = 0; comp < 2; ++comp) {
      towrite8_string(s, comp == 0 ? "      x:" : "      y:");
      for (int col = 0; col < 3; ++col) {
        // The means are stored as x, y pairs, zone by zone along a row of three. Column 1 of row 2
        // has its y at 2 * (1 + 3 * 2) + 1 = 15, and the array holds 18 values in all.
        float v = zonas->media[2 * (col + 3 * fila) + comp];
        towrite8_string(s, " ");
        // NaN is how a zone without a mean is recognised, and it is shown as a dash of the same
        // width.
        if (std::isnan(v)) towrite8_aligned_string(s, "-", 10); else towrite8_aligned_double(s, v, 10);
      }
      towrite8_string(s, "\n");
    }
    towrite8_string(s, "\n");
  }
}

// lista holds the indices of the n points to show. All the rays of such a point are written, not
// just the one with the high residual, so the photographs can be compared.
void escribe_res_puntos_elevados(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroCentro* centros,
                                 const uint32_t* observaciones_punto, const uint32_t* prefijo_rayos, uint32_t n,
                                 const uint32_t* lista, const RegistroPunto* puntos, const float* residuos,
                                 const float* normalizados, const uint32_t* indice_apoyo, const RegistroPunto* apoyo,
                                 const float* niveles, uint32_t n_niveles, int32_t precision,
                                 const char16_t* unidad) {
  abre_tabla(s, modo, kElevados(idioma), unidad, "Puntos con algún residuo elevado");
  towrite8_string(s, kCabeceraElevados(idioma));
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = lista[i];
    bool primero = true;
    // The loop has no upper bound of its own: it ends at the entry whose observation is kNinguno.
    // Every point in lista needs that end mark, or the loop would run on into the rays of the next
    // point.
    for (uint32_t k = prefijo_rayos[p];; ++k) {
      // Entries are pairs of observation and photograph. The observation is tested first because
      // the end mark must not be used as an index into the residuals.
      uint32_t o = observaciones_punto[2 * size_t{k}];
      if (o == kNinguno) break;
      uint32_t c = observaciones_punto[2 * size_t{k} + 1];
      towrite8_string(s, "    ");
      // The name is shown on the first row of the point and left blank on the others, so its rays
      // read as one group. The control mark "A" follows the same rule.
      escribe_nombre(s, primero ? nombre_de(puntos[p]) : "", 9, modo);
      towrite8_string(s, " ");
      escribe_nombre(s, nombre_foto(centros[c]), 12, modo);
      par(s, residuos + 2 * size_t{o}, precision);
      marcas2(s, normalizados + 2 * size_t{o}, niveles, n_niveles);
      if (primero && indice_apoyo != nullptr && indice_apoyo[p] != kNinguno) towrite8_string(s, "  A");
      towrite8_string(s, "\n");
      primero = false;
    }
  }
  (void)apoyo;
  cierra_tabla(s, modo);
}

}  // extern "C"

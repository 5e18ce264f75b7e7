// Precision tables and covariance matrices of the block adjustment reports
// (tablas_precision.h).
#include "tablas_precision.h"

#include <cmath>
#include <initializer_list>

#include "textos_writelib.h"

using writelib::abre_tabla;
using writelib::cierra_tabla;
using writelib::nombre_de;
using writelib::nombre_foto;
using writelib::Trilingue;

namespace {

// Marks an indice_apoyo entry that refers to no control record. punto_con_precision and the
// coordinate letters in escribe_precisiones_puntos both test for it before the entry is used as an
// index.
constexpr uint32_t kNinguno = 0xFFFFFFFFu;
constexpr Trilingue kPrecCentros{"Desviaciones típicas de los centros de proyección",
                                 "Standard deviations of the projection centres",
                                 "Deviazioni standard dei centri di proiezione"};
// The heading follows the row layout: 4 blanks and a name of 9 make 13 characters, then 11 per
// column, which is the blank and the width of 10 written by fila. A change of width in one place
// needs the same change in the other.
constexpr Trilingue kCabCentros{"    Fotograma         sX         sY         sZ         sW       sPHI         sK\n",
                                "   Photograph         sX         sY         sZ         sW       sPHI         sK\n",
                                "   Fotogramma         sX         sY         sZ         sW       sPHI         sK\n"};
constexpr Trilingue kPrecPuntos{"Desviaciones típicas de los puntos", "Standard deviations of the points",
                                "Deviazioni standard dei punti"};
constexpr Trilingue kCabPuntos{"        Punto         sX         sY         sZ  fotos\n",
                               "        Point         sX         sY         sZ photos\n",
                               "        Punto         sX         sY         sZ  fotog\n"};
// These labels are 13 characters wide on screen, the same as the indent plus the name, so the
// summary values fall under their columns. The accented letter takes two bytes in UTF-8, so a byte
// count gives a different length.
constexpr Trilingue kMedia{"  media cuad.", "  quadr. mean", "  media quad."};
constexpr Trilingue kMaximo{"       máximo", "      largest", "      massimo"};
constexpr Trilingue kMedianas{"Precisiones medianas", "Median precisions", "Precisioni mediane"};
constexpr Trilingue kCabMedianas{"                               puntos   planimetría    altimetría\n",
                                 "                               points    planimetry     altimetry\n",
                                 "                                punti   planimetria    altimetria\n"};
// Indexed by the same k as filas in escribe_precisiones_puntos, so the two lists must keep the
// same order. The labels are 31 characters wide and the count that follows takes 6, which is where
// the heading's first word ends.
constexpr Trilingue kClases[5] = {
    {"    Puntos de apoyo            ", "    Control points             ", "    Punti di appoggio          "},
    {"    Puntos de enlace           ", "    Tie points                 ", "    Punti di legame            "},
    {"      en 2 fotogramas          ", "      in 2 photographs         ", "      in 2 fotogrammi          "},
    {"      en 3 fotogramas          ", "      in 3 photographs         ", "      in 3 fotogrammi          "},
    {"      en 1 o más de 3          ", "      in 1 or more than 3      ", "      in 1 o più di 3          "}};
// Index 0 is the covariance title and index 1 the correlation title. The callers reduce variante
// to 0 or 1 before they use it here.
constexpr Trilingue kCovCentros[2] = {
    {"Matrices de covarianza de los centros de proyección", "Covariance matrices of the projection centres",
     "Matrici di covarianza dei centri di proiezione"},
    {"Matrices de correlación de los centros de proyección", "Correlation matrices of the projection centres",
     "Matrici di correlazione dei centri di proiezione"}};
constexpr Trilingue kCovPuntos[2] = {
    {"Matrices de covarianza de los puntos", "Covariance matrices of the points", "Matrici di covarianza dei punti"},
    {"Matrices de correlación de los puntos", "Correlation matrices of the points",
     "Matrici di correlazione dei punti"}};
constexpr Trilingue kOrdenCentros{"    (orden X, Y, Z, W, PHI, K; giros en la unidad angular)\n",
                                  "    (order X, Y, Z, W, PHI, K; angles in the angle unit)\n",
                                  "    (ordine X, Y, Z, W, PHI, K; angoli nell'unità angolare)\n"};

// Standard deviation from a diagonal cofactor, sqrt(q) * sigma0. With q = 0.000004 and sigma0 =
// 2.5 the result is 0.002 * 2.5 = 0.005.
float desviacion(double q, float sigma0) { return std::sqrt(static_cast<float>(q)) * sigma0; }

// Quadratic mean and largest value of each column.
struct Resumen {
  // The squares are summed in double, although the inputs are float, so a long table does not lose
  // the small contributions.
  double suma[6] = {};
  float maximo[6] = {};
  uint32_t n = 0;
  void agrega(const float* v, int k) {
    for (int i = 0; i < k; ++i) {
      suma[i] += double{v[i]} * v[i];
      // Starting from zero is enough because the values passed in are standard deviations, which
      // are not negative. A NaN fails this comparison and leaves the maximum as it was, but it
      // does carry into the sum.
      if (v[i] > maximo[i]) maximo[i] = v[i];
    }
    ++n;
  }
};

// Writes k values of 11 characters each. The first three are lengths and use dec, and those from
// the fourth on are angles and use dec_ang, so the decimals are set again before each number.
// Tables with three columns do not reach dec_ang.
void fila(FlujoSalida* s, const float* v, int k, uint32_t dec, uint32_t dec_ang) {
  for (int i = 0; i < k; ++i) {
    pon_decimales(s, i < 3 ? dec : dec_ang);
    towrite8_string(s, " ");
    towrite8_aligned_double(s, v[i], 10);
  }
}

void resumen(FlujoSalida* s, int32_t idioma, const Resumen& r, int k, uint32_t dec, uint32_t dec_ang) {
  // With no rows there is nothing to summarise, and the mean below would divide by zero.
  if (r.n == 0) return;
  float media[6];
  // Root of the mean square, not the plain average: two rows with 3 and 4 give sqrt(25 / 2), about
  // 3.54, with 4 as the largest.
  for (int i = 0; i < k; ++i) media[i] = static_cast<float>(std::sqrt(r.suma[i] / r.n));
  towrite8_string(s, kMedia(idioma));
  fila(s, media, k, dec, dec_ang);
  towrite8_string(s, "\n");
  towrite8_string(s, kMaximo(idioma));
  fila(s, r.maximo, k, dec, dec_ang);
  towrite8_string(s, "\n");
}

bool punto_con_precision(uint32_t p, int32_t apoyo_variable, const uint32_t* indice_apoyo) {
  // A point linked to a control record is left out when apoyo_variable is zero. Without an index
  // no point can be recognised as control, so they are kept. The null test must come before the
  // index is read.
  return apoyo_variable || indice_apoyo == nullptr || indice_apoyo[p] == kNinguno;
}

// One symmetric k x k block: covariance (sigma0^2 scale per element) or correlation.
void bloque(FlujoSalida* s, const double* q, int k, float sigma0, const double* escala, int32_t variante) {
  pon_cifras(s, 4);
  for (int i = 0; i < k; ++i) {
    towrite8_string(s, "      ");
    for (int j = 0; j < k; ++j) {
      double v;
      if (variante == 1) {
        // In a correlation sigma0 and the angular factors would cancel out, so neither is applied.
        // Diagonal cofactors 4 and 9 with an off-diagonal 3 give 3 / 6 = 0.5.
        double d = std::sqrt(q[i * k + i] * q[j * k + j]);
        // A zero diagonal, or a product whose root is NaN, fails the test and the element is
        // written as 0 instead of a division by zero.
        v = d > 0 ? q[i * k + j] / d : 0.0;
      } else {
        // The scale is applied once for the row and once for the column. In a centre's block, X
        // with W therefore takes the angular factor once and W with W takes it squared.
        v = q[i * k + j] * double{sigma0} * sigma0 * escala[i] * escala[j];
      }
      towrite8_string(s, " ");
      towrite8_aligned_double(s, v, 11);
    }
    towrite8_string(s, "\n");
  }
}

}  // namespace

extern "C" {

// Row i shows the centre orden[i], or centre i when orden is null. The cofactors are indexed by
// the centre and not by the row, with 36 values (a full 6 x 6 block) per centre, including the
// ones that are skipped.
void escribe_precisiones_centros(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroCentro* centros,
                                 uint32_t n, const uint32_t* orden, int32_t opcion, const double* cofactores,
                                 float sigma0, uint32_t decimales, double factor, uint32_t dec_angulos,
                                 const char16_t* unidad, const char* unidad_angulo) {
  abre_tabla(s, modo, kPrecCentros(idioma), unidad, "Prec.cc.pp.");
  if (unidad_angulo != nullptr) towrite8_many_strings(s, "    (", unidad_angulo, ")\n", nullptr);
  towrite8_string(s, kCabCentros(idioma));
  Resumen r;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = orden != nullptr ? orden[i] : i;
    // A centre with marcas at zero gets no row and does not count in the summary, because this
    // test comes before agrega.
    if (centros[c].marcas == 0) continue;
    const double* q = cofactores + 36 * size_t{c};
    float v[6];
    // The diagonal of a 6 x 6 block stored in a row lies at 0, 7, 14, 21, 28 and 35. Elements 3 to
    // 5 are the rotations, which factor takes to the unit shown.
    for (int k = 0; k < 6; ++k) v[k] = desviacion(q[7 * k], sigma0) * (k < 3 ? 1.0f : static_cast<float>(factor));
    r.agrega(v, 6);
    towrite8_string(s, "    ");
    escribe_nombre(s, nombre_foto(centros[c]), 9, modo);
    fila(s, v, 6, decimales, dec_angulos);
    towrite8_string(s, "\n");
  }
  if (opcion) resumen(s, idioma, r, 6, decimales, dec_angulos);
  cierra_tabla(s, modo);
}

void escribe_precisiones_puntos(FlujoSalida* s, int32_t modo, int32_t idioma, const RegistroPunto* puntos,
                                uint32_t n, const uint32_t* orden, int32_t opcion, const uint32_t* indice_apoyo,
                                const RegistroPunto* apoyo, int32_t apoyo_variable, const double* cofactores,
                                float sigma0, uint32_t decimales, int32_t uno, const uint32_t* prefijo_rayos,
                                const PrecisionesMedianas* m, const char16_t* unidad) {
  (void)uno;
  abre_tabla(s, modo, kPrecPuntos(idioma), unidad, "Prec.Puntos");
  towrite8_string(s, kCabPuntos(idioma));
  Resumen r;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = orden != nullptr ? orden[i] : i;
    // Both tests come before agrega, so the summary covers exactly the points listed.
    // escribe_matrices_puntos uses the same condition and therefore shows the same points.
    if (puntos[p].tipo == 0 || !punto_con_precision(p, apoyo_variable, indice_apoyo)) continue;
    const double* q = cofactores + 9 * size_t{p};
    float v[3] = {desviacion(q[0], sigma0), desviacion(q[4], sigma0), desviacion(q[8], sigma0)};
    r.agrega(v, 3);
    towrite8_string(s, "    ");
    escribe_nombre(s, nombre_de(puntos[p]), 9, modo);
    fila(s, v, 3, decimales, decimales);
    // The range of a point in the ray table has one entry more than its photographs, the end mark
    // that closes its list, hence the -1. Prefixes 10 and 14 mean 3 photographs. The array must
    // reach index p + 1.
    if (prefijo_rayos != nullptr) towrite8_aligned_uint(s, prefijo_rayos[p + 1] - prefijo_rayos[p] - 1, 7);
    if (indice_apoyo != nullptr && indice_apoyo[p] != kNinguno) {
      uint8_t c = apoyo[indice_apoyo[p]].tipo;
      // Two blanks, then one position per coordinate, so the letters stay aligned when one is
      // absent. A tipo of 5 has bits 1 and 4 set and gives X and Z with a blank between them.
      char campo[6] = {' ', ' ', (c & 1) ? 'X' : ' ', (c & 2) ? 'Y' : ' ', (c & 4) ? 'Z' : ' ', 0};
      towrite8_string(s, campo);
    }
    towrite8_string(s, "\n");
  }
  if (opcion) resumen(s, idioma, r, 3, decimales, decimales);
  cierra_tabla(s, modo);
  // The medians are an optional second table. The first one is already closed here, since in HTML
  // this one opens a <pre> block of its own and closes it at the end.
  if (m == nullptr) return;
  // The median precisions.
  if (modo == 1) {
    escribe_seccion_html(s, 3, kMedianas(idioma), "Precisiones medianas");
    towrite8_string(s, "\t<pre>\n");
  } else {
    towrite8_many_strings(s, "\n    ", kMedianas(idioma), "\n\n", nullptr);
  }
  towrite8_string(s, kCabMedianas(idioma));
  // For the control row the count is the larger of the planimetric and altimetric counts, because
  // one row shows both: 12 and 15 are written as 15. The last member marks the row that depends on
  // apoyo_variable.
  struct { uint32_t n; float p, h; bool apoyo; } filas[5] = {
      {m->apoyo_planimetrico_n > m->apoyo_altimetrico_n ? m->apoyo_planimetrico_n : m->apoyo_altimetrico_n,
       m->apoyo_planimetrico, m->apoyo_altimetrico, true},
      {m->enlace_n, m->enlace_planimetrico, m->enlace_altimetrico, false},
      {m->dos_n, m->dos_planimetrico, m->dos_altimetrico, false},
      {m->tres_n, m->tres_planimetrico, m->tres_altimetrico, false},
      {m->otros_n, m->otros_planimetrico, m->otros_altimetrico, false}};
  pon_decimales(s, decimales);
  for (int k = 0; k < 5; ++k) {
    // When apoyo_variable is zero the control points are also missing from the table above, so
    // their median row is left out too.
    if (filas[k].apoyo && !apoyo_variable) continue;
    towrite8_string(s, kClases[k](idioma));
    towrite8_aligned_uint(s, filas[k].n, 6);
    for (float v : {filas[k].p, filas[k].h}) {
      towrite8_string(s, " ");
      // A class without points, or a value that could not be formed, is unavailable.
      if (filas[k].n == 0 || !std::isfinite(v)) towrite8_aligned_string(s, "-", 13);
      else towrite8_aligned_double(s, v, 13);
    }
    towrite8_string(s, "\n");
  }
  cierra_tabla(s, modo);
}

void escribe_matrices_centros(FlujoSalida* s, int32_t idioma, const RegistroCentro* centros, uint32_t n,
                              const uint32_t* orden, const double* cofactores, float sigma0, double factor,
                              int32_t variante) {
  // A variante other than 1 gives covariances. The reduced value picks the title and the formula
  // in bloque, so the two cannot disagree.
  int v = variante == 1 ? 1 : 0;
  // The matrices are written as plain text only, mode 0, in which cierra_tabla writes nothing, so
  // there is no closing call.
  abre_tabla(s, 0, kCovCentros[v](idioma), nullptr, nullptr);
  towrite8_string(s, kOrdenCentros(idioma));
  // X, Y and Z keep their unit and the three rotations take factor. bloque multiplies by these per
  // row and per column.
  const double escala[6] = {1, 1, 1, factor, factor, factor};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t c = orden != nullptr ? orden[i] : i;
    if (centros[c].marcas == 0) continue;
    towrite8_many_strings(s, "\n    ", nombre_foto(centros[c]), "\n", nullptr);
    bloque(s, cofactores + 36 * size_t{c}, 6, sigma0, escala, v);
  }
}

void escribe_matrices_puntos(FlujoSalida* s, int32_t idioma, const RegistroPunto* puntos, uint32_t n,
                             const uint32_t* orden, int32_t apoyo_variable, const uint32_t* indice_apoyo,
                             const double* cofactores, float sigma0, const RegistroPunto* apoyo, int32_t variante) {
  (void)apoyo;
  int v = variante == 1 ? 1 : 0;
  abre_tabla(s, 0, kCovPuntos[v](idioma), nullptr, nullptr);
  // A point has no angles, so its three scales are 1 and the covariances stay in the squared unit
  // of the coordinates.
  const double escala[3] = {1, 1, 1};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = orden != nullptr ? orden[i] : i;
    if (puntos[p].tipo == 0 || !punto_con_precision(p, apoyo_variable, indice_apoyo)) continue;
    towrite8_many_strings(s, "\n    ", nombre_de(puntos[p]), "\n", nullptr);
    bloque(s, cofactores + 9 * size_t{p}, 3, sigma0, escala, v);
  }
}

}  // extern "C"

// Precision of transformed points in the report (precision_transformados.h):
// the sentences and the two variance formulas, written in text art with the
// numbers in significant figures.
#include "precision_transformados.h"

#include <cstring>

#include "BVcrt.h"

namespace ptransform {
namespace {

// Sentence of one direction: '@' is the errorless point's system, '#' the
// target system (also the numeral after "CG"); Spanish names the target before
// CG, English and Italian after it.
void escribe_frase(FlujoSalida* s, int idioma, char origen, char destino) {
  const char* plantilla;
  switch (idioma) {
    case 1:
      plantilla =
          "    If there be an errorless point in the system @, with transformed coordinates CG#+(x,y,z) in the\n"
          "    system #, the precision of the latest would be given by the following matrix of variances:\n";
      break;
    case 2:
      plantilla =
          "    Sia un punto senza errore nel sistema @, e siano CG#+(x,y,z) i sue coordinate trasformate\n"
          "    nel sistema #. La precisione di questi coordinate è espressa da questa matrice di varianze:\n";
      break;
    default:
      plantilla =
          "    Sea un punto sin error en el sistema @, cuyas coordenadas transformadas en el sistema #\n"
          "    son CG#+(x,y,z). La precisión de estas coordenadas viene dada por la siguiente matriz de varianzas:\n";
      break;
  }
  char texto[256];
  size_t n = 0;
  for (const char* p = plantilla; *p && n + 1 < sizeof texto; ++p) texto[n++] = *p == '@' ? origen : *p == '#' ? destino : *p;
  texto[n] = 0;
  towrite8_string(s, texto);
}

// A value right-aligned in its width; one that fills the width gets a blank
// in front, so that two numbers never run together (the columns stay where
// they are for every value that fits).
void valor(FlujoSalida* s, float v, uint32_t cifras, uint8_t signo, uint32_t ancho) {
  s->cifras = cifras;
  s->signo = signo;
  char texto[kBvTextoNumeroMax];
  const size_t largo = str8___double(texto, sizeof texto, v, s->formato, s->decimales, s->cifras, s->signo);
  if (largo >= ancho) towrite8_string(s, " ");
  towrite8_aligned_double(s, v, ancho);
}

// Row i of A: the diagonal element with 3 figures (the first one keeping the
// stream's sign character), the others with 2 and a blank sign.
void fila_A(FlujoSalida* s, const float A[9], int i, uint8_t signo_inicial) {
  for (int j = 0; j < 3; ++j) {
    const uint32_t ancho = j == 0 ? 8 : 9;
    if (i == j) valor(s, A[3 * i + j], 3, i == 0 ? signo_inicial : 0, ancho);
    else valor(s, A[3 * i + j], 2, ' ', ancho);
  }
}

void fila(FlujoSalida* s, const float* m, int columnas, int i, bool primero_tres) {
  for (int j = 0; j < columnas; ++j)
    valor(s, m[columnas * i + j], primero_tres && i == 0 && j == 0 ? 3 : 2, ' ', j == 0 ? 8 : 9);
}

}  // namespace

void escribe_formula_varianzas(FlujoSalida* s, const float A[9], const float B[9], bool escala, float f) {
  s->formato |= kFormatoCifras;
  const uint8_t signo = s->signo;
  towrite8_string(s, "    /");
  fila_A(s, A, 0, signo);
  towrite8_string(s, " \\");
  if (escala) towrite8_string(s, "             / xx xy xz \\");
  towrite8_string(s, "   / 0  z -y \\/");
  fila(s, B, 3, 0, false);
  towrite8_string(s, " \\/ 0 -z  y \\\n");

  towrite8_string(s, "    |");
  fila_A(s, A, 1, signo);
  towrite8_string(s, " |");
  if (escala) {
    towrite8_string(s, " + ");
    valor(s, f, 3, 0, 9);
    towrite8_string(s, " | xy yy yz |");
  }
  towrite8_string(s, " + |-z  0  x ||");
  fila(s, B, 3, 1, false);
  towrite8_string(s, " || z  0 -x |\n");

  towrite8_string(s, "    \\");
  fila_A(s, A, 2, signo);
  towrite8_string(s, " /");
  if (escala) towrite8_string(s, "             \\ xz yz zz /");
  towrite8_string(s, "   \\ y -x  0 /\\");
  fila(s, B, 3, 2, false);
  towrite8_string(s, " /\\-y  x  0 /\n");
  s->signo = 0;
}

void escribe_formula_varianzas_giros(FlujoSalida* s, const float A[9], const float C[16]) {
  s->formato |= kFormatoCifras;
  const uint8_t signo = s->signo;
  static const char* const kMedio[4] = {" \\   / x  0  z -y \\/", " | + | y -z  0  x ||", " /   \\ z  y -x  0 /|",
                                        nullptr};
  static const char* const kFinal[4] = {" \\/ x  y  z \\\n", " || 0 -z  y |\n", " || z  0 -x |\n", " /\\-y  x  0 /\n"};
  static const char* const kInicio[3] = {"    /", "    |", "    \\"};
  for (int i = 0; i < 4; ++i) {
    if (i < 3) {
      towrite8_string(s, kInicio[i]);
      fila_A(s, A, i, signo);
      towrite8_string(s, kMedio[i]);
    } else {
      towrite8_string(s, "                                                  \\");
    }
    fila(s, C, 4, i, true);
    towrite8_string(s, kFinal[i]);
  }
  s->signo = 0;
}

void escribe_precision_transformados(FlujoSalida* s, int idioma, const float A1[9], const float A2[9], float f,
                                     const float B1[9], const float B2[9], bool escala, bool casos) {
  escribe_frase(s, idioma, '1', '2');
  towrite8_string(s, "\n");
  escribe_formula_varianzas(s, A2, B2, escala, f);
  if (casos) escribe_prec_casos_particulares(s, idioma, A2, f, escala, B2);
  towrite8_string(s, "\n");
  escribe_frase(s, idioma, '2', '1');
  towrite8_string(s, "\n");
  escribe_formula_varianzas(s, A1, B1, escala, f);
  if (casos) escribe_prec_casos_particulares(s, idioma, A1, f, escala, B1);
}

void escribe_precision_transformados_giros_grandes(FlujoSalida* s, int idioma, const float A1[9], const float A2[9],
                                                   const float C1[16], const float C2[16], bool escala, bool casos) {
  const bool sin1 = C1[1] == 0 && C1[2] == 0 && C1[3] == 0;
  const bool sin2 = C2[1] == 0 && C2[2] == 0 && C2[3] == 0;
  if (sin1 || sin2) {
    float B1[9], B2[9];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        B1[3 * i + j] = C1[4 * (i + 1) + j + 1];
        B2[3 * i + j] = C2[4 * (i + 1) + j + 1];
      }
    escribe_precision_transformados(s, idioma, A1, A2, C1[0], B1, B2, escala, casos);
    return;
  }
  escribe_frase(s, idioma, '1', '2');
  towrite8_string(s, "\n");
  escribe_formula_varianzas_giros(s, A2, C2);
  if (casos) escribe_prec_casos_giros_grandes(s, idioma, A2, C2);
  towrite8_string(s, "\n");
  escribe_frase(s, idioma, '2', '1');
  towrite8_string(s, "\n");
  escribe_formula_varianzas_giros(s, A1, C1);
  if (casos) escribe_prec_casos_giros_grandes(s, idioma, A1, C1);
}

}  // namespace ptransform

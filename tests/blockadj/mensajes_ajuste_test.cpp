// The run's message table: 52 entries per language, the unused ones empty, and
// texts that the exits and hosts compare byte for byte.
#include <gtest/gtest.h>

#include "ajuste_prueba.h"
#include "mensajes_ajuste.h"

using blockadj::mensaje;
using prueba::u8;

// Indices 19, 33 and 51 must be blank in languages 0, 1 and 2, and the other indices below
// kNumeroMensajes must hold text, so a text lost in one language fails with its index printed.
TEST(MensajesAjuste, UnusedEntriesAndTerminatorAreEmpty) {
  for (int idioma : {0, 1, 2}) {
    SCOPED_TRACE(idioma);
    for (int n : {19, 33, 51}) EXPECT_EQ(u8(mensaje(idioma, n)), "");
    for (int n = 0; n < blockadj::kNumeroMensajes; ++n)
      if (n != 19 && n != 33 && n != 51) {
        EXPECT_FALSE(u8(mensaje(idioma, n)).empty()) << n;
      }
  }
}

TEST(MensajesAjuste, ExactTexts) {
  struct Caso {
    int idioma, n;
    const char* texto;
  };
  // Spelling and spacing are compared as they stand, such as the two spaces in " che  indica
  // l'inizio ". Leading blanks matter because some entries are joined behind a name: " está
  // repetido" follows the photograph's name.
  const Caso casos[] = {
      {0, 0, "Error interno del programa en el ajuste del bloque"},
      {1, 1, "Reading the files and orginizing the data"},
      {0, 3, " está repetido"},
      {2, 4, "I dati del file di camera non corrispondino con le coordinate immagine di questo lavoro.\n\n"},
      {1, 16, " are abnormaly large (point out of the Earth)"},
      {1, 23, "\n\nTry Least squares"},
      {2, 38, " che  indica l'inizio "},
      {0, 43, "Error en el fichero de cámara"},
      {1, 43, "Error in the camera file: "},
      {2, 47, "Errore nel file di apoggio: "},
      {0, 31, "apoyo_repetidos.txt"},
      {1, 50, "GPS/INS"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(u8(mensaje(c.idioma, c.n)), c.texto);
  }
}

TEST(MensajesAjuste, OtherLanguagesActAsSpanish) {
  // Index 52 is one past the last entry and -1 one before the first; both must give an empty text.
  for (int idioma : {7, -1, 3}) EXPECT_EQ(u8(mensaje(idioma, 27)), "Cálculo terminado");
  EXPECT_EQ(u8(mensaje(1, 52)), "");
  EXPECT_EQ(u8(mensaje(1, -1)), "");
}

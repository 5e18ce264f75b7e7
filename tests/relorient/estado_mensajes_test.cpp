// The status texts: one per code, code 1 by its cause, and an unknown code.
#include <gtest/gtest.h>

#include <string>

#include "relorient.h"

TEST(EstadoMensajes, CadaCodigoTieneSuTexto) {
  struct Caso {
    int32_t codigo, iteraciones;
    const char* texto;
  };
  // For kRelDivergencia, iteraciones carries the cause: the two kRelCausa values select their own
  // texts, while 0 and 7 both fall back to the general one. For the other codes it does not affect
  // the text, and 6 and -1 stand for codes outside the table.
  const Caso casos[] = {
      {kRelSinMemoria, 0, "out of memory"},
      {kRelExito, 3, "success"},
      {kRelDivergencia, kRelCausaNoConectado, "not connected by common points"},
      {kRelDivergencia, kRelCausaPocosComunes, "too few common points"},
      {kRelDivergencia, 0, "the adjustment diverged"},
      {kRelDivergencia, 7, "the adjustment diverged"},
      {kRelEntradaInvalida, 0, "invalid model or photograph data"},
      {kRelMejorPeor, 4, "last update worse; best earlier update kept"},
      {6, 0, "unknown status code"},
      {-1, 0, "unknown status code"},
  };
  for (const Caso& c : casos) {
    EstadoAjuste e{};
    e.codigo = c.codigo;
    e.iteraciones = c.iteraciones;
    EXPECT_STREQ(relorient_mensaje_estado(&e), c.texto) << c.codigo << " " << c.iteraciones;
    // relorient_mensaje receives the code alone and cannot tell the causes apart, so divergence is
    // compared only through the full status.
    if (c.codigo != kRelDivergencia) {
      EXPECT_STREQ(relorient_mensaje(c.codigo), c.texto);
    }
  }
  EXPECT_STREQ(relorient_mensaje_estado(nullptr), "unknown status code");
  // Every code of the table has a text of its own.
  for (int32_t c : {-2, 0, 1, 2, 3, 4, 5, 10, 11, 12, 13})
    EXPECT_NE(std::string(relorient_mensaje(c)), "unknown status code") << c;
}

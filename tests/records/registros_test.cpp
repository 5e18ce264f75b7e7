// The shared records keep their byte layouts (the static_asserts in the headers
// fail the build otherwise); this test pins the name-field stages.
#include <gtest/gtest.h>

#include <cstring>

#include "flujo_salida.h"
#include "lista_punteros.h"
#include "registros_bloque.h"
#include "sistema.h"

TEST(CampoNombre, OffsetThenAddressThenPhotograph) {
  const char pool[] = "f001\0f002\0";
  Fotograma foto{};
  foto.nombre.set_offset(0);  // offset 0 names the first name of the pool
  foto.nombre.resolve(pool);
  EXPECT_STREQ(foto.nombre.nombre, "f001");

  RegistroPunto p{};
  p.nombre.desplazamiento = 0xFFFFFFFF00000005ull;  // the high half is not part of the offset
  EXPECT_EQ(p.nombre.offset(), 5u);
  p.nombre.resolve(pool);
  EXPECT_STREQ(p.nombre.nombre, "f002");

  RegistroCentro c{};
  c.nombre.foto = &foto;
  EXPECT_STREQ(c.nombre.foto->nombre.nombre, "f001");
}

TEST(Sistema, IsPlainDataCopiedByValue) {
  static_assert(std::is_trivially_copyable_v<Sistema>);
  Sistema a{};
  a.tipo = kSistemaUTM;
  a.X0 = 500000.0;
  Sistema b;
  std::memcpy(&b, &a, sizeof a);
  EXPECT_EQ(b.tipo, kSistemaUTM);
  EXPECT_EQ(b.X0, 500000.0);
}

TEST(FlujoSalida, AbsentMarker) {
  FlujoSalida s{};
  s.manejador = kFlujoAusente;
  EXPECT_TRUE(flujo_ausente(&s));
  EXPECT_TRUE(flujo_ausente(nullptr));
  s.manejador = 3;
  EXPECT_FALSE(flujo_ausente(&s));
}

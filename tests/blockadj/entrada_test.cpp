// Entry of a run: validation of the host's records, the level count, the job
// system's kind, the base-name rule, the language, the log banner and the
// argument checks that come before any state.
#include <gtest/gtest.h>

#include <numbers>

#include "ajuste_prueba.h"
#include "ejecucion.h"
#include "partes_ruta.h"

using namespace prueba;

// Values that are 0 or not finite become the automatic marker. The last two, the INS angles, are
// divided by the factor when they hold a real value, and left alone when they hold the marker.
TEST(Entrada, SigmasAreValidatedInPlace) {
  // 200 / pi, the gons in one radian: 0.02 gon become about 0.000314 rad.
  const float kGon = 63.6619772368f;
  struct Caso {
    SigmasApriori antes;
    int32_t foto_04;
    float factor;
    SigmasApriori despues;
  };
  const float inf = INFINITY, nan = NAN;
  const Caso casos[] = {
      // NaN photo value: -0.4 with argument 7 = 1, else -1.0.
      {{nan, 1, 1, 1, 1, 1, 1}, 1, 1.0f, {-0.4f, 1, 1, 1, 1, 1, 1}},
      {{nan, 1, 1, 1, 1, 1, 1}, 0, 1.0f, {-1.0f, 1, 1, 1, 1, 1, 1}},
      // Infinite INS kappa: -1.0, not divided; a finite INS value is converted to radians.
      {{1, 1, 1, 1, 1, 0.02f, inf}, 0, kGon, {1, 1, 1, 1, 1, 0.02f / kGon, -1.0f}},
      // The automatic marker stays as it is with gon or degrees.
      {{1, 1, 1, 1, 1, -1.0f, -1.0f}, 0, kGon, {1, 1, 1, 1, 1, -1.0f, -1.0f}},
      // Exactly 0 would be an infinite weight: automatic.
      {{0, 0, 0, 0, 0, 0, 0}, 1, kGon, {-0.4f, -1, -1, -1, -1, -1, -1}},
      {{1, -inf, nan, 2, 3, 4, 5}, 0, 1.0f, {1, -1, -1, 2, 3, 4, 5}},
  };
  for (const Caso& c : casos) {
    SigmasApriori s = c.antes;
    blockadj::valida_sigmas(&s, c.foto_04, c.factor);
    // The seven values are walked as an array from the first field, which relies on SigmasApriori
    // being seven floats in this order with nothing between them. A field added or moved there
    // upsets the loop.
    const float* a = &s.foto;
    const float* b = &c.despues.foto;
    // Equality is exact because the expected 0.02f / kGon is itself a single-precision division. A
    // NaN left in place fails too, since it equals nothing.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a[i], b[i]) << "value " << i;
  }
}

// Ignores its argument and returns 3, where the limits {1, NAN} used with it would count as 1, so
// the result shows that the callback decides.
uint32_t tres_niveles(float) { return 3; }

// Without a callback the limits are counted up to the first end mark, which may be NaN, FLT_MAX or
// infinity: {1, 2, INFINITY, 0} gives 2, and a NaN in front gives 0.
TEST(Entrada, ResidualLevels) {
  const float kMax = FLT_MAX;
  struct Caso {
    float limites[4];
    uint32_t n;
  };
  const Caso casos[] = {
      {{0.5f, 1.5f, NAN, 0}, 2}, {{NAN, 0, 0, 0}, 0}, {{1.0f, kMax, NAN, 0}, 1}, {{1, 2, INFINITY, 0}, 2}};
  for (const Caso& c : casos) EXPECT_EQ(blockadj::cuenta_niveles(nullptr, c.limites), c.n);
  const float l[2] = {1, NAN};
  EXPECT_EQ(blockadj::cuenta_niveles(tres_niveles, l), 3u);
}

// A Lambert system becomes polar close to either pole and Mercator close to the equator, and stays
// conic at 45 degrees. The UTM case shows that latitude 0 alone does not change another kind.
TEST(Entrada, ConicKindTakesItsPolarAndMercatorForms) {
  struct Caso {
    uint8_t tipo;
    double latitud_grados;
    uint8_t resultado;
  };
  const Caso casos[] = {{kSistemaLambert, 89.96, kSistemaPolar},
                        {kSistemaLambert, -89.96, kSistemaPolar},
                        {kSistemaLambert, -0.01, kSistemaMercator},
                        {kSistemaLambert, 45.0, kSistemaLambert},
                        {kSistemaUTM, 0.0, kSistemaUTM}};
  for (const Caso& c : casos) {
    Sistema s{};
    s.tipo = c.tipo;
    s.parametro.latitud = c.latitud_grados;
    blockadj::ajusta_tipo_sistema(&s);
    EXPECT_EQ(s.tipo, c.resultado) << c.latitud_grados;
  }
}

TEST(Entrada, BaseNameExtensionRule) {
  struct Caso {
    const char16_t* ruta;
    uint32_t extension, inicio;
  };
  // The extension is the index of its dot, or the path's length when there is none: 9 in
  // /d/bloque.fot, but 17, the full length, for the overlong .fotos. A dot in a folder name, as in
  // /d.x/bloque, does not count. The start is the index after the last separator of either kind,
  // or 0.
  const Caso casos[] = {
      {u"/d/bloque.fot", 9, 3},       {u"C:\\d\\bloque.fotos", 17, 5},  // 6 units with the dot: stem
      {u"/d.x/bloque", 11, 5},        {u"bloque.", 6, 0},
      {u"a.b.c", 3, 0},               {u"/d/.fot", 3, 3},
  };
  for (const Caso& c : casos) {
    const bvruta::PartesRuta p = bvruta::partes_ruta(c.ruta);
    EXPECT_EQ(p.extension, c.extension) << u8(c.ruta);
    EXPECT_EQ(p.nombre, c.inicio) << u8(c.ruta);
  }
}

TEST(Entrada, RunFileNamesAreFolderStemAndExtension) {
  struct Caso {
    const char16_t* ruta;
    std::u16string carpeta, tallo, extension;
  };
  const Caso casos[] = {
      {u"/d/bloque.fot", u"/d/", u"bloque", u".fot"},
      {u"C:\\d\\bloque.fotos", u"C:\\d\\", u"bloque.fotos", u""},  // too long for an extension
      {u"/d.x/bloque", u"/d.x/", u"bloque", u""},
      {u"bloque.", u"", u"bloque", u"."},
      {u"/d/.fot", u"/d/", u"", u".fot"},
  };
  for (const Caso& c : casos) {
    blockadj::EstadoAjuste e{};
    // The list is created before the names are derived and freed after the last use of n, at the
    // end of the round.
    e.memoria = get_new_plist();
    ASSERT_TRUE(blockadj::deriva_nombres(e, c.ruta));
    const blockadj::NombresEjecucion& n = e.nombres;
    EXPECT_EQ(std::u16string(n.carpeta), c.carpeta) << u8(c.ruta);
    EXPECT_EQ(std::u16string(n.tallo), c.tallo) << u8(c.ruta);
    EXPECT_EQ(std::u16string(n.extension), c.extension) << u8(c.ruta);
    // The three parts together make up the whole path with no unit dropped: for "bloque." the
    // lengths are 0 + 6 + 1 = 7.
    EXPECT_EQ(n.n_carpeta + n.n_tallo + n.n_extension, std::u16string(c.ruta).size());
    // For /d/bloque.fot, /d/bloque_ajs.int counts as an output path and /d/bloquex_ajs.int does
    // not: nothing may stand between stem and suffix.
    EXPECT_TRUE(blockadj::es_ruta_de_salida(n, (c.carpeta + c.tallo + u"_ajs.int").c_str(), u"_ajs.int"));
    EXPECT_FALSE(blockadj::es_ruta_de_salida(n, (c.carpeta + c.tallo + u"x_ajs.int").c_str(), u"_ajs.int"));
    free_plist(e.memoria);
  }
}

TEST(Entrada, RequiredPointersGiveUnknownErrorWithMessage0) {
  Ajuste a;
  a.fotogramas = u"x";
  a.aproximados = u"y";
  SigmasApriori s = a.sigmas;
  int32_t r = mainabsoluta(nullptr, 0, nullptr, 0, 0, 0, 0, a.fotogramas.c_str(), 0, a.aproximados.c_str(), 0, 0,
                           nullptr, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, &s, a.pesos, &a.estimador,
                           &a.niveles, 0, nullptr, 0, nullptr /* job system */, 1, &a.salida, nullptr, a.limites, 0,
                           0, nullptr, a.mensaje, 1);
  // The null job system gives the error code and, as there is a buffer, the text in the language
  // of the last argument, English for 1.
  EXPECT_EQ(r, kAjusteDesconocido);
  EXPECT_EQ(a.texto(), "Program internal error at the block adjustment");
  // Without a buffer there is nothing to write into.
  EXPECT_EQ(mainabsoluta(nullptr, 0, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0, 0, 0,
                         0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                         nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, 0),
            kAjusteDesconocido);
}

TEST(Entrada, InvalidModeOrAngleUnitIsRejected) {
  // One value of each pair is out of range and the other is valid, so a refusal can be put down to
  // that one: modes 1 and 5, then units 3 and -1.
  for (auto [modo, unidad] : {std::pair{1, 1}, {5, 1}, {0, 3}, {0, -1}}) {
    Ajuste a;
    a.fotogramas = u"x";
    a.aproximados = u"y";
    a.modo = modo;
    a.unidad = unidad;
    EXPECT_EQ(a.ejecuta(), kAjusteDesconocido);
    EXPECT_EQ(a.texto(), "Program internal error at the block adjustment");
  }
}

TEST(Entrada, HostRecordsChangedAtEntry) {
  BloqueMinimo b("x");
  b.a.salida.ficheros = kFicheroImageMaster;  // bit 11 clear, bit 13 set
  b.a.salida.bits_pares = 0x1F;
  b.a.salida.bits_imaster = 0x0F;
  b.a.sigmas.ins_kappa = NAN;
  b.a.resultados.lista = 7;
  b.a.sistema.tipo = kSistemaLambert;
  b.a.sistema.parametro.latitud = 89.99;
  // The return code is not looked at here; the check on the result list below fails if the run
  // does not succeed.
  b.a.ejecuta();
  // With bit 11 clear the pair bits go from 0x1F to 0, while bit 13 is set and the 0x0F of the
  // other field survives.
  EXPECT_EQ(b.a.salida.bits_pares, 0);
  EXPECT_EQ(b.a.salida.bits_imaster, 0x0F);
  // NaN became -1.0 (automatic) at entry; the set-up then wrote the automatic value.
  EXPECT_FLOAT_EQ(b.a.sigmas.ins_kappa, -1.7f * std::fabs(b.a.sigmas.ins_omega_phi));
  EXPECT_NE(b.a.resultados.lista, 0xFFFFFFFFu);  // a successful run hands its result set over
  EXPECT_EQ(b.a.sistema.tipo, kSistemaPolar);
}

TEST(Entrada, LanguageOutsideTheTableActsAsSpanish) {
  // One value above the table and one below it: a negative index has to be caught as well.
  for (int32_t idioma : {7, -1}) {
    BloqueMinimo b("x");
    b.a.idioma = idioma;
    b.a.con_camara = false;
    b.a.ejecuta();
    EXPECT_EQ(b.a.texto(), "Cálculo terminado") << b.a.texto();
  }
}

// Job keys of the result files: names to file bits and section words, the
// defaults, the errors with their messages, and the language of the locale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "salida_trabajo.h"

namespace {

// The outcome of one parse travels as a single value: the success flag, the parsed options, the
// folders and the error text, so the tests can check whichever part a case is about.
struct Resultado {
  bool ok;
  OpcionesSalida o{};
  host::CarpetasSalida c;
  std::string error;
};

// Each call parses into a fresh Resultado, so no case sees options or an error left by an earlier
// one.
Resultado lee(const std::map<std::string, std::string>& claves) {
  Resultado r;
  r.ok = host::lee_opciones_salida(claves, r.o, r.c, r.error);
  return r;
}

TEST(SalidaTrabajo, DefaultsAndNames) {
  Resultado d = lee({});
  ASSERT_TRUE(d.ok);
  // The same bits as "inf, html, std" would give: 16, 17 and 3, that is 0x30008.
  EXPECT_EQ(d.o.ficheros, (1u << 3) | (1u << 16) | (1u << 17));
  EXPECT_EQ(d.o.contenido_informe, 0x1FF003Fu);
  EXPECT_EQ(d.o.contenido_estadisticas, 0x7F0001u);
  // Outside the language codes checked in these tests, which run from 0 to 3.
  EXPECT_EQ(d.o.idioma_tex, 0xFF);
  EXPECT_EQ(std::u16string(d.o.unidad_foto, 2), u"mm");
  EXPECT_EQ(d.o.unidad_terreno[0], u'm');
  EXPECT_EQ(d.o.unidad_terreno[1], 0);
  // The pointer to member lets one table check different words of the options; each row sets a
  // single key.
  const struct { const char* clave; const char* valor; uint32_t OpcionesSalida::*campo; uint32_t esperado; } casos[] = {
      {"ficheros", "inf", &OpcionesSalida::ficheros, 1u << 16},
      {"ficheros", "html, std,camara_ajs", &OpcionesSalida::ficheros, (1u << 17) | (1u << 3) | (1u << 24)},
      {"ficheros", "none", &OpcionesSalida::ficheros, 0},
      {"ficheros", "0x30008", &OpcionesSalida::ficheros, 0x30008},
      {"contenido_informe", "residuos", &OpcionesSalida::contenido_informe, 0x3F},
      {"contenido_informe", "puntos elevados", &OpcionesSalida::contenido_informe, (1u << 17) | (1u << 5)},
      {"contenido_estadisticas", "cov_centros, cor_puntos", &OpcionesSalida::contenido_estadisticas,
       (1u << 19) | (1u << 22)},
  };
  for (const auto& c : casos) {
    Resultado r = lee({{c.clave, c.valor}});
    ASSERT_TRUE(r.ok) << c.valor << ": " << r.error;
    EXPECT_EQ(r.o.*c.campo, c.esperado) << c.valor;
  }
  Resultado u = lee({{"unidad_foto", "µm"}, {"idioma_tex", "pt"}, {"decimales", "-4, 3,2"}, {"carpeta_vexo", "../vexo"}});
  ASSERT_TRUE(u.ok) << u.error;
  // One UTF-16 unit, although the sign takes two bytes in the UTF-8 of the job value.
  EXPECT_EQ(u.o.unidad_foto[0], u'µ');
  EXPECT_EQ(u.o.idioma_tex, 3);
  EXPECT_EQ(u.o.decimales[0], -4);
  EXPECT_EQ(u.o.decimales[2], 2);
  // Fatal on null, because building the string below from a null pointer would be undefined.
  ASSERT_NE(u.o.dir_vexo, nullptr);
  EXPECT_EQ(std::u16string(u.o.dir_vexo), u"../vexo");
}

TEST(SalidaTrabajo, ErrorsNameTheKey) {
  const struct { const char* clave; const char* valor; const char* mensaje; } casos[] = {
      {"ficheros", "inf, pdf", "unknown name for ficheros: pdf"},
      {"ficheros", "0x1FFFFFFFF", "invalid value for ficheros"},
      {"contenido_informe", "todo,nada", "unknown name for contenido_informe: nada"},
      {"unidad_terreno", "kilometros", "unidad_terreno holds at most 6 characters"},
      {"idioma_tex", "fr", "idioma_tex must be es, en, it, pt or run"},
      {"decimales", "1,2,3,4,5,6,7,8,9,10", "decimales holds at most 9 values"},
      {"decimales", "3,x", "invalid value for decimales"},
      {"decimales", "300", "invalid value for decimales"},
  };
  for (const auto& c : casos) {
    Resultado r = lee({{c.clave, c.valor}});
    EXPECT_FALSE(r.ok) << c.valor;
    EXPECT_NE(r.error.find(c.mensaje), std::string::npos) << r.error;
  }
}

TEST(SalidaTrabajo, LanguageOfTheLocale) {
  // LC_ALL wins over LC_MESSAGES, and that over LANG; an empty value counts as unset, so "" with
  // it_CH gives 2. The territory does not matter (es_MX gives 0), and de_DE, C or no variable at
  // all give 1.
  const struct { const char* lc_all; const char* lc_messages; const char* lang; int idioma; } casos[] = {
      {nullptr, nullptr, "es_ES.UTF-8", 0}, {nullptr, nullptr, "it_IT", 2},   {nullptr, nullptr, "de_DE", 1},
      {nullptr, nullptr, nullptr, 1},       {"", "it_CH", "es_ES", 2},        {"es_MX", "it_IT", "en_GB", 0},
      {nullptr, nullptr, "C", 1},
  };
  for (const auto& c : casos) {
    for (auto [nombre, valor] : {std::pair{"LC_ALL", c.lc_all}, std::pair{"LC_MESSAGES", c.lc_messages},
                                 std::pair{"LANG", c.lang}}) {
      // Unset and empty are distinct cases here, and the overwrite flag replaces what the previous
      // row or the caller's environment left.
      if (valor == nullptr) ::unsetenv(nombre); else ::setenv(nombre, valor, 1);
    }
    EXPECT_EQ(host::idioma_del_entorno(), c.idioma) << (c.lang ? c.lang : "-");
  }
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANG");
}

}  // namespace

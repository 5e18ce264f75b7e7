// Display configurations: the .cfg round trip, broken files with their codes
// and texts, warnings, complete-or-nothing writes, meaning resolution and the
// ownership of labels.
#include <gtest/gtest.h>

#include <string>

#include "../plotgen/graficos_prueba.h"
#include "BVcrt.h"
#include "plotconfig.h"

namespace {

using prueba::Carpeta;
using prueba::u16;

// A UTF-16 unit needs at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units), so
// three times the length plus the terminator always fits. For one 'è' the buffer has 4 bytes, and
// the resize cuts it to the 2 written.
std::string utf8(const char16_t* t) {
  std::string s(strlen16(t) * 3 + 1, '\0');
  s.resize(str8___str16(s.data(), s.size(), t, nullptr));
  return s;
}

// Owns everything one read hands out. It must not be copied, because both destructors would
// release the same list and configuration. The error text starts zeroed, so it can be printed even
// when the read left no message.
struct Lectura {
  int r = 0;
  ConfiguracionGrafico c{};
  TextoEnlazado* avisos = nullptr;
  char16_t error[kCfgCapacidadError] = {};
  std::vector<std::string> textos() const {
    std::vector<std::string> v;
    for (TextoEnlazado* a = avisos; a != nullptr; a = a->siguiente) v.push_back(utf8(a->texto));
    return v;
  }
  ~Lectura() {
    free_linkedStrings(avisos);
    free_Plotconfig(&c);
  }
};

// The size goes along with the pointer, so a NUL inside the text reaches the reader instead of
// ending it. Language 1 is English, 0 Spanish and 2 Italian. Give each call a fresh Lectura, since
// nothing here releases what an earlier read left in it.
void lee(Lectura& l, const std::string& texto, uint32_t idioma = 1) {
  l.r = lee_configuracion_memoria(texto.data(), texto.size(), &l.c, &l.avisos, l.error, idioma);
}

TEST(Configuracion, IdaYVueltaEnMemoriaYEnFichero) {
  ConfiguracionGrafico c = prueba::configuracion_rica();
  char* t = nullptr;
  size_t n = 0;
  // The writer allocates t and the caller releases it with bv_free, here only after the last check
  // that prints it.
  ASSERT_EQ(escribe_configuracion_memoria(c.datos, c.nombre, &t, &n), 0);
  Lectura l;
  lee(l, std::string(t, n));
  EXPECT_EQ(l.r, kCfgLeido) << t;
  EXPECT_TRUE(prueba::configuraciones_iguales(c, l.c)) << t;
  bv_free(t);

  Carpeta d;
  ASSERT_EQ(escribe_configuracion(d.de("azul.cfg").c_str(), c.datos, c.nombre, nullptr, 0, 0), 0);
  Lectura f;
  f.r = carga_fichero_configuracion(d.de("azul.cfg").c_str(), &f.c, &f.avisos, f.error, 0);
  EXPECT_EQ(f.r, kCfgLeido);
  EXPECT_EQ(f.c.origen, kOrigenFichero);
  EXPECT_TRUE(prueba::configuraciones_iguales(c, f.c));
  // Only azul.cfg is in the folder, so a successful write leaves no temporary beside it.
  EXPECT_EQ(d.ficheros(), 1u);
  free_Plotconfig(&c);
}

TEST(Configuracion, FicheroEscritoAMano) {
  Lectura l;
  // Mixes a byte order mark, both kinds of line end and trailing comments, which must all be
  // accepted. A -tipo number is a class and becomes the key shifted by 12 bits, so 2 gives 0x2000,
  // while -subtipo takes the whole key, 0x2003.
  lee(l,
      "\xEF\xBB\xBF# made by hand\r\n"
      "-configuracion 1\r\n"
      "nombre   Plano general   # trailing comment\n"
      "ocultos 4 2 2\n"
      "-tipo 2\n"
      "en Control\n"
      "color 00FF00\n"
      "simbolo cuadrado\n"
      "-subtipo 0x2003\n"
      "es \"Control y chequeo\"\n"
      "-tipo 2\n"  // a second section of a key completes the first
      "grosor 3\n");
  ASSERT_EQ(l.r, kCfgLeido) << utf8(l.error);
  EXPECT_EQ(utf8(l.c.nombre), "Plano general");
  // The list "4 2 2" is kept as a sorted set: the repeated 2 counts once and comes before the 4.
  ASSERT_EQ(l.c.datos->ocultos.n, 2u);
  EXPECT_EQ(l.c.datos->ocultos.claves[0], 2u);
  ASSERT_EQ(l.c.datos->n_significados, 2u);
  const Significado& s = l.c.datos->significados[0];
  EXPECT_EQ(s.clave, 0x2000u);
  // Six colour digits carry no alpha, so the colour is made opaque: 00FF00 becomes 0xFF00FF00.
  EXPECT_EQ(s.estilo.color, 0xFF00FF00u);
  EXPECT_EQ(s.estilo.simbolo, kSimboloCuadrado);
  EXPECT_EQ(s.estilo.grosor, 3.0f);
  // The mask tells which fields the file set. Colour and symbol come from the first section of
  // class 2 and the width from the second, so the later section added to the entry and did not
  // replace it.
  EXPECT_EQ(s.campos, kCampoColor | kCampoSimbolo | kCampoGrosor);
  EXPECT_EQ(utf8(s.etiqueta[1]), "Control");
  EXPECT_EQ(l.c.datos->significados[1].clave, 0x2003u);
}

TEST(Configuracion, FicherosRotosConSuCodigoYSuTexto) {
  struct Caso {
    const char* nombre;
    std::string texto;
    int codigo;
    const char* error;  // English text
  };
  // Version 1 is the accepted one, with 0 and 2 as its neighbours on each side. The NUL case gives
  // its length because a string built from the literal alone would stop at the NUL; its 27 bytes
  // run up to the b after it.
  const Caso casos[] = {
      {"empty", "", kCfgNoEsConfiguracion, "is not a graphic configuration file"},
      {"comments only", "# nothing\n\n", kCfgNoEsConfiguracion, "is not a graphic configuration file"},
      {"another file", "-pp\n101 1 2 3\n", kCfgNoEsConfiguracion, "is not a graphic configuration file"},
      {"header without version", "-configuracion\n", kCfgNoEsConfiguracion, "not a graphic configuration"},
      {"header with a word", "-configuracion uno\n", kCfgNoEsConfiguracion, "not a graphic configuration"},
      {"later version", "-configuracion 2\n", kCfgDemasiadoReciente, "Version 2 of the configuration file"},
      {"huge version", "-configuracion 999999999\n", kCfgDemasiadoReciente, "too recent"},
      {"older version", "-configuracion 0\n", kCfgDemasiadoAntigua, "Version 0 of the configuration file"},
      {"NUL byte", std::string("-configuracion 1\nnombre a\0b\n", 27), kCfgErrorContenido,
       "line 2: too long or holding a NUL byte"},
      {"line too long", "-configuracion 1\nnombre " + std::string(70000, 'x') + "\n", kCfgErrorContenido,
       "line 2: too long"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Lectura l;
    lee(l, caso.texto);
    EXPECT_EQ(l.r, caso.codigo);
    EXPECT_NE(utf8(l.error).find(caso.error), std::string::npos) << utf8(l.error);
    EXPECT_EQ(l.c.datos, nullptr);  // nothing kept
    EXPECT_EQ(l.c.nombre, nullptr);
  }
}

TEST(Configuracion, TooManyTypesStops) {
  std::string t = "-configuracion 1\n";
  // The bound is inclusive, so the text holds one type more than the limit, each with a different
  // number.
  for (uint32_t i = 0; i <= kCfgSignificadosMax; ++i) t += "-tipo " + std::to_string(i) + "\ncolor FF0000\n";
  Lectura l;
  lee(l, t);
  EXPECT_EQ(l.r, kCfgErrorContenido);
  EXPECT_NE(utf8(l.error).find("too many types"), std::string::npos);
}

TEST(Configuracion, LineasInutilizablesSonAvisos) {
  Lectura l;
  lee(l,
      "-configuracion 1\n"
      "colr FF0000\n"            // 2 unknown key
      "color FF0000\n"           // 3 outside a section
      "ocultos 1 x 2\n"          // 4 one bad token, the others kept
      "-tipo -3\n"               // 5 bad class: the section is skipped
      "color 00FF00\n"           // 6 (skipped with its section, no warning)
      "-tipo 1\n"
      "grosor 0\n"               // 8 line width must be positive
      "simbolo estrella\n"       // 9
      "es \"sin cerrar\n"        // 10
      "en " + std::string(300, 'a') + "\n"  // 11 too long
      "it \"\\x00\"\n"           // 12 a NUL inside a text
      "tamano 1 2\n"             // 13 two values
      "vector nan\n");           // 14
  ASSERT_EQ(l.r, kCfgLeidoConAvisos);
  const std::vector<std::string> esperados = {
      "line 2: unknown key 'colr'",       "line 3: 'color' outside a type section",
      "line 4: invalid value for 'ocultos'", "line 5: invalid value for '-tipo'",
      "line 8: invalid value for 'grosor'", "line 9: invalid value for 'simbolo'",
      "line 10: invalid value for 'es'",  "line 11: text longer than 255 characters",
      "line 12: invalid value for 'it'",  "line 13: invalid value for 'tamano'",
      "line 14: invalid value for 'vector'"};
  EXPECT_EQ(l.textos(), esperados);
  ASSERT_EQ(l.c.datos->ocultos.n, 2u);
  // Only class 1 remains. Its section exists although every value in it was refused, hence the
  // empty field mask.
  ASSERT_EQ(l.c.datos->n_significados, 1u);
  EXPECT_EQ(l.c.datos->significados[0].campos, 0u);

  // The same warning in Spanish and Italian; without a list they are dropped.
  Lectura es, it, sin;
  lee(es, "-configuracion 1\ncolr 1\n", 0);
  lee(it, "-configuracion 1\ncolr 1\n", 2);
  EXPECT_EQ(es.textos(), std::vector<std::string>{"línea 2: clave desconocida 'colr'"});
  EXPECT_EQ(it.textos(), std::vector<std::string>{"riga 2: chiave sconosciuta 'colr'"});
  std::string t = "-configuracion 1\ncolr 1\n";
  // Both the warning list and the error buffer may be null; the return code still tells that there
  // were warnings.
  EXPECT_EQ(lee_configuracion_memoria(t.data(), t.size(), &sin.c, nullptr, nullptr, 0), kCfgLeidoConAvisos);
}

TEST(Configuracion, FicheroQueNoSeAbre) {
  Carpeta d;
  Lectura l;
  l.r = carga_fichero_configuracion(d.de("no_existe.cfg").c_str(), &l.c, &l.avisos, l.error, 1);
  EXPECT_EQ(l.r, kCfgNoAbre);
  EXPECT_EQ(utf8(l.error), "The file 'no_existe.cfg' cannot be opened or read");
  Lectura dir;
  // A directory exists but cannot be read as a file, and must give the same code as a missing one.
  dir.r = carga_fichero_configuracion(u16(d.ruta.string()).c_str(), &dir.c, &dir.avisos, dir.error, 0);
  EXPECT_EQ(dir.r, kCfgNoAbre);
}

TEST(Configuracion, EscrituraFallidaNoDejaMedioFichero) {
  Carpeta d;
  ConfiguracionGrafico c = prueba::configuracion_rica();
  const std::string viejo = "-configuracion 1\nnombre viejo\n";
  prueba::escribe_todo(d.s("a.cfg"), viejo);
  char16_t m[400];
  {
    // The inner block ends the limit's life right after this write, before the checks that follow.
    prueba::LimiteFichero limite(40);  // the disk fills up after 40 bytes
    EXPECT_EQ(escribe_configuracion(d.de("a.cfg").c_str(), c.datos, c.nombre, m, 400, 1), kCfgNoAbre);
  }
  EXPECT_EQ(utf8(m), "The file 'a.cfg' could not be written");
  EXPECT_EQ(prueba::lee_todo(d.s("a.cfg")), viejo);
  EXPECT_EQ(d.ficheros(), 1u);  // no temporary left
  // The folder falta does not exist, so this write fails before any content matters. The message
  // names only the file, without its folder.
  EXPECT_EQ(escribe_configuracion(d.de("falta/b.cfg").c_str(), c.datos, c.nombre, m, 400, 0), kCfgNoAbre);
  EXPECT_EQ(utf8(m), "No se pudo escribir el fichero 'b.cfg'");
  free_Plotconfig(&c);
}

TEST(Configuracion, ResolucionDeSignificados) {
  ConfiguracionGrafico c = prueba::configuracion_rica();
  EstiloElemento e{};
  // Exact kind 0x2003: its colour and symbol; the rest from the defaults.
  estilo_de_tipo(&c, 0x2003, &e);
  EXPECT_EQ(e.color, 0xFF00FF00u);
  EXPECT_EQ(e.simbolo, kSimboloTriangulo);
  EstiloElemento clase2{};
  // Without a configuration the built-in style of the class comes out. The entry for 0x2003 sets
  // no line width, so its width must equal this one.
  estilo_de_tipo(nullptr, 0x2000, &clase2);
  EXPECT_EQ(e.grosor, clase2.grosor);
  // Another kind of class 1 takes the class meaning whole.
  estilo_de_tipo(&c, 0x1005, &e);
  // No entry exists for 0x1005, so its low 12 bits are dropped and 0x1000 answers. As e still held
  // the green of 0x2003, a colour left unwritten would be noticed.
  EXPECT_EQ(e.color, 0x80FF2010u);
  EXPECT_EQ(e.factor_elipse, 0.1f);

  // Labels: the language asked, else another one, else the built-in label.
  const SignificadoResuelto* s = get_SolvedSignificados(0x1000, 1, &c);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(utf8(make_Significado_string(s)), "Tie\tpoints\nline two");
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x1000, 2, &c))), "Puntos de enlace # no es comentario");
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x2003, 0, &c))), "Punti di controllo è");
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x4000, 1, &c))), "Control and check residuals");
  // Class 9 has neither an entry nor a built-in label, so the text is made from the class number,
  // 0x9000 >> 12 = 9.
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x9000, 1, &c))), "Type 9");
  EXPECT_EQ(utf8(make_Significado_string(get_SolvedSignificados(0x9000, 7, &c))), "Tipo 9");  // language 7 as 0
  // The same key again hands out the same record: nothing new per apply.
  EXPECT_EQ(get_SolvedSignificados(0x1000, 1, &c), s);
  EXPECT_EQ(get_SolvedSignificados(0x1000, 1, nullptr), nullptr);
  EXPECT_EQ(make_Significado_string(nullptr), nullptr);
  free_Plotconfig(&c);
  // The second release finds the structure already emptied by the first and must do nothing.
  free_Plotconfig(&c);
  free_Plotconfig(nullptr);
}

// Fails the first allocation of a read, then the second, and so on until a read finishes with
// fewer than k made. If a read needs 5, the rounds 1 to 5 each lose one and round 6 counts 5 and
// ends the loop.
TEST(Configuracion, CadaAsignacionFallidaTerminaEnMenosDosSinFugas) {
  ConfiguracionGrafico c = prueba::configuracion_rica();
  char* t = nullptr;
  size_t n = 0;
  ASSERT_EQ(escribe_configuracion_memoria(c.datos, c.nombre, &t, &n), 0);
  std::string texto(t, n);
  texto += "colr 1\n";  // a warning too
  bv_free(t);
  for (uint64_t k = 1;; ++k) {
    ConfiguracionGrafico l{};
    TextoEnlazado* avisos = nullptr;
    bvcrt_falla_asignacion(k, 0);
    int r = lee_configuracion_memoria(texto.data(), texto.size(), &l, &avisos, nullptr, 0);
    uint64_t hechas = bvcrt_cuenta_asignaciones();
    // Injection is switched off before the comparison and the releases, so an armed failure cannot
    // strike there instead of in the reader.
    bvcrt_falla_asignacion(0, 0);
    // The code -2 means memory ran out. Any other result must be a complete read, with the one
    // warning from the added line and a configuration equal to the original.
    if (r != -2) {
      EXPECT_EQ(r, kCfgLeidoConAvisos);
      EXPECT_TRUE(prueba::configuraciones_iguales(c, l));
    }
    // Released after failed reads too, so a read cut short at any allocation has to leave both the
    // list and the configuration in a state these calls accept.
    free_linkedStrings(avisos);
    free_Plotconfig(&l);
    if (r != -2 && hechas < k) break;  // no failure was injected: every allocation passed
  }
  free_Plotconfig(&c);
}

}  // namespace

// Loading a subordinate module: what CreateVentana makes of a module that is
// missing, not an assembly, too long a path, or an assembly that cannot give a
// window; the version text; the join of folder and name; running out of
// memory at each allocation; the managed assembly's identity.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "arnes.h"
#include "bvcrt_memoria.h"
#include "bvcrt_rutas.h"
#include "pantalla_prueba.h"

using arnes::Duenno;
using arnes::Subordinada;
using arnes::u16;

namespace {

const std::string kModulos = BELVANE_MODULOS_DIR;

// A folder of broken modules made once per run.
std::string carpeta_rotos() {
  const std::string d = std::string(BELVANE_BINARY_DIR) + "/modulos_rotos";
  mkdir(d.c_str(), 0755);
  std::ofstream(d + "/texto.dll") << "this is not an assembly\n";
  std::ofstream(d + "/vacio.dll");
  // A real assembly cut short inside its headers.
  std::ifstream bueno(kModulos + "/muestra.dll", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(bueno)), std::istreambuf_iterator<char>());
  std::ofstream(d + "/cortado.dll", std::ios::binary) << bytes.substr(0, 300);
  // A native library under a module's name.
  std::ifstream so(std::string(BELVANE_BINARY_DIR) + "/lib/libUtiles.so", std::ios::binary);
  std::ofstream(d + "/nativo.dll", std::ios::binary) << so.rdbuf();
  return d + "/";
}

// A module that cannot be had leaves InfoRetrived exactly as the host set it.
TEST(Carga, ModuleThatCannotLoadLeavesTheResultUntouched) {
  const std::u16string rotos = u16(carpeta_rotos());
  const std::u16string largo_4000 = u16("/tmp/" + std::string(3995, 'd') + "/");
  const std::u16string mas_que_el_limite = u16("/tmp/" + std::string(kBvRutaMax, 'e') + "/");
  struct Caso {
    const char* que;
    std::u16string directorio, modulo;
  } casos[] = {
      {"missing file", arnes::carpeta_modulos(), u"no_existe"},
      {"missing folder", u"/no/such/folder/", u"muestra"},
      {"text file", rotos, u"texto"},
      {"empty file", rotos, u"vacio"},
      {"assembly cut short", rotos, u"cortado"},
      {"native library", rotos, u"nativo"},
      {"a folder", u"/", u"tmp"},
      {"path of 4,000 characters", largo_4000, u"muestra"},
      {"path longer than the path buffer", mas_que_el_limite, u"muestra"},
  };
  Duenno d;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Subordinada::Opciones o;
    o.directorio = c.directorio;
    o.modulo = c.modulo;
    o.parent = d.hwnd();
    Subordinada s(o);
    EXPECT_FALSE(s.creada(d));
    EXPECT_EQ(s.resultado().cargado, 0);
    EXPECT_EQ(s.resultado().version, nullptr);
  }
}

// The module loads, so cargado and the version text are set and stay the
// host's, but it gives no window.
TEST(Carga, AssemblyWithoutAWindowKeepsCargadoAndVersion) {
  const char16_t* espacios[] = {
      u"SinEntrada",        // no entry class
      u"SinMetodo",         // entry class without getTypePanel
      u"TipoMalo",          // getTypePanel returns a string
      u"MetodoLanza",       // getTypePanel throws
      u"NoPanel",           // a toolkit panel, not a subordinate panel
      u"SinConstructor",    // a subordinate panel without the owner constructor
      u"ConstructorFalla",  // its constructor throws
      u"SetupFalla",        // its Setup throws (the form already had its window)
  };
  Duenno d;
  for (const char16_t* e : espacios) {
    SCOPED_TRACE(arnes::u8(e));
    Subordinada::Opciones o;
    o.modulo = u"defectos";
    o.espacio = e;
    o.parent = d.hwnd();
    Subordinada s(o);
    EXPECT_FALSE(s.creada(d));
    EXPECT_EQ(s.resultado().cargado, 1);
    ASSERT_NE(s.resultado().version, nullptr);
    EXPECT_EQ(std::u16string(s.resultado().version), u"1.4.2");
  }
  // The module's own good panel still works after all that.
  Subordinada::Opciones o;
  o.parent = d.hwnd();
  Subordinada s(o);
  EXPECT_TRUE(s.creada(d));
}

TEST(Carga, VersionIsMajorMinorBuild) {
  Duenno d;
  Subordinada::Opciones o;
  o.parent = d.hwnd();
  Subordinada s(o);
  ASSERT_TRUE(s.creada(d));
  EXPECT_EQ(s.resultado().cargado, 1);
  EXPECT_EQ(std::u16string(s.resultado().version), u"2.3.0");  // of 2.3.0.33944
}

// The name is appended to the folder as it is: a folder given without its
// trailing separator names another file.
TEST(Carga, FolderAndNameJoinedWithoutSeparator) {
  const std::string d = std::string(BELVANE_BINARY_DIR) + "/modulos_union";
  mkdir(d.c_str(), 0755);
  std::ifstream bueno(kModulos + "/muestra.dll", std::ios::binary);
  std::ofstream(d + "/premuestra.dll", std::ios::binary) << bueno.rdbuf();
  Duenno dueno;
  Subordinada::Opciones o;
  o.parent = dueno.hwnd();
  o.directorio = u16(d + "/pre");
  Subordinada s(o);
  EXPECT_TRUE(s.creada(dueno));
  o.directorio = u16(d);  // .../modulos_unionmuestra.dll does not exist
  Subordinada sin(o);
  EXPECT_FALSE(sin.creada(dueno));
}

// Each allocation of CreateVentana fails in turn: every run gives NULL with a
// consistent InfoRetrived, or the window, and leaks nothing (ASan).
TEST(Carga, OutOfMemoryAtEachAllocation) {
  Duenno d;
  bool completo = false;
  for (uint64_t k = 1; k < 20 && !completo; ++k) {
    SCOPED_TRACE(k);
    Subordinada::Opciones o;
    o.parent = d.hwnd();
    o.con_linea = true;
    o.linea = u"--titulo memoria";
    bvcrt_falla_asignacion(k, 0);
    Subordinada s(o);
    const bool creada = s.creada(d);
    const bool fallo = bvcrt_cuenta_asignaciones() >= k;
    bvcrt_falla_asignacion(0, 0);
    EXPECT_EQ(s.resultado().cargado, 1);
    if (k == 1) EXPECT_EQ(s.resultado().version, nullptr);  // the version text is the first allocation
    else EXPECT_NE(s.resultado().version, nullptr);
    EXPECT_EQ(creada, !fallo);
    completo = creada;
  }
  EXPECT_TRUE(completo);
}

// The managed side seen from the runtime's own launcher: our assembly's
// version and CLS compliance, and the managed mirrors of the host's records.
TEST(Carga, ManagedAssemblyIdentityAndRecords) {
  const std::string salida = pantalla_prueba::salida(std::string("MONO_PATH=") + BELVANE_BINARY_DIR +
                                                     "/lib mono " + BELVANE_COMPROBADOR + " ensamblado 2>&1; echo fin $?");
  EXPECT_NE(salida.find("version 0.5.0.0\n"), std::string::npos) << salida;
  EXPECT_NE(salida.find("cls True\n"), std::string::npos) << salida;
  EXPECT_EQ(salida.find("MAL"), std::string::npos) << salida;
  EXPECT_NE(salida.find("fin 0"), std::string::npos) << salida;
}

}  // namespace

// The binary result file read back by an independent reader written from
// docs/formats/bnf.md (lee_bnf.py): blocks, names through their pools,
// counters, the information record, reserved bytes zero even when the
// records held garbage there; and the failures: no half file, the codes.
#include "bininfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BVcrt.h"
#include "programa_prueba.h"
#include "registros_bloque.h"

namespace {

namespace fs = std::filesystem;
using prueba::claves;
using prueba::ejecuta;

// Test folder named after the test and the process id, so that two runs at the same time do not
// share files. It is emptied before use and removed at the end of the scope, also when an ASSERT
// leaves the test early.
struct Carpeta {
  fs::path p;
  explicit Carpeta(const char* nombre) : p(fs::temp_directory_path() / (std::string(nombre) + std::to_string(::getpid()))) {
    // A folder left by an earlier process with the same id would upset the directory counts and
    // the checks that a file is absent.
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Carpeta() {
    // Owner rights come back first: without write and search permission on the folder its entries
    // could not be removed.
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(p);
  }
};

std::string lector() { return std::string(BELVANE_SOURCE_DIR) + "/tests/bininfo/lee_bnf.py"; }

// A small set: pools, centres and points named in them, observations, a set
// whose name lies in no pool, u32 and float arrays, and an information record.
struct SetPrueba {
  // Five bytes for each name with its terminator, plus one more zero: 5 + 5 + 1 = 11, the length
  // given to the block below. The extra zero shows in the reader's output as the empty name at the
  // end of 1001|1002||.
  char fotos[16] = "1001\0" "1002\0" "\0";  // pool with the reader's trailing zero
  // The second name starts at offset 3, after P1 and its zero; the two names take 3 + 4 = 7 bytes.
  char puntos[16] = "P1\0" "P_2\0";
  char gps_pool[16] = "1001\0" "1002\0";
  char nombre_set[8] = "tira1";                // not in any pool of the set
  RegistroCentro centros[2];
  RegistroPunto pts[2];
  ObservacionGPS gpss[2];
  GrupoNAV grupo;
  uint32_t orden[2] = {1, 0};
  float res[4] = {0.5f, -1.25f, 3e-7f, NAN};
  uint32_t obs[8] = {0, 0xFFFFFFFFu, 0, 3, 1, 0xFFFFFFFFu, 1, 0};
  BloqueResultados bloques[kMaxBloquesResultados] = {};
  ContadorResultados contadores[kMaxContadoresResultados] = {};
  InformacionAjuste info;
  std::u16string rutas[2] = {u"/datos/bloqué.fot", u"/datos/bloque.int"};
  // Holds the addresses of the arrays above, so a copied SetPrueba would still point into the
  // object it was copied from. A test that needs a second set constructs one.
  ConjuntoResultados c{};

  // The fill has to come before the assignments, which it would otherwise wipe out; record fields
  // that are not assigned afterwards keep 0xAB.
  SetPrueba() {
    // Garbage everywhere first: the file must not carry it.
    std::memset(static_cast<void*>(centros), 0xAB, sizeof centros);
    std::memset(static_cast<void*>(pts), 0xAB, sizeof pts);
    std::memset(static_cast<void*>(gpss), 0xAB, sizeof gpss);
    std::memset(static_cast<void*>(&grupo), 0xAB, sizeof grupo);
    std::memset(static_cast<void*>(&info), 0xAB, sizeof info);
    for (int i = 0; i < 2; ++i) {
      // Points into the pool itself, not at an equal string elsewhere: offset 0 is 1001 and offset
      // 5 is 1002.
      centros[i].nombre.nombre = fotos + 5 * i;
      // For i = 1 the height is 1300.000000001, which a float cannot hold, so a narrowing to
      // single precision on the way to the file would show in the reader's output.
      centros[i].X = 500000.5 + i, centros[i].Y = 4100000.25, centros[i].Z = 1300 + 1e-9 * i;
      // k = 0, 4 and 8 lie on the diagonal of the 3 x 3 matrix, so R is the identity.
      for (int k = 0; k < 9; ++k) centros[i].R[k] = k % 4 == 0 ? 1.0 : 0.0;
      centros[i].marcas = 1;
      pts[i].nombre.nombre = puntos + 3 * i;
      pts[i].X = 1.0 / 3, pts[i].Y = -2.0, pts[i].Z = 300.125;
      pts[i].tipo = static_cast<uint8_t>(7 * i);
      gpss[i].nombre.nombre = gps_pool + 5 * i;
      gpss[i].posicion[0] = 1, gpss[i].posicion[1] = 2, gpss[i].posicion[2] = 3;
      gpss[i].tiempo = 10.5 * i;
      gpss[i].conjunto = 0;
    }
    grupo.nombre.nombre = nombre_set;
    grupo.tipo_gps = 2, grupo.tipo_ins = 0, grupo.t0 = 5.25, grupo.n_observaciones = 2;
    // The position in this list is the N of the reader's bloque.N keys, and another test alters
    // entries 3 and 4 by index, so a block inserted here shifts those numbers. Pools are counted
    // in bytes, the other blocks in elements: the observation block has count 2 and covers the
    // eight values of obs, four for each record.
    BloqueResultados* b = bloques;
    *b++ = {kBloqueNombres, 0, "Nombres fotogramas", 11, 0, fotos};
    *b++ = {kBloqueNombres, 0, "Nombres puntosf", 7, 0, puntos};
    *b++ = {kBloqueNombres, 0, "Nombres puntosA", 0, 0, nullptr};
    *b++ = {kBloqueNombres, 0, "Nombres gpss", 10, 0, gps_pool};
    *b++ = {kBloqueCentros, 0, "CentrosProy", 2, 0, centros};
    *b++ = {kBloquePuntos, 0, "PuntosModelo", 2, 0, pts};
    *b++ = {kBloqueObservacionesGPS, 0, "gpss", 2, 0, gpss};
    *b++ = {kBloqueGruposNAV, 0, "GruposNAV", 1, 0, &grupo};
    *b++ = {kBloqueObservaciones, 0, "observaciones", 2, 0, obs};
    *b++ = {kBloqueParesU32, 0, "PuntoM_en_CentroProy", 2, 0, obs};
    *b++ = {kBloqueU32, 0, "Orden CentrosProy", 2, 0, orden};
    *b++ = {kBloqueFloat, 0, "L puntosf", 4, 0, res};
    contadores[0] = {"n fotogramas", 2, 0};
    contadores[1] = {"n observaciones", 2, 0};
    info.rutas[0] = rutas[0].c_str();
    // A null path is accepted and comes back from the reader as a dash.
    info.rutas[1] = nullptr;
    info.rutas[2] = nullptr;
    info.rutas[3] = nullptr;
    info.rutas[4] = rutas[1].c_str();
    for (int k = 0; k < 4; ++k) info.formatos[k] = static_cast<uint8_t>(k);
    info.tipo_camara = 0, info.unidad_angular = 1, info.estimador = 3;
    // The strcpy below writes six bytes, the text and its zero; the rest of the array stays 0xAB
    // and is not part of the name.
    std::memset(info.sistema.elipsoide, 0xAB, sizeof info.sistema.elipsoide);
    std::strcpy(info.sistema.elipsoide, "GRS80");
    info.sistema.a = 6378137, info.sistema.e2 = 0.00669438002290;
    info.sistema.ondulacion = 48.5;
    info.sistema.tipo = kSistemaUTM, info.sistema.zona = 30, info.sistema.hemisferio_sur = 0;
    info.sistema.parametro.latitud = 0;
    info.sistema.meridiano_central = -3, info.sistema.N = 0, info.sistema.rho = 0;
    info.sistema.factor_escala = 0.9996, info.sistema.falso_este = 500000, info.sistema.falso_norte = 0;
    info.sistema.X0 = 500000.5, info.sistema.Y0 = 4100000.25;
    for (int k = 0; k < 7; ++k) info.cuentas[k] = 10 + k;
    info.autocalibracion = 1;
    for (int k = 0; k < 7; ++k) info.sigmas_apriori[k] = 0.1f * (k + 1), info.sigmas_posteriori[k] = 0.01f * (k + 1);
    info.sigma0_relativa = 0.875f;
    for (int k = 0; k < 4; ++k) info.redundancias[k] = 100.5f * k;
    info.n_componentes = 1234, info.n_incognitas = 567;
    c.lista = 0xFFFFFFFFu;
    c.bloques = bloques;
    c.contadores = contadores;
    c.informacion = &info;
  }
};

// Writes the set, lets the Python reader turn the file into key=value lines and compares them with
// the fixture. The second half writes an equal set held at other addresses and compares the two
// files byte by byte.
TEST(FicheroBnf, TheIndependentReaderFindsEveryValueAndNoAddress) {
  Carpeta d("bnf_lee_");
  SetPrueba s;
  std::u16string ruta = (d.p / "bloque.bnf").u16string();
  ASSERT_EQ(escribe_ficherobnf(ruta.c_str(), &s.c), 0);
  auto r = ejecuta({"python3", lector(), (d.p / "bloque.bnf").string()});
  // After a failed reader the keys would be missing and m[...] would yield empty strings; stopping
  // here shows the reader's own output instead.
  ASSERT_EQ(r.estado, 0) << r.salida;
  auto m = claves(r.salida);
  EXPECT_EQ(m["ruta.0"], "/datos/bloqué.fot");
  EXPECT_EQ(m["ruta.1"], "-");
  EXPECT_EQ(m["ruta.4"], "/datos/bloque.int");
  EXPECT_EQ(m["formatos"], "0,1,2,3");
  EXPECT_EQ(m["angulo"], "1");
  EXPECT_EQ(m["estimador"], "3");
  EXPECT_EQ(m["sistema.elipsoide"], "GRS80");
  EXPECT_EQ(m["sistema.tipo"], "5");
  EXPECT_EQ(m["sistema.zona"], "30");
  EXPECT_EQ(m["sistema.X0"], "500000.5");
  EXPECT_EQ(m["sistema.k0"], "0.9996");
  EXPECT_EQ(m["cuentas"], "10,11,12,13,14,15,16");
  EXPECT_EQ(m["componentes"], "1234");
  EXPECT_EQ(m["incognitas"], "567");
  // 0.875 has an exact binary form, so plain equality holds after the trip through text.
  EXPECT_EQ(std::stof(m["sigma0_relativa"]), 0.875f);
  EXPECT_EQ(m["contador.n fotogramas"], "2");
  EXPECT_EQ(m["contador.n observaciones"], "2");
  EXPECT_EQ(m["bloque.0"], "5 11 Nombres fotogramas");
  EXPECT_EQ(m["bloque.0.nombres"], "1001|1002||");
  EXPECT_EQ(m["bloque.2"], "5 0 Nombres puntosA");
  // Names resolved through their pools; the set's name was not in one and went inline.
  EXPECT_EQ(m["bloque.4.0"].substr(0, 5), "1001 ");
  EXPECT_EQ(m["bloque.4.1"].substr(0, 5), "1002 ");
  EXPECT_NE(m["bloque.4.1"].find("500001.5,4100000.25,1300.000000001"), std::string::npos) << m["bloque.4.1"];
  EXPECT_EQ(m["bloque.5.1"].substr(0, 4), "P_2 ");
  EXPECT_NE(m["bloque.5.1"].find("tipo:7"), std::string::npos);
  EXPECT_EQ(m["bloque.6.1"].substr(0, 5), "1002 ");
  EXPECT_NE(m["bloque.6.1"].find("tiempo:10.5"), std::string::npos);
  EXPECT_EQ(m["bloque.7.0"].substr(0, 6), "tira1 ");
  EXPECT_NE(m["bloque.7.0"].find("t0:5.25"), std::string::npos);
  EXPECT_EQ(m["bloque.8.valores"], "0,4294967295,0,3,1,4294967295,1,0");
  EXPECT_EQ(m["bloque.10.valores"], "1,0");
  EXPECT_EQ(m["bloque.11.valores"].substr(0, 10), "0.5,-1.25,");
  EXPECT_NE(m["bloque.11.valores"].find("nan"), std::string::npos);
  // Same set, same bytes: nothing of the memory layout leaks into the file.
  std::u16string otra = (d.p / "otra.bnf").u16string();
  // The first set is still alive, so this one lies at other addresses, and a pointer written into
  // the file would differ between the two.
  SetPrueba t;
  ASSERT_EQ(escribe_ficherobnf(otra.c_str(), &t.c), 0);
  std::ifstream a(d.p / "bloque.bnf", std::ios::binary), b(d.p / "otra.bnf", std::ios::binary);
  std::string ba((std::istreambuf_iterator<char>(a)), {}), bb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(ba, bb);
  // The explicit length of 8 is needed because an address may contain zero bytes, at which a
  // search for a C string would stop.
  EXPECT_EQ(ba.find(reinterpret_cast<const char*>(&s.centros[0].nombre.nombre), 0, 8), std::string::npos);
}

TEST(FicheroBnf, GeographicSystemKeepsOnlyItsAxisOrderByte) {
  Carpeta d("bnf_geo_");
  SetPrueba s;
  s.info.sistema.tipo = kSistemaGeografico;
  // The fill goes first; after the assignment it would turn the 1 into 0xCD. The other bytes of
  // parametro stay garbage.
  std::memset(&s.info.sistema.parametro, 0xCD, sizeof s.info.sistema.parametro);
  s.info.sistema.parametro.orden_ejes = 1;
  std::u16string ruta = (d.p / "g.bnf").u16string();
  ASSERT_EQ(escribe_ficherobnf(ruta.c_str(), &s.c), 0);
  auto r = ejecuta({"python3", lector(), (d.p / "g.bnf").string()});
  ASSERT_EQ(r.estado, 0) << r.salida;
  EXPECT_EQ(claves(r.salida)["sistema.orden_ejes"], "1");
}

// The steps share one folder and their order matters: the entry count is 1 after the first failure
// and 2 once the old file exists.
TEST(FicheroBnf, FailuresLeaveNoHalfFileAndTheOldFileIntact) {
  Carpeta d("bnf_falla_");
  SetPrueba s;
  // A folder of the file's name: writing not allowed, nothing left behind.
  fs::create_directory(d.p / "bloque.bnf");
  std::u16string ruta = (d.p / "bloque.bnf").u16string();
  EXPECT_EQ(escribe_ficherobnf(ruta.c_str(), &s.c), kFlujoEscrituraProhibida);
  // The one entry is the directory made above; a temporary file left behind would make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.p), {}), 1);
  // A missing folder: invalid name.
  std::u16string falta = (d.p / "no" / "x.bnf").u16string();
  EXPECT_EQ(escribe_ficherobnf(falta.c_str(), &s.c), kFlujoNombreInvalido);
  // A malformed set: nothing written, an existing file untouched.
  std::ofstream(d.p / "viejo.bnf") << "old";
  // Block 3 still announces 10 bytes, so null data is an error here, while block 2 of the fixture
  // has null data with count 0 and is accepted.
  s.bloques[3].datos = nullptr;
  std::u16string viejo = (d.p / "viejo.bnf").u16string();
  EXPECT_EQ(escribe_ficherobnf(viejo.c_str(), &s.c), kBnfMalformado);
  // Restored, so that the second refusal can come from block 4 alone.
  s.bloques[3].datos = s.gps_pool;
  s.bloques[4].tipo = 3;
  EXPECT_EQ(escribe_ficherobnf(viejo.c_str(), &s.c), kBnfMalformado);
  std::ifstream v(d.p / "viejo.bnf");
  std::string contenido((std::istreambuf_iterator<char>(v)), {});
  EXPECT_EQ(contenido, "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(d.p), {}), 2);
}

TEST(FicheroBnf, AFullDeviceIsAWriteErrorNotSuccess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP();
  // The temporary file beside /dev/full cannot be created in /dev as a user,
  // and as root /dev is writable: use a name whose temporary is /dev/full
  // itself through a symbolic link.
  Carpeta d("bnf_lleno_");
  SetPrueba s;
  std::string base = (d.p / "x.bnf").string();
  // The link must bear exactly the temporary name that the writer forms from the path, the process
  // id and .tmp. Under another name the writer would create an ordinary file and the test would no
  // longer meet the full device.
  fs::create_symlink("/dev/full", base + "." + std::to_string(::getpid()) + ".tmp");
  std::u16string ruta = (d.p / "x.bnf").u16string();
  int32_t r = escribe_ficherobnf(ruta.c_str(), &s.c);
  EXPECT_GE(r, 5);
  // A failed write must not give the temporary its final name.
  EXPECT_FALSE(fs::exists(d.p / "x.bnf"));
}

// Makes the first allocation fail, then the second, and so on, until a run ends before reaching
// the k-th. If a write made three allocations, k = 1, 2 and 3 would fail, and k = 4 would find a
// count of 3, expect success and stop.
TEST(FicheroBnf, OutOfMemoryIsReportedAndNothingIsWritten) {
  Carpeta d("bnf_mem_");
  SetPrueba s;
  std::u16string ruta = (d.p / "m.bnf").u16string();
  for (uint64_t k = 1;; ++k) {
    bvcrt_falla_asignacion(k, 0);
    int32_t r = escribe_ficherobnf(ruta.c_str(), &s.c);
    // Read before the hook is set again, since the count belongs to the run just made. A count
    // below k means that the planned failure did not occur.
    bool fallo = bvcrt_cuenta_asignaciones() >= k;
    bvcrt_falla_asignacion(0, 0);
    if (!fallo) {
      EXPECT_EQ(r, 0);
      break;
    }
    // The stream's own buffer may fail without harm (it writes through its small one).
    if (r == 0) {
      // Without this removal the file of a tolerated failure would still be there at the next k,
      // and the check for its absence would fail.
      fs::remove(d.p / "m.bnf");
      continue;
    }
    EXPECT_EQ(r, kBnfSinMemoria);
    EXPECT_FALSE(fs::exists(d.p / "m.bnf"));
  }
}

}  // namespace

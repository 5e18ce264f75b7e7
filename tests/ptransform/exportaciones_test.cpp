// The exports end to end on files: every result code with its message in the
// three languages, the caller's records, the faults mended in reading and
// pairing, and every allocation failed in turn.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "BVcrt.h"
#include "llamada_prueba.h"
#include "procrustes_prueba.h"
#include "ptransform.h"

using namespace prueba;

namespace {

// Error-free scenes come out exact to the rounding of the coordinates and of
// the single-precision steps: a micrometre at a few kilometres.
constexpr double kTolExacta = 1e-6;  // m

Similitud similitud_prueba() {
  Similitud T;
  rotacion_eje(0.2, -0.1, 1, 0.3, T.R);
  T.l = 1.0003;
  T.t[0] = 1000, T.t[1] = -2000, T.t[2] = 15;
  return T;
}

Escena escena_prueba(uint32_t n = 20, uint32_t nc = 5, uint32_t semilla = 1) {
  const double origen[3] = {512000, 4123000, 300};
  return escena(n, nc, similitud_prueba(), 2000, 200, origen, semilla);
}

// X1 of the estimate at X2.
void transforma(const ptransform::Transformacion& T, const double x2[3], double x1[3]) {
  for (int i = 0; i < 3; ++i) {
    x1[i] = T.cg1[i];
    for (int k = 0; k < 3; ++k) x1[i] += T.l * T.R[3 * i + k] * (x2[k] - T.cg2[k]);
  }
}

void compara_con_escena(const ptransform::Transformacion& T, const Escena& s, double tol) {
  for (const Elemento& e : s.e) {
    double y[3];
    transforma(T, e.x2, y);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(y[j], e.x1[j], tol) << e.nombre << " " << j;
  }
}

TEST(Exportaciones, ExactRecoveryOnEveryPath) {
  Escena s = escena_prueba(30, 8);
  Ficheros f("exacta");
  f.escribe(s);
  struct Caso {
    const char* nombre;
    bool facil, fijo, mismas, giros, escala;
  };
  for (const Caso& c : {Caso{"easy", true, false, false, false, true}, Caso{"easy fixed", true, true, false, true, true},
                        Caso{"both weighted", false, false, false, false, true},
                        Caso{"fixed reference", false, true, false, false, true},
                        Caso{"same precisions", false, false, true, true, true},
                        Caso{"large rotations", false, false, false, true, true}}) {
    SCOPED_TRACE(c.nombre);
    Llamada l;
    Opciones o;
    o.fijo = c.fijo, o.mismas = c.mismas, o.giros = c.giros, o.escala = c.escala;
    if (c.facil) f.facil(l, o);
    else f.completo(l, o);
    ASSERT_EQ(l.r, 0) << l.mensaje;
    compara_con_escena(l.c.T, s, kTolExacta);
    EXPECT_EQ(l.c.e.n, 30u);
  }
}

TEST(Exportaciones, ResultCodesAndMessages) {
  Ficheros f("codigos");
  Escena s = escena_prueba();
  f.escribe(s);
  const std::string dir = f.carpeta().dir().string();
  struct Caso {
    const char* nombre;
    std::string ref, trf;
    int idioma;
    int r;
    std::string mensaje;
    bool fijo_y_mismas = false;
  };
  // Two common points only (and an excluded one).
  Escena dos = escena_prueba(3, 0);
  dos.e[2].codigo1 = "xyz";
  const std::string dos_ref = f.carpeta().escribe("dos_ref.txt", fichero(dos, true));
  const std::string dos_trf = f.carpeta().escribe("dos_trf.txt", fichero(dos, false));
  const std::string roto = f.carpeta().escribe("roto.txt", "-pp\nP1 1 2\n");
  const std::string grande = f.ruta("grande.txt");
  f.carpeta().escribe("grande.txt", "");
  ASSERT_EQ(truncate(grande.c_str(), (off_t{1} << 30) + 1), 0);
  const Caso casos[] = {
      {"done", f.ref(), f.trf(), 1, 0, "Calculation finished"},
      {"done es", f.ref(), f.trf(), 7, 0, "Cálculo terminado"},
      {"done it", f.ref(), f.trf(), 2, 0, "Calcolo finito"},
      {"both fixed", dir + "/none1", dir + "/none2", 1, 1, "The coordinates of both sets cannot be fixed", true},
      {"both fixed es", dir + "/none1", dir + "/none2", 0, 1, "No pueden ser fijas las coordenadas de ambos conjuntos",
       true},
      {"broken reference", roto, f.trf(), 1, 2, "Error in the reference file: roto.txt, line 2: missing values"},
      {"broken file to transform", f.ref(), roto, 2, 2,
       "Errore nel file da trasformare: roto.txt, riga 2: mancano valori"},
      {"missing file", dir + "/none", f.trf(), 1, 2,
       "Error in the reference file: The file '" + dir + "/none' cannot be opened or read"},
      {"too few", dos_ref, dos_trf, 1, 4, "Not enough common points to calculate the transformation"},
      {"too few it", dos_ref, dos_trf, 2, 4, "Non ci sono abbastanza punti comuni per calcolare la trasformazione"},
      {"too big", grande, f.trf(), 1, -2,
       "The reference file: 'grande.txt' is too big. Is it surely a points and/or projection centers file ?"},
      {"too big es", f.ref(), grande, 0, -2,
       "El fichero a transformar: 'grande.txt' es demasiado grande. ¿Seguro que es un fichero de de puntos y/o "
       "centros de proyección?"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    char16_t buffer[kCapacidadMensaje];
    Opciones o;
    o.fijo = o.mismas = c.fijo_y_mismas;
    std::u16string r = u16(c.ref), t = u16(c.trf);
    const int res = transforma_completo(r.c_str(), 1, nullptr, t.c_str(), 1, nullptr, o.fijo, &o.sig_ref, o.mismas,
                                        &o.sig_trf, 1, 0, 0, &o.op, buffer, c.idioma);
    EXPECT_EQ(res, c.r);
    EXPECT_EQ(u8(buffer), c.mensaje);
  }
  // Both fixed touches no file: nothing was created next to the missing paths.
  EXPECT_FALSE(std::filesystem::exists(dir + "/none1.inf"));
}

TEST(Exportaciones, RefusalsOfTheDataAndOfTheArguments) {
  Ficheros f("rechazos");
  // Collinear common elements: no rotation about their line.
  Escena s = escena_prueba(6, 0);
  for (size_t i = 0; i < s.e.size(); ++i) {
    for (int j = 0; j < 3; ++j) s.e[i].x2[j] = 500000.0 + 10.0 * double(i) * (j + 1);
    aplica(s.T, s.e[i].x2, s.e[i].x1);
  }
  f.escribe(s);
  for (int camino = 0; camino < 3; ++camino) {
    Llamada l;
    Opciones o;
    o.giros = camino == 2;
    if (camino == 0) f.facil(l, o);
    else f.completo(l, o);
    EXPECT_EQ(l.r, kSemejanzaSinSolucion) << camino;
    EXPECT_EQ(l.mensaje, "Degenerate geometry: the transformation cannot be calculated from these common points");
  }
  // A zero sigma for the points that take part.
  f.escribe(escena_prueba());
  Llamada l;
  Opciones o;
  o.sig_trf.puntos_altimetria = 0;
  const PrecisionesApriori antes = o.sig_trf;
  f.completo(l, o);
  EXPECT_EQ(l.r, kSemejanzaPrecisiones);
  EXPECT_EQ(l.mensaje, "The a priori precisions of the common elements must be non-zero numbers");
  // ... but not for a kind the files lack: a control file has no centres.
  o.sig_ref.fotos_planimetria = std::nanf("");
  o.sig_trf = {0, 0, 0.02f, 0.04f};
  Escena p = escena_prueba(20, 0);
  f.escribe(p, true);
  o.tipo_ref = 0;
  f.completo(l, o);
  EXPECT_EQ(l.r, 0) << l.mensaje;
  (void)antes;
  // Null pointers.
  char16_t buffer[kCapacidadMensaje];
  OpcionesSemejanza op{};
  EXPECT_EQ(transforma_facil(u"a", 1, nullptr, nullptr, 1, nullptr, 0, 1, 0, &op, buffer, 1), kSemejanzaArgumentos);
  EXPECT_EQ(u8(buffer), "Invalid arguments");
  EXPECT_EQ(transforma_completo(u"a", 1, nullptr, u"b", 1, nullptr, 0, nullptr, 0, nullptr, 1, 0, 0, &op, buffer, 0),
            kSemejanzaArgumentos);
  EXPECT_EQ(u8(buffer), "Argumentos no válidos");
  EXPECT_EQ(transforma_facil(u"a", 1, nullptr, u"b", 1, nullptr, 0, 1, 0, &op, nullptr, 1), kSemejanzaArgumentos);
}

TEST(Exportaciones, TheCallersRecords) {
  Ficheros f("registros");
  f.escribe(escena_prueba(40, 0));
  // The options record is only read, and the percentage is clamped.
  for (float porcentaje : {10.0f, std::nanf(""), -5.0f, 1e30f}) {
    SCOPED_TRACE(porcentaje);
    Opciones o;
    o.op = {2, 3, 0xC000F, porcentaje};
    const OpcionesSemejanza antes = o.op;
    for (int vez = 0; vez < 2; ++vez) {
      Llamada l;
      char16_t buffer[kCapacidadMensaje];
      const std::u16string r = u16(f.ref()), t = u16(f.trf());
      EXPECT_EQ(ptransform::ejecuta_completo(l.c, r.c_str(), 1, t.c_str(), 1, 0, &o.sig_ref, 0, &o.sig_trf, 1, 0, 0,
                                             &o.op, buffer, 1),
                0);
      EXPECT_EQ(std::memcmp(&o.op, &antes, sizeof antes), 0);  // same bits, NaN included
      const uint32_t K = std::isnan(porcentaje) || porcentaje < 0 ? 10u : porcentaje > 100 ? 40u : 10u;
      EXPECT_EQ(l.c.K, K);
    }
  }
  // Sigma records written back: a fixed reference 0, same precisions NaN, a
  // negative sigma its absolute value; left as given when the call fails.
  struct Caso {
    bool fijo, mismas;
  };
  for (const Caso& c : {Caso{true, false}, Caso{false, true}, Caso{false, false}}) {
    Llamada l;
    Opciones o;
    o.fijo = c.fijo, o.mismas = c.mismas;
    o.sig_ref.puntos_planimetria = -0.5f;
    o.sig_trf.puntos_planimetria = -0.25f;
    char16_t buffer[kCapacidadMensaje];
    const std::u16string r = u16(f.ref()), t = u16(f.trf());
    ASSERT_EQ(ptransform::ejecuta_completo(l.c, r.c_str(), 1, t.c_str(), 1, o.fijo, &o.sig_ref, o.mismas, &o.sig_trf,
                                           1, 0, 0, &o.op, buffer, 1),
              0);
    EXPECT_EQ(o.sig_ref.puntos_planimetria, c.fijo ? 0.0f : 0.5f);
    EXPECT_EQ(o.sig_ref.fotos_altimetria, c.fijo ? 0.0f : 0.02f);
    if (c.mismas) {
      EXPECT_TRUE(std::isnan(o.sig_trf.puntos_planimetria) && std::isnan(o.sig_trf.fotos_planimetria));
    } else {
      EXPECT_EQ(o.sig_trf.puntos_planimetria, 0.25f);
    }
  }
  {
    Opciones o;
    o.fijo = true;
    const PrecisionesApriori antes = o.sig_ref;
    char16_t buffer[kCapacidadMensaje];
    Llamada l;
    const std::u16string r = u16(f.ruta("no_existe")), t = u16(f.trf());
    EXPECT_EQ(ptransform::ejecuta_completo(l.c, r.c_str(), 1, t.c_str(), 1, 1, &o.sig_ref, 0, &o.sig_trf, 1, 0, 0,
                                           &o.op, buffer, 1),
              kSemejanzaErrorFichero);
    EXPECT_EQ(std::memcmp(&o.sig_ref, &antes, sizeof antes), 0);
  }
}

TEST(Exportaciones, PairingRules) {
  // A centre known in two coordinates and a point of type 3 are excluded (but
  // counted as common); names differ in case do not pair; a repeated name in
  // the file to transform pairs once, named in the message.
  Escena s = escena_prueba(12, 4);
  s.e[1].codigo1 = "XY";  // centre C1, mask 3
  s.e[6].codigo2 = "XY";  // point P6, type 3
  Escena sin_repetido = s;
  Elemento repetido = s.e[8];  // P8 again, with other coordinates
  repetido.x2[0] += 50;
  repetido.solo_trf = true;
  s.e.push_back(repetido);
  Elemento mayusculas = s.e[9];
  mayusculas.nombre = "p9";  // only the file to transform
  mayusculas.solo_trf = true;
  s.e.push_back(mayusculas);
  Ficheros f("emparejado");
  f.escribe(s);
  Llamada l;
  Opciones o;
  o.op.salidas = 1;
  f.completo(l, o);
  ASSERT_EQ(l.r, 0) << l.mensaje;
  EXPECT_EQ(l.mensaje, "Calculation finished\nRepeated name in the file to be transformed, only the first one is "
                       "paired: P8");
  EXPECT_EQ(l.c.e.nc, 3u);
  EXPECT_EQ(l.c.e.xc, 1u);
  EXPECT_EQ(l.c.e.np, 7u);
  EXPECT_EQ(l.c.e.xp, 1u);
  // The same estimate as without the repeat, bit for bit.
  Ficheros g("sin_repetido");
  g.escribe(sin_repetido);
  Llamada m;
  g.completo(m, o);
  ASSERT_EQ(m.r, 0);
  EXPECT_EQ(std::memcmp(&l.c.T, &m.c.T, sizeof l.c.T), 0);
  // The ".ajs" carries p9 (only in the file to transform) but not the repeat.
  const std::string ajs = lee(f.ruta("ref.txt.ajs"));
  EXPECT_NE(ajs.find("\n    p9 "), std::string::npos) << ajs;
  EXPECT_EQ(ajs.find("P8 ", ajs.find("P8 ") + 1), std::string::npos) << ajs;
}

TEST(Exportaciones, PairListsGrowByHalf) {
  Ficheros f("crecimiento");
  f.escribe(escena_prueba(26, 9));  // 9 common centres and 17 common points
  Llamada l;
  f.completo(l, Opciones{});
  ASSERT_EQ(l.r, 0) << l.mensaje;
  EXPECT_EQ(l.c.e.pares_centros.n, 18u);
  EXPECT_EQ(l.c.e.pares_centros.capacidad, 18u);  // 8, 12, 18 words
  EXPECT_EQ(l.c.e.pares_puntos.n, 34u);
  EXPECT_EQ(l.c.e.pares_puntos.capacidad, 48u);  // 32, 48
}

TEST(Exportaciones, ThreeUsedElementsAreEnough) {
  Escena s = escena_prueba(4, 1);
  s.e[3].codigo1 = "0";  // not usable: two points and one centre remain
  Ficheros f("tres");
  f.escribe(s);
  Llamada l;
  Opciones o;
  o.escala = true;
  f.completo(l, o);
  EXPECT_EQ(l.r, 0) << l.mensaje;
  EXPECT_EQ(l.c.e.n, 3u);
  EXPECT_EQ(l.c.e.x, 1u);
}

// The individual precisions of a file ("s" columns) weight its elements: with
// one sigma for the three coordinates of an element the estimate is the
// weighted Procrustes solution with weights 1/sigma^2, computed here with
// Eigen. The file to transform weights with a fixed reference, the reference
// (a control file here) with same precisions.
TEST(Exportaciones, FilePrecisionsWeightTheEstimate) {
  struct Caso {
    const char* nombre;
    bool fijo, mismas, apoyo;
  };
  for (const Caso& c : {Caso{"fixed reference", true, false, false}, Caso{"same precisions", false, true, true}}) {
    SCOPED_TRACE(c.nombre);
    Escena s = escena_prueba(16, c.apoyo ? 0 : 4, 3);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(std::log(0.005), std::log(0.3));
    std::vector<double> w;
    for (Elemento& e : s.e) {
      const double sigma = std::exp(u(rng));
      double* sg = c.fijo ? e.s2 : e.s1;
      for (int j = 0; j < 3; ++j) sg[j] = sigma;
      w.push_back(1.0 / (sigma * sigma));
    }
    Ruido sin_ruido;
    agrega_ruido(s, sin_ruido, rng);  // each element with its own sigma on the weighted side
    std::vector<double> x1, x2;
    for (const Elemento& e : s.e) x1.insert(x1.end(), e.x1, e.x1 + 3), x2.insert(x2.end(), e.x2, e.x2 + 3);
    const uint32_t n = uint32_t(s.e.size());
    const Procrustes p = procrustes(x1.data(), x2.data(), n, w);
    const Procrustes igual = procrustes(x1.data(), x2.data(), n, std::vector<double>(n, 1.0));
    ASSERT_GT((p.R - igual.R).norm(), 1e-6);  // the weights matter in this scene
    Ficheros f("precisiones");
    f.escribe(s, c.apoyo);
    Llamada l;
    Opciones o;
    o.fijo = c.fijo, o.mismas = c.mismas;
    o.tipo_ref = c.apoyo ? 0 : 1;
    f.completo(l, o);
    ASSERT_EQ(l.r, 0) << l.mensaje;
    const ptransform::Transformacion& T = l.c.T;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(T.R[3 * i + j], p.R(i, j), 1e-9);
    EXPECT_NEAR(T.l, p.l, 1e-9);
    // The weights pass through single precision, which moves both centroids
    // along each other by up to 1e-7 of the block's extent: compare the
    // mappings at the elements rather than the centroids.
    for (uint32_t k = 0; k < n; ++k) {
      double y[3];
      transforma(T, &x2[3 * k], y);
      const Eigen::Vector3d z = p.c1 + p.l * p.R * (Eigen::Vector3d(&x2[3 * k]) - p.c2);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(y[i], z(i), 1e-6) << k;
    }
  }
}

// Broken input files, in either role and of either kind: the reader's text
// after the file's heading, in the caller's language, and no output written.
TEST(Exportaciones, BrokenInputFiles) {
  Ficheros f("rotos");
  f.escribe(escena_prueba(12, 3));
  const std::string nombre_largo(300, 'A');
  std::string binario = "-pp\nP1 1 2 3\n";
  binario += std::string("\0\xff\x01 2", 5);
  struct Caso {
    const char* nombre;
    bool en_ref;
    int tipo;  // 0 control file, 1 approximate values
    std::string contenido;
    int idioma;
    int r;
    std::string mensaje;  // after the folder of the run
  };
  const Caso casos[] = {
      {"negative sigma", true, 0, "-pp\nP1 1 2 3 s -1 0.1 0.1\n", 1, 2,
       "Error in the reference file: roto.txt, line 2: invalid standard deviation (it must be positive) '-1'"},
      {"zero sigma", false, 1, "-uni rad\n-pp\nP1 1 2 3 s 0 0 0\n", 1, 2,
       "Error in the file to be transformed: roto.txt, line 3: invalid standard deviation (it must be positive) '0'"},
      {"not a number", true, 1, "-uni rad\n-pp\nP1 1 2 nan\n", 1, 2,
       "Error in the reference file: roto.txt, line 3: invalid number 'nan'"},
      {"overflow", false, 0, "-pp\nP1 1e400 2 3\n", 1, 2,
       "Error in the file to be transformed: roto.txt, line 2: invalid number '1e400'"},
      {"name too long", true, 0, "-pp\n" + nombre_largo + " 1 2 3\n", 0, 2,
       "Error en el fichero de referencia: roto.txt, línea 2: nombre no válido '" + nombre_largo.substr(0, 64) + "'"},
      {"bad code", false, 0, "-pp\nP1 1 2 3 QQ\n", 0, 2,
       "Error en el fichero a transformar: roto.txt, línea 2: código no válido 'QQ'"},
      {"no angle unit", false, 1, "-ccpp\nC1 1 2 3 0.1 0.2 0.3\n", 2, 2,
       "Errore nel file da trasformare: roto.txt, riga 2: manca l'unità angolare (-uni)"},
      {"short precision column", true, 1, "-uni rad\n-ccpp\nC1 1 2 3 0.1 0.2 0.3 1 s 0.1\n", 1, 2,
       "Error in the reference file: roto.txt, line 3: missing values"},
      {"binary", false, 1, binario, 2, 2, "Errore nel file da trasformare: roto.txt, riga 3: riga troppo lunga o con un byte nullo"},
      {"empty", false, 1, "", 1, 4, "Not enough common points to calculate the transformation"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string roto = f.carpeta().escribe("roto.txt", c.contenido);
    const std::u16string r = u16(c.en_ref ? roto : f.ref()), t = u16(c.en_ref ? f.trf() : roto);
    const int tipo_ref = c.en_ref ? c.tipo : 1, tipo_trf = c.en_ref ? 1 : c.tipo;
    char16_t buffer[kCapacidadMensaje];
    OpcionesSemejanza op{7, 3, 0xC000F, 10};
    EXPECT_EQ(transforma_facil(r.c_str(), tipo_ref, nullptr, t.c_str(), tipo_trf, nullptr, 0, 1, 0, &op, buffer,
                               c.idioma),
              c.r);
    EXPECT_EQ(u8(buffer), c.mensaje);
    PrecisionesApriori sr{0.01f, 0.02f, 0.01f, 0.02f}, st{0.02f, 0.04f, 0.02f, 0.04f};
    EXPECT_EQ(transforma_completo(r.c_str(), tipo_ref, nullptr, t.c_str(), tipo_trf, nullptr, 0, &sr, 0, &st, 1, 0,
                                  1, &op, buffer, c.idioma),
              c.r);
    EXPECT_EQ(u8(buffer), c.mensaje);
    for (const char* salida : {"roto.txt.inf", "roto.txt.ajs", "roto.ori.xml", "ref.txt.inf", "ref.txt.ajs",
                               "ref.ori.xml"})
      EXPECT_FALSE(std::filesystem::exists(f.ruta(salida))) << salida;
  }
}

// No output replaces an input: the file to transform under the name of each
// output, or reached from that name through a hard or a symbolic link, is
// left as it was; the other outputs are written; result 101 names the file.
// Nor does a write take a name of the user's for its temporary file.
TEST(Exportaciones, NoOutputReplacesAnInput) {
  Escena s = escena_prueba(12, 3);
  const std::string trf = fichero(s, false);
  for (const char* salida : {"ref.txt.inf", "ref.txt.ajs", "ref.ori.xml"})
    for (int forma = 0; forma < 3; ++forma) {  // the same name, a hard link, a symbolic link
      SCOPED_TRACE(testing::Message() << salida << " " << forma);
      Ficheros f("entradas");
      f.escribe(s);
      std::filesystem::path entrada = f.ruta(salida);
      if (forma == 0) {
        std::filesystem::rename(f.trf(), entrada);
      } else {
        entrada = f.trf();
        if (forma == 1) std::filesystem::create_hard_link(entrada, f.ruta(salida));
        else std::filesystem::create_symlink(entrada, f.ruta(salida));
      }
      // Files of the user's beside the outputs (an editor's backups) are not touched either.
      for (const char* copia : {"ref.txt.inf~", "ref.txt.ajs~", "ref.ori.xml~"}) f.carpeta().escribe(copia, copia);
      const std::u16string r = u16(f.ref()), t = u16(entrada.string());
      char16_t buffer[kCapacidadMensaje];
      OpcionesSemejanza op{7, 3, 0xC000F, 10};
      EXPECT_EQ(transforma_facil(r.c_str(), 1, nullptr, t.c_str(), 1, nullptr, 0, 1, 0, &op, buffer, 1),
                kSemejanzaSalidaFallida);
      EXPECT_EQ(u8(buffer), "Calculation finished\nThe file is not written because it is one of the input files: " +
                                f.ruta(salida));
      EXPECT_EQ(lee(entrada.string()), trf);
      if (forma == 2) {
        EXPECT_TRUE(std::filesystem::is_symlink(f.ruta(salida)));
      }
      for (const char* otra : {"ref.txt.inf", "ref.txt.ajs", "ref.ori.xml"}) {
        if (std::strcmp(otra, salida) != 0) {
          EXPECT_NE(lee(f.ruta(otra)).size(), 0u) << otra;
        }
      }
      for (const char* copia : {"ref.txt.inf~", "ref.txt.ajs~", "ref.ori.xml~"})
        EXPECT_EQ(lee(f.ruta(copia)), copia);
      EXPECT_EQ(temporales(f.carpeta()).size(), 3u);  // those three only
    }
}

// Every allocation failed in turn, transiently and from then on: the normal
// result or -2 with the no-memory text, nothing leaked (ASan), and the
// outputs of a failed run never left half written.
TEST(Exportaciones, EveryAllocationFailure) {
  Escena s = escena_prueba(15, 4);
  Elemento solo = s.e[7];
  solo.nombre = "solo";
  solo.solo_trf = true;
  s.e.push_back(solo);
  Ficheros f("memoria");
  f.escribe(s);
  for (int camino = 0; camino < 3; ++camino)
    for (int persistente = 0; persistente < 2; ++persistente)
      for (uint64_t k = 1;; ++k) {
        SCOPED_TRACE(testing::Message() << camino << " " << persistente << " " << k);
        Llamada l;
        Opciones o;
        o.op = {7, 3, 0xC000F, 10};
        o.giros = camino == 2;
        bvcrt_falla_asignacion(k, persistente);
        if (camino == 0) f.facil(l, o);
        else f.completo(l, o);
        const uint64_t usadas = bvcrt_cuenta_asignaciones();
        bvcrt_falla_asignacion(0, 0);
        if (k > usadas) {
          EXPECT_EQ(l.r, 0) << l.mensaje;
          break;
        }
        ASSERT_TRUE(l.r == 0 || l.r == kSemejanzaSinMemoria || l.r == kSemejanzaSalidaFallida) << l.r << l.mensaje;
        if (l.r == kSemejanzaSinMemoria) {
          EXPECT_NE(l.mensaje.find("Not enough memory for the adjustment"), std::string::npos) << l.mensaje;
        }
        EXPECT_EQ(temporales(f.carpeta()), std::vector<std::string>{});
      }
}

}  // namespace

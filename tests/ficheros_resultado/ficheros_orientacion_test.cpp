// Exterior-orientation lists and the orientation file read back by an
// independent parser: each .eo angle triple rebuilds the record's matrix
// (negated angles), each _imu.eo triple rebuilds the axis-permuted matrix,
// each .ori matrix is the record's; photographs not computed are in none of
// them; the failure texts name the file and the reason.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bloque_sintetico.h"
#include "buffer_mensaje.h"
#include "ficheros_resultado.h"
#include "flujo_prueba.h"

namespace {

namespace fs = std::filesystem;
using namespace prueba;

struct Fila {
  std::string nombre;
  double v[6];
};

std::vector<Fila> filas(const std::string& texto) {
  std::vector<Fila> r;
  std::istringstream in(texto);
  Fila f;
  while (in >> f.nombre >> f.v[0] >> f.v[1] >> f.v[2] >> f.v[3] >> f.v[4] >> f.v[5]) r.push_back(f);
  return r;
}

// R = Rz(k) Ry(p) Rx(w) built here from the angles, not by the kernel.
void matriz(double w, double p, double k, double R[9]) { rotacion(w, p, k, R); }

TEST(FicherosOrientacion, EoAnglesRebuildTheMatrixOfEveryRow) {
  BloqueSintetico b;
  b.centros[2].marcas = 0;  // not computed: in no file
  ValoresInforme& v = b.v;
  const double f = b.c.factor_angulo;
  for (int convencion : {0, 2}) {
    SCOPED_TRACE(convencion);
    FlujoMemoria s;
    escribe_eo(&s, v.centros_ajustados, v.centros_navegacion, v.n_listado, v.orden_listado, convencion, 3, 3, f, 6);
    auto r = filas(s.texto());
    // Photographs and epochs in the listing order, the photograph not computed left out.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].nombre, "F01");
    EXPECT_EQ(r[1].nombre, "T100.5");
    EXPECT_EQ(r[2].nombre, "F<2>&");
    const RegistroCentro* recs[3] = {&b.centros[0], &b.epocas[0], &b.centros[1]};
    for (int i = 0; i < 3; ++i) {
      const RegistroCentro& c = *recs[i];
      EXPECT_NEAR(r[i].v[0], c.X, 5e-4);
      EXPECT_NEAR(r[i].v[2], c.Z, 5e-4);
      double a[3] = {r[i].v[3] / f, r[i].v[4] / f, r[i].v[5] / f}, M[9];
      if (convencion == 0) {
        matriz(-a[0], -a[1], -a[2], M);  // printed negated
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(M[k], c.R[k], 2e-6) << i << " " << k;
      } else {
        // Printed (omega, phi, kappa) = (-a2, -a1, a0) of M = R with rows and columns in the order 3, 1, 2.
        matriz(a[2], -a[1], -a[0], M);
        const double* R = c.R;
        const double P[9] = {R[8], R[6], R[7], R[2], R[0], R[1], R[5], R[3], R[4]};
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(M[k], P[k], 2e-6) << i << " " << k;
      }
    }
  }
}

TEST(FicherosOrientacion, HundredGonAboutZIsMinusHundredInTheEoFile) {
  BloqueSintetico b;
  rotacion(0, 0, M_PI / 2, b.centros[0].R);
  FlujoMemoria s;
  int32_t orden = 0;
  escribe_eo(&s, b.centros, nullptr, 1, &orden, 0, 3, 3, b.c.factor_angulo, 4);
  auto r = filas(s.texto());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].v[5], -100.0);
}

struct Carpeta {
  fs::path p;
  Carpeta() : p(fs::temp_directory_path() / ("ori_" + std::to_string(::getpid()))) {
    fs::remove_all(p);
    fs::create_directories(p);
  }
  ~Carpeta() { fs::remove_all(p); }
};

std::string lee(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string a8(const char16_t* t) {
  std::string r;
  for (; *t; ++t) r.push_back(*t < 128 ? static_cast<char>(*t) : '?');
  return r;
}

TEST(FicherosOrientacion, OriListsPhotographsInArrayOrderThenEpochs) {
  Carpeta d;
  BloqueSintetico b;
  b.centros[1].marcas = 0;
  std::u16string ruta = (d.p / "b.ori").u16string();
  char16_t mensaje[kCapacidadMensaje] = {};
  ASSERT_EQ(escribe_fichero_ori(ruta.c_str(), b.centros, 3, b.epocas, 1, 1, 3, 2, 6, mensaje, kCapacidadMensaje, 1), 0);
  EXPECT_EQ(mensaje[0], 0);
  std::istringstream in(lee(d.p / "b.ori"));
  std::string l1, l2, l3;
  std::vector<std::string> nombres;
  const RegistroCentro* recs[3] = {&b.centros[0], &b.centros[2], &b.epocas[0]};
  int i = 0;
  while (std::getline(in, l1) && std::getline(in, l2) && std::getline(in, l3)) {
    ASSERT_LT(i, 3);
    // Name in 10, the layout mark, X in 12 (one narrower than Y and Z).
    EXPECT_EQ(l1.substr(10, 10), "        1 ") << l1;
    EXPECT_EQ(l1.size(), 10u + 1 + 9 + 12 + 1 + 13 + 1 + 13);
    std::istringstream f(l1);
    std::string n;
    double X, Y, Z, uno;
    f >> n >> uno >> X >> Y >> Z;
    nombres.push_back(n);
    EXPECT_NEAR(X, recs[i]->X, 5e-4);
    EXPECT_NEAR(Z, recs[i]->Z, 5.1e-3);
    // Five elements, then four.
    std::istringstream m1(l2), m2(l3);
    double m[9];
    int k = 0;
    while (k < 5 && m1 >> m[k]) ++k;
    EXPECT_EQ(k, 5);
    while (k < 9 && m2 >> m[k]) ++k;
    ASSERT_EQ(k, 9);
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(m[e], recs[i]->R[e], 5e-7);
    // The matrix is a rotation to the printed decimals.
    double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
    EXPECT_NEAR(det, 1.0, 1e-5);
    ++i;
  }
  EXPECT_EQ(i, 3);
  EXPECT_EQ(nombres, (std::vector<std::string>{"F01", "F03", "T100.5"}));
}

TEST(FicherosOrientacion, FailuresLeaveTheirTextAndNoHalfFile) {
  Carpeta d;
  BloqueSintetico b;
  char16_t m[kCapacidadMensaje];
  // A missing folder: the open code and its text (English with the blank before "couldn't").
  std::u16string falta = (d.p / "no" / "b.ori").u16string();
  EXPECT_EQ(escribe_fichero_ori(falta.c_str(), b.centros, 3, nullptr, 0, 1, 3, 3, 6, m, kCapacidadMensaje, 1),
            static_cast<int32_t>(kFlujoNombreInvalido));
  EXPECT_EQ(a8(m), "The file " + a8(falta.c_str()) + " couldn't be opened for writing:\nInvalid file name");
  // A full device: the write-failure text, nothing left behind.
  std::string base = (d.p / "x.ori").string();
  fs::create_symlink("/dev/full", base + "." + std::to_string(::getpid()) + ".tmp");
  std::u16string ruta = (d.p / "x.ori").u16string();
  int32_t r = escribe_fichero_ori(ruta.c_str(), b.centros, 3, nullptr, 0, 1, 3, 3, 6, m, kCapacidadMensaje, 0);
  EXPECT_GE(r, 5);
  EXPECT_EQ(a8(m), "Hubo un error al escribir el fichero " + a8(ruta.c_str()) + ". El fichero generado no es correcto");
  EXPECT_FALSE(fs::exists(d.p / "x.ori"));
  // A long path: the text is cut at the capacity, never past it.
  char16_t corto[20];
  mensaje_fichero_salida(corto, 20, 2, falta.c_str(), 4);
  EXPECT_EQ(a8(corto), "Il file " + a8(falta.c_str()).substr(0, 11));
  // A code no opener gives: a write-failure text, never a reason past the table.
  mensaje_fichero_salida(m, kCapacidadMensaje, 1, u"f", 77);
  EXPECT_EQ(a8(m), "There was an error when trying to write the file f. The generated file is wrong");
}

}  // namespace

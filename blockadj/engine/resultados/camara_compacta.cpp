// The compact camera and its files (camara_compacta.h).
#include "camara_compacta.h"

#include <cmath>
#include <numbers>

#include "BV2D3D.h"
#include "BVcrt.h"
#include "autocalibracion/coeficientes_autocalibracion.h"
#include "distorsion.h"

namespace blockadj {
namespace {

// Reduces the final camera to sizes, principal point, principal distance and five radial
// coefficients, and writes that form as text files. interna_kpb___Belvane comes first, and the
// writers should run only when it returns less than kSinCompacta. The _int.ini writer also needs
// the code and angles from codigo_orientacion_ins, with 16 meaning that no orientation is written.
constexpr double kGrados = 180.0 / std::numbers::pi;

float area_de(const Camara* c, uint64_t clave) {
  if (c->area == nullptr) return 0;
  // The list ends at key 0, and a missing key counts as 0.
  for (const EntradaAreaCamara* e = c->area; e->clave != 0; ++e)
    if (e->clave == clave) return e->valor;
  return 0;
}

void valor(FlujoSalida* s, const char* clave, double v) {
  towrite8_string(s, clave);
  towrite8_double(s, v);
  towrite8_string(s, "\n");
}

}  // namespace

int32_t interna_kpb___Belvane(const Camara* c, CamaraCompacta* out, int32_t) {
  *out = CamaraCompacta{};
  // Keys 1 and 2 bound the width, 3 and 4 the height: limits 0 and 8000 give a half width of 4000.
  out->semi_ancho = (double{area_de(c, 2)} - area_de(c, 1)) / 2;
  out->semi_alto = (double{area_de(c, 4)} - area_de(c, 3)) / 2;
  if (c->marcas & kCamaraMedida) {
    RelacionMedida r = relacion_medida(*c);
    // The pixel size is the length of the row (b, d): 0.003 and 0.004 give 0.005.
    out->inc = r.b == 0 ? std::fabs(r.d) : std::sqrt(r.b * r.b + r.d * r.d);
  }
  out->xp = c->xp;
  out->yp = c->yp;
  out->c = c->c;
  const DescripcionAutocalibracion& d = c->autocalibracion;
  double R = d.radio;
  bool terminos = (c->marcas & kCamaraTerminos) != 0;
  if (!terminos) return 0;
  // The coefficients are divided by powers of R; this form of the test also rejects a NaN.
  if (!(R > 0)) return kSinCompacta;
  if (d.tipo_radial == kModeloFichero) {
    // dx = x (K1 rho^2 + K2 rho^4 + K3 rho^6), rho = r / R.
    if ((c->marcas & kCamaraDescentrado) || c->terminos[0] == nullptr) return kSinCompacta;
    // Moving from rho to r divides K_j by R^(2j): with R = 100, K1 = 0.02 becomes 2e-6. K0 stays 0
    // in this model.
    for (int j = 1; j <= 3; ++j)
      if (d.mascaras[0] & (1u << (j - 1))) out->k[j] = static_cast<float>(c->terminos[0][j - 1] / std::pow(R, 2 * j));
    return 0;
  }
  // The self-calibration's radial basis in r^2: dx = (x / R) sum a_i rho^(2i).
  if (d.tipo_radial != 1 || (c->marcas & (kCamaraTerminos & ~0x08u)) || c->terminos[0] == nullptr) return kSinCompacta;
  float base[5], potencias[5];
  // Terms outside the mask count as 0, so the basis conversion sees all five.
  for (int k = 0; k < 5; ++k) base[k] = (d.mascaras[0] & (1u << k)) ? c->terminos[0][k] : 0.0f;
  convierte_base_a_potencias(1, base, potencias);
  // The extra factor 1 / R comes from x / R: with R = 100, power i = 1 is divided by 1e6.
  for (int i = 0; i < 5; ++i) out->k[i] = static_cast<float>(potencias[i] / std::pow(R, 2 * i + 1));
  return 0;
}

int32_t codigo_orientacion_ins(const EstadoAjuste& e, double angulos[3]) {
  const ValoresInforme& v = e.informe;
  angulos[0] = angulos[1] = angulos[2] = 0;
  if (v.n_grupos_ins == 0 || e.argumentos.ins_unico == 0 || v.n_conjuntos == 0 || v.conjuntos_gpsins == nullptr ||
      v.grupo_ins == nullptr)
    return 16;
  for (uint32_t i = 0; i < v.n_conjuntos; ++i) {
    // The first set belonging to INS group 0 decides; if there is none, the result is 16.
    if (v.grupo_ins[i] != 0) continue;
    uint32_t codigo = 0;
    Getoffset_matriz(angulos, v.conjuntos_gpsins[i].montaje, Gmatriz_ωφκ_seg, &codigo);
    int32_t c = static_cast<int32_t>(codigo);
    if (c & 1) c -= 2;  // 0, 1, 2, 3 -> 0, -1, 2, 1
    return c;
  }
  return 16;
}

int32_t escribe_int_ini(const char16_t* ruta, const CamaraCompacta& k, uint32_t marcas_camara, int32_t codigo,
                        const double a[3]) {
  FlujoSalida s{};
  toopen_mixed(&s, ruta);
  s.formato = kFormatoSinCerosFinales | kFormatoCifras;
  s.cifras = 6;
  towrite8_string(&s, "[CAMERA_1]                 ; offset values IMU => Camera | Camera parameter\n");
  if (marcas_camara & kCamaraMedida) {
    valor(&s, "INC         = ", k.inc);
    valor(&s, "XPIX        = ", 2 * k.semi_ancho);
    valor(&s, "YPIX        = ", 2 * k.semi_alto);
  }
  valor(&s, "FOC          = ", k.c);
  s.signo = '+';
  double x = k.xp, y = k.yp;
  // The two steps combine. For (2, 3), code 1 gives (-3, 2), code 2 gives (-2, -3), and code -1
  // does both and gives (3, -2).
  if (codigo != 16) {
    // The principal point turned by the orientation code (-1 has every bit set).
    if (codigo & 1) {
      double t = x;
      x = -y;
      y = t;
    }
    if (codigo & 2) {
      x = -x;
      y = -y;
    }
  }
  valor(&s, "XPP          = ", x);
  valor(&s, "YPP          = ", y);
  s.formato |= kFormatoSalida;
  // K0 and K4 appear only when not zero; K1 to K3 are always written.
  if (k.k[0] != 0) valor(&s, "K0          = ", k.k[0]);
  towrite8_string(&s, "K1          = ");
  towrite8_double(&s, k.k[1]);
  towrite8_string(&s, "\nK2          = ");
  towrite8_double(&s, k.k[2]);
  towrite8_string(&s, "\nK3          = ");
  towrite8_double(&s, k.k[3]);
  if (k.k[4] != 0) {
    towrite8_string(&s, "\nK4          = ");
    towrite8_double(&s, k.k[4]);
    towrite8_string(&s, "\n");
  }
  // Ends the K3 line when there is no K4; after a K4 line it leaves a blank one.
  towrite8_string(&s, "\n");
  if (codigo != 16) {
    towrite8_string(&s, "ROLL        = ");
    // Roll is the second angle and pitch the first; the heading changes sign. The angles arrive in
    // radians.
    towrite8_double(&s, a[1] * kGrados);
    towrite8_string(&s, " \t;degrees\nPITCH       = ");
    towrite8_double(&s, a[0] * kGrados);
    towrite8_string(&s, "\nHEAD      = ");
    towrite8_double(&s, -a[2] * kGrados);
    towrite8_string(&s, "\nORIENTATION = ");
    // Code -1 is written as -90, code 2 as 180.
    towrite8_double(&s, static_cast<float>(codigo * 90));
    towrite8_string(&s, "\n");
  }
  return toclose_generic(&s);
}

namespace {

int32_t escribe_compacta(const char16_t* ruta, const CamaraCompacta& k, bool estereo) {
  FlujoSalida s{};
  toopen_mixed(&s, ruta);
  s.formato = kFormatoSinCerosFinales | kFormatoCifras;
  s.cifras = 9;  // floats read back exactly
  // One line: the key, then each value after a space. An empty list writes the key alone.
  auto linea = [&](const char* clave, std::initializer_list<double> v) {
    towrite8_string(&s, clave);
    for (double x : v) {
      towrite8_string(&s, " ");
      towrite8_double(&s, x);
    }
    towrite8_string(&s, "\n");
  };
  if (estereo) {
    linea("CAMERA", {});
    linea("FOCAL_LENGTH", {k.c});
    linea("PRINCIPAL_POINT", {k.xp, k.yp});
    // This form takes full sensor sizes, the other one half sizes.
    linea("SENSOR", {2 * k.semi_ancho, 2 * k.semi_alto, k.inc});
    linea("RADIAL", {k.k[0], k.k[1], k.k[2], k.k[3], k.k[4]});
  } else {
    linea("-cmr", {});
    linea("c", {k.c});
    linea("pp", {k.xp, k.yp});
    linea("semi", {k.semi_ancho, k.semi_alto});
    linea("inc", {k.inc});
    linea("k", {k.k[0], k.k[1], k.k[2], k.k[3], k.k[4]});
  }
  return toclose_generic(&s);
}

}  // namespace

int32_t escribe_ficheroint_cmr(const char16_t* ruta, const CamaraCompacta* k, int32_t, int32_t) {
  return escribe_compacta(ruta, *k, false);
}

int32_t escribe_ficheroint_Vexo(const char16_t* ruta, const CamaraCompacta* k, int32_t, int32_t) {
  return escribe_compacta(ruta, *k, true);
}

}  // namespace blockadj

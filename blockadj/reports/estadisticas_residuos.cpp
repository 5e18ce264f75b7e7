// Residual statistics the reports print: median point precisions, mean image
// residuals per zone of the photograph, level counts per observation group
// and the eight residual classes. Called by the run (precisions phase and the
// result-file stage); plain functions over the run's arrays.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "estado_modelo.h"
#include "ordenaciones.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

// "No value": the system's NaN bit pattern.
const float kNaN = std::bit_cast<float>(0xFFC00000u);
constexpr uint32_t kSinApoyo = 0xFFFFFFFFu;
constexpr float kTercio = 0.33333334f;  // a third in single precision: the zone bounds depend on it

// Class bounds of the normalised residuals (each bound opens the next class).
constexpr float kLimitesClase[7] = {1.0f, 1.5f, 1.8f, 2.0f, 2.5f, 3.2f, 4.0f};

// Bin of |v|: the leading bounds at or below it.
uint32_t nivel_de(float v, const float* niveles, uint32_t L) {
  float a = std::fabs(v);
  uint32_t k = 0;
  while (k < L && a >= niveles[k]) ++k;  // a NaN compares false at once: bin 0
  return k;
}

void limpia(uint32_t* cuentas, uint32_t L) { std::memset(cuentas, 0, (size_t{L} + 1) * sizeof(uint32_t)); }

// The value at sorted position k / 2 of k values (work: k floats of scratch).
float mediana(const float* valores, uint32_t k, float* ordenados) {
  if (k == 0) return 0.0f;
  ordena_float(valores, ordenados, k);
  return ordenados[k / 2];
}

// Merges the sorted runs a[0..na), b[0..nb), c[0..nc) into out.
void mezcla3(const float* a, uint32_t na, const float* b, uint32_t nb, const float* c, uint32_t nc, float* out) {
  uint32_t i = 0, j = 0, k = 0, o = 0;
  while (i < na || j < nb || k < nc) {
    // The smallest head; ties keep the order a, b, c.
    int mejor = -1;
    float v = 0;
    if (i < na) { mejor = 0; v = a[i]; }
    if (j < nb && (mejor < 0 || b[j] < v)) { mejor = 1; v = b[j]; }
    if (k < nc && (mejor < 0 || c[k] < v)) { mejor = 2; v = c[k]; }
    out[o++] = v;
    if (mejor == 0) ++i; else if (mejor == 1) ++j; else ++k;
  }
}

float precision_plan(float e, float sigma0) { return std::sqrt(e / 2.0f) * sigma0; }
float precision_alt(float e, float sigma0) { return std::sqrt(e) * sigma0; }

}  // namespace

uint32_t niveles_finitos(const float* niveles) {
  uint32_t L = 0;
  if (niveles != nullptr)
    while (std::isfinite(niveles[L])) ++L;
  return L;
}

uint32_t longitud_cuentas_fotocoordenadas(const float* niveles) {
  uint32_t L = niveles_finitos(niveles);
  return (L > 7 ? L : 7) + 1;
}

void cuenta_niveles_fotocoordenadas(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles) {
  uint32_t L = niveles_finitos(niveles);
  limpia(cuentas, L);
  for (uint64_t i = 0; i < uint64_t{2} * n; ++i) ++cuentas[nivel_de(valores[i], niveles, L)];
}

void cuenta_niveles_apoyo(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles,
                          const RegistroPunto* apoyo, const uint32_t* incluir) {
  uint32_t L = niveles_finitos(niveles);
  limpia(cuentas, L);
  for (uint32_t p = 0; p < n; ++p) {
    if (incluir[p] == 0) continue;
    for (int c = 0; c < 3; ++c)
      if (apoyo[p].tipo & (1u << c)) ++cuentas[nivel_de(valores[size_t{3} * p + c], niveles, L)];
  }
}

void cuenta_niveles_gps(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles,
                        const ObservacionGPS* obs) {
  uint32_t L = niveles_finitos(niveles);
  limpia(cuentas, L);
  for (uint32_t i = 0; i < n; ++i) {
    if (!obs[i].con_gps) continue;
    for (int c = 0; c < 3; ++c) ++cuentas[nivel_de(valores[size_t{3} * i + c], niveles, L)];
  }
}

void cuenta_niveles_ins(uint32_t* cuentas, const float* valores, uint32_t n, const float* niveles,
                        const ObservacionGPS* obs, const uint32_t* indice) {
  uint32_t L = niveles_finitos(niveles);
  limpia(cuentas, L);
  for (uint32_t k = 0; k < n; ++k) {
    if (!obs[indice[k]].con_ins) continue;
    for (int c = 0; c < 3; ++c) ++cuentas[nivel_de(valores[size_t{3} * k + c], niveles, L)];
  }
}

void a_sumas_acumuladas(uint32_t* cuentas, uint32_t L) {
  for (uint32_t k = L; k-- > 0;) cuentas[k] += cuentas[k + 1];
}

uint32_t clase_residuo(float x) {
  float a = std::fabs(x);
  uint32_t c = 0;
  while (c < 7 && a >= kLimitesClase[c]) ++c;  // NaN: class 0
  return c;
}

void cuenta_clases(uint32_t* cuentas, const float* valores, uint32_t n, ClasificadorResiduo clasificador) {
  uint32_t bins = clasificador(FLT_MAX) + 1;
  std::memset(cuentas, 0, bins * sizeof(uint32_t));
  for (uint64_t i = 0; i < uint64_t{2} * n; ++i) {
    uint32_t c = clasificador(valores[i]);
    if (c < bins) ++cuentas[c];
  }
}

int32_t calcula_precisiones_medianas(const uint32_t* orden, uint32_t n, const uint32_t* apoyo_de_punto,
                                     const RegistroPunto* apoyo, int32_t con_apoyo_pesado,
                                     const double* cofactores, float sigma0, const uint32_t* prefijo_rayos,
                                     PrecisionesMedianas* out, float* trabajo1, float* trabajo2, float* trabajo3) {
  *out = PrecisionesMedianas{};
  int32_t resultado = 0;
  auto rayos = [&](uint32_t p) { return prefijo_rayos[p + 1] - prefijo_rayos[p] - 1; };
  auto q = [&](uint32_t p, int i) { return cofactores[size_t{9} * p + i]; };

  // 1. Control points: the medians of qxx + qyy over the points with X and Y
  // known and of qzz over those with Z known.
  if (con_apoyo_pesado) {
    uint32_t np = 0, nh = 0;
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t p = orden[i];
      uint32_t a = apoyo_de_punto[p];
      if (a == kSinApoyo || rayos(p) < 1) continue;
      uint8_t tipo = apoyo[a].tipo;
      if ((tipo & 3u) == 3u) trabajo1[np++] = static_cast<float>(q(p, 0) + q(p, 4));
      if (tipo & 4u) trabajo2[nh++] = static_cast<float>(q(p, 8));
    }
    out->apoyo_planimetrico_n = np;
    out->apoyo_altimetrico_n = nh;
    float mp = mediana(trabajo1, np, trabajo3) / 2.0f;
    float mh = mediana(trabajo2, nh, trabajo3);
    out->apoyo_planimetrico = std::isfinite(mp) ? std::sqrt(mp) * sigma0 : kNaN;
    out->apoyo_altimetrico = std::isfinite(mh) ? std::sqrt(mh) * sigma0 : kNaN;
    if (!std::isfinite(mp) || !std::isfinite(mh)) resultado = -2;
  }

  // 2. Tie points by number of rays: 2, 3, other (1 or 4 and more). The
  // planimetric values of the three classes go to trabajo1 as three runs
  // (class 2 from the front, 3 after it, other after that), the heights to
  // trabajo2 in the same way.
  uint32_t cuenta[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = orden[i];
    if (apoyo_de_punto[p] != kSinApoyo) continue;
    uint32_t r = rayos(p);
    if (r < 1) continue;
    ++cuenta[r == 2 ? 0 : r == 3 ? 1 : 2];
  }
  uint32_t inicio[3] = {0, cuenta[0], cuenta[0] + cuenta[1]};
  uint32_t total = cuenta[0] + cuenta[1] + cuenta[2];
  uint32_t lleno[3] = {0, 0, 0};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = orden[i];
    if (apoyo_de_punto[p] != kSinApoyo) continue;
    uint32_t r = rayos(p);
    if (r < 1) continue;
    int c = r == 2 ? 0 : r == 3 ? 1 : 2;
    uint32_t j = inicio[c] + lleno[c]++;
    trabajo1[j] = static_cast<float>(q(p, 0) + q(p, 4));
    trabajo2[j] = static_cast<float>(q(p, 8));
  }
  out->dos_n = cuenta[0];
  out->tres_n = cuenta[1];
  out->otros_n = cuenta[2];
  out->enlace_n = total;

  float* plan[3] = {&out->dos_planimetrico, &out->tres_planimetrico, &out->otros_planimetrico};
  float* alt[3] = {&out->dos_altimetrico, &out->tres_altimetrico, &out->otros_altimetrico};
  // 3-4. Each class sorted on its own (into trabajo3), its middle value taken;
  // then the three sorted runs merged back for the overall middle value.
  for (int lista = 0; lista < 2; ++lista) {
    float* valores = lista == 0 ? trabajo1 : trabajo2;
    for (int c = 0; c < 3; ++c) {
      uint32_t k = cuenta[c];
      if (k == 0) continue;
      ordena_float(valores + inicio[c], trabajo3 + inicio[c], k);
      float e = trabajo3[inicio[c] + k / 2];
      if (lista == 0) *plan[c] = precision_plan(e, sigma0); else *alt[c] = precision_alt(e, sigma0);
    }
    if (total == 0) continue;
    mezcla3(trabajo3 + inicio[0], cuenta[0], trabajo3 + inicio[1], cuenta[1], trabajo3 + inicio[2], cuenta[2],
            valores);
    float e = valores[total / 2];
    if (lista == 0) out->enlace_planimetrico = precision_plan(e, sigma0);
    else out->enlace_altimetrico = precision_alt(e, sigma0);
  }
  return resultado;
}

void calcula_residuos_zonas(const float* residuos, uint32_t n_obs, const ObservacionTabla* observaciones,
                            const RegistroCentro* centros, const float ventana[4], ResiduosZonas* zonas,
                            const uint32_t* gps_de_foto, const ObservacionGPS* gps, const uint32_t* codigos_ejes) {
  float tx = (ventana[1] - ventana[0]) * kTercio;
  float ty = (ventana[3] - ventana[2]) * kTercio;
  double x1 = double{ventana[0]} + tx, x2 = double{ventana[1]} - tx;
  double y1 = double{ventana[2]} + ty, y2 = double{ventana[3]} - ty;
  double suma[18] = {};
  uint32_t cuenta[9] = {};
  auto tercio = [](double v, double bajo, double alto) { return v >= alto ? 2 : (v >= bajo || std::isnan(v)) ? 1 : 0; };
  bool girar = gps_de_foto != nullptr && gps != nullptr && codigos_ejes != nullptr;
  for (uint32_t k = 0; k < n_obs; ++k) {
    const ObservacionTabla& o = observaciones[k];
    const Fotograma* f = centros[o.centro].nombre.foto;
    const ObservacionImagen& m = f->observaciones[o.medida];
    double x = m.x, y = m.y;
    double vx = residuos[size_t{2} * k], vy = residuos[size_t{2} * k + 1];
    if (girar && gps_de_foto[o.centro] != 0xFFFFFFFFu) {
      uint32_t c = codigos_ejes[gps[gps_de_foto[o.centro]].conjunto];
      if (c == kEjesMediaVuelta) {
        x = -x; y = -y; vx = -vx; vy = -vy;
      } else {
        auto factor = [](uint8_t b) { return b == 0 ? 0.0 : b == 1 ? 1.0 : -1.0; };
        uint8_t b0 = c & 0xFF, b1 = (c >> 8) & 0xFF, b2 = (c >> 16) & 0xFF, b3 = c >> 24;
        double a = factor(b0), b = factor(b1), d = factor(b2);
        double cc = b3 == 0 ? 0.0 : b3 == 0xFF ? -1.0 : 1.0;
        double nx = a * x + b * y, ny = cc * y + d * x;
        double nvx = a * vx + b * vy, nvy = cc * vy + d * vx;
        x = nx; y = ny; vx = nvx; vy = nvy;
      }
    }
    int z = tercio(x, x1, x2) + 3 * tercio(y, y1, y2);
    suma[2 * z] += vx;
    suma[2 * z + 1] += vy;
    ++cuenta[z];
  }
  for (int z = 0; z < 9; ++z) {
    zonas->media[2 * z] = cuenta[z] ? static_cast<float>(suma[2 * z] / cuenta[z]) : kNaN;
    zonas->media[2 * z + 1] = cuenta[z] ? static_cast<float>(suma[2 * z + 1] / cuenta[z]) : kNaN;
  }
}

}  // namespace blockadj

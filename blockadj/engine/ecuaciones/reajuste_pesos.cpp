// Robust reweighting (reajuste_pesos.h).
#include "ecuaciones/reajuste_pesos.h"

#include <algorithm>
#include <cmath>

#include "ecuaciones/ecuaciones_observacion.h"
#include "estimador_robusto.h"

namespace blockadj {
namespace {

constexpr float kTerminoMinimo = 1e-5f;  // the redundancy term of r <= 1e-10
// Redundancy numbers up to 1e-3 (terms up to its root): such an observation
// shows at most a thousandth of its own error in its residual, so it cannot be
// tested at all, and what its residual holds is the single-precision rounding
// of its misclosure and what the iterations have not yet converged. Divided by
// the term that is a large u: a good observation would be rejected. The x
// coordinates of a two-ray point along its base have redundancy numbers of
// about 1e-8 to 1e-3 (measured); on a simulated
// 10 x 40 block the floor term 1e-5 alone covers one to a dozen components of
// the hundreds that were rejected so in each iteration.
constexpr float kTerminoSinPrueba = 0.031622777f;

GrupoEstimador* grupo(EstadoAjuste& e, int g) { return reinterpret_cast<GrupoEstimador*>(e.ajuste.estimador.grupos[g]); }

float psi(GrupoEstimador* g, float u) { return g->peso(u, g); }

}  // namespace

void reajusta_pesos(EstadoAjuste& e, float sigma0, bool estudentiza, const uint8_t* ligados) {
  DatosAjuste& a = e.ajuste;
  auto u_de = [&](float v, float f, float r) {
    float u = std::fabs(v) * f / sigma0;
    return estudentiza ? u / r : u;
  };
  // A component without redundancy (kTerminoSinPrueba) keeps its weight while
  // studentising: rejected, a two-ray point can lose three of its four
  // coordinates and its block turn singular. A joint rule takes u from the
  // components that can be tested, and leaves the weights when none can.
  auto sin_prueba = [&](float r) { return estudentiza && r <= kTerminoSinPrueba; };
  // Photo coordinates.
  GrupoEstimador* gf = grupo(e, 0);
  bool liga_foto = ligados != nullptr && ligados[0] != 0;
  for (size_t o = 0; o < a.no; ++o) {
    float f = a.f_foto[o];
    const float rx = a.r_foto[2 * o], ry = a.r_foto[2 * o + 1];
    float ux = u_de(a.v_foto[2 * o], f, rx), uy = u_de(a.v_foto[2 * o + 1], f, ry);
    if (liga_foto) {
      if (sin_prueba(rx) && sin_prueba(ry)) continue;
      float u = sin_prueba(rx) ? uy : sin_prueba(ry) ? ux : std::max(ux, uy);
      float w = psi(gf, u) * f;
      a.w_foto[2 * o] = a.w_foto[2 * o + 1] = w;
    } else {
      if (!sin_prueba(rx)) a.w_foto[2 * o] = psi(gf, ux) * f;
      if (!sin_prueba(ry)) a.w_foto[2 * o + 1] = psi(gf, uy) * f;
    }
  }
  // Control (weighted control only).
  if ((e.opciones & kOpcionApoyoPesado) && a.nc > 0) {
    GrupoEstimador* ga = grupo(e, 1);
    bool liga_xy = ligados != nullptr && ligados[1] != 0, liga_xyz = ligados != nullptr && ligados[2] != 0;
    for (uint32_t i = 0; i < a.nc; ++i) {
      if (e.modelo.datum.enlace_apoyo[i].punto == kNinguno) continue;
      uint32_t t = e.apoyo.puntos.datos[i].tipo & 7u;
      float u[3];
      bool mudo[3];  // no redundancy: no test
      for (int c = 0; c < 3; ++c) {
        u[c] = u_de(a.v_apoyo[3 * i + c], a.f_apoyo[3 * i + c], a.r_apoyo[3 * i + c]);
        mudo[c] = sin_prueba(a.r_apoyo[3 * i + c]);
      }
      // The shared u: the largest of the components that can be tested; none
      // of them leaves the shared weights as they are.
      const int compartidos = liga_xyz ? 3 : liga_xy ? 2 : 0;
      float u0 = 0;
      bool hay_u0 = false;
      for (int c = 0; c < compartidos; ++c)
        if (!mudo[c]) u0 = hay_u0 ? std::max(u0, u[c]) : u[c], hay_u0 = true;
      const float w0 = hay_u0 ? psi(ga, u0) : 0;
      for (int c = 0; c < 3; ++c) {
        if (!(t & (1u << c))) continue;
        bool comparte = c < compartidos;
        if (comparte ? !hay_u0 : mudo[c]) continue;
        a.w_apoyo[3 * i + c] = (comparte ? w0 : psi(ga, u[c])) * a.f_apoyo[3 * i + c];
      }
    }
  }
  if (!e.modelo.datum.filas_navegacion) return;
  const DatosNavegacion& v = e.modelo.navegacion;
  GrupoEstimador* gg = grupo(e, 2);
  for (uint32_t k = 0; k < a.ng; ++k) {
    if (!v.gpss[k].con_gps) continue;
    for (int c = 0; c < 3; ++c) {
      size_t i = 3 * size_t{k} + c;
      if (sin_prueba(a.r_gps[i])) continue;
      float w = psi(gg, u_de(a.v_gps[i], a.f_gps[i], a.r_gps[i])) * a.f_gps[i];
      a.w_gps[i] = w;
      a.w2_gps[i] = w * w;
    }
  }
  GrupoEstimador* gi = grupo(e, 3);
  for (uint32_t q = 0; q < a.ni; ++q) {
    if (!v.gpss[v.lista_ins[q]].con_ins) continue;
    for (int c = 0; c < 3; ++c) {
      size_t i = 3 * size_t{q} + c;
      if (sin_prueba(a.r_ins[i])) continue;
      a.w_ins[i] = psi(gi, u_de(a.v_ins[i], a.f_ins[i], a.r_ins[i])) * a.f_ins[i];
    }
  }
}

void guarda_rayo_unico(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosDatum& d = e.modelo.datum;
  for (uint32_t p = 0; p < a.np; ++p) {
    if (d.PuntosM_a_puntosA[p] != kNinguno) continue;
    double s = 0;
    float m = -1;
    uint32_t mayor = kNinguno;
    for (uint32_t r = d.Ppios_PuntoM_en_CP[p]; d.PuntoM_en_CentroProy[r].observacion != kNinguno; ++r) {
      uint32_t o = d.PuntoM_en_CentroProy[r].observacion;
      float w = a.w_foto[2 * size_t{o}];
      s += w;
      if (w > m) m = w, mayor = o;
    }
    if (mayor == kNinguno) continue;
    if (1.0004 * m > s) {
      float w = static_cast<float>((s - m) * 1000.0);
      a.w_foto[2 * size_t{mayor}] = a.w_foto[2 * size_t{mayor} + 1] = w;
    }
  }
}

void suelos_de_peso(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  for (size_t i = 0; i < 2 * size_t{a.no}; ++i) {
    float suelo = a.r_foto[i] == kTerminoMinimo ? 1e-4f : 5e-5f;
    if (a.w_foto[i] < suelo) a.w_foto[i] = suelo;
  }
}

}  // namespace blockadj

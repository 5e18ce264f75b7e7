// Safety copy of the joint adjustment (copia_seguridad.h).
#include "conjunto/copia_seguridad.h"

#include <cstring>

#include "BVcrt.h"
#include "ejecucion.h"

namespace blockadj {
namespace {

// The direction is fixed: destino is the copy's side for taking and restoring alike, so a restore
// copies from destino to origen.
struct Tramo {
  void* destino;  // in the copy
  void* origen;   // in the run
  size_t bytes;
};

// The buffers of the copy, in one order for taking and restoring.
int tramos(EstadoAjuste& e, Tramo* t) {
  DatosAjuste& a = e.ajuste;
  CopiaEstadoAjuste& c = a.conj.copia;
  int n = 0;
  auto pon = [&](void* copia, void* run, size_t bytes) {
    // An empty block gets no entry, so its null copy pointer never reaches memcpy. At most 4 + 4 *
    // 4 = 20 entries arise, within the callers' 24.
    if (bytes > 0) t[n++] = Tramo{copia, run, bytes};
  };
  pon(c.centros, e.modelo.bloque.centros, sizeof(RegistroCentro) * a.n);
  pon(c.puntos, e.modelo.bloque.puntos, sizeof(RegistroPunto) * a.np);
  pon(c.grupos, e.modelo.navegacion.grupos, sizeof(GrupoNAV) * e.modelo.navegacion.n_grupos);
  pon(c.autocal, e.modelo.bloque.valores_autocal, sizeof(float) * a.k);
  // Floats per group: two per image observation, three per control, GPS or INS one; 100 image
  // observations give 200 floats, 800 bytes per array. A null v_gps or v_ins empties its group.
  // toma_copia_seguridad sizes its blocks by the same table, and the two must stay equal or the
  // copying overruns a block.
  size_t n_g[4] = {2 * size_t{a.no}, 3 * size_t{a.nc}, a.v_gps ? 3 * size_t{a.ng} : 0, a.v_ins ? 3 * size_t{a.ni} : 0};
  float* v[4] = {a.v_foto, a.v_apoyo, a.v_gps, a.v_ins};
  float* r[4] = {a.r_foto, a.r_apoyo, a.r_gps, a.r_ins};
  float* u[4] = {a.u_foto, a.u_apoyo, a.u_gps, a.u_ins};
  float* w[4] = {a.w_foto, a.w_apoyo, a.w_gps, a.w_ins};
  for (int g = 0; g < 4; ++g) {
    pon(c.g[g].v, v[g], sizeof(float) * n_g[g]);
    pon(c.g[g].r, r[g], sizeof(float) * n_g[g]);
    pon(c.g[g].u, u[g], sizeof(float) * n_g[g]);
    pon(c.g[g].w, w[g], sizeof(float) * n_g[g]);
  }
  return n;
}

}  // namespace

bool toma_copia_seguridad(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  CopiaEstadoAjuste& c = a.conj.copia;
  // Cleared first, so that a failed allocation leaves no copy for the loop to restore.
  c.existe = 0;
  size_t n_g[4] = {2 * size_t{a.no}, 3 * size_t{a.nc}, a.v_gps ? 3 * size_t{a.ng} : 0, a.v_ins ? 3 * size_t{a.ni} : 0};
  // Room for the 5 single blocks and the 16 group arrays, 21 at most.
  void** celdas[22];
  size_t tam[22];
  int n = 0;
  auto quiere = [&](void** celda, size_t bytes) {
    *celda = nullptr;
    if (bytes > 0) celdas[n] = celda, tam[n++] = bytes;
  };
  quiere(reinterpret_cast<void**>(&c.centros), sizeof(RegistroCentro) * a.n);
  quiere(reinterpret_cast<void**>(&c.puntos), sizeof(RegistroPunto) * a.np);
  quiere(reinterpret_cast<void**>(&c.grupos), sizeof(GrupoNAV) * e.modelo.navegacion.n_grupos);
  quiere(reinterpret_cast<void**>(&c.autocal), sizeof(float) * a.k);
  // Needed only with self-calibration parameters. The distances are a field inside each
  // photograph's record, so they are copied one by one and not through tramos.
  quiere(reinterpret_cast<void**>(&c.distancias), sizeof(double) * (a.k > 0 ? e.fotogramas.n_fotos : 0));
  for (int g = 0; g < 4; ++g) {
    quiere(reinterpret_cast<void**>(&c.g[g].v), sizeof(float) * n_g[g]);
    quiere(reinterpret_cast<void**>(&c.g[g].r), sizeof(float) * n_g[g]);
    quiere(reinterpret_cast<void**>(&c.g[g].u), sizeof(float) * n_g[g]);
    quiere(reinterpret_cast<void**>(&c.g[g].w), sizeof(float) * n_g[g]);
  }
  for (int i = 0; i < n; ++i) {
    *celdas[i] = reserva(e, tam[i]);
    if (*celdas[i] == nullptr) {
      // Release what the copy took; the run goes on without it.
      for (int j = 0; j < i; ++j) {
        // Off the run's list before it is freed, so that the list no longer holds a freed block.
        remove_from_delete(e.memoria, celdas[j]);
        bv_free(*celdas[j]);
        *celdas[j] = nullptr;
      }
      return false;
    }
  }
  Tramo t[24];
  // Only after the allocations: tramos reads the copy's pointers as they are now.
  int nt = tramos(e, t);
  for (int i = 0; i < nt; ++i) std::memcpy(t[i].destino, t[i].origen, t[i].bytes);
  if (c.distancias)
    for (uint32_t f = 0; f < e.fotogramas.n_fotos; ++f) c.distancias[f] = e.fotogramas.fotos[f].distancia_principal;
  const EstadoIteracion& it = a.conj.it;
  c.objetivo = it.objetivo;
  std::memcpy(c.sumas, it.sumas, sizeof c.sumas);
  std::memcpy(c.redundancias, it.redundancias, sizeof c.redundancias);
  c.existe = 1;
  return true;
}

// The iteration counters and the phase are not put back, and existe stays set.
void restaura_copia_seguridad(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  CopiaEstadoAjuste& c = a.conj.copia;
  Tramo t[24];
  // The lengths are computed afresh from the run's counts, which must be unchanged since the copy
  // was taken.
  int nt = tramos(e, t);
  for (int i = 0; i < nt; ++i) std::memcpy(t[i].origen, t[i].destino, t[i].bytes);
  if (c.distancias)
    for (uint32_t f = 0; f < e.fotogramas.n_fotos; ++f) e.fotogramas.fotos[f].distancia_principal = c.distancias[f];
  EstadoIteracion& it = a.conj.it;
  it.objetivo = c.objetivo;
  std::memcpy(it.sumas, c.sumas, sizeof c.sumas);
  std::memcpy(it.redundancias, c.redundancias, sizeof c.redundancias);
}

}  // namespace blockadj

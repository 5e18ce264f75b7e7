// The export ajusmod: bundle adjustment of a whole model with photograph 0
// fixed and a datum derived afresh from the connections between photographs.
// Uses the bundle kernel (ajuste_haces.h); called by the host and by modfot.
#include <cmath>
#include <cstring>

#include "ajuste_haces.h"
#include "ajuste_modelo.h"
#include "entrada.h"
#include "estado_llamada.h"
#include "modelo_haces.h"
#include "tabla_hash.h"
#include "unidades.h"

namespace relorient {

// Chooses the datum by growing a set of placed photographs from 0 and 1, so n must be at least 2.
// A photograph with two placed neighbours is left free; one that hangs on a single neighbour gets
// one base component held, because its distance along that base is otherwise undetermined. Returns
// kRelDivergencia when some photograph cannot be reached.
int32_t mascaras_datum(const uint8_t* con, uint32_t n, const FotoDeModelo* fotos, uint32_t* mascara) {
  Arreglo<uint8_t> puesta;
  Arreglo<uint32_t> primera;
  if (!puesta.inicia(n, 0) || !primera.inicia(n, 0xFF)) return kRelSinMemoria;
  for (uint32_t h = 0; h < n; ++h)
    for (uint32_t k = 0; k < n; ++k)
      if (con[static_cast<size_t>(h) * n + k]) {
        primera[h] = k;
        break;
      }
  // Holds the larger of the two planimetric base components: a base of (0.2, 0.9) gives 2 (Y), and
  // a tie gives 1 (X).
  auto una_componente = [&](uint32_t m, uint32_t k) {
    return std::fabs(fotos[m].Y - fotos[k].Y) > std::fabs(fotos[m].X - fotos[k].X) ? 2u : 1u;
  };
  std::memset(mascara, 0, n * sizeof(uint32_t));
  mascara[0] = kMascaraFija;
  mascara[1] = una_componente(1, 0);
  puesta[0] = puesta[1] = 1;
  uint32_t puestas = 2;
  while (puestas < n) {
    bool alguna = true;
    // Passes repeat until one places nothing, because a photograph placed late can be the second
    // neighbour of one already skipped.
    while (alguna && puestas < n) {
      alguna = false;
      for (uint32_t h = 1; h < n; ++h) {
        if (puesta[h] || primera[h] == kSinIndice) continue;
        uint32_t vecinas = 0;
        for (uint32_t k = primera[h]; k < n && vecinas < 2; ++k)
          if (con[static_cast<size_t>(h) * n + k] && puesta[k]) ++vecinas;
        if (vecinas == 2) {
          mascara[h] = 0;
          puesta[h] = 1;
          ++puestas;
          alguna = true;
        }
      }
    }
    if (puestas == n) break;
    bool colgada = false;
    // Hangs a single photograph and then returns to the two-neighbour search, which avoids
    // needless constraints. If 2 sees only 1 and 3, and 3 sees only 0 and 2, then 2 is hung on 1,
    // after which 3 has two placed neighbours and stays free.
    for (uint32_t h = 1; h < n && !colgada; ++h) {
      if (puesta[h] || primera[h] == kSinIndice) continue;
      for (uint32_t k = primera[h]; k < n; ++k)
        if (con[static_cast<size_t>(h) * n + k] && puesta[k]) {
          mascara[h] = una_componente(h, k);
          puesta[h] = 1;
          ++puestas;
          colgada = true;
          break;
        }
    }
    if (!colgada) return kRelDivergencia;
  }
  return 0;
}

// Collects the observations, derives the datum, runs the kernel on copies and writes the model
// back at the end, so the early returns leave the model as it was. With escalar false the image
// coordinates are used as they stand.
void ajusta_modelo(EstadoAjuste* estado, Modelo* m, bool escalar) {
  if (!modelo_valido(m)) {
    estado->codigo = kRelEntradaInvalida;
    return;
  }
  const uint32_t n = m->n_fotos;
  if (n < 2 || m->n_puntos == 0) {  // nothing to adjust against a datum
    estado->codigo = codigo_sin_conexion(estado, kRelCausaNoConectado);
    return;
  }
  // Declared outside the block because the statistics at the end are converted back through it.
  EscalaUnidades escala;
  if (escalar) {
    Arreglo<Fotograma*> fs;
    if (!fs.reserva(n)) {
      estado->codigo = kRelSinMemoria;
      return;
    }
    for (uint32_t i = 0; i < n; ++i) fs.agrega(m->fotos[i].foto);
    if (!escala.escala(fs.datos(), n)) {
      estado->codigo = kRelSinMemoria;
      return;
    }
  }
  auto falta_memoria = [&]() { estado->codigo = kRelSinMemoria; };

  // Observations (point slot, photograph) by photograph; a repeated id within
  // a photograph counts once; points seen by fewer than two photographs are
  // left out (their 3x3 block would be singular).
  Arreglo<ObsHaz> obs;
  Arreglo<uint32_t> ultimo, rayos;
  if (!ultimo.inicia(m->n_puntos, 0xFF) || !rayos.inicia(m->n_puntos, 0)) return falta_memoria();
  for (uint32_t f = 0; f < n; ++f) {
    const Fotograma* fg = m->fotos[f].foto;
    for (uint32_t k = 0; k < fg->n_observaciones; ++k) {
      const ObservacionImagen& o = fg->observaciones[k];
      const EntradaIndice* e = busca_hash<EntradaIndice>(m->indice, o.punto);
      if (e == nullptr || e->tipo == kTipoRayo) continue;
      // Rejected points also take part: their entry leads to the slot they keep in puntos.
      uint32_t slot = e->tipo == kTipoPunto ? e->posicion : m->rechazados[e->posicion].punto;
      // Photographs are taken in order, so a slot last stamped with f is a repeated id. The
      // initial 0xFFFFFFFF keeps photograph 0 from looking like a repeat.
      if (ultimo[slot] == f) continue;
      ultimo[slot] = f;
      ++rayos[slot];
      if (!obs.agrega(ObsHaz{f, slot, o.x, o.y})) return falta_memoria();
    }
  }
  uint32_t nk = 0;
  for (uint32_t k = 0; k < obs.size(); ++k)
    if (rayos[obs[k].punto] >= 2) obs[nk++] = obs[k];
  obs.recorta(nk);

  // Connections and datum.
  Arreglo<uint8_t> con, incognita;
  Arreglo<uint32_t> mascara, fotos_de_punto, inicio;
  // The matrix is indexed with 32-bit products, so n * n must fit: 65535 photographs pass, 65536
  // do not.
  if (static_cast<uint64_t>(n) * n > 0xFFFFFFFFu || !con.inicia(n * n, 0) || !mascara.inicia(n, 0) ||
      !incognita.inicia(m->n_puntos, 0) || !inicio.inicia(m->n_puntos + 1, 0) || !fotos_de_punto.inicia(nk, 0))
    return falta_memoria();
  // Counts shifted by one become row starts after the running sum: counts 2, 0, 3 give 0, 2, 2, 5.
  for (uint32_t k = 0; k < nk; ++k) ++inicio[obs[k].punto + 1];
  for (uint32_t p = 0; p < m->n_puntos; ++p) inicio[p + 1] += inicio[p];
  // From here ultimo is reused as the fill cursor of each point's row.
  std::memset(ultimo.datos(), 0, m->n_puntos * sizeof(uint32_t));
  for (uint32_t k = 0; k < nk; ++k) fotos_de_punto[inicio[obs[k].punto] + ultimo[obs[k].punto]++] = obs[k].foto;
  for (uint32_t p = 0; p < m->n_puntos; ++p) {
    // Points with fewer than two rays are not unknowns and have no observations left in obs, so
    // the kernel does not move them.
    incognita[p] = rayos[p] >= 2 ? 1 : 0;
    for (uint32_t a = inicio[p]; a < inicio[p + 1]; ++a)
      for (uint32_t b = a + 1; b < inicio[p + 1]; ++b) {
        uint32_t i = fotos_de_punto[a], j = fotos_de_punto[b];
        con[i * n + j] = con[j * n + i] = 1;
      }
  }
  if (int32_t r = mascaras_datum(con.datos(), n, m->fotos, mascara.datos()); r != 0) {
    estado->codigo = r == kRelDivergencia ? codigo_sin_conexion(estado, kRelCausaNoConectado) : r;
    return;
  }

  // Kernel records; the model is written only once everything succeeded.
  Arreglo<FotoHaz> fh;
  Arreglo<double> centros, pts;
  Arreglo<float> residuos;
  Arreglo<uint32_t> ids;
  if (!fh.inicia(n, 0) || !centros.inicia(3 * n, 0) || !pts.inicia(3 * m->n_puntos, 0) ||
      !residuos.inicia(2 * nk, 0) || !ids.inicia(m->n_puntos, 0))
    return falta_memoria();
  for (uint32_t f = 0; f < n; ++f) carga_foto_haz(m->fotos[f], mascara[f], false, &fh[f], &centros[3 * f]);
  for (uint32_t p = 0; p < m->n_puntos; ++p) {
    pts[3 * p] = m->puntos[p].X;
    pts[3 * p + 1] = m->puntos[p].Y;
    pts[3 * p + 2] = m->puntos[p].Z;
    ids[p] = m->puntos[p].id;
  }
  auto* P = reinterpret_cast<double(*)[3]>(pts.datos());
  // Needs points, rotations and centres already loaded, since it averages the points and derives
  // each t from them.
  pon_forma_reducida(fh.datos(), n, P, obs.datos(), nk, reinterpret_cast<const double(*)[3]>(centros.datos()));
  ConfigHaz cfg;
  // From the second update on, the kernel stops when the change is below four times the current
  // sum: 10 to 2.5 stops (7.5 < 10), 10 to 1 goes on (9 > 4).
  cfg.factor_parada = 4.0f;
  cfg.desde = 2;
  cfg.limite = 20;
  cfg.parada_exacta = true;
  ResultadoHaz res;
  if (!ajusta_haces(fh.datos(), n, P, incognita.datos(), m->n_puntos, obs.datos(), nk, cfg, residuos.datos(), &res))
    return falta_memoria();

  // Code 10: no update improved the initial state, which stays as the host
  // gave it (not rebuilt from the reduced form, which can round).
  // Photograph 0 (mask 63) keeps the values the host gave it.
  if (res.codigo != kRelMejorInicial) {
    for (uint32_t f = 1; f < n; ++f) vuelca_foto_haz(fh[f], &m->fotos[f]);
    vuelca_puntos_haz(P, nullptr, nullptr, m->n_puntos, m->puntos);
  }
  estado->codigo = res.codigo;
  estado->iteraciones = res.iteraciones;
  estadistica_residuos(estado, nk, res.incognitas, res.ssr, residuos.datos(), obs.datos(), ids.datos());
  escala.devuelve_estadistica(estado, m->fotos[0].foto->distancia_principal);
}

}  // namespace relorient

BV_EXPORT void ajusmod(EstadoAjuste* estado, Modelo* modelo, void* /*no_leido*/, float /*no_leido2*/) {
  if (estado == nullptr) return;
  relorient::ajusta_modelo(estado, modelo, true);
}

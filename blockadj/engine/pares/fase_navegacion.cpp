// Phase 11 of a run: the navigation order, the strips and the candidate
// stereo pairs for the result files (fase_navegacion.h).
#include "fase_navegacion.h"

#include <cstring>

#include "BVcrt.h"
#include "ejecucion.h"

namespace blockadj {
namespace {

constexpr uint8_t kPareFicheros = 0x0F;  // Vexo .rel, .abs, .abs2, PAT-B .mod
constexpr uint8_t kImasterPares = 0x06;  // Image Master pair list and pair files

void* reserva_run(void* contexto, size_t bytes) { return reserva(*static_cast<EstadoAjuste*>(contexto), bytes); }

}  // namespace

bool pide_pares(const OpcionesSalida* o) {
  return o != nullptr && ((o->bits_pares & kPareFicheros) != 0 || (o->bits_imaster & kImasterPares) != 0);
}

Fin fase_navegacion_y_pares(EstadoAjuste& e) {
  DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& nav = e.modelo.navegacion;
  const DatosSistemaInterno& si = e.modelo.sistema_interno;
  DatosPares& p = e.pares;
  p = DatosPares{};
  Reservador r{&e, reserva_run};
  // 1. The photographs' name order, with the navigation epochs merged in.
  const uint32_t n = m.n_centros, ne = si.epocas != nullptr ? si.n_epocas : 0;
  p.n_orden = n + ne;
  p.orden_navegacion = static_cast<int32_t*>(reserva(e, (size_t{p.n_orden} + 1) * sizeof(int32_t)));
  if (p.orden_navegacion == nullptr) return Fin::kMemoria;
  if (ne == 0) {
    for (uint32_t i = 0; i < n; ++i) p.orden_navegacion[i] = static_cast<int32_t>(m.orden_centros != nullptr ? m.orden_centros[i] : i);
  } else if (!orden_navegacion(m.centros, m.orden_centros, n, si.epocas, ne, p.orden_navegacion)) {
    return Fin::kMemoria;
  }
  // 2. Neighbours, strips, running directions and the candidate pairs.
  if (!vecinos_de_incidencia(n, d.Ppios_PuntoM_en_CP, d.PuntoM_en_CentroProy, m.n_puntos, r, &p.vecinos))
    return Fin::kMemoria;
  BloquePares b;
  b.centros = m.centros;
  b.n = n;
  b.observaciones = d.observaciones;
  b.fin_observaciones = d.Acumulado_CentrosProy;
  b.vecinos = p.vecinos;
  b.gpss = nav.gpss;
  b.centro_gps = nav.centroGps;
  b.n_gpss = nav.gpss != nullptr ? nav.n_gpss : 0;
  const OpcionesSalida* o = e.argumentos.salida;
  OpcionesPares op;
  op.orden = o != nullptr ? o->orden_pares : 0;
  op.min_puntos = o != nullptr ? o->min_puntos_par : 0;
  op.candidatos = pide_pares(o);
  // The model files of earlier stereo work lie in the parent of the outputs' folder.
  char16_t carpeta[kBvRutaMax];
  if (op.candidatos && op.orden != 0) {
    int truncado = 0;
    strbuild16(carpeta, kBvRutaMax, &truncado, e.nombres.n_carpeta > 0 ? e.nombres.carpeta : u"./", nullptr);
    if (!truncado) {
      path_go_back16(carpeta);
      op.carpeta_v3d = carpeta;
    }
  }
  if (!construye_pasadas(b, op, r, &p.pasadas)) return Fin::kMemoria;
  // 3. Per control point its model point, kept for the result set.
  uint32_t na = e.apoyo.puntos.n;
  p.apoyo_a_modelo = static_cast<uint32_t*>(reserva(e, (size_t{na} + 1) * sizeof(uint32_t)));
  if (p.apoyo_a_modelo == nullptr) return Fin::kMemoria;
  for (uint32_t i = 0; i < na; ++i) p.apoyo_a_modelo[i] = d.enlace_apoyo != nullptr ? d.enlace_apoyo[i].punto : kNinguno;
  p.hecho = 1;
  // The reports list photographs and epochs in this order.
  e.informe.orden_listado = p.orden_navegacion;
  e.informe.n_listado = p.n_orden;
  return Fin::kSigue;
}

}  // namespace blockadj

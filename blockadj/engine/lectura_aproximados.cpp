// Input phase, approximate values: reading, section markers, the file's own
// coordinate system, the ".prm" marked copy and the repeated names.
#include <cmath>

#include "BVcrt.h"
#include "lectura.h"
#include "partes_ruta.h"
#include "sistemas.h"

namespace blockadj {

namespace {
constexpr uint32_t kModoNormal = 0x36;      // centres, points, system, key values
constexpr uint32_t kModoConGrupos = 0x3e;   // also the GPS/INS sets (continuation with a GPS/INS file)
constexpr uint8_t kTipoControlYComprobacion = 0x38;
constexpr const char16_t* kSinDatos[3] = {u"el fichero no contiene ningún centro de proyección ni ningún punto",
                                          u"the file holds no projection centres and no points",
                                          u"il file non contiene nessun centro di proiezione né nessun punto"};
}  // namespace

Fin lee_aproximados(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  DatosAproximados& d = e.aproximados;
  log_lectura(e, "Leyendo el fichero de valores aproximados ", a.aproximados);
  bool copia = (a.copias_marcadas & kCopiaPrm) != 0;
  e.formatos.aproximados = a.formato_aproximados;
  d.con_sistema = 0;
  d.sigma = 0.0f;
  uint32_t no_usado = 0;
  // The GPS/INS sets are asked for only when con_sistema is set and there is a GPS/INS file as
  // well; the two modes differ in bit 0x08.
  uint32_t modo = (a.con_sistema != 0 && a.gps != nullptr) ? kModoConGrupos : kModoNormal;
  int32_t r = lee_ficheroapr_all(a.aproximados, &e.formatos.aproximados, nullptr, &d.centros, &d.pool_centros, nullptr,
                                 &d.puntos, &d.pool_puntos, nullptr, &d.grupos, &d.codigos_ejes, &d.tabla_grupos,
                                 &d.pool_grupos, &d.sigma, &d.con_sistema, &d.sistema, &d.camara, &d.marcas,
                                 &no_usado, modo, copia ? &d.decimales1 : nullptr, copia ? &d.decimales2 : nullptr,
                                 -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
  // Registration comes before the result is tested and goes on after a failure, so that no block
  // returned by the reader is passed over.
  bool ok = registra_celda(e, reinterpret_cast<void**>(&d.centros.datos));
  ok = registra(e, d.pool_centros) && ok;
  ok = registra_celda(e, reinterpret_cast<void**>(&d.puntos.datos)) && ok;
  ok = registra(e, d.pool_puntos) && ok;
  ok = registra_celda(e, reinterpret_cast<void**>(&d.grupos.datos)) && ok;
  ok = registra_celda(e, reinterpret_cast<void**>(&d.codigos_ejes)) && ok;
  ok = registra_celda(e, reinterpret_cast<void**>(&d.tabla_grupos)) && ok;
  ok = registra(e, d.pool_grupos) && ok;
  ok = registra(e, d.camara) && ok;
  if (!ok) return Fin::kMemoria;
  Fin f = resultado_lector(e, r, kMensajeErrorAproximados, kMensajeTipoAproximados, a.aproximados, kAjusteAproximados);
  if (f != Fin::kSigue) return f;

  // Both section markers must be present, even if a section is empty. The message names one
  // missing marker: with both absent it speaks of -ccpp alone.
  if ((d.marcas & (kMarcaCentros | kMarcaPuntos)) != (kMarcaCentros | kMarcaPuntos)) {
    auto t = mensaje_nuevo(e);
    t.agrega(e.mensajes[kMensajeErrorAproximadosMarcas]).agrega(bvruta::nombre_de_fichero(a.aproximados)).agrega(u"\n\n").agrega(e.mensajes[kMensajeLaClave]);
    if (!(d.marcas & kMarcaCentros)) {
      t.agrega(u"-ccpp").agrega(e.mensajes[kMensajeQueMarcaElInicio]).agrega(e.mensajes[kMensajeDeLosCentros]);
    } else {
      t.agrega(u"-pp").agrega(e.mensajes[kMensajeQueMarcaElInicio]).agrega(e.mensajes[kMensajeDeLosPuntos]);
    }
    return error_datos(e, kAjusteAproximados);
  }
  // One empty section is accepted; the run stops here when there are neither centres nor points.
  if (d.centros.n == 0 && d.puntos.n == 0)
    return error_fichero_vacio(e, kMensajeErrorAproximados, a.aproximados, kSinDatos, kAjusteAproximados);
  // A NaN, infinite or negative sigma falls back to 0, the value set before reading.
  if (!std::isfinite(d.sigma) || d.sigma < 0) d.sigma = 0;
  prepara_sistema(&d.sistema);
  // Either the caller's option or the flag set by the reader turns the mode on, and the mode in
  // turn clears kOpcionCentrosSinFoto for the run.
  d.modo_sistema = (a.con_sistema != 0 || d.con_sistema != 0) ? 1 : 0;
  if (d.modo_sistema) e.opciones &= ~kOpcionCentrosSinFoto;

  // Each list has its own pool. The names must be resolved before the copy and the repeat checks,
  // which read them.
  for (uint32_t i = 0; i < d.centros.n; ++i) d.centros.datos[i].nombre.resolve(d.pool_centros);
  for (uint32_t i = 0; i < d.puntos.n; ++i) d.puntos.datos[i].nombre.resolve(d.pool_puntos);
  for (uint32_t i = 0; i < d.grupos.n; ++i) d.grupos.datos[i].nombre.resolve(d.pool_grupos);

  // The copy is written before the change of types below, so a point read as 0x38 still has that
  // type in the call.
  if (e.formatos.aproximados != kFormatoMarcado && copia) {
    if (log_detalle(e, kLogFicheros))
      log_texto(e, "Transformando el ficherode valores aproximados a un fichero de Belvane marcado, con extensión prm\n");
    Fin fc = escribe_copia(e, a.aproximados, u".prm", kAjusteAproximados, [&](const char16_t* copia) {
      return escribe_prm(copia, d.centros.datos, d.centros.n, d.puntos.datos, d.puntos.n, a.unidad_angular,
          d.decimales1, d.decimales2, 1);
    });
    if (fc != Fin::kSigue) return fc;
  }

  // Exactly 0x38 becomes 7, the same three bits moved down (0x38 >> 3 = 7). Mixed types such as
  // 0x3F, or partial ones such as 0x08, stay as they are.
  for (uint32_t i = 0; i < d.puntos.n; ++i)
    if (d.puntos.datos[i].tipo == kTipoControlYComprobacion) d.puntos.datos[i].tipo = 7;

  const char* rep = nullptr;
  // The return value tells of memory alone; a repeat comes back through rep. Centres with marcas 0
  // are left out of the comparison.
  if (!primer_repetido(d.centros.datos, d.centros.n, [](const RegistroCentro& c) { return c.marcas != 0; }, &rep))
    return Fin::kMemoria;
  if (rep != nullptr) {
    return error_nombre(e, kMensajeElCentro, rep, kMensajeRepetido, kAjusteAproximados);
  }
  // Points are compared among themselves, so a centre and a point may share a name. rep is still
  // null here, since a repeated centre has already returned.
  if (!primer_repetido(d.puntos.datos, d.puntos.n, [](const RegistroPunto& p) { return p.tipo != 0; }, &rep))
    return Fin::kMemoria;
  if (rep != nullptr) {
    return error_nombre(e, kMensajeElPunto, rep, kMensajeRepetidoEnAproximados, kAjusteAproximados);
  }
  return Fin::kSigue;
}

}  // namespace blockadj

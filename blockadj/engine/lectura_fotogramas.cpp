// Input phase, photographs file: reading, registration, names, the repeated
// photograph and repeated measurement checks, and the observation index.
#include <cstring>

#include "BVcrt.h"
#include "coincidencia_nombres.h"
#include "lectura.h"

namespace blockadj {

namespace {

// PAT-B photo files (pair bit 4) and Image Master photo-coordinate files (bit 3)
// print the measurements as read, before the camera converts them.
constexpr uint8_t kParesPatbFoto = 1u << 4;
constexpr uint8_t kImasterImc = 1u << 3;

constexpr const char16_t* kSinFotogramas[3] = {u"el fichero no contiene ningún fotograma",
                                                u"the file holds no photographs",
                                                u"il file non contiene nessun fotogramma"};

}  // namespace

Fin lee_fotogramas(EstadoAjuste& e) {
  DatosFotogramas& d = e.fotogramas;
  ListaFotogramas lf{};
  ListaFactores lfac{};
  const ArgumentosAjuste& a = e.argumentos;
  e.formatos.fotogramas = a.formato_fotogramas;
  // The reader takes the path as a writable text but leaves it unchanged.
  auto* ruta = const_cast<char16_t*>(a.fotogramas);
  int32_t r = lee_ficherof(ruta, &e.formatos.fotogramas, nullptr, 1, &lf, &d.pool_fotos, &lfac, &d.pool_puntos,
                           &d.offsets_puntos, &d.n_puntos, a.sigmas->foto);
  d.fotos = lf.datos;
  d.n_fotos = lf.n;
  d.factores = lfac.datos;
  d.n_factores = lfac.n;
  d.capacidad_factores = lfac.capacidad;

  // Register everything that came back, observation blocks first (the array holds their addresses).
  bool ok = true;
  for (uint32_t i = 0; d.fotos && i < d.n_fotos; ++i)
    if (!registra(e, d.fotos[i].observaciones)) {
      d.fotos[i].observaciones = nullptr;
      ok = false;
    }
  if (!registra(e, d.fotos)) ok = false, d.fotos = nullptr, d.n_fotos = 0;
  if (!registra(e, d.pool_fotos)) ok = false, d.pool_fotos = nullptr;
  if (!registra(e, d.pool_puntos)) ok = false, d.pool_puntos = nullptr;
  if (!registra(e, d.offsets_puntos)) ok = false, d.offsets_puntos = nullptr;
  if (!registra_celda(e, reinterpret_cast<void**>(&d.factores))) ok = false;
  if (!ok) return Fin::kMemoria;

  Fin f = resultado_lector(e, r, kMensajeErrorFotogramas, kMensajeTipoFotogramas, a.fotogramas, kAjusteFotogramas);
  if (f != Fin::kSigue) return f;
  // An empty, comment-only or BOM-only file: say so, rather than failing later on its absent measurements.
  if (d.n_fotos == 0) return error_fichero_vacio(e, kMensajeErrorFotogramas, a.fotogramas, kSinFotogramas, kAjusteFotogramas);

  for (uint32_t i = 0; i < d.n_fotos; ++i) d.fotos[i].nombre.resolve(d.pool_fotos);
  if (d.factores != nullptr) {
    for (uint32_t i = 0; i < d.n_factores; ++i) d.factores[i].nombre.resolve(d.pool_fotos);
    if (d.n_factores == d.capacidad_factores &&
        !crece(e, reinterpret_cast<void**>(&d.factores), &d.capacidad_factores, sizeof(FactorPrecisionFoto)))
      return Fin::kMemoria;
    FactorPrecisionFoto fin{};
    fin.nombre.nombre = nullptr;
    fin.punto = -1;
    d.factores[d.n_factores] = fin;
  }

  const char* rep = nullptr;
  if (busca_nombre_repetido(&rep, d.fotos, sizeof(Fotograma), d.n_fotos) != 0) return Fin::kMemoria;
  if (rep != nullptr) {
    return error_nombre(e, kMensajeElFotograma, rep, kMensajeRepetido, kAjusteFotogramas);
  }

  // Observation index: prefix sums and the point of every observation.
  uint64_t total = 0;
  for (uint32_t i = 0; i < d.n_fotos; ++i) total += d.fotos[i].n_observaciones;
  if (total > 0xFFFFFFFEull) return Fin::kMemoria;
  d.n_observaciones = static_cast<uint32_t>(total);
  d.indice = static_cast<uint32_t*>(reserva(e, (size_t{d.n_fotos} + 1) * sizeof(uint32_t)));
  d.lista_puntos = static_cast<uint32_t*>(reserva(e, (total ? total : 1) * sizeof(uint32_t)));
  if (d.indice == nullptr || d.lista_puntos == nullptr) return Fin::kMemoria;
  auto* ultima = static_cast<uint32_t*>(bv_malloc((size_t{d.n_puntos} + 1) * sizeof(uint32_t)));
  if (ultima == nullptr) return Fin::kMemoria;
  for (uint32_t p = 0; p < d.n_puntos; ++p) ultima[p] = 0xFFFFFFFFu;  // no photograph seen yet
  uint32_t k = 0;
  d.indice[0] = 0;
  for (uint32_t i = 0; i < d.n_fotos; ++i) {
    const Fotograma& foto = d.fotos[i];
    for (uint32_t j = 0; j < foto.n_observaciones; ++j) {
      uint32_t p = foto.observaciones[j].punto;
      if (p >= d.n_puntos) {
        bv_free(ultima);
        return Fin::kDesconocido;  // the reader guarantees the index; never read past the names
      }
      if (ultima[p] == i) {
        bv_free(ultima);
        auto t = mensaje_nuevo(e);
        t.agrega(e.mensajes[kMensajeEnElFotograma]);
        agrega_nombre(t, foto.nombre.nombre);
        t.agrega(e.mensajes[kMensajeElPuntoDelFotograma]);
        agrega_nombre(t, d.pool_puntos + d.offsets_puntos[p]);
        t.agrega(e.mensajes[kMensajeRepetido]);
        return error_datos(e, kAjusteFotogramas);
      }
      ultima[p] = i;
      d.lista_puntos[k++] = p;
    }
    d.indice[i + 1] = k;
  }
  bv_free(ultima);

  // Copies of the measurements as read, for the exchange files that print them.
  bool requeridas = a.camara != nullptr &&
                    (((a.salida->bits_pares & kParesPatbFoto) != 0) || ((a.salida->bits_imaster & kImasterImc) != 0));
  if (requeridas) {
    e.camara.originales = static_cast<MedidasOriginales*>(reserva(e, (size_t{d.n_fotos} + 1) * sizeof(MedidasOriginales)));
    if (e.camara.originales == nullptr) return Fin::kMemoria;
    for (uint32_t i = 0; i < d.n_fotos; ++i) {
      uint32_t n = d.fotos[i].n_observaciones;
      uint32_t cap = n < 4 ? 4 : n;
      auto* c = static_cast<ObservacionImagen*>(reserva(e, size_t{cap} * sizeof(ObservacionImagen)));
      if (c == nullptr) return Fin::kMemoria;
      if (n) std::memcpy(static_cast<void*>(c), d.fotos[i].observaciones, size_t{n} * sizeof(ObservacionImagen));
      e.camara.originales[i] = MedidasOriginales{c, n, cap};
    }
  }
  e.registro.palabras[kPalabraCamara] = 0;
  e.camara.camara.marcas = 0;
  e.camara.unidad_medida = 1.0f;
  return Fin::kSigue;
}

}  // namespace blockadj

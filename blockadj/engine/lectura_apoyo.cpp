// Input phase, control file: reading, the ".pym" marked copy, repeated control
// points (listed in "apoyo_repetidos.txt" next to the photographs file), the
// precision weights and the check points split off.
#include <cstring>

#include "BVcrt.h"
#include "lectura.h"
#include "tabla_nombres.h"

namespace blockadj {

namespace {

constexpr const char16_t* kNoEscrito[3] = {u"\n\nNo se ha podido escribir el fichero ",
                                           u"\n\nThe file could not be written: ",
                                           u"\n\nNon è stato possibile scrivere il file "};

// The list of repeated control points, next to the photographs file.
struct ListaRepetidos {
  FlujoSalida s{};
  bool abierta = false;
  bool fallo = false;
  const char16_t* entrada = nullptr;  // the input file the list would overwrite
  char16_t* ruta = nullptr;

  // False means just that the path could not be built, which the caller reports as out of memory.
  // True does not mean the list is open: a clash with an input file or a failed opening is kept in
  // fallo, to be reported once the repeats are counted.
  bool abre(EstadoAjuste& e, const char16_t* nombre) {
    ruta = ruta_en_carpeta(e.nombres, nombre);
    if (ruta == nullptr) return false;
    entrada = entrada_de_la_salida(e, ruta);
    if (entrada != nullptr) {
      fallo = true;  // never opened: the input stays as it is
      return true;
    }
    fallo = toopen_mixed(&s, ruta) != 0;
    abierta = true;
    return true;
  }
  void linea(const char* nombre) {
    towrite8_string(&s, nombre);
    towrite8_string(&s, "\n");
  }
  // A failed close counts as a failed write, so fallo is final only after this call. Clearing
  // abierta makes the destructor's later call do nothing.
  void cierra() {
    if (abierta && toclose_generic(&s) != 0) fallo = true;
    abierta = false;
  }
  ~ListaRepetidos() {
    cierra();
    bv_free(ruta);
  }
};

}  // namespace

Fin lee_apoyo(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  DatosApoyo& d = e.apoyo;
  if (a.apoyo == nullptr) return Fin::kSigue;
  log_lectura(e, "Leyendo el fichero de apoyo ", a.apoyo);
  bool copia = (a.copias_marcadas & kCopiaPym) != 0;
  uint32_t decimales2 = 0;
  e.formatos.apoyo = a.formato_apoyo;
  int32_t r = lee_ficheroapy(a.apoyo, &e.formatos.apoyo, 1, &d.puntos, &d.pool, &d.precisiones,
                             a.sigmas->apoyo_planimetrico, a.sigmas->apoyo_altimetrico, copia ? &decimales2 : nullptr);
  // What the reader handed back is registered before its result is looked at, so a failed read is
  // covered too. Below, each call stands left of && so that it still runs after an earlier
  // failure.
  bool ok = registra_celda(e, reinterpret_cast<void**>(&d.puntos.datos));
  ok = registra(e, d.pool) && ok;
  ok = registra_celda(e, reinterpret_cast<void**>(&d.precisiones.datos)) && ok;
  if (!ok) return Fin::kMemoria;
  Fin f = resultado_lector(e, r, kMensajeErrorApoyo, kMensajeTipoApoyo, a.apoyo, kAjusteApoyo);
  if (f != Fin::kSigue) return f;
  RegistroPunto* p = d.puntos.datos;
  for (uint32_t i = 0; i < d.puntos.n; ++i) p[i].nombre.resolve(d.pool);

  // The format left by the reader decides. The copy comes before the weights and the check-point
  // split, which overwrite these same arrays, so it gets the values as read.
  if (e.formatos.apoyo != kFormatoMarcado && copia) {
    if (log_detalle(e, kLogFicheros))
      log_texto(e, "Transformando el ficherode apoyo a un fichero de Belvane marcado, con extensión pym\n");
    Fin fc = escribe_copia(e, a.apoyo, u".pym", kAjusteApoyo, [&](const char16_t* copia) {
      return escribe_prmpym(copia, nullptr, 0, nullptr, p, d.puntos.n, d.precisiones.datos, 0, 3, decimales2, 0,
          2, 0, -1.0f, -1.0f, a.sigmas->apoyo_planimetrico, a.sigmas->apoyo_altimetrico, -1.0f,
          -1.0f);
    });
    if (fc != Fin::kSigue) return fc;
  }

  // Repeated control points: the first one named in the message, all of them
  // (from the second on) listed in the file.
  {
    TablaNombres t;
    if (!crea_tabla_nombres(&t, d.puntos.n)) return Fin::kMemoria;
    ListaRepetidos lista;
    const char* primero = nullptr;
    uint32_t repetidos = 0;
    bool sin_memoria = false;
    // Points of tipo 0 take no part. With the names A, B, A, A, B the count reaches 3: the first
    // repeat is just remembered in primero, the second opens the list and writes A and A, the
    // third adds B.
    for (uint32_t i = 0; i < d.puntos.n && !sin_memoria; ++i) {
      if (p[i].tipo == 0) continue;
      const char* n = p[i].nombre.nombre;
      if (busca_nombre_tabla(&t, n) == nullptr) {
        inserta_nombre_tabla(&t, EntradaNombre{n, kFinCadena, 0xFFFFFFFFu});
        continue;
      }
      ++repetidos;
      if (repetidos == 1) {
        primero = n;
      } else {
        if (repetidos == 2) {
          if (!lista.abre(e, u"apoyo_repetidos.txt")) {
            sin_memoria = true;
            break;
          }
          lista.linea(primero);
        }
        lista.linea(n);
      }
    }
    // Running out of memory leaves the loop by break, not return, so that the table is freed here
    // on that path too.
    libera_tabla_nombres(&t);
    if (sin_memoria) return Fin::kMemoria;
    if (repetidos == 1) {
      return error_nombre(e, kMensajeElPuntoDeApoyo, primero, kMensajeRepetido, kAjusteApoyo);
    }
    if (repetidos > 1) {
      lista.cierra();
      if (lista.entrada != nullptr) return error_salida_es_entrada(e, lista.ruta, lista.entrada, kAjusteApoyo);
      auto m = mensaje_nuevo(e);
      m.agrega(e.mensajes[kMensajeApoyoRepetidoVarios]).agrega(e.mensajes[kMensajeFicheroApoyoRepetido]);
      if (lista.fallo) m.agrega(kNoEscrito[e.idioma]).agrega(lista.ruta);  // never claim a list that is not there
      return error_datos(e, kAjusteApoyo);
    }
  }

  // Weights of the individual precisions.
  float* tabla = d.precisiones.datos;
  // Each entry has three floats. Entry 0 becomes the neutral weight 1 and the others are inverted,
  // so 0.5 turns into 2.
  if (tabla != nullptr && d.precisiones.n > 0) {
    tabla[0] = tabla[1] = tabla[2] = 1.0f;
    for (size_t k = 3; k < size_t{d.precisiones.n} * 3; ++k)
      if (tabla[k] != 1.0f) tabla[k] = 1.0f / tabla[k];
  }

  // Check points split off the control points.
  uint32_t w = 0;
  for (uint32_t i = 0; i < d.puntos.n; ++i) {
    RegistroPunto pt = p[i];
    uint8_t leido = pt.tipo;
    // Outside a local system, a point with exactly one of its two lowest bits set loses that bit;
    // if it has check bits, the bit moves up among them. So 0x21 becomes 0x20 and then 0x28, while
    // 0x05 just becomes 0x04.
    if (e.argumentos.sistema->tipo != kSistemaLocal) {
      uint8_t xy = pt.tipo & 3;
      if (xy == 1 || xy == 2) {
        pt.tipo &= static_cast<uint8_t>(~xy);
        if (pt.tipo & 0x38) pt.tipo |= static_cast<uint8_t>(xy << 3);
      }
    }
    bool queda = true;
    if (pt.tipo & 0x38) {
      // One capacity test serves both arrays, so they must start and grow together; n_control
      // indexes both.
      if (d.n_control == d.capacidad_control) {
        if (d.capacidad_control == 0) {
          // Capacity 4 at first, then growth by half.
          if (!registra_celda(e, reinterpret_cast<void**>(&d.control)) ||
              !registra_celda(e, reinterpret_cast<void**>(&d.control_a_apoyo)))
            return Fin::kMemoria;
          d.control = static_cast<RegistroPunto*>(bv_malloc(4 * sizeof(RegistroPunto)));
          d.control_a_apoyo = static_cast<uint32_t*>(bv_malloc(4 * sizeof(uint32_t)));
          if (d.control == nullptr || d.control_a_apoyo == nullptr) return Fin::kMemoria;
          d.capacidad_control = d.capacidad_control_a_apoyo = 4;
        } else if (!crece(e, reinterpret_cast<void**>(&d.control), &d.capacidad_control, sizeof(RegistroPunto)) ||
                   !crece(e, reinterpret_cast<void**>(&d.control_a_apoyo), &d.capacidad_control_a_apoyo,
                          sizeof(uint32_t))) {
          return Fin::kMemoria;
        }
      }
      RegistroPunto c = pt;
      c.tipo = static_cast<uint8_t>((pt.tipo >> 3) & 7);
      d.control[d.n_control] = c;
      // The type as read decides, not the changed one: 0x21 keeps its place though its control bit
      // was cleared above, while a pure check point such as 0x38 leaves the list.
      queda = (leido & 0xC7) != 0;
      // w is the place the point is about to take in the shortened list, so it must be read before
      // the store below advances it. 0xFFFFFFFF marks a check point with no entry there.
      d.control_a_apoyo[d.n_control] = queda ? w : 0xFFFFFFFFu;
      ++d.n_control;
    }
    // The list can be compacted in place because w never passes i and the record was copied out
    // first.
    if (queda) p[w++] = pt;
  }
  d.puntos.n = w;
  return Fin::kSigue;
}

}  // namespace blockadj

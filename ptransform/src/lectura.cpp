// Reading and pairing (lectura.h): the readers of readlib, the flags the
// estimation needs, name pairing through the common helpers, the excluded
// pairs behind the used ones, and the pair and pointer arrays.
#include "lectura.h"

#include <cstring>

#include "BVcrt.h"
#include "cadenas16.h"
#include "coincidencia_nombres.h"
#include "mensajes_fichero.h"
#include "mensajes_semejanza.h"
#include "readlib.h"
#include "salidas_mensaje.h"

namespace ptransform {
namespace {

// Initial capacities in words, two to a pair: room for 4 centre pairs and 16 point pairs before
// the first growth.
constexpr uint32_t kPalabrasCentros = 8;
constexpr uint32_t kPalabrasPuntos = 32;
// Compared as a whole value in estado, unlike kPuntoExcluido, which is tested as a mask. The mask
// 0x38 shares no bit with kPuntoCompleto, so a complete point never passes for an excluded one.
constexpr uint8_t kCentroExcluido = 7;
constexpr uint8_t kPuntoCompleto = 7;
constexpr uint8_t kPuntoExcluido = 0x38;

// Grows the list only when it is full. On failure the words already stored and the count remain as
// they were.
bool agrega_palabra(ListaDinamica& l, uint32_t w) {
  if (l.n == l.capacidad && !crece(reinterpret_cast<void**>(&l.datos), l.capacidad, sizeof(uint32_t))) return false;
  l.datos[l.n++] = w;
  return true;
}

bool crea_lista(Contexto& c, ListaDinamica& l, uint32_t palabras) {
  l.datos = static_cast<uint32_t*>(bv_malloc(size_t(palabras) * sizeof(uint32_t)));
  if (!l.datos) return false;
  l.n = 0;
  l.capacidad = palabras;
  // The address of the pointer is registered instead of the block, since crece may move the block
  // and store a new address in that same pointer.
  return registra_celda(c, reinterpret_cast<void**>(&l.datos));
}

// Packs the pairs of `l` (count pairs) so that the excluded ones follow the
// used ones, each group in its order; returns the number excluded.
template <class Excluido>
uint32_t aparta_excluidos(ListaDinamica& l, uint32_t pares, Excluido excluido, bool& sin_memoria) {
  // Counting first avoids an allocation when nothing is excluded. A failed allocation also returns
  // 0, so the caller has to look at sin_memoria to tell the two apart.
  uint32_t x = 0;
  for (uint32_t k = 0; k < pares; ++k) x += excluido(l.datos[2 * k], l.datos[2 * k + 1]) ? 1 : 0;
  if (x == 0) return 0;
  uint32_t* aparte = static_cast<uint32_t*>(bv_malloc(size_t(2) * x * sizeof(uint32_t)));
  if (!aparte) {
    sin_memoria = true;
    return 0;
  }
  // Used pairs are compacted in place: u never passes k, so no unread pair is overwritten. If B
  // and D are excluded from A B C D, the list becomes A C B D and the result is 2.
  uint32_t u = 0, e = 0;
  for (uint32_t k = 0; k < pares; ++k) {
    const uint32_t a = l.datos[2 * k], b = l.datos[2 * k + 1];
    if (excluido(a, b)) {
      aparte[2 * e] = a;
      aparte[2 * e + 1] = b;
      ++e;
    } else {
      l.datos[2 * u] = a;
      l.datos[2 * u + 1] = b;
      ++u;
    }
  }
  std::memcpy(l.datos + 2 * size_t(u), aparte, size_t(2) * x * sizeof(uint32_t));
  bv_free(aparte);
  return x;
}

}  // namespace

bool crece(void** datos, uint32_t& capacidad, size_t tamano) {
  // Refuses before the 32-bit capacity can come near its limit: 0xAAAAAAA0 and half as much again
  // is 0xFFFFFFF0.
  if (capacidad > 0xAAAAAAA0u) return false;
  const uint32_t cap = capacidad_siguiente(capacidad);
  // The result goes to a separate pointer, so a failure leaves the old block and its capacity
  // valid for the caller.
  void* nuevo = bv_realloc(*datos, size_t(cap) * tamano);
  if (!nuevo) return false;
  *datos = nuevo;
  capacidad = cap;
  return true;
}

// Type 0 is read as a file of points only, any other type as centres and points. On failure
// c.mensaje receives the text, headed by the entry prefijo, or with rol naming the file if it is
// too large.
int lee_fichero_entrada(Contexto& c, const char16_t* ruta, int tipo, int prefijo, int rol, DatosFichero& d,
                        const PrecisionesApriori& s) {
  // Starts from an empty record, so a points-only file leaves zero centres and the loops over them
  // do nothing.
  d = DatosFichero{};
  c.texto_lector[0] = 0;
  // The form (marked or plain columns) is recognised by the reader.
  int32_t formato = kFormatoDetectar;
  uint32_t local1 = 0, local2 = 0;
  int32_t r;
  if (tipo == 0) {
    r = lee_ficheroapy(ruta, &formato, 2, &d.puntos, &d.pool_puntos, &d.prec_puntos, s.puntos_planimetria,
                       s.puntos_altimetria, &local1);
  } else {
    r = lee_ficheroapr(ruta, &formato, 2, &d.centros, &d.pool_centros, &d.prec_centros, &d.puntos, &d.pool_puntos,
                       &d.prec_puntos, &local1, &local2, s.fotos_planimetria, s.fotos_altimetria,
                       s.puntos_planimetria, s.puntos_altimetria, -1.0f, -1.0f);
  }
  // Everything the reader handed over joins the call's list, whatever the result.
  bool registrado = true;
  // Each registration is attempted even if an earlier one failed, because &= does not
  // short-circuit. Arrays are registered through their pointer, name pools as blocks.
  if (d.centros.datos) registrado &= registra_celda(c, reinterpret_cast<void**>(&d.centros.datos));
  if (d.pool_centros) registrado &= addto_delete(c.lista, d.pool_centros) == 0;
  if (d.prec_centros.datos) registrado &= registra_celda(c, reinterpret_cast<void**>(&d.prec_centros.datos));
  if (d.puntos.datos) registrado &= registra_celda(c, reinterpret_cast<void**>(&d.puntos.datos));
  if (d.pool_puntos) registrado &= addto_delete(c.lista, d.pool_puntos) == 0;
  if (d.prec_puntos.datos) registrado &= registra_celda(c, reinterpret_cast<void**>(&d.prec_puntos.datos));

  // A failed registration matters only after a good read; otherwise the reader's own error is the
  // one reported.
  if (r == 0) {
    if (!registrado) return sin_memoria(c);
    for (uint32_t i = 0; i < d.centros.n; ++i) {
      RegistroCentro& rc = d.centros.datos[i];
      // Names must be resolved against the pool here, before empareja reads them as pointers.
      rc.nombre.resolve(d.pool_centros);
      // All three low bits are required: 15 keeps the centre, 5 excludes it. An excluded centre
      // stays in the array and can still be paired, and its pair is set apart later.
      if ((rc.del_lector0 & 7) != 7) {
        rc.del_lector0 = 0;
        rc.estado = kCentroExcluido;
      }
    }
    for (uint32_t i = 0; i < d.puntos.n; ++i) {
      RegistroPunto& rp = d.puntos.datos[i];
      rp.nombre.resolve(d.pool_puntos);
      // Any type other than exactly 7 is replaced by the exclusion mask, so later code has just
      // two cases to tell apart.
      if (rp.tipo != kPuntoCompleto) rp.tipo = kPuntoExcluido;
    }
    return 0;
  }
  if (r == kReadlibGrande) {
    mensaje_fichero_grande(c.mensaje, kCapacidadMensaje, mensaje_semejanza(rol, c.idioma), ruta,
                           mensaje_semejanza(kMsjTipoFichero, c.idioma), c.idioma);
    return kSemejanzaSinMemoria;
  }
  // A reader out of memory writes no text: say so after the file's heading.
  const char16_t* texto = c.texto_lector[0] || r != kReadlibSinMemoria ? c.texto_lector
                                                                        : mensaje_semejanza(kMsjSinMemoria, c.idioma);
  strbuild16(c.mensaje, kCapacidadMensaje, nullptr, mensaje_semejanza(prefijo, c.idioma), texto, nullptr);
  c.texto_lector[0] = 0;
  // Positive reader codes merge into one file error; negative ones pass through unchanged.
  return r > 0 ? kSemejanzaErrorFichero : r;
}

// Appends to lista one pair of words per match, the index in trf and then the index in ref, in trf
// order. Elements without a partner are skipped, and an empty side is a success with no pairs. The
// only failure is lack of memory.
int empareja(Contexto& c, const void* trf, uint32_t n_trf, const void* ref, uint32_t n_ref, uint32_t paso,
             ListaDinamica& lista, uint32_t& contador, uint8_t*& repetido) {
  if (n_trf == 0 || n_ref == 0) return 0;
  uint32_t* indice = static_cast<uint32_t*>(bv_malloc(size_t(n_trf) * sizeof(uint32_t)));
  // One zeroed flag per reference element, set when a pair takes it.
  uint8_t* usado = static_cast<uint8_t*>(bv_calloc(n_ref, 1));
  int r = 0;
  if (!indice || !usado || empareja_nombres(ref, paso, 0, n_ref, trf, paso, 0, n_trf, indice) != 0) {
    r = kSemejanzaSinMemoria;
  } else {
    for (uint32_t i = 0; i < n_trf && r == 0; ++i) {
      const uint32_t k = indice[i];
      if (k == 0xFFFFFFFFu) continue;
      if (usado[k]) {
        // The same reference element twice would alias one record in two
        // pairs: keep the first, name the repeat.
        if (!repetido) {
          // Created at the first repeat, so a null pointer means that no name was repeated. It
          // comes from reserva because, unlike the two work arrays, it is kept after the return.
          repetido = static_cast<uint8_t*>(reserva(c, n_trf));
          if (!repetido) {
            r = kSemejanzaSinMemoria;
            break;
          }
          for (uint32_t j = 0; j < n_trf; ++j) repetido[j] = 0;
        }
        repetido[i] = 1;
        // Reads the name through the start of the record, so the name pointer must remain the
        // first member of both record types.
        const char* nombre = *reinterpret_cast<const char* const*>(static_cast<const char*>(trf) + size_t(i) * paso);
        agrega_nota(c, mensaje_semejanza(kMsjNombreRepetido, c.idioma), nullptr, nombre);
        ++c.repetidos;
        continue;
      }
      usado[k] = 1;
      // The count goes up only when both words are in. A failure between them ends the loop, and
      // the caller abandons the list.
      if (!agrega_palabra(lista, i) || !agrega_palabra(lista, k)) r = kSemejanzaSinMemoria;
      else ++contador;
    }
  }
  bv_free(indice);
  bv_free(usado);
  return r;
}

// Order matters here: both files are read, names paired, excluded pairs moved to the end, and only
// then are addresses taken from the lists. Any nonzero return leaves its text in c.mensaje.
int lee_y_empareja(Contexto& c, const char16_t* ruta_ref, int tipo_ref, const char16_t* ruta_trf, int tipo_trf,
                   const PrecisionesApriori& sig_ref, const PrecisionesApriori& sig_trf) {
  Emparejado& e = c.e;
  e = Emparejado{};
  if (int r = lee_fichero_entrada(c, ruta_ref, tipo_ref, kMsjErrorReferencia, kMsjRolReferencia, c.ref, sig_ref))
    return r;
  if (int r = lee_fichero_entrada(c, ruta_trf, tipo_trf, kMsjErrorTransformar, kMsjRolTransformar, c.trf, sig_trf))
    return r;
  c.centros_ref_leidos = c.ref.centros.n;
  c.puntos_ref_leidos = c.ref.puntos.n;

  if (!crea_lista(c, e.pares_centros, kPalabrasCentros) || !crea_lista(c, e.pares_puntos, kPalabrasPuntos))
    return sin_memoria(c);
  uint32_t nc = 0, np = 0;
  if (empareja(c, c.trf.centros.datos, c.trf.centros.n, c.ref.centros.datos, c.ref.centros.n, sizeof(RegistroCentro),
               e.pares_centros, nc, c.repetido_centros) != 0 ||
      empareja(c, c.trf.puntos.datos, c.trf.puntos.n, c.ref.puntos.datos, c.ref.puntos.n, sizeof(RegistroPunto),
               e.pares_puntos, np, c.repetido_puntos) != 0)
    return sin_memoria(c);

  bool falta = false;
  const RegistroCentro *ct = c.trf.centros.datos, *cr = c.ref.centros.datos;
  const RegistroPunto *pt = c.trf.puntos.datos, *pr = c.ref.puntos.datos;
  // One excluded side is enough to exclude the pair. The lambdas run only for existing pairs, so
  // null arrays of a file without centres or points are never touched.
  e.xc = aparta_excluidos(
      e.pares_centros, nc,
      [&](uint32_t a, uint32_t b) { return ct[a].estado == kCentroExcluido || cr[b].estado == kCentroExcluido; },
      falta);
  // The types are joined before the test: 7 with 7 gives 7 and the pair is used, 7 with 0x38 gives
  // 0x3F and it is excluded.
  e.xp = aparta_excluidos(
      e.pares_puntos, np, [&](uint32_t a, uint32_t b) { return ((pt[a].tipo | pr[b].tipo) & kPuntoExcluido) != 0; },
      falta);
  if (falta) return sin_memoria(c);
  e.nc = nc - e.xc;
  e.np = np - e.xp;
  e.n = e.nc + e.np;
  e.x = e.xc + e.xp;
  // Only used pairs count towards the minimum: five matches with three excluded leave two and end
  // the call here.
  if (e.n < 3) {
    copia_cadena16(c.mensaje, kCapacidadMensaje, mensaje_semejanza(kMsjPocosComunes, c.idioma));
    return kSemejanzaPocosComunes;
  }

  const size_t total = size_t(e.n) + e.x;
  e.pares = static_cast<ParElementos*>(reserva(c, total * sizeof(ParElementos)));
  e.ptr_ref = static_cast<double**>(reserva(c, total * sizeof(double*)));
  e.ptr_trf = static_cast<double**>(reserva(c, total * sizeof(double*)));
  if (!e.pares || !e.ptr_ref || !e.ptr_trf) return sin_memoria(c);
  // Gives the addresses of the X fields inside the records, not copies. The record arrays must
  // therefore not move while these pairs are in use.
  auto centro = [&](uint32_t k) {
    return ParElementos{&c.trf.centros.datos[e.pares_centros.datos[2 * k]].X,
                        &c.ref.centros.datos[e.pares_centros.datos[2 * k + 1]].X};
  };
  auto punto = [&](uint32_t k) {
    return ParElementos{&c.trf.puntos.datos[e.pares_puntos.datos[2 * k]].X,
                        &c.ref.puntos.datos[e.pares_puntos.datos[2 * k + 1]].X};
  };
  size_t j = 0;
  // Used elements come first, so the first e.n entries are the ones to estimate with. For nc = 2,
  // np = 3, xc = 1, xp = 1, used centres take 0 and 1, used points 2 to 4, the excluded centre 5
  // and the excluded point 6.
  for (uint32_t k = 0; k < e.nc; ++k) e.pares[j++] = centro(k);
  for (uint32_t k = 0; k < e.np; ++k) e.pares[j++] = punto(k);
  for (uint32_t k = 0; k < e.xc; ++k) e.pares[j++] = centro(e.nc + k);
  for (uint32_t k = 0; k < e.xp; ++k) e.pares[j++] = punto(e.np + k);
  j = 0;
  // These arrays have a different order from e.pares: all centres, used then excluded, before all
  // points. With the same counts, centres take 0 to 2 and points 3 to 6, so an index into one
  // order is not valid in the other.
  for (uint32_t k = 0; k < e.nc + e.xc; ++k, ++j) {
    const ParElementos p = centro(k);
    e.ptr_ref[j] = p.ref;
    e.ptr_trf[j] = p.trf;
  }
  for (uint32_t k = 0; k < e.np + e.xp; ++k, ++j) {
    const ParElementos p = punto(k);
    e.ptr_ref[j] = p.ref;
    e.ptr_trf[j] = p.trf;
  }
  return 0;
}

}  // namespace ptransform

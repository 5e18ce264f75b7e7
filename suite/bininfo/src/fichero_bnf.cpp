// The binary result file (bininfo.h, docs/formats/bnf.md).
#include "bininfo.h"

#include <cstring>
#include <initializer_list>

#include "BVcrt.h"
#include "registros_bloque.h"

namespace {

// Turns a result set into one binary stream: header, run information, counters, data blocks and,
// last, the names that lie in no pool. escribe_ficherobnf counts and checks the set, opens the
// stream and hands it to contenido, which drives the other helpers. Kinds from kBloqueCentros up
// pass record by record through registro, where Nombres swaps the name pointer for an offset and a
// pool index; lower kinds are written whole. The helpers report no write errors: the outcome is
// what toclose_safe returns.
constexpr uint8_t kMagia[8] = {'B', 'V', 'B', 'N', 'F', '\r', '\n', 0x1a};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kSinNombre = 0xFFFFFFFFu;
// Pool values at the top of the 32-bit range, so that they cannot be mistaken for a block index;
// the offset then counts from the start of the inline names.
constexpr uint32_t kNombreEnLinea = 0xFFFFFFFEu;
constexpr uint32_t kTextoAusente = 0xFFFFFFFFu;

// Bytes kept in memory (the inline names, written at the end).
struct Bytes {
  // Owned by this struct and freed in the destructor, so a Bytes must not be copied: both copies
  // would free the same block.
  uint8_t* p = nullptr;
  size_t n = 0, capacidad = 0;
  // Once set it stays set and pon ignores further data; contenido looks at it once, after the last
  // block.
  bool sin_memoria = false;
  ~Bytes() { bv_free(p); }
  void pon(const void* d, size_t k) {
    if (sin_memoria || k == 0) return;
    if (n + k > capacidad) {
      // Grows by half plus the request, so many short names cost few reallocations: an empty
      // buffer asked for 10 bytes gets 0 + 0 + 10 + 64 = 74.
      size_t c = capacidad + capacidad / 2 + k + 64;
      auto* q = static_cast<uint8_t*>(bv_realloc(p, c));
      // The result goes into q first: if it is null, p still holds the old block for the
      // destructor.
      if (q == nullptr) {
        sin_memoria = true;
        return;
      }
      p = q;
      capacidad = c;
    }
    std::memcpy(p + n, d, k);
    n += k;
  }
};

// The file's bytes, straight into its stream.
struct Salida {
  // Borrowed from the caller, who opens and closes it. Numbers are written as they lie in memory,
  // in the byte order of the machine.
  FlujoSalida* s;
  void pon(const void* d, size_t k) { towrite8_bytes(s, d, k); }
  void u8(uint8_t v) { pon(&v, 1); }
  void u32(uint32_t v) { pon(&v, 4); }
  void u64(uint64_t v) { pon(&v, 8); }
  void f64(double v) { pon(&v, 8); }
  void f32(float v) { pon(&v, 4); }
  // Length in bytes, then the text without its terminator. A null text is the marker alone, which
  // keeps it distinct from an empty one (length 0).
  void texto8(const char* t) {
    if (t == nullptr) return u32(kTextoAusente);
    uint32_t k = static_cast<uint32_t>(std::strlen(t));
    u32(k);
    pon(t, k);
  }
  // The length counts UTF-16 units, not bytes: a text of two units writes 2 and then 4 bytes.
  void texto16(const char16_t* t) {
    if (t == nullptr) return u32(kTextoAusente);
    uint32_t k = static_cast<uint32_t>(strlen16(t));
    u32(k);
    pon(t, size_t{k} * 2);
  }
};

// Bytes of one record of a kind; 0 means an unknown kind, and both callers that check the set rely
// on that. A names block counts single bytes, so its n is the size of the pool.
uint32_t tamano_registro(uint32_t tipo) {
  switch (tipo) {
    case kBloqueU32: return 4;
    case kBloqueParesU32: return 8;
    case kBloqueObservaciones: return 16;
    case kBloqueNombres: return 1;
    case kBloqueFloat: return 4;
    case kBloqueCentros: return sizeof(RegistroCentro);
    case kBloquePuntos: return sizeof(RegistroPunto);
    case kBloqueObservacionesGPS: return sizeof(ObservacionGPS);
    case kBloqueGruposNAV: return sizeof(GrupoNAV);
    default: return 0;
  }
}

struct Conjunto {
  const BloqueResultados* bloques = nullptr;
  uint32_t n_bloques = 0;
  const ContadorResultados* contadores = nullptr;
  uint32_t n_contadores = 0;
  const InformacionAjuste* info = nullptr;
};

// The pool block a name lies in, and its offset; names in no pool go inline.
struct Nombres {
  const Conjunto& c;
  Bytes en_linea;
  // Fills out with the offset (first 4 bytes) and the pool (last 4). The pool is an index into all
  // the blocks, not just the names blocks: a name 5 bytes into block 2 gives offset 5, pool 2. A
  // null name gives offset 0 and kSinNombre.
  void campo(const char* nombre, uint8_t out[8]) {
    uint32_t pool = kSinNombre, offset = 0;
    if (nombre != nullptr) {
      for (uint32_t k = 0; k < c.n_bloques && pool == kSinNombre; ++k) {
        const BloqueResultados& b = c.bloques[k];
        if (b.tipo != kBloqueNombres || b.datos == nullptr || b.n == 0) continue;
        const char* inicio = static_cast<const char*>(b.datos);
        // Tests where the pointer lies, not what the text says; equal text held elsewhere does not
        // match.
        if (nombre >= inicio && nombre < inicio + b.n) {
          pool = k;
          offset = static_cast<uint32_t>(nombre - inicio);
        }
      }
      if (pool == kSinNombre) {
        pool = kNombreEnLinea;
        // The offset is taken before the append. The terminator is stored too, so if "P1" is first
        // at offset 0, the next inline name starts at 3. A name met twice is stored twice.
        offset = static_cast<uint32_t>(en_linea.n);
        en_linea.pon(nombre, std::strlen(nombre) + 1);
      }
    }
    std::memcpy(out, &offset, 4);
    std::memcpy(out + 4, &pool, 4);
  }
};

// One record of kinds 9 to 12: its bytes with the name replaced and the reserved bytes cleared.
void registro(Salida& f, Nombres& nombres, uint32_t tipo, const uint8_t* r) {
  // GrupoNAV sets the size of the buffer for all four kinds, so no other record passed here may
  // grow beyond it.
  uint8_t copia[sizeof(GrupoNAV)];
  uint32_t t = tamano_registro(tipo);
  std::memcpy(copia, r, t);
  const char* nombre;
  // The name pointer is the first member of each of these records. The same 8 bytes of the copy
  // then take the offset and pool, so no memory address reaches the file.
  std::memcpy(&nombre, r, sizeof nombre);
  nombres.campo(nombre, copia);
  auto cero = [&](size_t desde, size_t n) { std::memset(copia + desde, 0, n); };
  switch (tipo) {
    case kBloqueCentros: cero(offsetof(RegistroCentro, reservado), 1); break;
    case kBloquePuntos: cero(offsetof(RegistroPunto, reservado), sizeof(RegistroPunto::reservado)); break;
    case kBloqueObservacionesGPS:
      cero(offsetof(ObservacionGPS, reservado0), sizeof(ObservacionGPS::reservado0));
      cero(offsetof(ObservacionGPS, reservado1), sizeof(ObservacionGPS::reservado1));
      break;
    default:  // GrupoNAV
      cero(offsetof(GrupoNAV, reservado0), sizeof(GrupoNAV::reservado0));
      cero(offsetof(GrupoNAV, reservado1), sizeof(GrupoNAV::reservado1));
      break;
  }
  f.pon(copia, t);
}

void informacion(Salida& f, const InformacionAjuste* i) {
  InformacionAjuste vacia{};
  // Without information the section is still written, from zeros, so what follows it is laid out
  // the same way.
  if (i == nullptr) i = &vacia;
  for (const char16_t* r : i->rutas) f.texto16(r);
  for (uint8_t v : i->formatos) f.u8(v);
  f.u8(i->tipo_camara);
  f.u8(i->unidad_angular);
  f.u8(i->estimador);
  f.u8(0);
  const Sistema& s = i->sistema;
  // Copied only up to the terminator over a zeroed array: bytes left behind the name in memory do
  // not reach the file.
  uint8_t elipsoide[sizeof s.elipsoide] = {};
  for (size_t k = 0; k < sizeof s.elipsoide && s.elipsoide[k] != 0; ++k) elipsoide[k] = static_cast<uint8_t>(s.elipsoide[k]);
  f.pon(elipsoide, sizeof elipsoide);
  f.f64(s.a);
  f.f64(s.e2);
  f.f64(s.ondulacion);
  f.u8(s.tipo);
  f.u8(s.zona);
  f.u8(s.hemisferio_sur);
  f.u8(0);
  // The parameter takes 8 bytes in either branch (1 + 7 or one double), so the fields after it do
  // not move with the kind of system.
  if (s.tipo == kSistemaGeografico) {
    f.u8(s.parametro.orden_ejes);
    f.pon("\0\0\0\0\0\0\0", 7);
  } else {
    f.f64(s.parametro.latitud);
  }
  for (double v : {s.meridiano_central, s.N, s.rho, s.factor_escala, s.falso_este, s.falso_norte, s.X0, s.Y0}) f.f64(v);
  for (uint32_t v : i->cuentas) f.u32(v);
  f.u32(i->autocalibracion);
  for (float v : i->sigmas_apriori) f.f32(v);
  for (float v : i->sigmas_posteriori) f.f32(v);
  f.f32(i->sigma0_relativa);
  for (float v : i->redundancias) f.f32(v);
  f.u32(i->n_componentes);
  f.u32(i->n_incognitas);
}

// The order of the writes is the file format. The fixed header takes 24 bytes: 8 of magic and four
// 32-bit words, the last one zero.
int32_t contenido(const Conjunto& c, Salida& f) {
  f.pon(kMagia, sizeof kMagia);
  f.u32(kVersion);
  f.u32(c.n_bloques);
  f.u32(c.n_contadores);
  f.u32(0);
  informacion(f, c.info);
  for (uint32_t k = 0; k < c.n_contadores; ++k) {
    f.texto8(c.contadores[k].nombre);
    f.u32(c.contadores[k].valor);
  }
  Nombres nombres{c, {}};
  for (uint32_t k = 0; k < c.n_bloques; ++k) {
    const BloqueResultados& b = c.bloques[k];
    uint32_t t = tamano_registro(b.tipo);
    if (t == 0 || (b.n != 0 && b.datos == nullptr)) return kBnfMalformado;
    f.u32(b.tipo);
    f.texto8(b.nombre);
    f.u32(b.n);
    f.u32(t);
    // Widened before multiplying: 300,000,000 observations of 16 bytes are 4,800,000,000 bytes,
    // more than 32 bits hold.
    f.u64(uint64_t{b.n} * t);
    const auto* d = static_cast<const uint8_t*>(b.datos);
    // This comparison relies on the numbering of the kinds: those holding a name pointer start at
    // kBloqueCentros. A new kind with pointers must be numbered above it and handled in registro.
    if (b.tipo >= kBloqueCentros) {
      for (uint32_t e = 0; e < b.n; ++e) registro(f, nombres, b.tipo, d + size_t{e} * t);
    } else {
      f.pon(d, size_t{b.n} * t);
    }
  }
  // Checked before the inline names are written, because offsets already given out would point to
  // names that were not kept.
  if (nombres.en_linea.sin_memoria) return kBnfSinMemoria;
  // These names can only come last: their total size is known once every record has passed through
  // campo.
  f.u64(nombres.en_linea.n);
  f.pon(nombres.en_linea.p, nombres.en_linea.n);
  return kBnfEscrito;
}

}  // namespace

BV_EXPORT int32_t escribe_ficherobnf(const char16_t* ruta, const ConjuntoResultados* conjunto) {
  if (ruta == nullptr || ruta[0] == 0) return kFlujoNombreInvalido;
  if (conjunto == nullptr) return kBnfMalformado;
  Conjunto c;
  c.bloques = static_cast<const BloqueResultados*>(conjunto->bloques);
  c.contadores = static_cast<const ContadorResultados*>(conjunto->contadores);
  c.info = static_cast<const InformacionAjuste*>(conjunto->informacion);
  // Both lists end at the first entry with a null name, or at their maximum if none is found; a
  // null list counts as empty.
  if (c.bloques != nullptr)
    while (c.n_bloques < kMaxBloquesResultados && c.bloques[c.n_bloques].nombre != nullptr) ++c.n_bloques;
  if (c.contadores != nullptr)
    while (c.n_contadores < kMaxContadoresResultados && c.contadores[c.n_contadores].nombre != nullptr) ++c.n_contadores;
  // The set is checked before anything is opened.
  for (uint32_t k = 0; k < c.n_bloques; ++k)
    if (tamano_registro(c.bloques[k].tipo) == 0 || (c.bloques[k].n != 0 && c.bloques[k].datos == nullptr))
      return kBnfMalformado;
  SalidaSegura s;
  int abre = toopen_safe(&s, ruta);
  // Even when opening fails the stream is closed, and the code returned is that of toclose_safe.
  if (abre != 0) return toclose_safe(&s);
  Salida f{&s.flujo};
  int32_t r = contenido(c, f);
  if (r != kBnfEscrito) {
    // Out of memory part-way: the stream is made to fail so nothing replaces the file.
    s.flujo.estado = kFlujoSinMemoria;
    toclose_safe(&s);
    // Returns the reason contenido gave, not the outcome of the close.
    return r;
  }
  return toclose_safe(&s);
}

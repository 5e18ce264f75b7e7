// The .gra file, read and written in one place (docs/formats/grafico.md):
// a fixed header with every count, the optional coordinate system, the
// embedded configurations (.cfg text), then the element, point, vector and
// name blocks. The reader checks each count against the bytes present before
// it allocates, and the writer refuses what the reader would refuse.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "BVcrt.h"
#include "fichero_grafico.h"
#include "gra_formato.h"
#include "plotconfig.h"

// Turns the bytes of a graphic into a strGra_Graficoenmemoria and back, and lets callers build
// such a record by appending. On the way in, lee_bytes judges signature and version and lee_cuerpo
// fills the record; on the way out, valida and then escribe_en serve both the file and the memory
// variant, which differ in the sink. Records from the reader and from gra_nuevo share one
// allocation layout, so both can be extended and both must be released with gra_libera. The file
// does not store where an element's points and vectors start: that is a running sum over the
// preceding elements, so their order matters.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the .gra blocks are copied as little-endian memory");

namespace {

// The signature includes a line end and a control byte, so a transfer that rewrites line ends
// alters it and the comparison in lee_bytes then fails.
constexpr char kMagia[8] = {'B', 'V', 'G', 'R', 'A', '\r', '\n', '\x1a'};
// 8 signature bytes, four 32-bit fields and five 64-bit fields: 8 + 16 + 40 = 64. A new header
// field has to change this, cabecera_en_texto and the offsets in lee_bytes together.
constexpr size_t kCabecera = 64;
constexpr size_t kBytesElemento = 16;
constexpr uint32_t kBanderaSistema = 1;

// Every graphic this library makes lives in one block with the capacities of
// its arrays in front of the record (which has no field for them), so that
// elements can be appended to any of them.
struct Capacidades {
  // Counted in items of each array, not bytes: one point is 24 bytes and one vector item is one
  // float. The used counts live in the record itself and must not exceed these.
  uint64_t elementos, puntos, vectores, nombres;
};
struct GraficoConstruido {
  Capacidades cap;
  strGra_Graficoenmemoria g;
};
// Steps back from the public record to the block that contains it. Valid only for a record made by
// nuevo_registro; with one declared elsewhere the result points at memory that is not a
// GraficoConstruido.
GraficoConstruido* construido(strGra_Graficoenmemoria* g) {
  return reinterpret_cast<GraficoConstruido*>(reinterpret_cast<char*>(g) - offsetof(GraficoConstruido, g));
}
// The zeroed block gives null arrays, zero counts and zero capacities, which is the state asegura
// grows from and the state gra_libera meets when a load fails early.
strGra_Graficoenmemoria* nuevo_registro() {
  auto* c = static_cast<GraficoConstruido*>(bv_calloc(1, sizeof(GraficoConstruido)));
  return c == nullptr ? nullptr : &c->g;
}

struct Cabecera {
  uint32_t version;
  int32_t decimales;
  uint32_t banderas;
  uint32_t n_configuraciones;
  uint64_t n_elementos, n_puntos, n_vectores, bytes_nombres, bytes_configuraciones;
};

// Copies through memcpy because a field may sit at an address that is not aligned for T, for
// example a configuration length after a text of odd size.
template <typename T>
T lee(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void pon(std::string& s, T v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool forma_conocida(uint8_t f) {
  return f == kGraFormaPunto || f == kGraFormaContorno || f == kGraFormaResiduo || f == kGraFormaLinea ||
         f == kGraFormaElipsoide;
}

// Contours and lines carry a variable number of points, while the other shapes have exactly one. A
// count of zero is refused for both groups.
bool puntos_validos(uint8_t forma, uint32_t n) {
  if (forma == kGraFormaContorno || forma == kGraFormaLinea) return n >= 1 && n <= kGraPuntosElementoMax;
  return n == 1;
}

// A name in the pool at offset o: 1..255 bytes of UTF-8 without control
// bytes, NUL-terminated inside the pool.
bool nombre_valido(const char* pool, uint64_t bytes, uint32_t o) {
  if (o == kGraSinNombre) return true;
  if (o >= bytes) return false;
  // The search for the NUL stops at the end of the pool or after kGraNombreMax + 1 bytes,
  // whichever comes first. A name of the maximum length still finds its terminator in the last
  // byte searched, and one byte more is refused.
  uint64_t max = bytes - o;
  const char* p = pool + o;
  const void* fin = std::memchr(p, 0, max < kGraNombreMax + 1 ? max : kGraNombreMax + 1);
  if (fin == nullptr) return false;
  size_t n = static_cast<size_t>(static_cast<const char*>(fin) - p);
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(p[i]) < 0x20 || p[i] == 0x7F) return false;
  return grafico::utf8_valido(p, n);
}

bool finitos(const double* v, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

bool finitos(const float* v, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// The checks the reader makes, on a graphic in memory (the writer's gate).
int valida(const strGra_Graficoenmemoria* g) {
  if (g->n_configuraciones > kGraConfiguracionesMax) return kGraElementoErroneo;
  uint64_t puntos = 0, floats = 0;
  for (uint64_t i = 0; i < g->n_elementos; ++i) {
    // The stored start positions must equal the running sums, because they are not written and the
    // reader will rebuild them that way. After a contour of 4 points at position 0, the next
    // element must have punto 4; a gap, an overlap or a reordering is refused.
    const GraElemento& e = g->elementos[i];
    if (!forma_conocida(e.forma)) return kGraTipoDesconocido;
    if (!puntos_validos(e.forma, e.n) || e.punto != puntos || e.vector != floats) return kGraElementoErroneo;
    if (!nombre_valido(g->nombres, g->bytes_nombres, e.nombre)) return kGraElementoErroneo;
    puntos += e.n;
    floats += gra_floats_elemento(e.forma, e.n);
  }
  if (puntos != g->n_puntos || floats != g->n_vectores) return kGraElementoErroneo;
  if (!finitos(g->puntos, 3 * g->n_puntos) || !finitos(g->vectores, g->n_vectores)) return kGraElementoErroneo;
  return kGraCorrecto;
}

// Releases the contents of the n entries first and then the array that holds them. Entries beyond
// n are not visited.
void libera_configuraciones(ConfiguracionGrafico* c, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) free_Plotconfig(&c[i]);
  bv_free(c);
}

// The configurations as .cfg texts, each {u32 length, bytes}.
int configuraciones_en_texto(const strGra_Graficoenmemoria* g, std::string& s) {
  for (uint32_t i = 0; i < g->n_configuraciones; ++i) {
    char* t = nullptr;
    size_t n = 0;
    const ConfiguracionGrafico& c = g->configuraciones[i];
    if (escribe_configuracion_memoria(c.datos, c.nombre, &t, &n) != 0) return kGraSinMemoria;
    // The length prefix has 32 bits, so a longer text cannot be represented; the text is released
    // here because the normal release below is not reached.
    if (n > 0xFFFFFFFFu) {
      bv_free(t);
      return kGraElementoErroneo;
    }
    pon<uint32_t>(s, static_cast<uint32_t>(n));
    s.append(t, n);
    bv_free(t);
  }
  return kGraCorrecto;
}

// Header, system and configurations; the blocks follow.
int cabecera_en_texto(const strGra_Graficoenmemoria* g, std::string& s) {
  // The configurations are turned into text first because the header, which precedes them, has to
  // state their total size in bytes, length prefixes included.
  std::string conf;
  int r = configuraciones_en_texto(g, conf);
  if (r != 0) return r;
  s.append(kMagia, sizeof kMagia);
  pon<uint32_t>(s, kGraVersion);
  pon<int32_t>(s, g->decimales);
  pon<uint32_t>(s, g->tiene_sistema ? kBanderaSistema : 0);
  pon<uint32_t>(s, g->n_configuraciones);
  pon<uint64_t>(s, g->n_elementos);
  pon<uint64_t>(s, g->n_puntos);
  pon<uint64_t>(s, g->n_vectores);
  pon<uint64_t>(s, g->bytes_nombres);
  pon<uint64_t>(s, conf.size());
  if (g->tiene_sistema) s.append(reinterpret_cast<const char*>(&g->sistema), sizeof(Sistema));
  s += conf;
  return kGraCorrecto;
}

void elemento_en_texto(const GraElemento& e, char b[kBytesElemento]) {
  // Clearing the 16 bytes first leaves bytes 5 to 7 zero, and lee_cuerpo refuses an element where
  // they are not. The start positions punto and vector are deliberately left out.
  std::memset(b, 0, kBytesElemento);
  std::memcpy(b, &e.tipo, 4);
  b[4] = static_cast<char>(e.forma);
  std::memcpy(b + 8, &e.nombre, 4);
  std::memcpy(b + 12, &e.n, 4);
}

// Reads the blocks that follow the header from p (m bytes left).
int lee_cuerpo(const Cabecera& c, const uint8_t* p, size_t m, strGra_Graficoenmemoria* g) {
  // Every count against the bytes left, before any allocation.
  uint64_t resto = m;
  // Takes cuenta units from the bytes left, dividing instead of multiplying so that a huge count
  // cannot overflow. With 100 bytes left and units of 24, 100 / 24 = 4: a count of 5 is refused,
  // and a count of 4 leaves 4 bytes.
  auto toma = [&resto](uint64_t cuenta, uint64_t unidad) {
    if (cuenta > resto / unidad) return false;
    resto -= cuenta * unidad;
    return true;
  };
  if ((c.banderas & ~kBanderaSistema) != 0) return kGraElementoErroneo;
  if (c.n_configuraciones > kGraConfiguracionesMax) return kGraElementoErroneo;
  bool sistema = c.banderas & kBanderaSistema;
  // The sections must use up the input exactly, so surplus bytes at the end are refused just as
  // missing ones are.
  if ((sistema && !toma(1, sizeof(Sistema))) || !toma(c.bytes_configuraciones, 1) ||
      !toma(c.n_elementos, kBytesElemento) || !toma(c.n_puntos, 24) || !toma(c.n_vectores, 4) ||
      !toma(c.bytes_nombres, 1) || resto != 0)
    return kGraElementoErroneo;
  // Each configuration needs at least its 4-byte length, so this bounds the array allocated below
  // by the size of the input.
  if (c.n_configuraciones > c.bytes_configuraciones / 4) return kGraElementoErroneo;
  // Name offsets are 32-bit and kGraSinNombre is reserved to mean no name, so no position in the
  // pool may reach that value.
  if (c.bytes_nombres >= kGraSinNombre) return kGraElementoErroneo;

  g->version = c.version;
  g->decimales = c.decimales;
  g->tiene_sistema = sistema ? 1 : 0;
  if (sistema) {
    std::memcpy(&g->sistema, p, sizeof(Sistema));
    p += sizeof(Sistema);
  }

  // Configurations: each {u32 length, text}; one that cannot be read is dropped.
  const uint8_t* fin_conf = p + c.bytes_configuraciones;
  if (c.n_configuraciones > 0) {
    g->configuraciones =
        static_cast<ConfiguracionGrafico*>(bv_calloc(c.n_configuraciones, sizeof(ConfiguracionGrafico)));
    if (g->configuraciones == nullptr) return kGraSinMemoria;
  }
  for (uint32_t i = 0; i < c.n_configuraciones; ++i) {
    if (fin_conf - p < 4) return kGraElementoErroneo;
    uint32_t n = lee<uint32_t>(p);
    p += 4;
    if (n > static_cast<uint64_t>(fin_conf - p)) return kGraElementoErroneo;
    // The slot is chosen by the number accepted so far, not by i, so a dropped configuration
    // leaves no hole: if the second of three is unreadable, the third lands in slot 1 and the
    // count ends at 2.
    ConfiguracionGrafico& cf = g->configuraciones[g->n_configuraciones];
    int r = lee_configuracion_memoria(reinterpret_cast<const char*>(p), n, &cf, nullptr, nullptr, 0);
    if (r == -2) return kGraSinMemoria;
    if (r == kCfgLeido || r == kCfgLeidoConAvisos)
      ++g->n_configuraciones;
    else
      ++g->configuraciones_descartadas;
    p += n;
  }
  // The lengths must add up to the declared size, since the element block is located from this
  // position.
  if (p != fin_conf) return kGraElementoErroneo;

  const uint8_t* elementos = p;
  const uint8_t* puntos = elementos + c.n_elementos * kBytesElemento;
  const uint8_t* vectores = puntos + c.n_puntos * 24;
  const char* nombres = reinterpret_cast<const char*>(vectores + c.n_vectores * 4);
  // A non-empty pool has to end in NUL, so its last string is closed inside the pool.
  if (c.bytes_nombres > 0 && nombres[c.bytes_nombres - 1] != 0) return kGraElementoErroneo;

  g->elementos = static_cast<GraElemento*>(bv_malloc(c.n_elementos * sizeof(GraElemento)));
  g->puntos = static_cast<double*>(bv_malloc(c.n_puntos * 24));
  g->vectores = static_cast<float*>(bv_malloc(c.n_vectores * 4));
  g->nombres = static_cast<char*>(bv_malloc(c.bytes_nombres));
  if (g->elementos == nullptr || g->puntos == nullptr || g->vectores == nullptr || g->nombres == nullptr)
    return kGraSinMemoria;
  std::memcpy(g->puntos, puntos, c.n_puntos * 24);
  std::memcpy(g->vectores, vectores, c.n_vectores * 4);
  std::memcpy(g->nombres, nombres, c.bytes_nombres);
  // The counts are set once the arrays are filled, so they describe real contents from here on,
  // even if an element check below fails.
  g->n_elementos = c.n_elementos;
  g->n_puntos = c.n_puntos;
  g->n_vectores = c.n_vectores;
  g->bytes_nombres = c.bytes_nombres;

  uint64_t punto = 0, vector = 0;
  // Rebuilds the start positions while checking the elements. Both sums stay at or below their
  // totals, so the subtractions in the range checks cannot wrap around. A contour of 4 points and
  // then a single point get punto 0 and 4.
  for (uint64_t i = 0; i < c.n_elementos; ++i) {
    const uint8_t* q = elementos + i * kBytesElemento;
    GraElemento& e = g->elementos[i];
    std::memset(&e, 0, sizeof e);
    e.tipo = lee<uint32_t>(q);
    e.forma = q[4];
    e.nombre = lee<uint32_t>(q + 8);
    e.n = lee<uint32_t>(q + 12);
    if (!forma_conocida(e.forma)) return kGraTipoDesconocido;
    if (q[5] != 0 || q[6] != 0 || q[7] != 0 || !puntos_validos(e.forma, e.n)) return kGraElementoErroneo;
    if (e.n > c.n_puntos - punto) return kGraElementoErroneo;
    uint64_t f = gra_floats_elemento(e.forma, e.n);
    if (f > c.n_vectores - vector) return kGraElementoErroneo;
    if (!nombre_valido(g->nombres, g->bytes_nombres, e.nombre)) return kGraElementoErroneo;
    e.punto = punto;
    e.vector = vector;
    punto += e.n;
    vector += f;
  }
  // Points or vector floats that belong to no element make the file invalid.
  if (punto != c.n_puntos || vector != c.n_vectores) return kGraElementoErroneo;
  if (!finitos(g->puntos, 3 * c.n_puntos) || !finitos(g->vectores, c.n_vectores)) return kGraElementoErroneo;
  gra_calcula_extension(g);
  return kGraCorrecto;
}

int lee_bytes(const uint8_t* b, size_t n, strGra_Graficoenmemoria** salida) {
  *salida = nullptr;
  if (n < sizeof kMagia || std::memcmp(b, kMagia, sizeof kMagia) != 0) return kGraNoEsGrafico;
  // Only the signature and the version are needed at this stage. The version is judged before the
  // full header length, so a file of an unsupported version is reported as such even when it is
  // shorter than 64 bytes.
  if (n < 12) return kGraElementoErroneo;
  Cabecera c{};
  c.version = lee<uint32_t>(b + 8);
  if (c.version > kGraVersion) return kGraDemasiadoReciente;
  if (c.version < kGraVersionMinima) return kGraDemasiadoAntiguo;
  if (n < kCabecera) return kGraElementoErroneo;
  c.decimales = lee<int32_t>(b + 12);
  c.banderas = lee<uint32_t>(b + 16);
  c.n_configuraciones = lee<uint32_t>(b + 20);
  c.n_elementos = lee<uint64_t>(b + 24);
  c.n_puntos = lee<uint64_t>(b + 32);
  c.n_vectores = lee<uint64_t>(b + 40);
  c.bytes_nombres = lee<uint64_t>(b + 48);
  c.bytes_configuraciones = lee<uint64_t>(b + 56);
  strGra_Graficoenmemoria* g = nuevo_registro();
  if (g == nullptr) return kGraSinMemoria;
  int r = lee_cuerpo(c, b + kCabecera, n - kCabecera, g);
  // The arrays are exactly full after a load, so the capacities equal the counts and the first
  // append to any of them reallocates. They are set on failure too, which is harmless because
  // gra_libera does not use them.
  Capacidades& cap = construido(g)->cap;
  cap.elementos = g->n_elementos;
  cap.puntos = g->n_puntos;
  cap.vectores = g->n_vectores;
  cap.nombres = g->bytes_nombres;
  if (r != kGraCorrecto) {
    gra_libera(g);
    return r;
  }
  *salida = g;
  return kGraCorrecto;
}

// Grows a malloc block to hold at least `necesario` items of `tam` bytes.
bool asegura(void** bloque, uint64_t* capacidad, uint64_t necesario, size_t tam) {
  if (necesario <= *capacidad) return true;
  // Grows by half plus 16, so that repeated appends reallocate rarely: 0 becomes 16, 16 becomes 40
  // and 100 becomes 166. A larger request is met exactly. On failure the block and its capacity
  // keep their old values.
  uint64_t cap = *capacidad + *capacidad / 2 + 16;
  if (cap < necesario) cap = necesario;
  if (cap > SIZE_MAX / tam) return false;
  void* b = bv_realloc(*bloque, static_cast<size_t>(cap * tam));
  if (b == nullptr) return false;
  *bloque = b;
  *capacidad = cap;
  return true;
}

}  // namespace

int gra_lee_memoria(const uint8_t* bytes, size_t n, strGra_Graficoenmemoria** grafico) {
  try {
    return lee_bytes(bytes, n, grafico);
  } catch (const std::bad_alloc&) {
    return kGraSinMemoria;
  }
}

int gra_lee(const char16_t* ruta, strGra_Graficoenmemoria** grafico) {
  *grafico = nullptr;
  char* datos = nullptr;
  size_t n = 0;
  int r = grafico::lee_fichero(ruta, kGraBytesMax, &datos, &n);
  if (r == -2) return kGraSinMemoria;
  if (r == 5) return kGraDemasiadoGrande;
  if (r != 0) return kGraNoAbre;
  // The file buffer is released whatever the outcome, since the blocks have been copied into the
  // record's own arrays.
  r = gra_lee_memoria(reinterpret_cast<const uint8_t*>(datos), n, grafico);
  bv_free(datos);
  return r;
}

namespace {

// The whole file into a sink with escribe(const void*, size_t): header,
// system, configurations, then the blocks. 0, -2, 16 or 17.
template <typename Sumidero>
int escribe_en(const strGra_Graficoenmemoria* g, Sumidero& destino) {
  // Nothing reaches the sink until both the checks and the conversion of the configurations have
  // succeeded. What escribe returns is not examined here; for a file, the verdict comes from
  // cierra in gra_escribe.
  int r = valida(g);
  if (r != 0) return r;
  std::string s;
  r = cabecera_en_texto(g, s);
  if (r != 0) return r;
  destino.escribe(s.data(), s.size());
  char b[kBytesElemento];
  for (uint64_t i = 0; i < g->n_elementos; ++i) {
    elemento_en_texto(g->elementos[i], b);
    destino.escribe(b, kBytesElemento);
  }
  destino.escribe(g->puntos, g->n_puntos * 24);
  destino.escribe(g->vectores, g->n_vectores * 4);
  destino.escribe(g->nombres, g->bytes_nombres);
  return kGraCorrecto;
}

struct EnMemoria {
  std::string s;
  void escribe(const void* p, size_t n) { s.append(static_cast<const char*>(p), n); }
};

}  // namespace

int gra_escribe_memoria(const strGra_Graficoenmemoria* g, uint8_t** bytes, size_t* n) {
  *bytes = nullptr;
  *n = 0;
  try {
    EnMemoria m;
    int r = escribe_en(g, m);
    if (r != 0) return r;
    // The caller receives a separate bv_malloc block and owns it. The outputs are set after the
    // copy, so a failure leaves them null and 0.
    auto* out = static_cast<uint8_t*>(bv_malloc(m.s.size()));
    if (out == nullptr) return kGraSinMemoria;
    std::memcpy(out, m.s.data(), m.s.size());
    *bytes = out;
    *n = m.s.size();
    return kGraCorrecto;
  } catch (const std::bad_alloc&) {
    return kGraSinMemoria;
  }
}

int gra_escribe(const char16_t* ruta, const strGra_Graficoenmemoria* g) {
  try {
    // Checked before the file is opened: a graphic the reader would refuse
    // leaves no file behind.
    int r = valida(g);
    if (r != 0) return r;
    grafico::EscrituraSegura f;
    if (!f.abre(ruta)) return kGraNoAbre;
    r = escribe_en(g, f);
    if (r != 0) return r;
    return f.cierra() ? kGraCorrecto : kGraNoAbre;
  } catch (const std::bad_alloc&) {
    return kGraSinMemoria;
  }
}

void gra_libera(strGra_Graficoenmemoria* g) {
  if (g == nullptr) return;
  bv_free(g->elementos);
  bv_free(g->puntos);
  bv_free(g->vectores);
  bv_free(g->nombres);
  libera_configuraciones(g->configuraciones, g->n_configuraciones);
  // The allocation begins at the capacities, not at the record, so the address to release is the
  // one construido gives.
  bv_free(construido(g));
}

// Recomputes the bounding box from the points. Without points it is zero on each axis; otherwise
// the first point replaces those zeros, so a graphic far from the origin does not get a box that
// includes it.
void gra_calcula_extension(strGra_Graficoenmemoria* g) {
  for (int k = 0; k < 3; ++k) g->minimo[k] = g->maximo[k] = 0;
  for (uint64_t i = 0; i < g->n_puntos; ++i)
    for (int k = 0; k < 3; ++k) {
      double v = g->puntos[3 * i + k];
      if (i == 0 || v < g->minimo[k]) g->minimo[k] = v;
      if (i == 0 || v > g->maximo[k]) g->maximo[k] = v;
    }
}

// The two counts are reservations: room is allocated but n_elementos and n_puntos stay 0. Vectors
// and names start without a block and grow on the first append that needs them.
strGra_Graficoenmemoria* gra_nuevo(int32_t decimales, const Sistema* sistema, uint64_t elementos, uint64_t puntos) {
  strGra_Graficoenmemoria* g = nuevo_registro();
  if (g == nullptr) return nullptr;
  GraficoConstruido* c = construido(g);
  g->version = kGraVersion;
  g->decimales = decimales;
  if (sistema != nullptr) {
    g->sistema = *sistema;
    g->tiene_sistema = 1;
  }
  if (!asegura(reinterpret_cast<void**>(&g->elementos), &c->cap.elementos, elementos, sizeof(GraElemento)) ||
      !asegura(reinterpret_cast<void**>(&g->puntos), &c->cap.puntos, puntos, 24)) {
    gra_libera(g);
    return nullptr;
  }
  return g;
}

// Returns the index of the new element or a negative code. The input is checked before anything is
// changed, and the counts move last, so a failed call leaves the contents as they were; at worst
// some array has gained spare room.
int64_t gra_anade_elemento(strGra_Graficoenmemoria* g, uint32_t tipo, uint8_t forma, const char* nombre, uint32_t n,
                           const double* puntos, const float* vectores) {
  if (g == nullptr) return -kGraElementoErroneo;
  if (!forma_conocida(forma)) return -kGraTipoDesconocido;
  if (!puntos_validos(forma, n) || puntos == nullptr) return -kGraElementoErroneo;
  uint64_t f = gra_floats_elemento(forma, n);
  if (f > 0 && vectores == nullptr) return -kGraElementoErroneo;
  if (!finitos(puntos, 3ull * n) || (f > 0 && !finitos(vectores, f))) return -kGraElementoErroneo;
  size_t largo = 0;
  if (nombre != nullptr) {
    largo = std::strlen(nombre);
    if (largo == 0 || largo > kGraNombreMax || !grafico::utf8_valido(nombre, largo)) return -kGraElementoErroneo;
    for (size_t i = 0; i < largo; ++i)
      if (static_cast<unsigned char>(nombre[i]) < 0x20 || nombre[i] == 0x7F) return -kGraElementoErroneo;
    if (g->bytes_nombres + largo + 1 >= kGraSinNombre) return -kGraElementoErroneo;
  }
  Capacidades& cap = construido(g)->cap;
  if (!asegura(reinterpret_cast<void**>(&g->elementos), &cap.elementos, g->n_elementos + 1, sizeof(GraElemento)) ||
      !asegura(reinterpret_cast<void**>(&g->puntos), &cap.puntos, g->n_puntos + n, 24) ||
      !asegura(reinterpret_cast<void**>(&g->vectores), &cap.vectores, g->n_vectores + f, 4) ||
      (nombre != nullptr &&
       !asegura(reinterpret_cast<void**>(&g->nombres), &cap.nombres, g->bytes_nombres + largo + 1, 1)))
    return kGraSinMemoria;  // -2 (negated, it would read as element 2)
  GraElemento& e = g->elementos[g->n_elementos];
  std::memset(&e, 0, sizeof e);
  e.tipo = tipo;
  e.forma = forma;
  e.n = n;
  e.punto = g->n_puntos;
  e.vector = g->n_vectores;
  e.nombre = kGraSinNombre;
  if (nombre != nullptr) {
    // The offset is the pool size before the append, and the copy includes the NUL. With 7 bytes
    // in the pool, "P1" gets offset 7 and the pool grows to 10. Equal names are stored again, not
    // shared.
    e.nombre = static_cast<uint32_t>(g->bytes_nombres);
    std::memcpy(g->nombres + g->bytes_nombres, nombre, largo + 1);
    g->bytes_nombres += largo + 1;
  }
  for (uint64_t i = 0; i < 3ull * n; ++i) {
    double v = puntos[i];
    int k = static_cast<int>(i % 3);
    // The first point of an empty graphic starts the box on its three axes. This relies on
    // n_puntos still holding the old count, so the loop must run before the count is raised.
    if (g->n_puntos == 0 && i < 3) g->minimo[k] = g->maximo[k] = v;
    if (v < g->minimo[k]) g->minimo[k] = v;
    if (v > g->maximo[k]) g->maximo[k] = v;
  }
  std::memcpy(g->puntos + 3 * g->n_puntos, puntos, n * 24);
  if (f > 0) std::memcpy(g->vectores + g->n_vectores, vectores, f * 4);
  g->n_puntos += n;
  g->n_vectores += f;
  return static_cast<int64_t>(g->n_elementos++);
}

int gra_anade_configuracion(strGra_Graficoenmemoria* g, const ConfiguracionGrafico* c) {
  if (g->n_configuraciones >= kGraConfiguracionesMax) return -kGraElementoErroneo;
  // The array may move, so pointers to earlier configurations are stale after this call.
  auto* b = static_cast<ConfiguracionGrafico*>(
      bv_realloc(g->configuraciones, (g->n_configuraciones + 1) * sizeof(ConfiguracionGrafico)));
  if (b == nullptr) return kGraSinMemoria;
  g->configuraciones = b;
  // The count rises only after a complete copy, so gra_libera does not visit a slot whose copy
  // failed.
  if (copia_configuracion(&b[g->n_configuraciones], c) != 0) return kGraSinMemoria;
  ++g->n_configuraciones;
  return 0;
}

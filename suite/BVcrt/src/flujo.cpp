// FlujoSalida streams of BVcrt: opening files by UTF-16 path, the memory
// formatter, the buffer protocol (to_internalflush) and closing, with every
// write and close checked into the stream's error status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>

#include "bvcrt_cadenas.h"
#include "bvcrt_flujo.h"
#include "bvcrt_memoria.h"
#include "flujo_interno.h"
#include "utf.h"

namespace bvcrt {
namespace {

constexpr size_t kBufferFichero = 64 * 1024;   // a file stream's buffer
constexpr size_t kBufferFormateador = 1024;    // a formatter's front buffer

void pon_error(FlujoSalida* s, uint32_t codigo) {
  if (s->estado == kFlujoBien) s->estado = codigo;
}

// Fresh number format and counters; buffer from the heap, or the record's
// own when the heap has none to give.
void inicia(FlujoSalida* s, uint64_t manejador, size_t tam) {
  s->manejador = manejador;
  s->estado = kFlujoBien;
  s->escritos = 0;
  s->formato = 0;
  s->decimales = 3;
  s->cifras = 6;
  s->relleno = ' ';
  s->signo = 0;
  s->reservado[0] = s->reservado[1] = 0;
  s->memoria = nullptr;
  s->memoria_usada = 0;
  s->memoria_capacidad = 0;
  s->renombre = nullptr;
  s->buffer_propio = tam > 0 ? static_cast<uint8_t*>(bv_malloc(tam)) : nullptr;
  if (s->buffer_propio != nullptr) {
    s->inicio = s->buffer_propio;
    s->fin = s->buffer_propio + tam;
  } else {
    s->inicio = s->interno;
    s->fin = s->interno + kFlujoInterno;
  }
  s->posicion = s->inicio;
}

uint32_t codigo_apertura(int e) {
  switch (e) {
    case ENOENT:
    case ENAMETOOLONG:
    case EINVAL:
    case ENOTDIR:
    case EILSEQ:
      return kFlujoNombreInvalido;
    case EMFILE:
    case ENFILE:
      return kFlujoSinDescriptores;
    case EACCES:
    case EROFS:
    case EISDIR:
    case EPERM:
    case ETXTBSY:
      return kFlujoEscrituraProhibida;
    default:
      return kFlujoErrorDesconocido;
  }
}

void escribe_fd(FlujoSalida* s, const uint8_t* p, size_t n) {
  const int fd = static_cast<int>(s->manejador);
  while (n > 0 && s->estado == kFlujoBien) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      pon_error(s, (errno == ENOSPC || errno == EDQUOT) ? kFlujoDiscoLleno : kFlujoErrorEscritura);
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void escribe_memoria(FlujoSalida* s, const uint8_t* p, size_t n) {
  if (s->estado != kFlujoBien || n == 0) return;
  // One byte more than the content, for formatter_text's terminator.
  const size_t necesario = s->memoria_usada + n + 1;
  if (necesario > s->memoria_capacidad) {
    size_t c = s->memoria_capacidad + s->memoria_capacidad / 2 + 64;
    if (c < necesario) c = necesario;
    void* nuevo = bv_realloc(s->memoria, c);
    if (nuevo == nullptr) {
      pon_error(s, kFlujoSinMemoria);
      return;
    }
    s->memoria = static_cast<uint8_t*>(nuevo);
    s->memoria_capacidad = c;
  }
  std::memcpy(s->memoria + s->memoria_usada, p, n);
  s->memoria_usada += n;
}

// Writes out inicio..posicion without touching any field but estado.
void vuelca(FlujoSalida* s) {
  if (s->posicion <= s->inicio) return;
  const size_t n = static_cast<size_t>(s->posicion - s->inicio);
  if (s->manejador == kFlujoMemoria) escribe_memoria(s, s->inicio, n);
  else if (s->manejador != kFlujoDescarte) escribe_fd(s, s->inicio, n);
}

// Ends any stream state: the stream keeps its status and discards writes.
void descarta(FlujoSalida* s) {
  bv_free(s->renombre);
  s->renombre = nullptr;
  bv_free(s->buffer_propio);
  bv_free(s->memoria);
  s->buffer_propio = nullptr;
  s->memoria = nullptr;
  s->memoria_usada = s->memoria_capacidad = 0;
  s->manejador = kFlujoDescarte;
  s->inicio = s->posicion = s->interno;
  s->fin = s->interno + kFlujoInterno;
}

// Opens `ruta` for writing: a regular file (or a name not yet taken) through a
// temporary file in the same folder, so that a write that fails half-way, or
// a run that ends early, never leaves a truncated file in its place and an
// existing file is only replaced by a complete one; anything else (a device
// such as /dev/null or /dev/full, a FIFO) directly. Returns the descriptor,
// or -1 with errno set; *renombre gets the pair of paths for the temporary case.
int abre_destino(const std::string& ruta, char** renombre) {
  *renombre = nullptr;
  std::string destino = ruta;
  struct stat st {};
  if (::lstat(ruta.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link keeps pointing where it did: the file it names is replaced.
    char resuelta[PATH_MAX];
    if (::realpath(ruta.c_str(), resuelta) != nullptr) destino = resuelta;
  }
  if (::stat(destino.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    int fd;
    do {
      fd = ::open(destino.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
  }
  const size_t barra = destino.rfind('/');
  const std::string carpeta = barra == std::string::npos ? "" : destino.substr(0, barra + 1);
  const std::string nombre = barra == std::string::npos ? destino : destino.substr(barra + 1);
  static std::atomic<uint64_t> contador{0};
  for (int intento = 0; intento < 100; ++intento) {
    const uint64_t marca = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           (static_cast<uint64_t>(::getpid()) << 32) ^ (contador.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    char sufijo[24];
    std::snprintf(sufijo, sizeof sufijo, ".%012llx", static_cast<unsigned long long>(marca & 0xFFFFFFFFFFFFull));
    const std::string temporal = carpeta + "." + nombre + sufijo + ".tmp";
    int fd;
    do {
      fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    char* par = static_cast<char*>(bv_malloc(destino.size() + temporal.size() + 2));
    if (par == nullptr) {
      // No memory for the names: the stream still writes everything, straight
      // into the target as a stream without its heap buffer does.
      ::close(fd);
      ::unlink(temporal.c_str());
      do {
        fd = ::open(destino.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      } while (fd < 0 && errno == EINTR);
      return fd;
    }
    std::memcpy(par, destino.c_str(), destino.size() + 1);
    std::memcpy(par + destino.size() + 1, temporal.c_str(), temporal.size() + 1);
    *renombre = par;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// The end of a stream written through a temporary file: put in place when
// every write and the close went well, else removed (the target untouched).
void termina_destino(FlujoSalida* s) {
  if (s->renombre == nullptr) return;
  const char* destino = s->renombre;
  const char* temporal = destino + std::strlen(destino) + 1;
  if (s->estado == kFlujoBien && ::rename(temporal, destino) != 0) pon_error(s, kFlujoErrorCierre);
  if (s->estado != kFlujoBien) ::unlink(temporal);
}

}  // namespace

void vacia(FlujoSalida* s) {
  vuelca(s);
  s->escritos += static_cast<uint32_t>(s->posicion - s->inicio);
  s->posicion = s->inicio;
}

void pon_bytes(FlujoSalida* s, const void* datos, size_t n) {
  const auto* p = static_cast<const uint8_t*>(datos);
  while (n > 0) {
    if (s->posicion >= s->fin) vacia(s);
    size_t libre = static_cast<size_t>(s->fin - s->posicion);
    const size_t c = n < libre ? n : libre;
    std::memcpy(s->posicion, p, c);
    s->posicion += c;
    p += c;
    n -= c;
  }
}

void pon_byte(FlujoSalida* s, uint8_t b) {
  if (s->posicion >= s->fin) vacia(s);
  *s->posicion++ = b;
}

}  // namespace bvcrt

using namespace bvcrt;

BV_EXPORT int toopen_mixed(FlujoSalida* s, const char16_t* path) {
  if (s == nullptr || s->manejador == kFlujoAusente) return static_cast<int>(kFlujoErrorDesconocido);
  // A failed open discards writes through the record's own buffer.
  inicia(s, kFlujoDescarte, 0);
  if (path == nullptr || path[0] == 0) {
    s->estado = kFlujoNombreInvalido;
    return static_cast<int>(s->estado);
  }
  std::string ruta;
  try {
    ruta = a_utf8(path);
  } catch (...) {
    s->estado = kFlujoErrorDesconocido;
    return static_cast<int>(s->estado);
  }
  for (char& c : ruta)
    if (c == '\\') c = '/';
  char* renombre = nullptr;
  const int fd = abre_destino(ruta, &renombre);
  if (fd < 0) {
    s->estado = codigo_apertura(errno);
    return static_cast<int>(s->estado);
  }
  inicia(s, static_cast<uint64_t>(fd), kBufferFichero);
  s->renombre = renombre;
  return 0;
}

BV_EXPORT int SetupFormatter(FlujoSalida* s) {
  if (s == nullptr || s->manejador == kFlujoAusente) return static_cast<int>(kFlujoErrorDesconocido);
  inicia(s, kFlujoMemoria, kBufferFormateador);
  return 0;
}

BV_EXPORT void to_internalflush(FlujoSalida* s) {
  if (!utilizable(s)) return;
  vuelca(s);
}

BV_EXPORT int toclose_generic(FlujoSalida* s) {
  if (flujo_ausente(s)) return 0;
  if (!utilizable(s)) {
    pon_error(s, kFlujoCerrado);
    return static_cast<int>(s->estado);
  }
  if (s->manejador == kFlujoDescarte) return static_cast<int>(s->estado);
  vacia(s);
  if (s->manejador != kFlujoMemoria) {
    if (::close(static_cast<int>(s->manejador)) != 0 && errno != EINTR) pon_error(s, kFlujoErrorCierre);
    termina_destino(s);
  }
  descarta(s);
  return static_cast<int>(s->estado);
}

BV_EXPORT const char* formatter_text(FlujoSalida* s, size_t* longitud) {
  if (longitud) *longitud = 0;
  if (!utilizable(s) || s->manejador != kFlujoMemoria) return nullptr;
  vacia(s);
  if (s->memoria == nullptr) {
    static const char vacio[] = "";  // nothing written yet (or no memory)
    return vacio;
  }
  s->memoria[s->memoria_usada] = 0;  // room kept by escribe_memoria
  if (longitud) *longitud = s->memoria_usada;
  return reinterpret_cast<const char*>(s->memoria);
}

BV_EXPORT void formatter_restart(FlujoSalida* s) {
  if (!utilizable(s) || s->manejador != kFlujoMemoria) return;
  s->memoria_usada = 0;
  s->escritos = 0;
  s->posicion = s->inicio;
  if (s->estado == kFlujoSinMemoria) s->estado = kFlujoBien;
}

BV_EXPORT void towrite8_bytes(FlujoSalida* s, const void* datos, size_t n) {
  if (!utilizable(s) || datos == nullptr) return;
  pon_bytes(s, datos, n);
}

// A safe output keeps its own temporary name (the target's name + "." + the
// process id + ".tmp", which its callers' tests rely on); the stream that
// writes it is itself complete or nothing.
BV_EXPORT int toopen_safe(SalidaSegura* s, const char16_t* ruta) {
  if (s == nullptr) return static_cast<int>(kFlujoErrorDesconocido);
  s->final[0] = s->temporal[0] = 0;
  inicia(&s->flujo, kFlujoDescarte, 0);
  size_t n = ruta != nullptr ? strlen16(ruta) : 0;
  char fin[32];
  int k = std::snprintf(fin, sizeof fin, ".%ld.tmp", static_cast<long>(::getpid()));
  if (n == 0 || k < 0 || n + static_cast<size_t>(k) + 1 > kBvRutaMax) {
    s->flujo.estado = kFlujoNombreInvalido;
    return static_cast<int>(s->flujo.estado);
  }
  std::memcpy(s->final, ruta, (n + 1) * sizeof(char16_t));
  std::memcpy(s->temporal, ruta, n * sizeof(char16_t));
  for (int i = 0; i <= k; ++i) s->temporal[n + i] = static_cast<char16_t>(fin[i]);
  int r = toopen_mixed(&s->flujo, s->temporal);
  if (r != 0) s->temporal[0] = 0;  // nothing was created
  return r;
}

BV_EXPORT int toclose_safe(SalidaSegura* s) {
  if (s == nullptr) return static_cast<int>(kFlujoErrorDesconocido);
  int estado = toclose_generic(&s->flujo);
  if (s->temporal[0] == 0) return estado;
  std::string temporal, final;
  try {
    temporal = a_utf8(s->temporal);
    final = a_utf8(s->final);
  } catch (...) {
    estado = static_cast<int>(kFlujoErrorDesconocido);
  }
  for (std::string* t : {&temporal, &final})
    for (char& c : *t)
      if (c == '\\') c = '/';
  if (estado == 0 && std::rename(temporal.c_str(), final.c_str()) != 0) {
    estado = static_cast<int>(errno == ENOTEMPTY || errno == EEXIST || errno == EBUSY ? kFlujoEscrituraProhibida
                                                                                       : codigo_apertura(errno));
  }
  if (estado != 0 && !temporal.empty()) ::unlink(temporal.c_str());
  s->temporal[0] = 0;
  s->flujo.estado = static_cast<uint32_t>(estado);
  return estado;
}

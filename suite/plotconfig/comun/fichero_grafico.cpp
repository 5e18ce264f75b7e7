// Whole-file reads and complete-or-nothing writes of the graphic libraries.
#include "fichero_grafico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BVcrt.h"
#include "partes_ruta.h"

namespace grafico {

// Accepts up to 4095 units and leaves salida untouched on failure. A UTF-16 unit needs at most
// three UTF-8 bytes (a surrogate pair takes four for two units), so n * 3 + 1 holds the text and
// its NUL.
bool ruta_utf8(const char16_t* ruta, std::string& salida) {
  if (ruta == nullptr || ruta[0] == 0) return false;
  size_t n = strlen16(ruta);
  if (n >= 4096) return false;
  std::string b(n * 3 + 1, '\0');
  int truncado = 0;
  size_t escritos = str8___str16(b.data(), b.size(), ruta, &truncado);
  if (truncado) return false;
  b.resize(escritos);
  salida = std::move(b);
  return true;
}

// The result points into ruta and lives as long as it does.
const char16_t* nombre_de_ruta(const char16_t* ruta) { return ruta + bvruta::partes_ruta(ruta).nombre; }

bool utf8_valido(const char* s, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits give the sequence length; a stray continuation byte or a lead from 0xF8 up
    // gives 0 and is refused.
    size_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (k == 0 || i + k > n) return false;
    uint32_t cp = k == 1 ? c : k == 2 ? (c & 0x1Fu) : k == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t j = 1; j < k; ++j) {
      unsigned char d = static_cast<unsigned char>(s[i + j]);
      if ((d >> 6) != 2) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    // Checks the decoded value, as the bit patterns alone let overlong forms through: C0 80
    // decodes to 0, below 0x80, and is refused.
    if ((k == 2 && cp < 0x80) || (k == 3 && cp < 0x800) || (k == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += k;
  }
  return true;
}

// The caller must test for the end first: at a NUL this returns 0 and still moves p past it.
uint32_t siguiente_codigo(const unsigned char*& p) {
  uint32_t cp = *p++;
  if (cp >= 0x80) {
    int k = (cp >> 5) == 6 ? 1 : (cp >> 4) == 14 ? 2 : 3;
    cp &= k == 1 ? 0x1F : k == 2 ? 0x0F : 0x07;
    for (int i = 0; i < k && *p; ++i) cp = (cp << 6) | (*p++ & 0x3F);
  }
  return cp;
}

int lee_fichero(const char16_t* ruta, size_t max, char** datos, size_t* n) {
  *datos = nullptr;
  *n = 0;
  std::string r;
  if (!ruta_utf8(ruta, r)) return 6;
  int fd = ::open(r.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 6;
  struct stat st {};
  // Asks the open descriptor, not the path, so the type and size belong to the file being read.
  // Directories and devices give 6.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return 6;
  }
  if (static_cast<uint64_t>(st.st_size) > max) {
    ::close(fd);
    return 5;
  }
  size_t tam = static_cast<size_t>(st.st_size);
  // The extra byte holds the NUL and gives an empty file a block too. On success the caller owns
  // it.
  char* b = static_cast<char*>(bv_malloc(tam + 1));
  if (b == nullptr) {
    ::close(fd);
    return -2;
  }
  size_t leidos = 0;
  // read may deliver less than asked or be interrupted. If the file ends before tam bytes, the
  // result is 6, not a short block.
  while (leidos < tam) {
    ssize_t k = ::read(fd, b + leidos, tam - leidos);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    leidos += static_cast<size_t>(k);
  }
  ::close(fd);
  if (leidos != tam) {
    bv_free(b);
    return 6;
  }
  b[tam] = 0;
  *datos = b;
  *n = tam;
  return 0;
}

void mensaje_no_escribe(const char16_t* ruta, uint32_t idioma, char16_t* buf, size_t capacidad) {
  if (buf == nullptr || capacidad == 0) return;
  static const char* const kTexto[] = {"No se pudo escribir el fichero '%s'", "The file '%s' could not be written",
                                       "Non si è potuto scrivere il file '%s'"};
  std::string nombre;
  if (ruta != nullptr) ruta_utf8(nombre_de_ruta(ruta), nombre);
  // The 64 spare bytes must hold the longest sentence of kTexto besides the name.
  std::string b(nombre.size() + 64, '\0');
  int n = std::snprintf(b.data(), b.size(), kTexto[idioma <= 2 ? idioma : 0], nombre.c_str());
  b.resize(n > 0 ? static_cast<size_t>(n) : 0);
  str16___str8(buf, capacidad, b.c_str(), nullptr);
}

EscrituraSegura::~EscrituraSegura() {
  if (!abierto_) return;
  // Unfinished: the stream's temporary file goes, the target stays as it was.
  fallo_ = true;
  // A nonzero state makes the close discard the file; an earlier error code is kept.
  flujo_.estado = flujo_.estado != 0 ? flujo_.estado : kFlujoErrorCierre;
  toclose_generic(&flujo_);
}

bool EscrituraSegura::abre(const char16_t* ruta) {
  fallo_ = false;
  abierto_ = false;
  std::string r;
  // r is not used further: the conversion just refuses null, empty or overlong paths before the
  // stream opens.
  if (!ruta_utf8(ruta, r) || toopen_mixed(&flujo_, ruta) != 0) {
    fallo_ = true;
    return false;
  }
  abierto_ = true;
  return true;
}

void EscrituraSegura::escribe(const void* datos, size_t n) {
  // After an error further writes are dropped, so a caller can write everything and test cierra()
  // alone.
  if (!abierto_ || fallo()) return;
  towrite8_bytes(&flujo_, datos, n);
}

void EscrituraSegura::escribe(const char* texto) { escribe(texto, std::strlen(texto)); }

bool EscrituraSegura::cierra() {
  if (!abierto_) return false;
  // Cleared first so that the destructor does not close the stream again.
  abierto_ = false;
  // A graphic or configuration is on the disk before it replaces the old one.
  if (flujo_.estado == 0 && flujo_.renombre != nullptr) {
    // fsync covers only bytes already passed to the system, so the buffer is flushed first.
    // Counting them and moving posicion back to inicio keeps the close from writing them twice.
    to_internalflush(&flujo_);
    flujo_.escritos += static_cast<uint32_t>(flujo_.posicion - flujo_.inicio);
    flujo_.posicion = flujo_.inicio;
    if (flujo_.estado == 0 && ::fsync(static_cast<int>(flujo_.manejador)) != 0 && errno != EINVAL) fallo_ = true;
  }
  // Passes a failed fsync on to the stream before closing, so that the new file does not replace
  // the old one.
  if (fallo_ && flujo_.estado == 0) flujo_.estado = kFlujoErrorCierre;
  return toclose_generic(&flujo_) == 0 && !fallo_;
}

}  // namespace grafico

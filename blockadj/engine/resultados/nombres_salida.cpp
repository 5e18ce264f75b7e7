// Names and folders of the result files (nombres_salida.h).
#include "nombres_salida.h"

#include <unistd.h>

#include <cstring>

#include "BVcrt.h"
#include "ejecucion.h"

namespace blockadj {
namespace {

// Builds the paths of the result files and the folders they go into. prepara_nombres_salida must
// run first: it borrows the folder and stem from the run and reserves one buffer, which
// ruta_resultado rewrites on each call. The exchange folders take another way:
// resuelve_carpeta_salida makes the folder absolute and creates it, then ruta_en_carpeta joins it
// with a record name. These last two write to the caller's buffer and leave it empty on failure.
bool separador(char16_t c) { return c == u'/' || c == u'\\'; }

bool igual(const char16_t* a, const char16_t* b) {
  size_t i = 0;
  for (; a[i] != 0 && b[i] != 0; ++i)
    if (a[i] != b[i]) return false;
  // Equal only if both ended together; "ab" against "abc" fails here.
  return a[i] == b[i];
}

// Creates every missing level of an absolute folder path ending with '/'.
void crea_niveles(char16_t* ruta) {
  size_t n = strlen16(ruta);
  // Starts at 1 to pass over the root slash. For "/a/b/" the text is cut in turn to "/a" and
  // "/a/b", then restored.
  for (size_t i = 1; i < n; ++i) {
    if (ruta[i] != u'/') continue;
    ruta[i] = 0;
    BVCreateDirectory16(ruta);
    ruta[i] = u'/';
  }
}

}  // namespace

bool prepara_nombres_salida(EstadoAjuste& e, NombresSalida* n) {
  n->carpeta = e.nombres.carpeta;
  n->n_carpeta = e.nombres.n_carpeta;
  n->tallo = e.nombres.tallo;
  n->n_tallo = e.nombres.n_tallo;
  n->capacidad = size_t{n->n_carpeta} + n->n_tallo + kSufijoMaximo + 1;
  n->buffer = static_cast<char16_t*>(reserva(e, n->capacidad * sizeof(char16_t)));
  return n->buffer != nullptr;
}

const char16_t* ruta_resultado(NombresSalida& n, const char16_t* sufijo) {
  // Overwrites the path returned by the previous call, so use or copy that one first.
  std::memcpy(n.buffer, n.carpeta, size_t{n.n_carpeta} * sizeof(char16_t));
  std::memcpy(n.buffer + n.n_carpeta, n.tallo, size_t{n.n_tallo} * sizeof(char16_t));
  size_t k = size_t{n.n_carpeta} + n.n_tallo;
  for (size_t i = 0; sufijo[i] != 0 && i < kSufijoMaximo && k + 1 < n.capacidad; ++i) n.buffer[k++] = sufijo[i];
  n.buffer[k] = 0;
  return n.buffer;
}

void nombre_trabajo(const NombresSalida& n, char16_t* out, size_t capacidad) {
  if (capacidad == 0) return;
  size_t k = 0;
  for (uint32_t i = 0; i < n.n_tallo && k + 1 < capacidad; ++i) out[k++] = n.tallo[i];
  out[k] = 0;
}

void carpeta_fotogramas(const NombresSalida& n, char16_t* out, size_t capacidad) {
  if (capacidad == 0) return;
  size_t k = 0;
  for (uint32_t i = 0; i < n.n_carpeta && k + 1 < capacidad; ++i) out[k++] = n.carpeta[i];
  out[k] = 0;
}

int resuelve_carpeta_salida(const char16_t* texto, const char16_t* carpeta_fotos, char16_t* out, size_t capacidad) {
  if (capacidad == 0) return 1;
  out[0] = 0;
  // The photographs folder as an absolute path (the current folder for a bare name).
  char16_t actual[kBvRutaMax];
  char cwd[kBvRutaMax];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 1;
  bvtexto::TextoAcotado(actual, kBvRutaMax).agrega_utf8(cwd).agrega(u"/");
  char16_t base[kBvRutaMax];
  // The folder is made absolute first because texto is then resolved against it, not against the
  // current folder.
  if (make_from_currentpath16(base, kBvRutaMax, actual, carpeta_fotos[0] != 0 ? carpeta_fotos : u"./", nullptr) != 0)
    return 1;
  const char16_t* t = texto != nullptr && texto[0] != 0 ? texto : u"./";
  if (igual(t, u".\\")) t = u"./";
  if (igual(t, u"..\\")) t = u"../";
  size_t n = 0;
  if (make_from_currentpath16(out, capacidad, base, t, &n) != 0) {
    out[0] = 0;
    return 1;
  }
  if (n == 0 || !separador(out[n - 1])) {
    // Room for the slash and the terminator: with n = 9, a capacity of 11 is enough and 10 is not.
    if (n + 2 > capacidad) {
      out[0] = 0;
      return 1;
    }
    out[n++] = u'/';
    out[n] = 0;
  }
  crea_niveles(out);
  return 0;
}

int ruta_en_carpeta(const char16_t* carpeta, const char* nombre, const char16_t* sufijo, char16_t* out,
                    size_t capacidad) {
  if (capacidad == 0) return 2;
  out[0] = 0;
  if (std::strcmp(nombre, ".") == 0 || std::strcmp(nombre, "..") == 0 || nombre[0] == 0) return 1;
  for (const char* p = nombre; *p; ++p)
    if (*p == '/' || *p == '\\') return 1;
  bvtexto::TextoAcotado r(out, capacidad);
  r.agrega(carpeta).agrega_utf8(nombre).agrega(sufijo);
  // A text that filled the buffer may have been cut: refuse it.
  if (r.longitud() + 1 >= capacidad) {
    out[0] = 0;
    return 2;
  }
  return 0;
}

}  // namespace blockadj

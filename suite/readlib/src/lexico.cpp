// Lexical layer of our input formats: file loading, lines, tokens, numbers, names.
// Called by every reader of readlib and by the camera reader of distorsion.
#include "lexico.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "texto_acotado.h"

namespace readlib {

namespace {

// Watches the bytes of a file as they arrive for the first line that breaks
// the lexical limits (a NUL byte, or longer than kLongitudMaximaLinea).
class VigiaLineas {
 public:
  // The new bytes texto[desde..]; false at the first offending line.
  bool mira(std::string_view texto, size_t desde) {
    for (size_t i = desde; i < texto.size(); ++i) {
      const char c = texto[i];
      if (c == '\n' || c == '\r') {
        // A CR LF split between two reads ends one line: the LF is not counted again.
        if (!(c == '\n' && ultimo_cr_)) ++numero_;
        ultimo_cr_ = c == '\r';
        largo_ = 0;
        continue;
      }
      ultimo_cr_ = false;
      // The count includes this byte: 65536 bytes pass and the next one fails. largo_ lives across
      // calls, so a line spread over two blocks is measured whole.
      if (c == '\0' || ++largo_ > kLongitudMaximaLinea) return false;
    }
    return true;
  }
  uint32_t linea() const { return numero_ + 1; }

 private:
  uint32_t numero_ = 0;  // line ends seen
  size_t largo_ = 0;
  bool ultimo_cr_ = false;
};

constexpr size_t kBloqueLectura = size_t{1} << 20;

}  // namespace

Carga carga_fichero(const char16_t* ruta, CadenaPuerta& contenido, uint32_t& linea_mala) {
  CadenaPuerta ruta8;
  bvtexto::codifica_utf8(std::u16string_view(ruta), [&](char c) { ruta8.push_back(c); });
  FILE* f = std::fopen(ruta8.c_str(), "rb");
  if (f == nullptr) return Carga::kNoAbre;
  // Closes the file on every return below and also when growing contenido throws.
  struct Cierra {
    FILE* f;
    ~Cierra() { std::fclose(f); }
  } cierra{f};
  struct stat st {};
  // fopen can open a directory for reading on Linux, so anything but a regular file is turned away
  // here as not opened.
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return Carga::kNoAbre;
  if (static_cast<uint64_t>(st.st_size) > kTamanoMaximoFichero) return Carga::kGrande;
  contenido.clear();
  contenido.reserve(static_cast<size_t>(st.st_size));
  VigiaLineas vigia;
  char bloque[4096];
  for (;;) {
    // Blocks of kBloqueLectura through a small buffer, checked as they come.
    const size_t antes = contenido.size();
    while (contenido.size() - antes < kBloqueLectura) {
      const size_t n = std::fread(bloque, 1, sizeof bloque, f);
      if (n == 0) break;
      contenido.append(bloque, n);
    }
    // fread returns 0 both at the end and on an error; without this test an interrupted read would
    // pass for a whole file.
    if (std::ferror(f) != 0) return Carga::kNoAbre;
    if (!vigia.mira(contenido, antes)) {
      linea_mala = vigia.linea();
      return Carga::kLineaMala;
    }
    // A round that adds nothing marks the end. A short last block is therefore still checked
    // above, and the loop ends one round later.
    if (contenido.size() == antes) break;  // end of file
  }
  return Carga::kBien;
}

bool divide_lineas(std::string_view texto, VectorPuerta<Linea>& lineas, uint32_t& linea_error) {
  // A BOM left in place would stick to the first token and hide its marker or name.
  if (texto.size() >= 3 && static_cast<unsigned char>(texto[0]) == 0xEF &&
      static_cast<unsigned char>(texto[1]) == 0xBB && static_cast<unsigned char>(texto[2]) == 0xBF)
    texto.remove_prefix(3);
  uint32_t numero = 0;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    size_t fin = texto.find_first_of("\r\n", inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    std::string_view linea = texto.substr(inicio, fin - inicio);
    // Jumps over the whole line end: for "a", CR, LF, "b", fin is 1, two bytes are skipped and the
    // next line starts at 3. Without a final line end inicio reaches the size and the loop stops.
    inicio = fin < texto.size() ? fin + fin_de_linea(texto, fin) : fin;
    ++numero;
    if (linea.size() > kLongitudMaximaLinea || linea.find('\0') != std::string_view::npos) {
      linea_error = numero;
      return false;
    }
    // Cut after the length check, so comment bytes count towards the limit. The sign also cuts
    // inside a token: "12#x" leaves "12".
    size_t almohadilla = linea.find('#');
    if (almohadilla != std::string_view::npos) linea = linea.substr(0, almohadilla);
    Linea l;
    l.numero = numero;
    size_t p = 0;
    while (p < linea.size()) {
      while (p < linea.size() && (linea[p] == ' ' || linea[p] == '\t')) ++p;
      size_t q = p;
      while (q < linea.size() && linea[q] != ' ' && linea[q] != '\t') ++q;
      if (q > p) l.tokens.push_back(linea.substr(p, q - p));
      p = q;
    }
    // Lines without tokens are dropped but have been counted, so the numbers match the file and
    // readers can rely on tokens[0] being there.
    if (!l.tokens.empty()) lineas.push_back(std::move(l));
  }
  return true;
}

bool lee_numero(std::string_view t, double& valor) {
  if (t.empty()) return false;
  const char* p = t.data();
  const char* fin = t.data() + t.size();
  if (*p == '+') ++p;  // from_chars does not take a leading plus
  if (p == fin) return false;
  double v = 0;
  auto r = std::from_chars(p, fin, v, std::chars_format::general);
  // from_chars accepts "inf" and "nan", which isfinite rejects; the pointer test rejects
  // leftovers, as in "12,5". valor is written only on success.
  if (r.ec != std::errc() || r.ptr != fin || !std::isfinite(v)) return false;
  valor = v;
  return true;
}

bool lee_entero(std::string_view t, int64_t& valor) {
  if (t.empty()) return false;
  const char* p = t.data();
  const char* fin = t.data() + t.size();
  if (*p == '+') ++p;
  if (p == fin) return false;
  int64_t v = 0;
  auto r = std::from_chars(p, fin, v);
  // A value beyond int64_t sets r.ec and is refused, not wrapped.
  if (r.ec != std::errc() || r.ptr != fin) return false;
  valor = v;
  return true;
}

// Counts the digits as written, trailing zeros included, and stops at an exponent: "1.250e3" gives
// 3.
uint32_t decimales_de(std::string_view t) {
  size_t punto = t.find('.');
  if (punto == std::string_view::npos) return 0;
  uint32_t n = 0;
  for (size_t i = punto + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++n;
  return n;
}

bool nombre_valido(std::string_view t) {
  if (t.empty() || t.size() > kLongitudMaximaNombre || t[0] == '-' || t == "*") return false;
  for (char ch : t) {
    // Without the cast, the bytes of non-ASCII UTF-8 letters would be negative where char is
    // signed and fail as control bytes.
    unsigned char b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool nombre_foto_valido(std::string_view t) {
  if (!nombre_valido(t) || t == "." || t == "..") return false;
  return t.find('/') == std::string_view::npos && t.find('\\') == std::string_view::npos;
}

bool es_marca(std::string_view t) {
  return t.size() >= 2 && t[0] == '-' &&
         ((t[1] >= 'a' && t[1] <= 'z') || (t[1] >= 'A' && t[1] <= 'Z'));
}

bool unidad_angular(std::string_view t, double& a_radianes) {
  if (t == "rad") {
    a_radianes = 1.0;
  } else if (t == "gon") {
    // A half turn is 200 gon, so 100 gon becomes pi/2.
    a_radianes = std::numbers::pi / 200.0;
  } else if (t == "sex" || t == "deg") {
    a_radianes = std::numbers::pi / 180.0;
  } else {
    return false;
  }
  return true;
}

// Returns an offset, not a pointer, because growing the string may move it. Adding "P1" and then
// "P2" to an empty pool gives 0 and 3; a repeated name is stored again.
uint32_t PoolNombres::agrega(std::string_view nombre) {
  uint32_t off = static_cast<uint32_t>(datos_.size());
  datos_.append(nombre.data(), nombre.size());
  datos_.push_back('\0');
  return off;
}

}  // namespace readlib

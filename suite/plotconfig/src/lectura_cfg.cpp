// The .cfg reader (docs/formats/configuracion.md): a header line with the
// format version, then key lines; a line that cannot be used is a warning and
// is skipped, a broken header or a line that cannot be read stops the reading.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "BVcrt.h"
#include "configuracion_interna.h"
#include "fichero_grafico.h"
#include "plotconfig.h"
#include "textos_cfg.h"

namespace plotconfig {
namespace {

// Turns the bytes of a configuration into a ConfiguracionGrafico, line by line. lee splits the
// lines and passes them to linea, which demands the header first and then stores general keys at
// once but gathers section keys in s_. termina_seccion moves s_ into the configuration when the
// next section or the end arrives, so it must run once more after the last line. Inside, 0 means
// go on and another value stops the reading, which frees the configuration; warnings go to the
// caller's list and do not stop it.
constexpr size_t kLineaMax = size_t{64} << 10;
// Twenty bits, so that a class shifted left by 12 still fits a 32-bit key, at most 0xFFFFF000.
constexpr uint32_t kClaseMax = 0xFFFFFu;

bool es_blanco(char c) { return c == ' ' || c == '\t'; }

// A key or token quoted in a message: at most 40 bytes, control bytes as '?'.
std::string muestra(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (r.size() >= 40) {
      r += "...";
      break;
    }
    r += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  return r;
}

// forma is mostly a text from texto_cfg, so the arguments must match its conversions. A result
// over 1023 bytes is cut.
std::string formatea(const char* forma, ...) {
  char b[1024];
  va_list ap;
  va_start(ap, forma);
  std::vsnprintf(b, sizeof b, forma, ap);
  va_end(ap);
  return b;
}

bool utf8_valido(std::string_view s) { return grafico::utf8_valido(s.data(), s.size()); }

class Lector {
 public:
  Lector(ConfiguracionGrafico* c, TextoEnlazado** avisos, char16_t* error, uint32_t idioma, std::string fichero)
      : c_(c), avisos_(avisos), error_(error), idioma_(idioma_valido(idioma)), fichero_(std::move(fichero)) {}

  int lee(const char* bytes, size_t n);

 private:
  // The error buffer must hold kCfgCapacidadError units. The code is handed back so that a caller
  // can report and stop in one return.
  int para(int codigo, const std::string& texto) {
    if (error_ != nullptr) str16___str8(error_, kCfgCapacidadError, texto.c_str(), nullptr);
    return codigo;
  }
  // Appends a warning; false when out of memory.
  bool avisa(const std::string& texto);
  bool aviso_clave(TextoCfg t, std::string_view clave) {
    return avisa(formatea(texto_cfg(t, idioma_), linea_, muestra(clave).c_str()));
  }
  // The text value after the key: quoted or the rest of the line. 1 read,
  // 0 invalid (warned), -2 out of memory.
  int texto(std::string_view resto, std::string_view clave, std::u16string& salida);
  bool numero(std::string_view token, double& v) const;
  bool color(std::string_view token, uint32_t& v) const;
  // The line's single token after the key; false when none or more than one.
  static bool token_unico(std::string_view resto, std::string_view& token);
  int linea(std::string_view l);
  int termina_seccion();
  int conjunto(ConjuntoTipos* c, std::string_view resto, std::string_view clave);

  ConfiguracionGrafico* c_;
  TextoEnlazado** avisos_;
  // The last node of the warning list, kept so that only the first warning has to walk the list.
  TextoEnlazado* ultimo_ = nullptr;
  char16_t* error_;
  uint32_t idioma_;
  std::string fichero_;
  // Counted from 1 and raised before a line is handled, so messages name the current line.
  uint32_t linea_ = 0;
  bool cabecera_ = false;
  // Set even when the caller passed no list, so the result still tells that there were warnings.
  bool avisado_ = false;
  // The type section being read: 0 none, 1 a usable one, 2 one to skip.
  int seccion_ = 0;
  // The section being gathered. It owns its labels until termina_seccion frees them.
  Significado s_{};
};

bool Lector::avisa(const std::string& texto) {
  avisado_ = true;
  if (avisos_ == nullptr) return true;
  auto* nodo = static_cast<TextoEnlazado*>(bv_calloc(1, sizeof(TextoEnlazado)));
  if (nodo == nullptr) return false;
  size_t cap = texto.size() + 1;
  nodo->texto = static_cast<char16_t*>(bv_malloc(cap * sizeof(char16_t)));
  if (nodo->texto == nullptr) {
    bv_free(nodo);
    return false;
  }
  str16___str8(nodo->texto, cap, texto.c_str(), nullptr);
  if (ultimo_ == nullptr) {
    // *avisos_ must be null or a valid list on entry: warnings already there are kept and the new
    // ones follow them.
    ultimo_ = *avisos_;
    while (ultimo_ != nullptr && ultimo_->siguiente != nullptr) ultimo_ = ultimo_->siguiente;
  }
  if (ultimo_ == nullptr)
    *avisos_ = nodo;
  else
    ultimo_->siguiente = nodo;
  ultimo_ = nodo;
  return true;
}

bool Lector::token_unico(std::string_view resto, std::string_view& token) {
  size_t i = 0;
  while (i < resto.size() && es_blanco(resto[i])) ++i;
  size_t j = i;
  while (j < resto.size() && !es_blanco(resto[j]) && resto[j] != '#') ++j;
  token = resto.substr(i, j - i);
  size_t k = j;
  while (k < resto.size() && es_blanco(resto[k])) ++k;
  // After the token only blanks or a comment may follow: "3  # x" gives 3, while "3 4" is refused.
  return !token.empty() && (k == resto.size() || resto[k] == '#');
}

bool Lector::numero(std::string_view token, double& v) const {
  // The copy supplies the terminator that a view lacks. The parse must then reach it, so a token
  // with trailing characters is refused, as are infinities and NaN.
  std::string t(token);
  const char* p = t.c_str();
  double x = vfdouble___str8(&p);
  if (*p != 0 || !std::isfinite(x)) return false;
  v = x;
  return true;
}

// Hexadecimal digits (1 to 8) as a number.
bool hexadecimal(std::string_view t, uint32_t& v) {
  if (t.empty() || t.size() > 8) return false;
  uint32_t x = 0;
  for (char ch : t) {
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (d < 0) return false;
    x = (x << 4) | static_cast<uint32_t>(d);
  }
  v = x;
  return true;
}

// AARRGGBB, or RRGGBB (opaque).
bool Lector::color(std::string_view token, uint32_t& v) const {
  // Six digits get full opacity: FFD700 becomes 0xFFFFD700. A leading # is no colour prefix here,
  // since it starts a comment and leaves the token empty.
  if ((token.size() != 6 && token.size() != 8) || !hexadecimal(token, v)) return false;
  if (token.size() == 6) v |= 0xFF000000u;
  return true;
}

int Lector::texto(std::string_view resto, std::string_view clave, std::u16string& salida) {
  size_t i = 0;
  while (i < resto.size() && es_blanco(resto[i])) ++i;
  std::string valor;
  bool bien = true;
  if (i < resto.size() && resto[i] == '"') {
    ++i;
    bool cerrado = false;
    while (i < resto.size()) {
      char ch = resto[i++];
      if (ch == '"') {
        cerrado = true;
        break;
      }
      if (ch != '\\') {
        valor += ch;
        continue;
      }
      // A lone backslash at the end leaves cerrado false, so the text is refused below.
      if (i >= resto.size()) break;
      char e = resto[i++];
      switch (e) {
        case '"': valor += '"'; break;
        case '\\': valor += '\\'; break;
        case 'n': valor += '\n'; break;
        case 't': valor += '\t'; break;
        case 'r': valor += '\r'; break;
        case 'x': {
          uint32_t x = 0;
          // Exactly two digits are taken, as one raw byte; the UTF-8 check runs on the finished
          // text. Past a short escape i may exceed the size, which the later comparisons with <
          // allow for.
          if (i + 2 > resto.size() || !hexadecimal(resto.substr(i, 2), x)) bien = false;
          valor += static_cast<char>(x);
          i += 2;
          break;
        }
        default: bien = false;
      }
    }
    while (i < resto.size() && es_blanco(resto[i])) ++i;
    if (!cerrado || (i < resto.size() && resto[i] != '#')) bien = false;
  } else {
    // Without quotes the text runs to a # or the end of the line and loses its trailing blanks. A
    // text that needs a # or outer blanks must therefore be quoted.
    size_t j = i;
    while (j < resto.size() && resto[j] != '#') ++j;
    while (j > i && es_blanco(resto[j - 1])) --j;
    valor.assign(resto.substr(i, j - i));
    if (valor.empty()) bien = false;
  }
  // A text is never empty, holds no NUL (a \x00 would cut it) and is UTF-8.
  if (valor.empty() || valor.find('\0') != std::string::npos || !utf8_valido(valor)) bien = false;
  // A bad value costs only this line: 0 lets the reading go on, and -2 appears only if the warning
  // could not be stored.
  if (!bien) return aviso_clave(kTxtValor, clave) ? 0 : -2;
  // One unit per byte plus the terminator is enough, since no UTF-8 sequence gives more UTF-16
  // units than it has bytes.
  std::u16string u(valor.size() + 1, u'\0');
  size_t n = str16___str8(u.data(), u.size(), valor.c_str(), nullptr);
  u.resize(n);
  if (u.size() > kCfgEtiquetaMax) return avisa(formatea(texto_cfg(kTxtLargo, idioma_), linea_)) ? 0 : -2;
  salida = std::move(u);
  return 1;
}

// Adds the classes of one line to the set, so repeated lines accumulate. Bad tokens are skipped
// while the good ones stay, and the line gets one warning at most.
int Lector::conjunto(ConjuntoTipos* c, std::string_view resto, std::string_view clave) {
  size_t i = 0;
  bool malo = false;
  while (i < resto.size()) {
    while (i < resto.size() && es_blanco(resto[i])) ++i;
    if (i >= resto.size() || resto[i] == '#') break;
    size_t j = i;
    while (j < resto.size() && !es_blanco(resto[j]) && resto[j] != '#') ++j;
    std::string_view t = resto.substr(i, j - i);
    i = j;
    uint32_t v = 0;
    // Seven digits suffice for kClaseMax, 1048575, and keep the sum below 32 bits. A longer token
    // may wrap v, but it is already refused.
    bool bien = !t.empty() && t.size() <= 7;
    for (char ch : t) {
      if (ch < '0' || ch > '9') {
        bien = false;
        break;
      }
      v = v * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (!bien || v > kClaseMax) {
      malo = true;
      continue;
    }
    if (conjunto_inserta(c, v) < 0) return -2;
  }
  if (malo && !aviso_clave(kTxtValor, clave)) return -2;
  return 0;
}

// Stores the open section if it is usable, then frees s_ and resets it in every case, so it can
// also be called with no section open or after an error.
int Lector::termina_seccion() {
  int r = 0;
  if (seccion_ == 1) {
    bool ya = false;
    for (uint32_t i = 0; i < c_->datos->n_significados; ++i) ya = ya || c_->datos->significados[i].clave == s_.clave;
    // The limit holds for new keys only; a repeated key adds no entry and still passes.
    if (!ya && c_->datos->n_significados >= kCfgSignificadosMax)
      r = para(kCfgErrorContenido, formatea(texto_cfg(kTxtDemasiados, idioma_), linea_));
    else if (ya) {
      // A second section of the same key completes the first: its fields win.
      for (uint32_t i = 0; i < c_->datos->n_significados; ++i) {
        Significado& viejo = c_->datos->significados[i];
        if (viejo.clave != s_.clave) continue;
        // A shallow copy whose labels still belong to the stored entry. That works because
        // pon_significado copies them before it frees the old ones.
        Significado m = viejo;
        for (int k = 0; k < 3; ++k)
          if (s_.etiqueta[k] != nullptr) m.etiqueta[k] = s_.etiqueta[k];
        uint32_t dados = s_.campos;
        EstiloElemento e = s_.estilo;
        if (!(dados & kCampoColor)) e.color = viejo.estilo.color;
        if (!(dados & kCampoSimbolo)) e.simbolo = viejo.estilo.simbolo;
        if (!(dados & kCampoGrosor)) e.grosor = viejo.estilo.grosor;
        if (!(dados & kCampoTamano)) e.tamano = viejo.estilo.tamano;
        if (!(dados & kCampoTexto)) e.alto_texto = viejo.estilo.alto_texto;
        if (!(dados & kCampoVector)) e.factor_vector = viejo.estilo.factor_vector;
        if (!(dados & kCampoElipse)) e.factor_elipse = viejo.estilo.factor_elipse;
        m.estilo = e;
        // The union keeps fields from both sections: a first one with colour and a second with
        // width end up giving both.
        m.campos = viejo.campos | dados;
        if (pon_significado(c_->datos, &m) != 0) r = -2;
        break;
      }
    } else if (pon_significado(c_->datos, &s_) != 0)
      r = -2;
  }
  // pon_significado made its own copies, so these are freed whether or not the section was stored.
  for (char16_t*& e : s_.etiqueta) {
    bv_free(e);
    e = nullptr;
  }
  s_ = Significado{};
  seccion_ = 0;
  return r;
}

int Lector::linea(std::string_view l) {
  size_t i = 0;
  while (i < l.size() && es_blanco(l[i])) ++i;
  // Blank and comment lines are skipped before the header test, so they may come ahead of the
  // header.
  if (i == l.size() || l[i] == '#') return 0;
  size_t j = i;
  while (j < l.size() && !es_blanco(l[j]) && l[j] != '#') ++j;
  std::string_view clave = l.substr(i, j - i);
  std::string_view resto = l.substr(j);
  std::string_view token;

  if (!cabecera_) {
    uint32_t version = 0;
    // Nine digits cannot overflow 32 bits. If the key is wrong the token stays empty and the loop
    // below does nothing.
    bool bien = clave == "-configuracion" && token_unico(resto, token) && token.size() <= 9;
    for (char ch : token) {
      if (ch < '0' || ch > '9') bien = false;
      version = version * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (!bien) return para(kCfgNoEsConfiguracion, formatea(texto_cfg(kTxtNoConfiguracion, idioma_), fichero_.c_str()));
    if (version > kCfgVersion)
      return para(kCfgDemasiadoReciente, formatea(texto_cfg(kTxtReciente, idioma_), version, fichero_.c_str()));
    if (version < kCfgVersionMinima)
      return para(kCfgDemasiadoAntigua, formatea(texto_cfg(kTxtAntigua, idioma_), version, fichero_.c_str()));
    c_->version = version;
    cabecera_ = true;
    return 0;
  }

  DatosConfiguracion* d = c_->datos;
  if (clave == "-tipo" || clave == "-subtipo") {
    // The previous section must be stored before s_ is reused; its failure, such as too many
    // meanings, ends the reading here.
    int r = termina_seccion();
    if (r != 0) return r;
    double v = 0;
    uint32_t k = 0;
    bool bien = token_unico(resto, token);
    if (bien && clave == "-subtipo" && token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
      bien = hexadecimal(token.substr(2), k);
    } else if (bien) {
      // The number must be whole and in range before the cast. -subtipo takes the full key, so
      // 12293 and 0x3005 name the same kind.
      bien = numero(token, v) && v >= 0 && v == std::floor(v) &&
             v <= (clave == "-tipo" ? double{kClaseMax} : 4294967295.0);
      k = bien ? static_cast<uint32_t>(v) : 0;
    }
    if (!bien) {
      // The keys of a section with a bad number are then passed over in silence, so one mistake
      // does not bring a warning for each line.
      seccion_ = 2;
      return aviso_clave(kTxtValor, clave) ? 0 : -2;
    }
    s_ = Significado{};
    // -tipo 3 gives key 0x3000, the class entry that the kinds 0x3001 to 0x3FFF fall back on.
    s_.clave = clave == "-tipo" ? k << 12 : k;
    seccion_ = 1;
    return 0;
  }

  // Common path of the style keys: a skipped section ignores them, no section brings a warning,
  // and otherwise lee must accept the line's single token.
  auto estilo = [&](uint32_t campo, auto&& lee) -> int {
    if (seccion_ == 2) return 0;
    if (seccion_ == 0) return aviso_clave(kTxtFuera, clave) ? 0 : -2;
    if (!token_unico(resto, token) || !lee(token)) return aviso_clave(kTxtValor, clave) ? 0 : -2;
    // The bit is set only after the value was accepted, so a refused one leaves the field to the
    // class or to the defaults.
    s_.campos |= campo;
    return 0;
  };
  auto positivo = [&](float& destino, bool cero_vale) {
    return [&destino, cero_vale, this](std::string_view t) {
      double v;
      // The bound keeps the value well inside the range of a float before the cast. Width and text
      // height must be above zero; size and ellipse factor may be zero.
      if (!numero(t, v) || !(cero_vale ? v >= 0 : v > 0) || v > 1e30) return false;
      destino = static_cast<float>(v);
      return true;
    };
  };

  if (clave == "es" || clave == "en" || clave == "it") {
    if (seccion_ == 2) return 0;
    if (seccion_ == 0) return aviso_clave(kTxtFuera, clave) ? 0 : -2;
    std::u16string t;
    int r = texto(resto, clave, t);
    // 0 means the text was refused with a warning and the line is skipped; a negative value stops
    // the reading.
    if (r <= 0) return r;
    // The same order as kIdiomas in the writer: Spanish 0, English 1, Italian 2.
    int k = clave == "es" ? 0 : clave == "en" ? 1 : 2;
    bool fallo = false;
    char16_t* copia = copia16(t.c_str(), &fallo);
    if (fallo) return -2;
    // A second label in the same language replaces the first, freed only once the new copy exists.
    bv_free(s_.etiqueta[k]);
    s_.etiqueta[k] = copia;
    return 0;
  }
  if (clave == "color")
    return estilo(kCampoColor, [&](std::string_view t) { return color(t, s_.estilo.color); });
  if (clave == "simbolo")
    return estilo(kCampoSimbolo, [&](std::string_view t) {
      static const char* const kNombres[] = {"ninguno", "cruz", "aspa", "circulo", "cuadrado", "triangulo", "punto"};
      for (uint32_t k = 0; k < 7; ++k)
        if (t == kNombres[k]) {
          // The position in the table is the stored value, so "cruz" gives 1.
          s_.estilo.simbolo = k;
          return true;
        }
      return false;
    });
  if (clave == "grosor") return estilo(kCampoGrosor, positivo(s_.estilo.grosor, false));
  if (clave == "tamano") return estilo(kCampoTamano, positivo(s_.estilo.tamano, true));
  if (clave == "texto") return estilo(kCampoTexto, positivo(s_.estilo.alto_texto, false));
  if (clave == "elipse") return estilo(kCampoElipse, positivo(s_.estilo.factor_elipse, true));
  if (clave == "vector")
    return estilo(kCampoVector, [&](std::string_view t) {
      double v;
      // Only the magnitude is bounded here; a negative or zero factor is accepted.
      if (!numero(t, v) || std::fabs(v) > 1e30) return false;
      s_.estilo.factor_vector = static_cast<float>(v);
      return true;
    });

  // Keys of the configuration as a whole (anywhere in the file).
  if (clave == "nombre") {
    std::u16string t;
    int r = texto(resto, clave, t);
    if (r <= 0) return r;
    bool fallo = false;
    char16_t* copia = copia16(t.c_str(), &fallo);
    if (fallo) return -2;
    // A repeated name replaces the earlier one. The open section stays open, as with the other
    // general keys.
    bv_free(c_->nombre);
    c_->nombre = copia;
    return 0;
  }
  if (clave == "fondo" || clave == "seleccion" || clave == "candidato") {
    uint32_t v = 0;
    if (!token_unico(resto, token) || !color(token, v)) return aviso_clave(kTxtValor, clave) ? 0 : -2;
    (clave == "fondo" ? d->color_fondo : clave == "seleccion" ? d->color_seleccion : d->color_candidato) = v;
    return 0;
  }
  if (clave == "ocultos") return conjunto(&d->ocultos, resto, clave);
  if (clave == "rotulados") return conjunto(&d->rotulados, resto, clave);
  // An unknown key is only a warning, and it is given even inside a skipped section.
  return aviso_clave(kTxtClave, clave) ? 0 : -2;
}

// c_ is cleared without being freed, so it must own nothing on entry. After an error it is empty
// again, but warnings already listed stay with the caller.
int Lector::lee(const char* bytes, size_t n) {
  std::memset(c_, 0, sizeof *c_);
  if (error_ != nullptr) error_[0] = 0;
  c_->datos = nuevos_datos();
  if (c_->datos == nullptr) return -2;
  c_->version = kCfgVersion;
  size_t i = 0;
  // A UTF-8 byte order mark would otherwise become part of the first key and spoil the header.
  if (n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) i = 3;
  int r = 0;
  while (r == 0 && i < n) {
    size_t j = i;
    while (j < n && bytes[j] != '\n') ++j;
    ++linea_;
    std::string_view l(bytes + i, j - i);
    // One carriage return is dropped, so files with CRLF line ends read the same.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // Refusing NUL bytes here lets the later code pass tokens on as C strings without their being
    // cut short.
    if (l.size() > kLineaMax || std::memchr(l.data(), 0, l.size()) != nullptr)
      r = para(kCfgErrorContenido, formatea(texto_cfg(kTxtLineaLarga, idioma_), linea_));
    else
      r = linea(l);
    // Steps over the line feed. A last line without one has j at n, and i passes n and ends the
    // loop.
    i = j + 1;
  }
  // Empty input, or input with only blanks and comments, reaches this point without a header.
  if (r == 0 && !cabecera_)
    r = para(kCfgNoEsConfiguracion, formatea(texto_cfg(kTxtNoConfiguracion, idioma_), fichero_.c_str()));
  // On success the last section is stored and may still fail. After an error the call is made only
  // to free the labels in s_, and r keeps the first error.
  if (r == 0) r = termina_seccion();
  else
    termina_seccion();
  if (r != 0) {
    free_Plotconfig(c_);
    return r;
  }
  return avisado_ ? kCfgLeidoConAvisos : kCfgLeido;
}

}  // namespace
}  // namespace plotconfig

using namespace plotconfig;

int lee_configuracion_memoria(const char* bytes, size_t n, ConfiguracionGrafico* nueva, TextoEnlazado** avisos,
                              char16_t* error, uint32_t idioma) {
  try {
    // Memory has no file name, so a text from texto_cfg stands in for it in the messages.
    Lector l(nueva, avisos, error, idioma, texto_cfg(kTxtGraficoIncrustado, idioma));
    int r = l.lee(bytes, n);
    if (r == 0 || r == kCfgLeidoConAvisos) nueva->origen = kOrigenGrafico;
    return r;
  } catch (const std::bad_alloc&) {
    free_Plotconfig(nueva);
    return -2;
  }
}

int carga_fichero_configuracion(const char16_t* ruta, ConfiguracionGrafico* nueva, TextoEnlazado** avisos,
                                char16_t* error, uint32_t idioma) {
  // Cleared at once, so the early returns leave an empty configuration and the bad_alloc handler
  // has valid pointers to free.
  std::memset(nueva, 0, sizeof *nueva);
  if (error != nullptr) error[0] = 0;
  try {
    std::string nombre;
    if (ruta != nullptr) grafico::ruta_utf8(grafico::nombre_de_ruta(ruta), nombre);
    char* datos = nullptr;
    size_t n = 0;
    // Of the results, 0 goes on, -2 is lack of memory and 5 a file over kCfgBytesMax; the others
    // are reported as a file that cannot be opened.
    int r = grafico::lee_fichero(ruta, kCfgBytesMax, &datos, &n);
    if (r == -2) return -2;
    if (r != 0) {
      if (error != nullptr)
        str16___str8(error, kCfgCapacidadError,
                     formatea(texto_cfg(r == 5 ? kTxtGrande : kTxtNoAbre, idioma), muestra(nombre).c_str()).c_str(),
                     nullptr);
      return r == 5 ? kCfgDemasiadoGrande : kCfgNoAbre;
    }
    Lector l(nueva, avisos, error, idioma, nombre);
    r = l.lee(datos, n);
    // The raw bytes can go now, because the configuration and the warnings hold their own copies.
    bv_free(datos);
    if (r == 0 || r == kCfgLeidoConAvisos) nueva->origen = kOrigenFichero;
    return r;
  } catch (const std::bad_alloc&) {
    free_Plotconfig(nueva);
    return -2;
  }
}

void free_linkedStrings(TextoEnlazado* lista) {
  while (lista != nullptr) {
    // Read before the node is freed, since the link lies inside it.
    TextoEnlazado* s = lista->siguiente;
    bv_free(lista->texto);
    bv_free(lista);
    lista = s;
  }
}

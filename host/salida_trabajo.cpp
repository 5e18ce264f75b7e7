// Job keys of the result files (salida_trabajo.h).
#include "salida_trabajo.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_common.h"

namespace host {
namespace {

// Translates the text values of a job's output keys into the bit masks, bytes and texts of
// OpcionesSalida. lee_opciones_salida writes defaults first and then lets the keys that are
// present override them, using bits_de for name lists and unidad for unit texts. The first bad
// value ends the reading with false, and fields set before it stay changed. Folder texts live in
// the CarpetasSalida while the options hold bare pointers into it, so the two must be kept
// together. idioma_del_entorno stands apart and reads the process environment.
struct Nombre {
  const char* nombre;
  uint32_t bits;
};

// File bits of OpcionesSalida by name.
const Nombre kFicheros[] = {
    {"res_tex", 1u << 2},   {"std", 1u << 3},        {"res_gra", 1u << 5},     {"ajs", 1u << 8},
    {"ori", 1u << 9},       {"ori_xml", 1u << 10},   {"intercambio", 1u << 11}, {"eo", 1u << 12},
    {"imaster", 1u << 13},  {"inf", 1u << 16},       {"html", 1u << 17},       {"bnf", 1u << 18},
    {"tex", 1u << 19},      {"camara_ajs", 1u << 24}, {"camara_tex", 1u << 25}, {"camara_ini", 1u << 27},
    {"camara_cmr", 1u << 28}, {"camara_cam", 1u << 29},
};
// Photograph and pair files (with "intercambio") and Image Master files (with "imaster").
const Nombre kPares[] = {{"vexo_rel", 1u << 0}, {"vexo_abs", 1u << 1}, {"vexo_abs2", 1u << 2}, {"patb_mod", 1u << 3},
                         {"patb_f", 1u << 4}, {"todo", 0x1Fu}};
const Nombre kImaster[] = {{"ext", 1u << 0}, {"pairlist", 1u << 1}, {"rel", 1u << 2}, {"imc", 1u << 3}, {"todo", 0xFu}};
// Sections of the text and HTML reports (ContenidoInforme).
const Nombre kSecciones[] = {
    {"res_fotos", 1u << 0},      {"res_apoyo", 1u << 1},     {"res_gpsins", 1u << 2},   {"res_control", 1u << 3},
    {"niveles", 1u << 4},        {"elevados", 1u << 5},      {"centros", 1u << 16},     {"puntos", 1u << 17},
    {"grupos", 1u << 18},        {"matrices", 1u << 19},     {"prec_centros", 1u << 20}, {"prec_puntos", 1u << 21},
    {"prec_grupos", 1u << 22},   {"resumen_centros", 1u << 23}, {"resumen_puntos", 1u << 24},
    {"residuos", 0x3Fu},         {"parametros", 0xF0000u},   {"precisiones", 0x1F00000u}, {"todo", 0x1FF003Fu},
};
// Sections of the statistics file (ContenidoEstadisticas).
const Nombre kEstadisticas[] = {
    {"niveles", 1u << 0},      {"prec_centros", 1u << 16}, {"prec_puntos", 1u << 17}, {"prec_grupos", 1u << 18},
    {"cov_centros", 1u << 19}, {"cor_centros", 1u << 20}, {"cov_puntos", 1u << 21},  {"cor_puntos", 1u << 22},
    {"precisiones", 0x70000u}, {"covarianzas", 0x780000u}, {"todo", 0x7F0001u},
};

// lee_opciones_salida looks up these same names. A key added there needs an entry here too, or
// clave_de_salida denies it.
const char* const kClaves[] = {"ficheros", "contenido_informe", "contenido_estadisticas", "carpeta_vexo",
                               "carpeta_patb", "carpeta_imaster", "carpeta_imc", "unidad_foto", "unidad_camara",
                               "unidad_terreno", "idioma_tex", "decimales", "pares", "imaster_ficheros",
                               "clase_pares", "orden_pares", "minimo_puntos_par", "rutas_relativas"};

// A list of names separated by commas or blanks ("none" or "" for none), or a number.
bool bits_de(const std::string& valor, const Nombre* tabla, size_t n, uint32_t& bits, std::string& error,
             const char* clave) {
  // Starting from zero makes a given list replace the default instead of adding to it: "tex" for
  // ficheros drops inf, html and std.
  bits = 0;
  // A leading digit selects the numeric form, so a table name must not begin with one. The number
  // is not checked against the table.
  if (!valor.empty() && (valor[0] >= '0' && valor[0] <= '9')) {
    char* fin = nullptr;
    // Base 0 accepts "0x1F" as 31 and reads a leading zero as octal, so "010" is 8.
    unsigned long v = std::strtoul(valor.c_str(), &fin, 0);
    if (*fin != '\0' || v > 0xFFFFFFFFul) {
      error = std::string("invalid value for ") + clave + ": " + valor;
      return false;
    }
    bits = static_cast<uint32_t>(v);
    return true;
  }
  size_t i = 0;
  while (i < valor.size()) {
    size_t j = valor.find_first_of(", \t", i);
    std::string palabra = valor.substr(i, j == std::string::npos ? std::string::npos : j - i);
    // Steps past one separator. In "inf, html" the comma ends "inf", the blank then gives an empty
    // word that is skipped, and "html" runs to the end.
    i = j == std::string::npos ? valor.size() : j + 1;
    // "none" adds nothing but does not cancel other names: "none,tex" gives the bit of tex.
    if (palabra.empty() || palabra == "none" || palabra == "ninguno") continue;
    bool hallado = false;
    for (size_t k = 0; k < n; ++k)
      if (palabra == tabla[k].nombre) {
        // Names combine by OR, so group names such as "residuos" may overlap single ones without
        // harm.
        bits |= tabla[k].bits;
        hallado = true;
      }
    if (!hallado) {
      error = std::string("unknown name for ") + clave + ": " + palabra;
      return false;
    }
  }
  return true;
}

// Stores a unit text in a fixed field of six UTF-16 units. Shorter texts are padded with zeros;
// one of exactly six fills the field and leaves no terminator.
bool unidad(const std::string& valor, char16_t destino[6], std::string& error, const char* clave) {
  std::u16string u = utf16_de_utf8(valor.c_str());
  if (u.size() > 6) {
    error = std::string(clave) + " holds at most 6 characters: " + valor;
    return false;
  }
  // Clears the previous text, since the field may already hold a longer default: "m" over "mm"
  // must not keep the second letter.
  std::memset(destino, 0, 6 * sizeof(char16_t));
  std::memcpy(destino, u.data(), u.size() * sizeof(char16_t));
  return true;
}

}  // namespace

bool clave_de_salida(const std::string& clave) {
  for (const char* c : kClaves)
    if (clave == c) return true;
  return false;
}

bool lee_opciones_salida(const std::map<std::string, std::string>& claves, OpcionesSalida& o, CarpetasSalida& c,
                         std::string& error) {
  // Null means the key is absent, which differs from an empty value: an absent "ficheros" keeps
  // the default mask, an empty one clears it.
  auto valor = [&](const char* k) -> const std::string* {
    auto it = claves.find(k);
    return it == claves.end() ? nullptr : &it->second;
  };
  o.ficheros = (1u << 16) | (1u << 17) | (1u << 3);
  o.contenido_informe = 0x1FF003Fu;
  o.contenido_estadisticas = 0x7F0001u;
  o.idioma_tex = 0xFF;
  // Fields given no default here, such as bits_pares, clase_par or the folder pointers, keep what
  // the caller put in them when their key is absent.
  if (!unidad("mm", o.unidad_foto, error, "unidad_foto") || !unidad("mm", o.unidad_medida, error, "unidad_camara") ||
      !unidad("m", o.unidad_terreno, error, "unidad_terreno"))
    return false;
  if (const std::string* v = valor("ficheros"))
    if (!bits_de(*v, kFicheros, std::size(kFicheros), o.ficheros, error, "ficheros")) return false;
  if (const std::string* v = valor("contenido_informe"))
    if (!bits_de(*v, kSecciones, std::size(kSecciones), o.contenido_informe, error, "contenido_informe")) return false;
  if (const std::string* v = valor("contenido_estadisticas"))
    if (!bits_de(*v, kEstadisticas, std::size(kEstadisticas), o.contenido_estadisticas, error,
                 "contenido_estadisticas"))
      return false;
  // Pairs each folder's owning string with the pointer that exposes it. The string is assigned
  // before its c_str() is taken, because assignment can move the buffer; changing the string later
  // would invalidate the pointer.
  const struct { const char* clave; std::u16string* texto; const char16_t** campo; } carpetas[] = {
      {"carpeta_vexo", &c.vexo, &o.dir_vexo}, {"carpeta_patb", &c.patb, &o.dir_patb},
      {"carpeta_imaster", &c.imaster, &o.dir_imaster}, {"carpeta_imc", &c.imc, &o.dir_imc}};
  for (const auto& k : carpetas) {
    if (const std::string* v = valor(k.clave)) {
      *k.texto = utf16_de_utf8(v->c_str());
      *k.campo = k.texto->c_str();
    }
  }
  const struct { const char* clave; char16_t* campo; } unidades[] = {
      {"unidad_foto", o.unidad_foto}, {"unidad_camara", o.unidad_medida}, {"unidad_terreno", o.unidad_terreno}};
  for (const auto& k : unidades)
    if (const std::string* v = valor(k.clave))
      if (!unidad(*v, k.campo, error, k.clave)) return false;
  if (const std::string* v = valor("idioma_tex")) {
    // 0xFF, chosen by "run", is also the default set above.
    const struct { const char* n; uint8_t b; } lenguas[] = {{"es", 0}, {"en", 1}, {"it", 2}, {"pt", 3}, {"run", 0xFF}};
    bool hallado = false;
    for (const auto& l : lenguas)
      if (*v == l.n) {
        o.idioma_tex = l.b;
        hallado = true;
      }
    if (!hallado) {
      error = "idioma_tex must be es, en, it, pt or run: " + *v;
      return false;
    }
  }
  // Both keys below can share this variable because bits_de zeroes it first.
  uint32_t b = 0;
  if (const std::string* v = valor("pares")) {
    if (!bits_de(*v, kPares, std::size(kPares), b, error, "pares")) return false;
    o.bits_pares = static_cast<uint8_t>(b);
  }
  if (const std::string* v = valor("imaster_ficheros")) {
    if (!bits_de(*v, kImaster, std::size(kImaster), b, error, "imaster_ficheros")) return false;
    o.bits_imaster = static_cast<uint8_t>(b);
  }
  const struct { const char* clave; uint8_t* campo; long maximo; } bytes[] = {
      {"clase_pares", &o.clase_par, 3}, {"minimo_puntos_par", &o.min_puntos_par, 255}};
  for (const auto& k : bytes)
    if (const std::string* v = valor(k.clave)) {
      char* fin = nullptr;
      long x = std::strtol(v->c_str(), &fin, 10);
      // The empty check is needed because strtol leaves fin on the terminator for an empty text,
      // which would otherwise pass as 0. Trailing characters, as in "12a", are refused.
      if (v->empty() || *fin != '\0' || x < 0 || x > k.maximo) {
        error = std::string("invalid value for ") + k.clave + ": " + *v + " (0 to " + std::to_string(k.maximo) + ")";
        return false;
      }
      *k.campo = static_cast<uint8_t>(x);
    }
  const struct { const char* clave; uint8_t* campo; } interruptores[] = {{"orden_pares", &o.orden_pares},
                                                                       {"rutas_relativas", &o.rutas_relativas}};
  for (const auto& k : interruptores)
    if (const std::string* v = valor(k.clave)) {
      if (*v == "si" || *v == "yes") {
        *k.campo = 1;
      } else if (*v == "no") {
        *k.campo = 0;
      } else {
        error = std::string(k.clave) + " must be si or no: " + *v;
        return false;
      }
    }
  if (const std::string* v = valor("decimales")) {
    // Up to nine signed settings, in the order of the output options' decimal bytes.
    std::vector<long> n;
    // Values are collected in a list first, so a bad entry or too many of them leaves the decimal
    // settings untouched.
    const char* p = v->c_str();
    while (*p != '\0') {
      char* fin = nullptr;
      long x = std::strtol(p, &fin, 10);
      // fin == p means no number was found, as with a leading comma; without this test the loop
      // would never advance. The range is that of int8_t.
      if (fin == p || x < -128 || x > 127) {
        error = "invalid value for decimales: " + *v;
        return false;
      }
      n.push_back(x);
      // Runs of commas and blanks count as one separator, so "2,,3" gives two values and cannot
      // skip a position.
      p = fin;
      while (*p == ',' || *p == ' ') ++p;
    }
    if (n.size() > 9) {
      error = "decimales holds at most 9 values: " + *v;
      return false;
    }
    // A short list replaces the first settings and leaves the rest as they were: "2,3" changes
    // entries 0 and 1.
    for (size_t i = 0; i < n.size(); ++i) o.decimales[i] = static_cast<int8_t>(n[i]);
  }
  return true;
}

int idioma_del_entorno() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(variable);
    // An empty variable counts as unset. The first one with text decides alone: LC_ALL "C" with
    // LANG "es_ES" gives 1.
    if (v == nullptr || v[0] == '\0') continue;
    // Two letters are compared, so "es_ES.UTF-8" and "es" both match.
    if (std::strncmp(v, "es", 2) == 0) return 0;
    if (std::strncmp(v, "it", 2) == 0) return 2;
    return 1;
  }
  return 1;
}

}  // namespace host

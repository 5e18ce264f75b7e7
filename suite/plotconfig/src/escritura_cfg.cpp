// The .cfg writer: the exact form the reader reads back to the same
// configuration (texts quoted with escapes, floats with 9 significant digits,
// only the style fields a meaning gives).
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "BVcrt.h"
#include "configuracion_interna.h"
#include "fichero_grafico.h"
#include "plotconfig.h"
#include "textos_cfg.h"

namespace plotconfig {
namespace {

// Composes the whole configuration in a string, then hands it out as a memory block or a file, so
// both outputs carry the same text. compone writes the header, the name and the general settings,
// then one section per meaning in stored key order. texto reserves three bytes per UTF-16 unit,
// the most UTF-8 needs, and escapes what would break a quoted line. Running out of memory is a
// bad_alloc inside and becomes -2 in the two public functions.
void texto(std::string& s, const char16_t* t) {
  size_t n = strlen16(t);
  std::string u(n * 3 + 1, '\0');
  u.resize(str8___str16(u.data(), u.size(), t, nullptr));
  s += '"';
  for (char ch : u) {
    switch (ch) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\t': s += "\\t"; break;
      case '\r': s += "\\r"; break;
      default:
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned char>(ch));
          s += b;
        } else
          s += ch;
    }
  }
  s += '"';
}

void linea_color(std::string& s, const char* clave, uint32_t c) {
  char b[48];
  std::snprintf(b, sizeof b, "%s %08X\n", clave, c);
  s += b;
}

void linea_real(std::string& s, const char* clave, float v) {
  char b[64];
  // Nine digits are enough for a finite float to come back unchanged: 0.1f is written as
  // 0.100000001.
  std::snprintf(b, sizeof b, "%s %.9g\n", clave, static_cast<double>(v));
  s += b;
}

void linea_conjunto(std::string& s, const char* clave, const ConjuntoTipos& c) {
  // An empty set gets no line, which the reader takes the same way because it starts with empty
  // sets.
  if (c.n == 0) return;
  s += clave;
  for (uint32_t i = 0; i < c.n; ++i) s += ' ' + std::to_string(c.claves[i]);
  s += '\n';
}

std::string compone(const DatosConfiguracion* d, const char16_t* nombre) {
  std::string s = "-configuracion " + std::to_string(kCfgVersion) + "\n";
  if (nombre != nullptr && nombre[0] != 0) {
    s += "nombre ";
    texto(s, nombre);
    s += '\n';
  }
  // Without data the text ends here, and reading it back gives the default colours.
  if (d == nullptr) return s;
  linea_color(s, "fondo", d->color_fondo);
  linea_color(s, "seleccion", d->color_seleccion);
  linea_color(s, "candidato", d->color_candidato);
  linea_conjunto(s, "ocultos", d->ocultos);
  linea_conjunto(s, "rotulados", d->rotulados);
  static const char* const kIdiomas[] = {"es", "en", "it"};
  // Indexed by the stored symbol value, in the same order as kNombres in Lector::linea; the two
  // tables must change together.
  static const char* const kSimbolos[] = {"ninguno", "cruz", "aspa", "circulo", "cuadrado", "triangulo", "punto"};
  for (uint32_t i = 0; i < d->n_significados; ++i) {
    const Significado& m = d->significados[i];
    char b[48];
    // 0x3000 is written as "-tipo 3" and 0x3005 as "-subtipo 0x3005": the class by its number, a
    // kind by its full key.
    if ((m.clave & 0xFFFu) == 0)
      std::snprintf(b, sizeof b, "\n-tipo %u\n", m.clave >> 12);
    else
      std::snprintf(b, sizeof b, "\n-subtipo 0x%X\n", m.clave);
    s += b;
    // Empty labels are left out because the reader refuses an empty text.
    for (int k = 0; k < 3; ++k)
      if (m.etiqueta[k] != nullptr && m.etiqueta[k][0] != 0) {
        s += kIdiomas[k];
        s += ' ';
        texto(s, m.etiqueta[k]);
        s += '\n';
      }
    if (m.campos & kCampoColor) linea_color(s, "color", m.estilo.color);
    // A value from 7 up has no name in the table, so its line is left out.
    if ((m.campos & kCampoSimbolo) && m.estilo.simbolo < 7) {
      s += "simbolo ";
      s += kSimbolos[m.estilo.simbolo];
      s += '\n';
    }
    if (m.campos & kCampoGrosor) linea_real(s, "grosor", m.estilo.grosor);
    if (m.campos & kCampoTamano) linea_real(s, "tamano", m.estilo.tamano);
    if (m.campos & kCampoTexto) linea_real(s, "texto", m.estilo.alto_texto);
    if (m.campos & kCampoVector) linea_real(s, "vector", m.estilo.factor_vector);
    if (m.campos & kCampoElipse) linea_real(s, "elipse", m.estilo.factor_elipse);
  }
  return s;
}

}  // namespace
}  // namespace plotconfig

using namespace plotconfig;

int escribe_configuracion_memoria(const DatosConfiguracion* datos, const char16_t* nombre, char** texto, size_t* n) {
  *texto = nullptr;
  *n = 0;
  try {
    std::string s = compone(datos, nombre);
    // The extra byte is for the terminator, which *n does not count. The block passes to the
    // caller.
    char* b = static_cast<char*>(bv_malloc(s.size() + 1));
    if (b == nullptr) return -2;
    std::memcpy(b, s.c_str(), s.size() + 1);
    *texto = b;
    *n = s.size();
    return 0;
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

int escribe_configuracion(const char16_t* ruta, const DatosConfiguracion* datos, const char16_t* nombre,
                          char16_t* mensaje, size_t capacidad, uint32_t idioma) {
  if (mensaje != nullptr && capacidad > 0) mensaje[0] = 0;
  try {
    // Composed before the file is opened, so running out of memory here does not touch the file.
    std::string s = compone(datos, nombre);
    grafico::EscrituraSegura f;
    bool bien = f.abre(ruta);
    if (bien) {
      f.escribe(s.data(), s.size());
      bien = f.cierra();
    }
    if (bien) return 0;
    grafico::mensaje_no_escribe(ruta, idioma, mensaje, capacidad);
    return kCfgNoAbre;
  } catch (const std::bad_alloc&) {
    return -2;
  }
}

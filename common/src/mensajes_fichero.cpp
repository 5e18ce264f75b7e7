// Trilingual file messages (see mensajes_fichero.h), joined with the runtime's
// bounded builder. The texts are the product's own wording, kept as users
// know them.
#include "mensajes_fichero.h"

#include "BVcrt.h"
#include "partes_ruta.h"

extern "C" {

// Each language takes the pieces in the same order: tipo, the quoted name, then tipo2 in the
// closing question. The value strbuild16 returns is dropped here, so the caller has only the
// buffer to read.
void mensaje_fichero_grande(char16_t* buffer, size_t capacidad, const char16_t* tipo, const char16_t* ruta,
                            const char16_t* tipo2, int idioma) {
  // The nombre member is an offset into ruta, so this points at the tail of the caller's string
  // without copying it.
  const char16_t* nombre = ruta + bvruta::partes_ruta(ruta).nombre;
  switch (idioma) {
    case 1:
      strbuild16(buffer, capacidad, nullptr, u"The ", tipo, u" file: '", nombre, u"' is too big. Is it surely a ",
                 tipo2, u" file ?", nullptr);
      break;
    case 2:
      strbuild16(buffer, capacidad, nullptr, u"Il file ", tipo, u": '", nombre,
                 u"' è troppo  grande. Sicuro che è un file di ", tipo2, u"?", nullptr);
      break;
    // Spanish serves 3, 0, negatives and every other value, so the buffer is always built.
    default:
      strbuild16(buffer, capacidad, nullptr, u"El fichero ", tipo, u": '", nombre,
                 u"' es demasiado grande. ¿Seguro que es un fichero de ", tipo2, u"?", nullptr);
      break;
  }
}

// Quotes ruta whole, unlike the function above, and hands back the result of strbuild16.
char16_t* mensaje_error_abrir(int codigo, char16_t* buffer, size_t capacidad, const char16_t* ruta, int idioma) {
  // The text before and after the path; the row order of the tables below must match the index i.
  struct Textos { const char16_t* antes; const char16_t* despues; };
  // Per code: English, Italian, Spanish.
  static const Textos grande[3] = {{u"The file: '", u"' is too big"},
                                   {u"Il file '", u"' è troppo  grande"},
                                   {u"El fichero '", u"' es demasiado grande"}};
  static const Textos no_existe[3] = {
      {u"The file '", u"' doesn't exist or cannot be opened for reading"},
      {u"Non esiste il file '", u"' o non può essere aperto per leggere"},
      {u"No existe el fichero '", u"' o no puede ser abierto para leer"}};
  static const Textos demasiados[3] = {
      {u"The file '", u"' couldn't be opened beacuse the operating system cannot open more files"},
      {u"Il file '", u"' non si può aprire perché il sistema operativo non può aprire piú file"},
      {u"El fichero '", u"' no se puede abrir porque el sistema operativo no puede abrir más ficheros"}};
  static const Textos desconocido[3] = {{u"Unknown error while trying to open the file '", u"'"},
                                        {u"Errore sconosciuto al tentare di apprire il file '", u"'"},
                                        {u"Error desconocido al intentar abrir el fichero '", u"'"}};
  // Any idioma gives 0, 1 or 2, so i cannot leave the three-row tables.
  const int i = idioma == 1 ? 0 : idioma == 2 ? 1 : 2;
  const Textos* t;
  // For example, codigo -4 with idioma 2 picks no_existe[1], the Italian row.
  switch (codigo) {
    case -2: t = grande; break;
    case -3: case -4: case -6: t = no_existe; break;
    case -5: t = demasiados; break;
    // Also catches 0 and positive codes, so t is always set before it is read.
    default: t = desconocido; break;
  }
  return strbuild16(buffer, capacidad, nullptr, t[i].antes, ruta, t[i].despues, nullptr);
}

}  // extern "C"

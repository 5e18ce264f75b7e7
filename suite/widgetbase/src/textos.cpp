// The library's numbered global texts in three languages, and text 0
// composed with a file name.
#include <string>

#include "widgetbase.h"

namespace {

// Looks up interface texts by number in a fixed table with one column per language. A number
// missing from the table yields an empty string, never null, so callers can use the result
// directly. The composing function runs the same lookup and appends its argument in a buffer kept
// per thread.
struct Texto {
  int numero;
  const char16_t* t[3];
};

const Texto kTextos[] = {
    {0, {u"No se puede abrir el fichero ", u"The file cannot be opened: ", u"Impossibile aprire il file "}},
    {10, {u"Idioma", u"Language", u"Lingua"}},
    {11, {u"&Archivo", u"&File", u"&File"}},
    {14, {u"&Selección", u"&Selection", u"&Selezione"}},
    {16, {u"&Opciones", u"&Options", u"&Opzioni"}},
    {17, {u"Salir", u"Exit", u"Esci"}},
    {18, {u"Abrir gráfico...", u"Open graphic...", u"Apri grafico..."}},
    {19, {u"Cerrar gráfico", u"Close graphic", u"Chiudi grafico"}},
    {25, {u"Abrir configuración...", u"Open configuration...", u"Apri configurazione..."}},
    {26, {u"Guardar configuración...", u"Save configuration...", u"Salva configurazione..."}},
    {29, {u"Exportar", u"Export", u"Esporta"}},
    {39, {u"Ayuda", u"Help", u"Aiuto"}},
};

}  // namespace

BV_EXPORT const char16_t* _getG_texto(uint32_t idioma, int numero) {
  // Languages above 2 fall back to column 0: idioma 7 with numero 17 gives "Salir".
  const uint32_t i = idioma < 3 ? idioma : 0;
  for (const auto& t : kTextos)
    if (t.numero == numero) return t.t[i];
  return u"";
}

BV_EXPORT const char16_t* _getG_compose_texto(uint32_t idioma, int numero, const char16_t* argumento) {
  // The returned pointer holds only until this thread's next call, which rewrites the buffer.
  thread_local std::u16string compuesto;
  compuesto = _getG_texto(idioma, numero);
  if (argumento) compuesto += argumento;
  return compuesto.c_str();
}

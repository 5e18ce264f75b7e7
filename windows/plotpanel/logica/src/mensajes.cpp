// The viewer panel's own texts in three languages: MensajesPanel (kept byte
// for byte, typos included: stored files and users' habits may rely on them),
// the dialog filters, the load-result texts and the frames of a
// configuration file's messages.
#include <cstring>
#include <string>

#include "BVcrt.h"
#include "fichero_grafico.h"
#include "panel_mensajes.h"
#include "plotload.h"

namespace plotpanel {

namespace {

// Texts are picked from constant tables by number and language, where 0 is Spanish, 1 English and
// 2 Italian, and another language number falls back to Spanish. The lookups hand out pointers to
// literals, which must not be freed. A load result is first sorted into a kind of notice and,
// where a text of this table applies, translated into a message number. The message of a
// configuration file is the exception: it is built at run time and returned in memory the caller
// owns.
uint32_t idioma_valido(uint32_t i) { return i <= 2 ? i : 0; }

// The row is the message number used by callers as a bare figure, so rows must keep their order:
// aviso_carga relies on rows 3, 4, 5, 7, 8 and 9, and the trees on row 10.
const char16_t* const kMensajes[kMensajesPanel][3] = {
    {u"Gráfico", u"Graphic", u"Grafico"},  // 0
    {u"Acerca de Gráfico", u"About Graphic", u"Su grafico"},  // 1
    {u"Abrir un gráfico", u"Open a graphic file", u"Aprire un grafico"},  // 2
    {u"No es un fichero de gráfico de Belvane", u"It is not an Belvane grafic file", u"Non è un file di grafico di Belvane"},  // 3
    {u"La versión de este fichero de gráfico es demasiado reciente para poder abrilo con este visor", u"The version of this graphic file is too recent to be opened with this viewer", u"La versione di questo file di grafico è troppo recente per potere aprirlo con questo visore"},  // 4
    {u"La versión de este fichero de gráfico es muy antigua. No se puede leer", u"The version of this graphic file is too old. It cannot be read", u"La versione di questo file di grafico è troppo antica. Non si può leggere"},  // 5
    {u"La versión de este fichero de gráfico es demasiado antigua. Debe transformarse a la versión actual.\n¿Desea transformarlo?", u"The version of this graphic file is too old. It should be transformed to the current version before opening.\nDo you wish to transform it?", u"La versione di questo file di grafico è troppo antica. Deve essere trasformato alla versione attuale.\nVuol trasformarlo?"},  // 6
    {u"No hay memoria suficiente para cargar el gráfico", u"Not enough memory to load the graphic", u"Non c'è memoria abbastanza per caricare il grafico"},  // 7
    {u"Error en el fichero de gráfico. Algún elemento está mal", u"Error within the graphic file. Some element is wrong", u"Errore nel file di grafico. Qualche elemento del file è erroneo"},  // 8
    {u"Error en la lectura del fichero de gráfico", u"Error reading the graphic file", u"Errore nella lettura del file di grafico"},  // 9
    {u"El programa se ha quedado sin memoria", u"Run out of memory", u"La memoria è esaurita"},  // 10
    {u"Guardar el gráfico como... ", u"Save the graphic as ...", u"Salvare il grafico como... "},  // 11
    {u"Opciones de guardado", u"Saving options", u"Opzioni per salvare"},  // 12
    {u"Seleccionar", u"Select", u"Seleziona"},  // 13
    {u"Eliminar la configuración activa", u"Remove de current configuration", u"Elimina la configurazione attiva"},  // 14
};

// Description, pattern, each ended by a zero unit, and a final zero unit (the
// literal's own terminator).
const char16_t* const kFiltros[4][3] = {
    {u"Gráficos Belvane (*.gra)\0*.gra\0", u"Belvane grafics(*.gra)\0*.gra\0", u"Grafico di Belvane (*.gra)\0*.gra\0"},
    {u"Configuraciones del gráfico (*.cfg)\0*.cfg\0", u"Graphic configurations (*.cfg)\0*.cfg\0",
     u"Configurazioni del grafico (*.cfg)\0*.cfg\0"},
    {u"Ficheros PostScript (*.ps, *.eps)\0*.ps;*.eps\0", u"PostScript files (*.ps, *.eps)\0*.ps;*.eps\0",
     u"File PostScript (*.ps, *.eps)\0*.ps;*.eps\0"},
    {u"Ficheros dxf de AutoCad (*.dxf)\0*.dxf\0", u"AutoCad dxf files (*.dxf)\0*.dxf\0",
     u"File dxf di AutoCad (*.dxf)\0*.dxf\0"},
};

// Load result above 100: the graphic is shown, something it came with was not.
const char16_t* const kCargaConAvisos[3] = {
    u"El gráfico se ha cargado, pero alguna de las configuraciones que traía no se pudo leer y se ha descartado",
    u"The graphic was loaded, but a configuration it came with could not be read and was left out",
    u"Il grafico è stato caricato, ma una delle configurazioni che portava non si è potuta leggere ed è stata "
    u"scartata"};

// The frame of a configuration file's messages (the Spanish one as it always was).
const char16_t* const kAdemas[3] = {
    u"\n\nAdemás, antes de que se detuviese la lectura del fichero, se habían producido los siguientes errores:\n\n",
    u"\n\nMoreover, before the reading of the file stopped, the following errors had occurred:\n\n",
    u"\n\nInoltre, prima che la lettura del file si interrompesse, si erano prodotti i seguenti errori:\n\n"};
// Heads the warnings when the file gave no error; after an error, kAdemas joins them to it
// instead.
const char16_t* const kErrores[3] = {
    u"Se produjeron los siguientes errores en la lectura del fichero de configuración:\n\n",
    u"The following errors occurred while reading the configuration file:\n\n",
    u"Durante la lettura del file di configurazione si sono prodotti i seguenti errori:\n\n"};

}  // namespace

// A number out of range gives an empty string, not null, so the result can be shown as it is.
const char16_t* mensaje_panel(uint32_t n, uint32_t idioma) {
  return n < kMensajesPanel ? kMensajes[n][idioma_valido(idioma)] : u"";
}

// A value above the last filter falls back to the first row, the graphic files.
const char16_t* filtro_dialogo(FiltroDialogo f, uint32_t idioma) {
  return kFiltros[f <= kFiltroDxf ? uint32_t{f} : 0u][idioma_valido(idioma)];
}

// Counts the units of a double-zero-ended list, both final zeros included, as needed to copy it
// whole. For a, b, 0, c, 0, 0 the loop stops at index 4 and the result is 6. The list must really
// end in two zeros, as nothing else stops the scan.
size_t longitud_filtro(const char16_t* f) {
  size_t n = 0;
  while (f[n] != 0 || f[n + 1] != 0) ++n;
  return n + 2;
}

// Sorts a load result; `*texto` is set just for kMensaje and kMensajeSigue and stays null for the
// other kinds.
AvisoCarga aviso_carga(int r, uint32_t idioma, const char16_t** texto) {
  *texto = nullptr;
  if (r == 0 || r == kCargaConPredeterminada) return AvisoCarga::kNinguno;
  // These two results show nothing, but are told apart from success so that the caller can act on
  // them.
  if (r == 10 || r == -1) return AvisoCarga::kSilencio;
  // Must come before the translation below, whose last branch would report these results as a read
  // error.
  if (r > 100) {
    *texto = kCargaConAvisos[idioma_valido(idioma)];
    return AvisoCarga::kMensajeSigue;
  }
  // No text is given here: the returned kind itself tells the caller which one to use.
  if (r == 6) return AvisoCarga::kTextoGlobal0;
  // For example, result 8 gives message 4 (version too recent) and -2 gives 7 (no memory). A
  // result not listed, such as 12, ends in 9, the general read error.
  uint32_t n = r == -2 ? 7 : r == 7 ? 3 : r == 8 ? 4 : r == 9 ? 5 : r == 16 || r == 17 ? 8 : 9;
  *texto = mensaje_panel(n, idioma);
  return AvisoCarga::kMensaje;
}

// Hands back the caller's own buffer so that the call can be used directly as a text argument.
char16_t* texto_no_escribe(const char16_t* ruta, uint32_t idioma, char16_t* buf, size_t capacidad) {
  grafico::mensaje_no_escribe(ruta, idioma, buf, capacidad);
  return buf;
}

// Null has two meanings, told apart by `*sin_memoria`: false when there was nothing to report,
// true when memory ran out. The entries of `avisos` must not be null, as they are appended
// unchecked.
char16_t* compone_mensaje_configuracion(const char16_t* error, const char16_t* const* avisos, uint32_t n_avisos,
                                        uint32_t idioma, bool* sin_memoria) {
  *sin_memoria = false;
  // Done once here because the frames below are indexed directly with it.
  idioma = idioma_valido(idioma);
  bool hay_error = error != nullptr && error[0] != 0;
  if (!hay_error && n_avisos == 0) return nullptr;
  std::u16string s;
  // Growing the string can throw; the exception is turned into the flag so that none leaves this
  // function.
  try {
    if (hay_error) s += error;
    if (n_avisos > 0) {
      // With an error and two warnings the text is the error, the kAdemas frame, then each warning
      // on its own line. Without an error it starts at the kErrores frame.
      s += hay_error ? kAdemas[idioma] : kErrores[idioma];
      for (uint32_t i = 0; i < n_avisos; ++i) {
        s += avisos[i];
        s += u'\n';
      }
    }
  } catch (...) {
    *sin_memoria = true;
    return nullptr;
  }
  // The text is copied out of the string into bv_malloc memory because the caller releases it with
  // bv_free.
  auto* r = static_cast<char16_t*>(bv_malloc((s.size() + 1) * sizeof(char16_t)));
  if (r == nullptr) {
    *sin_memoria = true;
    return nullptr;
  }
  // The extra unit copies the terminator that c_str() guarantees.
  std::memcpy(r, s.c_str(), (s.size() + 1) * sizeof(char16_t));
  return r;
}

}  // namespace plotpanel

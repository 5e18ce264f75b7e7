// Texts of the .cfg reader and writer in three languages.
#include "textos_cfg.h"

#include "configuracion_interna.h"

namespace plotconfig {

namespace {

// Holds the message table of the .cfg reader and writer and looks texts up in it by message and
// language. Rows are matched to TextoCfg by position alone, so a new or moved enumerator needs its
// row at the same place; a row left out at the end still compiles and yields null pointers. The
// three forms of a row must take the same printf arguments in the same order, because the caller
// cannot tell which language it got.
const char* const kTextos[kNumTextosCfg][3] = {
    {"No se puede abrir o leer el fichero '%s'", "The file '%s' cannot be opened or read",
     "Il file '%s' non si può aprire o leggere"},
    {"'%s' no es un fichero de configuración del gráfico", "'%s' is not a graphic configuration file",
     "'%s' non è un file di configurazione del grafico"},
    {"La versión %u del fichero de configuración '%s' es demasiado reciente para este visor",
     "Version %u of the configuration file '%s' is too recent for this viewer",
     "La versione %u del file di configurazione '%s' è troppo recente per questo visore"},
    {"La versión %u del fichero de configuración '%s' es demasiado antigua. No se puede leer",
     "Version %u of the configuration file '%s' is too old. It cannot be read",
     "La versione %u del file di configurazione '%s' è troppo antica. Non si può leggere"},
    {"El fichero de configuración '%s' es demasiado grande", "The configuration file '%s' is too big",
     "Il file di configurazione '%s' è troppo grande"},
    {"línea %u: demasiado larga o con un byte nulo", "line %u: too long or holding a NUL byte",
     "riga %u: troppo lunga o con un byte nullo"},
    {"línea %u: demasiados tipos", "line %u: too many types", "riga %u: troppi tipi"},
    {"línea %u: clave desconocida '%s'", "line %u: unknown key '%s'", "riga %u: chiave sconosciuta '%s'"},
    {"línea %u: valor no válido para '%s'", "line %u: invalid value for '%s'", "riga %u: valore non valido per '%s'"},
    {"línea %u: '%s' fuera de una sección de tipo", "line %u: '%s' outside a type section",
     "riga %u: '%s' fuori da una sezione di tipo"},
    {"línea %u: texto de más de 255 caracteres", "line %u: text longer than 255 characters",
     "riga %u: testo di più di 255 caratteri"},
    {"configuración del gráfico", "configuration of the graphic", "configurazione del grafico"},
};

}  // namespace

// The language goes through idioma_valido before it serves as column, while t is used as it comes
// and must be below kNumTextosCfg. For example, kTxtClave is 7, and with column 1 gives "line %u:
// unknown key '%s'". The result points to a string literal, so callers neither free nor modify it.
const char* texto_cfg(TextoCfg t, uint32_t idioma) { return kTextos[t][idioma_valido(idioma)]; }

}  // namespace plotconfig

// MensajesSemejanza: one table of UTF-16 texts per language (mensajes_semejanza.h).
#include "mensajes_semejanza.h"

namespace ptransform {
namespace {

// The rows follow the language numbers 0, 1 and 2, and the columns follow EntradaMensaje by
// position alone, so a new entry must go in at the same place in all three rows. A row with too
// few texts still compiles and leaves null pointers at its end. Entries 2, 3, 13, 14 and 15 end in
// a colon and a blank because a detail is appended to them; keep that ending when a text changes.
// Entry 11 is two adjacent literals joined by the compiler, so a comma between them would shift
// every later message by one.
const char16_t* const kTextos[3][kNumMensajes] = {
    {
        u"de referencia",
        u"a transformar",
        u"Error en el fichero de referencia: ",
        u"Error en el fichero a transformar: ",
        u"Cálculo terminado",
        u"Memoria insuficiente para el cálculo",
        u"Insuficiente número de puntos en común para calcular la transformación",
        u"No pueden ser fijas las coordenadas de ambos conjuntos",
        u"de puntos y/o centros de proyección",
        u"La transformación no converge: no se ha obtenido una solución válida",
        u"Geometría degenerada: no se puede calcular la transformación con estos puntos comunes",
        u"No se pueden pasar todos los puntos del fichero de referencia al sistema rectangular local: hay puntos "
        u"fuera del sistema de coordenadas",
        u"El sistema de coordenadas del fichero de referencia no es válido",
        u"No se ha podido escribir el fichero: ",
        u"No se escribe el fichero porque es uno de los ficheros de entrada: ",
        u"Nombre repetido en el fichero a transformar, solo se empareja el primero: ",
        u"Argumentos no válidos",
        u"Las precisiones a priori de los elementos comunes deben ser números distintos de cero",
    },
    {
        u"reference",
        u"'to be transformed'",
        u"Error in the reference file: ",
        u"Error in the file to be transformed: ",
        u"Calculation finished",
        u"Not enough memory for the adjustment",
        u"Not enough common points to calculate the transformation",
        u"The coordinates of both sets cannot be fixed",
        u"points and/or projection centers",
        u"The transformation does not converge: no valid solution was found",
        u"Degenerate geometry: the transformation cannot be calculated from these common points",
        u"Not every point of the reference file can be moved to the local rectangular system: some points lie "
        u"outside the coordinate system",
        u"The coordinate system of the reference file is not valid",
        u"The file could not be written: ",
        u"The file is not written because it is one of the input files: ",
        u"Repeated name in the file to be transformed, only the first one is paired: ",
        u"Invalid arguments",
        u"The a priori precisions of the common elements must be non-zero numbers",
    },
    {
        u"di riferimento",
        u"da trasformare",
        u"Errore nel file di riferimento: ",
        u"Errore nel file da trasformare: ",
        u"Calcolo finito",
        u"Memoria insuficente per il calcolo",
        u"Non ci sono abbastanza punti comuni per calcolare la trasformazione",
        u"Non possono essere fisse le coordinate dei due insiemi",
        u"di punti e/o centri di proiezione",
        u"La trasformazione non converge: non si è ottenuta una soluzione valida",
        u"Geometria degenere: non si può calcolare la trasformazione con questi punti comuni",
        u"Non tutti i punti del file di riferimento si possono passare al sistema rettangolare locale: ci sono "
        u"punti fuori del sistema di coordinate",
        u"Il sistema di coordinate del file di riferimento non è valido",
        u"Non si è potuto scrivere il file: ",
        u"Il file non si scrive perché è uno dei file di ingresso: ",
        u"Nome ripetuto nel file da trasformare, si accoppia solo il primo: ",
        u"Argomenti non validi",
        u"Le precisioni a priori degli elementi comuni devono essere numeri diversi da zero",
    },
};

}  // namespace

// The pointer returned refers to a literal with static lifetime: the caller neither frees it nor
// has to copy it to keep it.
const char16_t* mensaje_semejanza(int e, int idioma) {
  // An entry outside 0 to kNumMensajes - 1 gives an empty text, not null, so the result can be
  // read without a test. With 18 entries, 17 is the last one served, and both 18 and -1 give the
  // empty text.
  if (e < 0 || e >= kNumMensajes) return u"";
  // Any language other than 1 or 2 falls back to row 0: 7 and -1 both read the Spanish text, and
  // no value of idioma can index past the table.
  return kTextos[idioma == 1 || idioma == 2 ? idioma : 0][e];
}

}  // namespace ptransform

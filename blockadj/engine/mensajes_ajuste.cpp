// The run's messages in three languages (mensajes_ajuste.h). Texts are quoted
// exactly, trailing blanks and line feeds included: hosts and tests compare them.
#include "mensajes_ajuste.h"

namespace blockadj {
namespace {

// Holds the user texts in one constant table indexed by language and message number, and hands
// them out as pointers to string literals. Every lookup first passes the language through
// idioma_de, which turns anything but 1 and 2 into 0, so both tables are indexed within their
// three rows. A caller either asks for one text through mensaje, which also checks the number, or
// takes a whole row through tabla_mensajes and indexes it unaided. Many entries are fragments to
// be joined around a name, so their leading and trailing blanks belong to the sentence. Nothing is
// allocated or modified at run time, and no order of calls is needed.
constexpr const char16_t* kMensajes[3][kNumeroMensajes] = {
    {
        u"Error interno del programa en el ajuste del bloque",  // 0
        u"Leyendo ficheros y organizando datos",  // 1
        u"El fotograma ",  // 2
        u" está repetido",  // 3
        u"Los datos del fichero de cámara no se corresponden con las fotocoordenadas de este trabajo.\n\n",  // 4
        u"El área abarcada por las fotocoordenadas es mucho menor que la indicada en el fichero de cámara\n",  // 5
        u"El área abarcada por las fotocoordenadas es mucho mayor que la indicada en el fichero de cámara.\n",  // 6
        u"¿Hay tal vez una confusión entre unidades: píxeles, milímetros, micras, etc.?",  // 7
        u"El centro de proyección ",  // 8
        u"El punto ",  // 9
        u" está repetido en el fichero de valores aproximados",  // 10
        u"El punto de apoyo o control ",  // 11
        u"El centro de proyección gps/ins ",  // 12
        u"Nada que calcular",  // 13
        u"Si no existen datos GPS de los centros de proyección, Belvane no permite calcular con menos de 2 puntos de apoyo planimétrico y 3 de apoyo altimétrico o viceversa",  // 14
        u"Las coordenadas del punto o centro de proyección ",  // 15
        u" son anormalmente grandes (punto fuera de la Tierra)",  // 16
        u"Todos los fotogramas deben tener al menos tres puntos observados y debe haber al menos tres puntos que o bien estén observados en al menos dos fotogramas o bien sean puntos de apoyo.",  // 17
        u"Belvane no permite calcular con menos de 3 puntos de apoyo o centros de proyeción conocidos (GPS)",  // 18
        u"",  // 19
        u"Ajuste alterno",  // 20
        u"Error en el ajuste del bloque",  // 21
        u"Ajuste: Paso ",  // 22
        u"\n\nPruebe con Mínimo cuadrático",  // 23
        u"Calculando precisiones",  // 24
        u"Últimos pasos",  // 25
        u"Algún punto calculado se sale fuera de la Tierra. Puede ser un error interno del programa",  // 26
        u"Cálculo terminado",  // 27
        u"Memoria insuficiente para el cálculo",  // 28
        u"Error desconocido",  // 29
        u"Hay varios puntos de apoyo repetidos. Están listados en el fichero ",  // 30
        u"apoyo_repetidos.txt",  // 31
        u"Error en la escritura de alguno de los ficheros de salida",  // 32
        u"",  // 33
        u"En el fotograma ",  // 34
        u", el punto ",  // 35
        u"Error en el fichero de valores aproximados: ",  // 36
        u"Falta la marca ",  // 37
        u" que indica el comienzo ",  // 38
        u"de los centros de proyección",  // 39
        u"de los puntos",  // 40
        u"Error en el fichero de fotogramas: ",  // 41
        u"de fotogramas",  // 42
        u"Error en el fichero de cámara",  // 43
        u"de cámara",  // 44
        u"Error en el fichero de valores aproximados: ",  // 45
        u"de valores aproximados",  // 46
        u"Error en el fichero de apoyo: ",  // 47
        u"de apoyo",  // 48
        u"Error en el fichero de GPS/INS: ",  // 49
        u"de GPS/INS",  // 50
        u"",  // 51
    },
    {
        u"Program internal error at the block adjustment",  // 0
        u"Reading the files and orginizing the data",  // 1
        u"The photograph ",  // 2
        u" appears twice",  // 3
        u"The data from the camera file does not correspond with the photo coordinates of this work.\n\n",  // 4
        u"The area covered by the photo coordinates is much smaller than the area specified in the camera file.\n",  // 5
        u"The area covered by the photo coordinates is much larger than the area specified in the camera file.\n",  // 6
        u"Is there maybe a confusion between units: pixels, millimeters, microns, etc.?",  // 7
        u"The projection centre ",  // 8
        u"The point ",  // 9
        u" appears twice in the approximate values file",  // 10
        u"The control or check point ",  // 11
        u"The gps/ins projection centre ",  // 12
        u"Nothing can be calculated",  // 13
        u"If there is no GPS data of projection centres, Belvane cannot calculate with less than 2 planimetric and 3 altimetric control points, or vice versa",  // 14
        u"The coordinates of the point or projection center ",  // 15
        u" are abnormaly large (point out of the Earth)",  // 16
        u"Every photograph must have at least three measured points and there must be at least three points which either are measured in three photographs or are control points.",  // 17
        u"Belvane cannot calculate with less than 3 control points or known projection centers (GPS)",  // 18
        u"",  // 19
        u"Split adjustment",  // 20
        u"Error in the block adjustment",  // 21
        u"Adjustment: Step ",  // 22
        u"\n\nTry Least squares",  // 23
        u"Computing precisions",  // 24
        u"Last steps",  // 25
        u"Some of the computed points falls out of Earth. This may be an internal error of the program",  // 26
        u"Calculation finished",  // 27
        u"Not enough memory for the adjustment",  // 28
        u"Unknown error",  // 29
        u"There are several control points that appear more than once in the control file, they are listed in the file ",  // 30
        u"apoyo_repetidos.txt",  // 31
        u"Error in the writing of one or more of the output files",  // 32
        u"",  // 33
        u"In the photograph ",  // 34
        u", the point ",  // 35
        u"Error in the approximate values file: ",  // 36
        u"The key ",  // 37
        u" that marks the beginning ",  // 38
        u"of the projection centers is missing",  // 39
        u"of the points is missing",  // 40
        u"Error in the photographs file: ",  // 41
        u"photographs",  // 42
        u"Error in the camera file: ",  // 43
        u"camera",  // 44
        u"Error in the approximate values file: ",  // 45
        u"approximate values",  // 46
        u"Error in the control file: ",  // 47
        u"control",  // 48
        u"Error in the GPS/INS file: ",  // 49
        u"GPS/INS",  // 50
        u"",  // 51
    },
    {
        u"Errore interno del programma nella compensazione del blocco",  // 0
        u"Leggendo i file e organizando i dati",  // 1
        u"Il fotogramma ",  // 2
        u" compare due volte",  // 3
        u"I dati del file di camera non corrispondino con le coordinate immagine di questo lavoro.\n\n",  // 4
        u"L'area abbracciata dalle coordinate immagine è molto più piccola che quella specificata nel file di camera.\n",  // 5
        u"L'area abbracciata dalle coordinate immagine è molto maggiore che quella specificata nel file di camera.\n",  // 6
        u"C'è forse una confusione fra le unità: pixel, millimetri, micron, etc.?",  // 7
        u"Il centro di proiezione ",  // 8
        u"Il punto ",  // 9
        u" compare due volte nel file di valori approssimati",  // 10
        u"Il punto di appoggio o controllo ",  // 11
        u"Il centro di proiezione gps/ins ",  // 12
        u"Niente che calcolare",  // 13
        u"Se non esistono dati di GPS dei centri di proiezione, Belvane non permette di calcolare con meno di 2 punti di appoggio planimetrico e 3 di appoggio altimetrico o viceversa",  // 14
        u"Le coordinate del punto o centro di proiezione ",  // 15
        u" sono anormalmente grande (punto al di fuora della Terra)",  // 16
        u"Tutti i fotogrammi devono avere al meno tre punti osservati e devono essere al meno tre punti che compaiano in al meno due fotogrammi oppure siano punti di appoggio.",  // 17
        u"Belvane non permette di calcolare con meno di 3 punti di appoggio o centri di proiezione conosciuti (GPS)",  // 18
        u"",  // 19
        u"Compensazione alterna",  // 20
        u"Errore nella compensazione del blocco",  // 21
        u"Compensazione: Passo ",  // 22
        u"\n\nProva Minimi quadrati",  // 23
        u"Calcolando precisioni",  // 24
        u"Ultimi passi",  // 25
        u"Qualche punto calcolato si trova al di fuora della Terra. Può essere un errore interno dal programma",  // 26
        u"Calcolo finito",  // 27
        u"Memoria insuficente per il calcolo",  // 28
        u"Errore sconosciuto",  // 29
        u"Ci sono qualche punti di appoggio ripetuti. Essi sono listate nel file ",  // 30
        u"apoyo_repetidos.txt",  // 31
        u"Errore nella scritura di qualche file di uscita",  // 32
        u"",  // 33
        u"Nel fotogramma ",  // 34
        u", il punto ",  // 35
        u"Errore nel file di valori approssimati: ",  // 36
        u"Manca il segno ",  // 37
        u" che  indica l'inizio ",  // 38
        u"dei centri di proiezione",  // 39
        u"dei punti",  // 40
        u"Errore nel file di fotogrammi: ",  // 41
        u"di fotogrammi",  // 42
        u"Errore nel file di camera",  // 43
        u"di camera",  // 44
        u"Errore nel file di valori approssimati: ",  // 45
        u"di valori approssimati",  // 46
        u"Errore nel file di apoggio: ",  // 47
        u"di appoggio",  // 48
        u"Errore nel file di GPS/INS: ",  // 49
        u"di GPS/INS",  // 50
        u"",  // 51
    },
};

// Kept outside kMensajes, so a change here moves no message number. The rows follow the same
// language order as the big table because idioma_de serves both: a fourth language would need a
// row in each of them and a wider test in idioma_de. The texts start in lower case and carry no
// line feed, so a caller that shows one after another text has to supply the separation.
constexpr const char16_t* kEnCurso[3] = {
    u"ya hay un ajuste de bloque en curso",
    u"a block adjustment is already running",
    u"è già in corso una compensazione del blocco",
};

// Reduces any integer to a valid row: 1 and 2 pass, everything else becomes 0, the Spanish row. So
// 0, -1 and 7 all give Spanish, and no language value can index outside the tables or produce an
// error. The fallback is silent; a caller that must reject an unknown language has to test it
// before the call.
int idioma_de(int idioma) { return (idioma == 1 || idioma == 2) ? idioma : 0; }

}  // namespace

// Returns a pointer to a literal with static lifetime, so the caller may keep it but must neither
// free it nor write to it. The result is not null for the numbers of the table, nor for numbers
// outside it. Example: mensaje(7, 3) falls back to row 0 and gives " está repetido" with its
// leading blank, ready to follow a photograph's name.
const char16_t* mensaje(int idioma, int n) {
  // The number is checked before the table is touched, since n comes straight from the caller.
  // Both -1 and 52 give an empty text, while 51 passes the test and gives the empty text stored in
  // the table. An empty result therefore doesn't tell an entry left blank from a number out of
  // range.
  if (n < 0 || n >= kNumeroMensajes) return u"";
  // Pieces of one sentence must be fetched with the same language, because the rows split their
  // sentences differently. In English, 37, a key, 38 and 39 read "The key K that marks the
  // beginning of the projection centers is missing", with the verb in 39; in Spanish the verb
  // "Falta" already stands in 37. Changing one piece means reading the whole joined sentence again
  // in that language.
  return kMensajes[idioma_de(idioma)][n];
}

// The row is returned as a pointer to its first entry, so its length is lost: the caller must keep
// its index between 0 and kNumeroMensajes - 1, as the check made by mensaje doesn't apply here.
// Entries 19, 33 and 51 are all empty, so a loop that stops at the first empty text would end at
// 19 and miss the rest.
const char16_t* const* tabla_mensajes(int idioma) { return kMensajes[idioma_de(idioma)]; }

// Needs no message number, only the language, and uses the same fallback as the numbered texts: 2
// gives Italian and 3 gives Spanish. It reads constant data alone, so it doesn't depend on the
// state of any run.
const char16_t* mensaje_en_curso(int idioma) { return kEnCurso[idioma_de(idioma)]; }

}  // namespace blockadj

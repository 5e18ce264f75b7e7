// The run's user texts in Spanish, English and Italian: the 52 messages that
// every phase refers to as "message N", and the few texts of our own beside them.
#pragma once
#include <cstdint>

namespace blockadj {

inline constexpr int kNumeroMensajes = 52;  // 0..51; 51 is an empty terminator, 19 and 33 unused

// The messages by name (their numbers are the table's; never renumbered).
enum NumeroMensaje : int {
  kMensajeErrorInterno = 0,                   // "Program internal error ..." (also the placeholder of a run under way)
  kMensajeLeyendoFicheros = 1,                // progress: reading the files
  kMensajeElFotograma = 2,                    // "The photograph " + name + 3
  kMensajeRepetido = 3,                       // " appears twice"
  kMensajeCamaraNoCorresponde = 4,            // camera check: heading
  kMensajeAreaMuyPequena = 5,                 // camera check: area much smaller
  kMensajeAreaMuyGrande = 6,                  // camera check: area much larger
  kMensajeConfusionUnidades = 7,              // camera check: units
  kMensajeElCentro = 8,                       // "The projection centre " + name + 3
  kMensajeElPunto = 9,                        // "The point " + name + 10
  kMensajeRepetidoEnAproximados = 10,         // " appears twice in the approximate values file"
  kMensajeElPuntoDeApoyo = 11,                // "The control or check point " + name + 3
  kMensajeElCentroGps = 12,                   // "The gps/ins projection centre " + name + 3
  kMensajeNadaQueCalcular = 13,               // nothing can be calculated
  kMensajeApoyoInsuficiente = 14,             // too little control without GPS
  kMensajeLasCoordenadas = 15,                // "The coordinates of the point or projection center " + name + 16
  kMensajeFueraDeLaTierra = 16,               // " are abnormaly large ..."
  kMensajeGeometriaInsuficiente = 17,         // too weak a geometry
  kMensajeMenosDeTresConocidos = 18,          // fewer than 3 known points or centres
  kMensajeSinUso19 = 19,                      // not used
  kMensajeAjusteAlterno = 20,                 // progress: split adjustment
  kMensajeErrorDelAjuste = 21,                // error in the block adjustment
  kMensajePasoDelAjuste = 22,                 // progress: "Adjustment: Step " + number
  kMensajePruebeMinimosCuadrados = 23,        // "\n\nTry Least squares"
  kMensajeCalculandoPrecisiones = 24,         // progress: computing precisions
  kMensajeUltimosPasos = 25,                  // progress: last steps
  kMensajePuntosFueraDeLaTierra = 26,         // computed points out of the Earth
  kMensajeCalculoTerminado = 27,              // the successful end
  kMensajeSinMemoria = 28,                    // out of memory
  kMensajeErrorDesconocido = 29,              // unknown error
  kMensajeApoyoRepetidoVarios = 30,           // several repeated control points, listed in 31
  kMensajeFicheroApoyoRepetido = 31,          // "apoyo_repetidos.txt"
  kMensajeErrorEscrituraSalida = 32,          // an output file could not be written (status 101)
  kMensajeSinUso33 = 33,                      // not used
  kMensajeEnElFotograma = 34,                 // "In the photograph " + name + 35 + point + 3
  kMensajeElPuntoDelFotograma = 35,           // ", the point "
  kMensajeErrorAproximadosMarcas = 36,        // heading of the section-marker errors
  kMensajeLaClave = 37,                       // "The key "
  kMensajeQueMarcaElInicio = 38,              // " that marks the beginning "
  kMensajeDeLosCentros = 39,                  // "of the projection centers is missing"
  kMensajeDeLosPuntos = 40,                   // "of the points is missing"
  kMensajeErrorFotogramas = 41,               // heading of a photographs-file error
  kMensajeTipoFotogramas = 42,                // file kind: photographs
  kMensajeErrorCamara = 43,                   // heading of a camera-file error
  kMensajeTipoCamara = 44,                    // file kind: camera
  kMensajeErrorAproximados = 45,              // heading of an approximate-values-file error
  kMensajeTipoAproximados = 46,               // file kind: approximate values
  kMensajeErrorApoyo = 47,                    // heading of a control-file error
  kMensajeTipoApoyo = 48,                     // file kind: control
  kMensajeErrorGps = 49,                      // heading of a GPS/INS-file error
  kMensajeTipoGps = 50,                       // file kind: GPS/INS
  kMensajeFinDeTabla = 51,                    // empty: the end of the table
};
static_assert(kMensajeFinDeTabla + 1 == 52);


// Message N of the language (0 Spanish, 1 English, 2 Italian; other values Spanish).
const char16_t* mensaje(int idioma, int n);

// The whole table of a language, for the run's current selection.
const char16_t* const* tabla_mensajes(int idioma);

// Our own text: a call made while another run is under way is refused.
const char16_t* mensaje_en_curso(int idioma);

}  // namespace blockadj

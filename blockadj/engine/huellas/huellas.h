// Photo footprints (the ground outline of every computed photograph: twelve
// border points of the photo-coordinate window cast through the photograph onto
// a plane through the nearest measured point) and the element arrays of the
// block graphic. Coordinates in the internal frame until converted back.
#pragma once
#include <cstdint>

#include "estado_ajuste.h"

extern "C" {

// Footprints of the computed centres (flags not 0), 12 corners of X, Y, Z each,
// written one photograph after the other (36 doubles per computed centre).
// fotos: the photographs array the centres' Fotograma pointers point into;
// nombres_obs / inicios_obs: point name of every measurement, photographs in
// order, and per photograph the start of its names; nombre_a_modelo: per point
// name the model point or 0xFFFFFFFF; ventana: x min, x max, y min, y max. The
// rays use the principal distance of the first centre's photograph. A corner
// with no measurement of a model point is left as it was.
void calcula_huellas_fotogramas(const RegistroCentro* centros, uint32_t n, const Fotograma* fotos, double* huellas,
                                const RegistroPunto* modelo, const uint32_t* nombres_obs, const uint32_t* inicios_obs,
                                const uint32_t* nombre_a_modelo, const float ventana[4]);

// One photograph: centro = X0, Y0, Z0 and R (ground to image, row-major);
// esquinas: 12 corners written; puntos_ventana: 12 (x, y); rayos: 12 image
// vectors (x/c, y/c, -1); nombres: the point name of each of its measurements.
// The plane of a corner is horizontal (Z), or the Y or X plane, through the
// nearest measured model point when the viewing axis is within about 25 degrees
// of that axis (|R[8]|, |R[7]|, |R[6]| >= 0.9, tested in that order), else the
// plane through it normal to the viewing axis.
void interseca_huella(const double centro[12], const Fotograma* foto, double esquinas[36],
                      const double puntos_ventana[24], const double rayos[36], const uint32_t* nombres,
                      const uint32_t* nombre_a_modelo, const RegistroPunto* modelo);

}  // extern "C"

namespace blockadj {

// Builds the settings list, the photograph elements (one per computed centre)
// and the point elements (one per active model point, with its kind) of the
// block graphic, and the footprint array. Out-of-memory exit only.
Fin prepara_elementos_grafico(EstadoAjuste& e);
// Copies the current X, Y, Z of the computed centres and active points into
// their elements.
void refresca_elementos_grafico(EstadoAjuste& e);
// The footprints of the run's computed photographs, from the current state.
void huellas_del_bloque(EstadoAjuste& e);

// Phase 10: the footprints from the adjusted block, then everything back into
// the system in use (status 10, message 26, when a point cannot come back).
Fin fase_huellas_y_vuelta(EstadoAjuste& e);

// The elements of the block graphic of a run that ends early (observation
// tables built): for a user abort or lack of memory the elements first take
// the current centres and points; then the footprints of the state reached,
// and the photograph elements, footprints and point elements go into the
// user's system (a point that cannot be converted keeps NaN; not looked at).
void prepara_grafico_de_salida(EstadoAjuste& e);

}  // namespace blockadj

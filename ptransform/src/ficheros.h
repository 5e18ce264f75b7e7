// The output files of a call (ficheros.cpp): their names from the reference
// path, the safe write (put in place when complete, never over an input),
// the report, the ".ajs" and ".ori.xml" files.
#pragma once
#include <cstddef>

#include "contexto.h"
#include "flujo_salida.h"

namespace ptransform {

// Units an output name needs beyond the reference path: ".ori.xml" and the
// terminator, with room to spare.
inline constexpr size_t kSufijoMaximo = 10;

// Output names into `destino` (capacity: the path's length + kSufijoMaximo):
// ".inf" and ".ajs" appended to the whole path; ".ori.xml" in place of an
// extension of at most three characters after the last "." that follows the
// last "\" or "/", else appended.
void nombre_salida(char16_t* destino, size_t capacidad, const char16_t* ruta, const char16_t* sufijo);
void nombre_ori_xml(char16_t* destino, size_t capacidad, const char16_t* ruta);

// Writes one output through `cuerpo` (a BVcrt stream: the file is put in
// place only when every write and the close succeeded). On failure an older
// file of the name stays and a note of the final message names it. A name
// that is one of the input files (also through a link) is not written
// (noted). Returns 0 written, 1 not written (noted), -2 out of memory.
int escribe_salida(Contexto& c, const char16_t* sufijo, void (*cuerpo)(FlujoSalida* s, Contexto& c));

// The three outputs (0, 1 or -2 as escribe_salida).
int escribe_fichero_informe(Contexto& c);
int escribe_fichero_ajs(Contexto& c);
int escribe_fichero_ori(Contexto& c);

// The local model record of the ".ori.xml" file: v = CG1 - l R CG2, 1/l, R^T.
void modelo_local(const Transformacion& T, double modelo[13]);

}  // namespace ptransform

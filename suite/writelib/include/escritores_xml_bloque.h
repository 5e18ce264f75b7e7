// XML element writers of a block adjustment's orientation file (".ori.xml",
// docs/formats/ori-xml-bloque.md, schema docs/formats/ori-xml-bloque.xsd):
// the projection centres, the points, the GPS/INS sets, the strips and the
// topology (which points each photograph observes). The caller writes the
// declaration, the root element, the system (xml_sistema) and the file list.
//
// Conventions shared by these writers:
// - On a stream the caller opened and closes; nothing is returned, a write
//   failure stays in the stream's status.
// - The output is pure ASCII: names are escaped for XML attributes and every
//   non-ASCII character becomes a character reference, so the declared
//   encoding is true whatever it is among the ASCII-compatible ones.
// - One element per line, indented by one tab per level below the root.
// - Computed centres (CentrosProy): the name field holds the photograph
//   (Fotograma), flag byte `marcas` 0 = not computed (left out). Navigation
//   epochs: the name field holds the name, flag byte `estado` 1 interpolated.
// - Numbers in fixed decimals as given; the stream is left in fixed-decimal mode.
#pragma once
#include <cstdint>

#include "bv_export.h"
#include "flujo_salida.h"
#include "registros_bloque.h"

// <Files>, with <SelfCalibration name="..."/> when `autocalibracion` (the file
// name of the run's increment camera, UTF-8) is given, then </Files>.
BV_EXPORT void xml_ficheros(FlujoSalida* s, const char* autocalibracion);

// <ProjectionCentres> with one <Centre> per computed centre, then one per
// epoch: name, X, Y, Z (`dec_xy`, `dec_z` decimals), the rotation matrix
// r00..r22 (`dec_matriz`), and its model point mx, my, mz (`modelo`: 3
// doubles per centre, then per epoch; null writes none). Epochs carry
// epoch="interpolated" or "extrapolated".
BV_EXPORT void xml_centros(FlujoSalida* s, const RegistroCentro* centros, uint32_t n, const RegistroCentro* epocas,
                           uint32_t m, uint32_t dec_xy, uint32_t dec_z, uint32_t dec_matriz, const double* modelo);

// <Points> with one <Point> per computed point (kind byte not 0) in `orden`
// (null: index order): name, X, Y, Z.
BV_EXPORT void xml_puntos(FlujoSalida* s, const RegistroPunto* puntos, uint32_t n, const uint32_t* orden,
                          uint32_t dec_xy, uint32_t dec_z);

// <NavigationSets> with one <Set> per set: its name (the set's own, or
// "set N" when it has none), first and last observation, GPS and INS types,
// t0, and the parameters its types carry (antenna offset, shift, drift,
// mounting matrix, attitude drift). `fines`: per set the exclusive end of its
// observations in `obs` (cumulative); the set's name field holds a name.
BV_EXPORT void xml_par_grupos(FlujoSalida* s, const GrupoNAV* sets, uint32_t n, const uint32_t* fines,
                              const ObservacionGPS* obs, uint32_t decimales);

// <Strips> with one <Strip> per strip of the main family, and of the
// secondary one too when `limite` (the pair class limit index) is 2 or more:
// family, photo axis, whether it is reversed, and its photographs as <Photo>
// in running order. `lista`: the strip list; `tabla`: 3 u32 per strip
// {first offset, family code (0 main, 1 secondary, with flags 0x40 / 0x80),
// reversed}, ended by an offset 0xFFFFFFFF; `centros`: the computed centres.
BV_EXPORT void xml_pasadas(FlujoSalida* s, const uint32_t* lista, const uint32_t* tabla,
                           uint32_t familia_principal, uint32_t limite, const RegistroCentro* centros, uint32_t n);

// One <Photo name> per computed centre with a <Point name> per measurement
// of its photograph with both coordinates (names from the point pool of the
// photographs file), then one empty <Photo name epoch="..."/> per epoch.
BV_EXPORT void xml_centros_puntos(FlujoSalida* s, const RegistroCentro* centros, uint32_t n,
                                  const RegistroCentro* epocas, uint32_t m, const char* pool_puntos,
                                  const uint32_t* offsets_puntos);

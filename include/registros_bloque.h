// Fixed-layout records of a photo block, exchanged with the suite's readers and
// writers and handed to the host in the binary result set. Little-endian,
// natural alignment, 64-bit pointers; reserved bytes are kept as the reader
// left them. Names: see nombre_registro.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "nombre_registro.h"

// One measured image point of a photograph (32 bytes).
struct ObservacionImagen {
  uint32_t punto;          // point index into the point-name offsets of the photographs file
  uint8_t reservado0[4];
  double x;                // measurement as read; photo coordinates once a camera is applied
  double y;
  uint8_t tipo;            // kObservacionX | kObservacionY; only kObservacionXY is used
  uint8_t reservado1[7];
};
// Kinds of an image observation: which of its coordinates the file gives.
inline constexpr uint8_t kObservacionX = 1;
inline constexpr uint8_t kObservacionY = 2;
inline constexpr uint8_t kObservacionXY = kObservacionX | kObservacionY;
static_assert(sizeof(ObservacionImagen) == 32);
static_assert(offsetof(ObservacionImagen, punto) == 0x00);
static_assert(offsetof(ObservacionImagen, x) == 0x08);
static_assert(offsetof(ObservacionImagen, y) == 0x10);
static_assert(offsetof(ObservacionImagen, tipo) == 0x18);

// One photograph of the photographs file (40 bytes).
struct Fotograma {
  CampoNombre nombre;          // photo-name pool
  double distancia_principal;  // the camera's once a camera file is used
  uint8_t activo;              // only active photographs count for the extents
  uint8_t reservado0[7];
  ObservacionImagen* observaciones;  // its own block
  uint32_t n_observaciones;
  uint8_t reservado1[4];
};
static_assert(sizeof(Fotograma) == 40);
static_assert(offsetof(Fotograma, nombre) == 0x00);
static_assert(offsetof(Fotograma, distancia_principal) == 0x08);
static_assert(offsetof(Fotograma, activo) == 0x10);
static_assert(offsetof(Fotograma, observaciones) == 0x18);
static_assert(offsetof(Fotograma, n_observaciones) == 0x20);

// Precision factor of one measurement of a photograph (24 bytes). The list ends
// with {null name, point index -1}.
struct FactorPrecisionFoto {
  CampoNombre nombre;  // same address as the photograph's name
  int32_t punto;       // point index; later the first component's observation index, or its complement
  float factor;        // applied to the measurement's standardised residuals and weights
  uint8_t reservado[8];
};
static_assert(sizeof(FactorPrecisionFoto) == 24);
static_assert(offsetof(FactorPrecisionFoto, punto) == 0x08);
static_assert(offsetof(FactorPrecisionFoto, factor) == 0x0c);

// One projection centre (112 bytes): approximate values, computed centres,
// navigation-epoch orientations. relorient's FotoDeModelo keeps this layout.
struct RegistroCentro {
  CampoNombre nombre;  // computed centres: the matched Fotograma until the result set restores the name
  double X, Y, Z;
  double R[9];         // MatrizRot, row-major, ground to image
  uint8_t del_lector0;  // the reader's (known-coordinate mask in the suite's files)
  uint8_t estado;       // navigation epochs: 1 interpolated, 2 extrapolated
  uint8_t marcas;       // approx: != 0 given; computed: != 0 computed, bit 7 no photograph of that name
  uint8_t reservado;
  uint32_t del_lector1;  // the reader's (precision-table index)
};
static_assert(sizeof(RegistroCentro) == 112);
static_assert(offsetof(RegistroCentro, X) == 0x08);
static_assert(offsetof(RegistroCentro, Y) == 0x10);
static_assert(offsetof(RegistroCentro, Z) == 0x18);
static_assert(offsetof(RegistroCentro, R) == 0x20);
static_assert(offsetof(RegistroCentro, del_lector0) == 0x68);
static_assert(offsetof(RegistroCentro, estado) == 0x69);
static_assert(offsetof(RegistroCentro, marcas) == 0x6a);
static_assert(offsetof(RegistroCentro, del_lector1) == 0x6c);

// One point (40 bytes): approximate values, control and check points, model points.
struct RegistroPunto {
  CampoNombre nombre;
  double X, Y, Z;
  // Control file: bits 0-2 known X Y Z, bits 3-5 check X Y Z, bits 6-7 kept.
  // Check copies: check bits moved to 0-2. Approximate values: 0x38 read as 7,
  // != 0 usable. Model points: != 0 calculable.
  uint8_t tipo;
  uint8_t reservado[3];
  uint32_t precision;  // index into the point's precision table
};
static_assert(sizeof(RegistroPunto) == 40);
static_assert(offsetof(RegistroPunto, X) == 0x08);
static_assert(offsetof(RegistroPunto, tipo) == 0x20);
static_assert(offsetof(RegistroPunto, precision) == 0x24);

// Observation-type codes of a GPS/INS set.
inline constexpr uint8_t kTipoNavNinguno = 0xFF;        // no observations of that kind
inline constexpr uint8_t kTipoNavPorDefecto = 0xFE;     // take the host default

// One GPS/INS set (208 bytes).
struct GrupoNAV {
  CampoNombre nombre;
  uint8_t tipo_gps;       // 0, 1, 2; 0xFF none; 0xFE host default
  uint8_t tipo_ins;
  uint8_t longitud_camino;  // path-length flag (also printed as the drift-scale flag)
  uint8_t reservado0[5];
  double t0;              // time origin
  double antena[3];       // GPS antenna offset
  double desplazamiento[3];  // GPS shift
  double deriva[3];       // GPS drift
  double montaje[9];      // mounting matrix, MatrizRot layout
  double deriva_ins[3];   // INS attitude drift, radians per time unit
  uint32_t n_observaciones;  // consecutive in the observation array, sets in order
  uint8_t con_gps;
  uint8_t con_ins;
  uint8_t reservado1[10];
};
static_assert(sizeof(GrupoNAV) == 208);
static_assert(offsetof(GrupoNAV, tipo_gps) == 0x08);
static_assert(offsetof(GrupoNAV, tipo_ins) == 0x09);
static_assert(offsetof(GrupoNAV, longitud_camino) == 0x0a);
static_assert(offsetof(GrupoNAV, t0) == 0x10);
static_assert(offsetof(GrupoNAV, antena) == 0x18);
static_assert(offsetof(GrupoNAV, desplazamiento) == 0x30);
static_assert(offsetof(GrupoNAV, deriva) == 0x48);
static_assert(offsetof(GrupoNAV, montaje) == 0x60);
static_assert(offsetof(GrupoNAV, deriva_ins) == 0xa8);
static_assert(offsetof(GrupoNAV, n_observaciones) == 0xc0);
static_assert(offsetof(GrupoNAV, con_gps) == 0xc4);
static_assert(offsetof(GrupoNAV, con_ins) == 0xc5);

// One GPS/INS observation of a photograph (152 bytes).
struct ObservacionGPS {
  CampoNombre nombre;  // photograph name
  double posicion[3];  // GPS X, Y, Z
  double actitud[9];   // INS attitude, MatrizRot layout
  double tiempo;       // time, or path length
  double antena[3];    // the observation's own antenna offset
  uint8_t con_gps;
  uint8_t con_ins;
  uint8_t reservado0[2];
  uint32_t conjunto;   // index of its set
  uint8_t tipo_gps;    // copied from the set
  uint8_t tipo_ins;
  uint8_t reservado1[2];
  uint32_t precision;  // index into the GPS/INS precision table
};
static_assert(sizeof(ObservacionGPS) == 152);
static_assert(offsetof(ObservacionGPS, posicion) == 0x08);
static_assert(offsetof(ObservacionGPS, actitud) == 0x20);
static_assert(offsetof(ObservacionGPS, tiempo) == 0x68);
static_assert(offsetof(ObservacionGPS, antena) == 0x70);
static_assert(offsetof(ObservacionGPS, con_gps) == 0x88);
static_assert(offsetof(ObservacionGPS, con_ins) == 0x89);
static_assert(offsetof(ObservacionGPS, conjunto) == 0x8c);
static_assert(offsetof(ObservacionGPS, tipo_gps) == 0x90);
static_assert(offsetof(ObservacionGPS, tipo_ins) == 0x91);
static_assert(offsetof(ObservacionGPS, precision) == 0x94);

// Entry of the calibrated-area list of a camera: {key, value}; key 0 ends it.
struct EntradaAreaCamara {
  uint64_t clave;  // 1 x min, 2 x max, 3 y min, 4 y max (photo coordinates)
  float valor;     // low half of an 8-byte slot
  uint8_t reservado[4];
};
static_assert(sizeof(EntradaAreaCamara) == 16);

// Self-calibration description inside a camera: a copy of the self-calibration
// options from their radius on (24 bytes of fields, 4 reserved).
struct DescripcionAutocalibracion {
  float radio;            // normalising radius
  uint8_t tipo_radial;
  uint8_t forma_general;
  uint8_t reservado0[2];
  uint32_t mascaras[4];   // term masks
  uint8_t reservado1[4];
};
static_assert(sizeof(DescripcionAutocalibracion) == 28);

// An inner orientation (152 bytes): camera file, self-calibration increment, final camera.
struct Camara {
  EntradaAreaCamara* area;  // tagged list of the calibrated area
  uint32_t marcas;          // file camera: bit 0 measurement relation, bit 2 area valid, bits 3-6 terms present
  uint8_t propio0[0x28 - 0x0c];
  double escala1;           // first scale value of the measurement relation
  uint8_t propio1[8];
  double escala2;           // second scale value
  double c;                 // principal distance
  double xp, yp;            // principal point (increment camera: increments)
  DescripcionAutocalibracion autocalibracion;
  uint8_t propio2[4];
  float* terminos[4];       // term arrays of the four masks (own blocks)
};
static_assert(sizeof(Camara) == 152);
static_assert(offsetof(Camara, marcas) == 0x08);
static_assert(offsetof(Camara, escala1) == 0x28);
static_assert(offsetof(Camara, escala2) == 0x38);
static_assert(offsetof(Camara, c) == 0x40);
static_assert(offsetof(Camara, xp) == 0x48);
static_assert(offsetof(Camara, yp) == 0x50);
static_assert(offsetof(Camara, autocalibracion) == 0x58);
static_assert(offsetof(Camara, terminos) == 0x78);

// Compact camera block for the compact camera files (at least 84 bytes).
struct CamaraCompacta {
  uint8_t propio0[8];
  double semi_ancho;   // half the sensor sizes
  double semi_alto;
  uint8_t propio1[8];
  double inc;          // INC
  double xp, yp;       // principal point
  double c;            // principal distance
  float k[5];          // K0 to K4
};
static_assert(sizeof(CamaraCompacta) >= 84);
static_assert(offsetof(CamaraCompacta, semi_ancho) == 0x08);
static_assert(offsetof(CamaraCompacta, semi_alto) == 0x10);
static_assert(offsetof(CamaraCompacta, inc) == 0x20);
static_assert(offsetof(CamaraCompacta, xp) == 0x28);
static_assert(offsetof(CamaraCompacta, yp) == 0x30);
static_assert(offsetof(CamaraCompacta, c) == 0x38);
static_assert(offsetof(CamaraCompacta, k) == 0x40);

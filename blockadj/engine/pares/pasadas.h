// The arrangement of a block for its result files: the navigation order
// (photographs and navigation epochs in natural name order), the stereo
// neighbours of every photograph along its two photo axes, the strips they
// chain into, the running direction of every strip and the candidate stereo
// pairs with their kind and left/right order. Pure computation on the block's
// arrays; the blocks it returns come from the caller's allocator.
#pragma once
#include <cstddef>
#include <cstdint>

#include "estado_modelo.h"
#include "registros_bloque.h"

namespace blockadj {

inline constexpr uint32_t kVecinoVacio = 0x7FFFFFFFu;  // empty neighbour slot
inline constexpr uint32_t kFinPasada = 0xFFFFFFFFu;    // ends a strip, a strip table, a pair run

// Strip table family codes (main or secondary family) and their end flags.
inline constexpr uint32_t kFamiliaPrincipal = 0;
inline constexpr uint32_t kFamiliaSecundaria = 1;
inline constexpr uint32_t kInicioNoMutuo = 0x40;  // the strip's first link is not mutual
inline constexpr uint32_t kFinalNoMutuo = 0x80;   // its last link is not mutual

// Kinds of candidate pair; bit 7 = the pair's order bit (the partner is the
// left photograph).
inline constexpr uint32_t kParVecinosPrincipal = 1;   // neighbours in a main-family strip
inline constexpr uint32_t kParGeometriaPrincipal = 2;  // main-family stereo geometry, or same main strip
inline constexpr uint32_t kParVecinosSecundaria = 3;
inline constexpr uint32_t kParGeometriaSecundaria = 4;
inline constexpr uint32_t kParSinGeometria = 5;
inline constexpr uint32_t kBitOrdenPar = 0x80;

struct EntradaPasada {
  uint32_t inicio;     // offset of the strip's first photograph in the strip list; kFinPasada ends the table
  uint32_t familia;    // kFamiliaPrincipal or kFamiliaSecundaria, with kInicioNoMutuo / kFinalNoMutuo
  uint32_t invertida;  // 1: the strip runs from its last photograph to its first
};
static_assert(sizeof(EntradaPasada) == 12);

struct ParCandidato {
  uint32_t pareja;  // partner j > i; kFinPasada ends a photograph's run
  uint32_t tipo;    // kind 1 to 5, with kBitOrdenPar
};
static_assert(sizeof(ParCandidato) == 8);

// The photographs that share points: a symmetric list, per photograph i its
// partners vecino[inicio[i] .. inicio[i + 1]) in increasing order with the
// number of points they share.
struct VecinosFotos {
  uint32_t* inicio = nullptr;   // n + 1
  uint32_t* vecino = nullptr;
  uint32_t* comunes = nullptr;
};

// Where the blocks of the results come from (the run's memory list).
struct Reservador {
  void* contexto;
  void* (*reserva)(void* contexto, size_t bytes);
};

// What the arrangement reads of the block.
struct BloquePares {
  const RegistroCentro* centros = nullptr;  // in the user's system; marcas != 0 = computed
  uint32_t n = 0;
  const ObservacionTabla* observaciones = nullptr;  // the observation table
  const uint32_t* fin_observaciones = nullptr;      // per centre the end of its entries (cumulative)
  VecinosFotos vecinos{};
  // GPS/INS observations kept and the centre of each (the GPS method when
  // there are as many as centres).
  const ObservacionGPS* gpss = nullptr;
  const uint32_t* centro_gps = nullptr;
  uint32_t n_gpss = 0;
};

struct OpcionesPares {
  uint32_t orden = 0;       // pair order option: 0 no running directions
  uint32_t min_puntos = 0;  // points a pair that is no strip neighbour must share
  bool candidatos = false;  // list the candidate pairs
  // Folder probed for "a-b.v3d" model files (with its separator), or null.
  const char16_t* carpeta_v3d = nullptr;
};

struct DatosPasadas {
  uint32_t metodo_gps = 0;         // 1: neighbours from the GPS/INS observation order
  uint32_t familia_principal = 0;  // 0 the photo x axis, 1 the photo y axis
  // Neighbour tables by photo axis (x, y): 4 slots per photograph; slots 0
  // and 1 the two directions along the axis, 2 and 3 the turned neighbours
  // (geometric method); a neighbour reached through a turned link stored
  // complemented; kVecinoVacio empty. Scores beside them (geometric method).
  uint32_t* vecinos[2] = {nullptr, nullptr};
  float* puntuaciones[2] = {nullptr, nullptr};
  uint32_t cuenta_pasadas[2] = {0, 0};  // strips counted per axis (GPS: sets; geometric: loose ends / 2)
  // Strip list: kFinPasada, then each strip's photographs, each strip ended by kFinPasada.
  uint32_t* lista = nullptr;
  uint32_t n_lista = 0;
  EntradaPasada* tabla = nullptr;  // n_pasadas entries and the end entry
  uint32_t n_pasadas = 0;
  // Per photograph: main-family strip and position, secondary-family strip and position (kFinPasada none).
  uint32_t* posiciones = nullptr;
  double direcciones[2][3] = {{1, 0, 0}, {0, 1, 0}};  // running direction of the main and the secondary family
  // Candidate pairs: photograph i's run is candidatos[inicio_candidatos[i] ..], ended by an entry kFinPasada.
  ParCandidato* candidatos = nullptr;
  uint32_t* inicio_candidatos = nullptr;  // n + 1
  uint32_t n_candidatos = 0;              // pairs listed (ends not counted)
};

// What the run keeps of this arrangement for its result files (phase 11).
struct DatosPares {
  int32_t* orden_navegacion = nullptr;  // photographs and epochs in natural name order (e >= 0 photograph, ~e epoch)
  uint32_t n_orden = 0;
  VecinosFotos vecinos{};               // the photographs sharing points
  DatosPasadas pasadas{};
  uint32_t* apoyo_a_modelo = nullptr;   // per control point its model point or 0xFFFFFFFF ("puntosA_a_PuntosM")
  uint32_t hecho = 0;                   // the phase ran (strips and pairs exist)
};

// Navigation order: the photographs' name order (`orden_fotos`, n entries,
// natural order of the names of their Fotograma) with the m epochs merged in
// by natural name order; an epoch goes after every entry of equal name (the
// binary insertion of each epoch in turn). Entry e >= 0 photograph e, e < 0
// epoch ~e. `salida`: n + m entries. False when scratch memory ran out.
bool orden_navegacion(const RegistroCentro* centros, const uint32_t* orden_fotos, uint32_t n,
                      const RegistroCentro* epocas, uint32_t m, int32_t* salida);

// The photographs sharing points, from the points' incidence lists
// (`prefijo` n_puntos + 1 entries, `incidencia` pairs {observation, centre}
// per point from pair prefijo[p], ended by observation 0xFFFFFFFF). False
// when memory ran out.
bool vecinos_de_incidencia(uint32_t n_centros, const uint32_t* prefijo, const IncidenciaPunto* incidencia,
                           uint32_t n_puntos, Reservador r, VecinosFotos* salida);

// Neighbours, strips, running directions (with the ".v3d" probe) and, when
// asked, the candidate pairs. False when memory ran out.
bool construye_pasadas(const BloquePares& b, const OpcionesPares& o, Reservador r, DatosPasadas* d);

}  // namespace blockadj

// The state of one transformation call, passed down from the export to every
// step: language, the caller's message buffer, the call's allocation list, the
// files as read, the pairs, the variances, the estimate and everything the
// outputs need. One per call (the exports keep no global state).
#pragma once
#include <cstddef>
#include <cstdint>

#include "buffer_mensaje.h"
#include "lista_punteros.h"
#include "ptransform.h"
#include "readlib.h"
#include "registros_semejanza.h"
#include "sistema.h"

namespace ptransform {

// The three estimation paths.
enum class Camino { kFacil, kCompleto, kGirosGrandes };

// What the reader returned for one file.
struct DatosFichero {
  ListaCentros centros{};
  char* pool_centros = nullptr;
  ListaSextetos prec_centros{};
  ListaPuntos puntos{};
  char* pool_puntos = nullptr;
  ListaTriples prec_puntos{};
};

// The common elements (Part of reading and pairing).
struct Emparejado {
  ListaDinamica pares_centros{};  // two words per common centre {index in trf, index in ref}
  ListaDinamica pares_puntos{};
  ParElementos* pares = nullptr;  // used centres, used points, excluded centres, excluded points
  double** ptr_ref = nullptr;     // all centres (used, excluded), then all points (used, excluded)
  double** ptr_trf = nullptr;
  uint32_t nc = 0, np = 0, n = 0;  // used
  uint32_t xc = 0, xp = 0, x = 0;  // excluded
};

struct Contexto {
  // Entry.
  int idioma = 0;
  char16_t* mensaje = nullptr;                 // the caller's, kCapacidadMensaje units
  char16_t texto_lector[kCapacidadMensaje] = {};  // where the readers write their texts
  char16_t notas[kCapacidadMensaje] = {};      // notes appended to the final message
  ListaPunteros lista = kListaNinguna;
  Camino camino = Camino::kFacil;

  // Options, as copies.
  OpcionesSemejanza op{};
  bool fijo = false, mismas = false, escala = false, forzada = false, giros = false;
  const char16_t* fichero_ref = nullptr;  // the caller's texts, for the report header
  const char16_t* fichero_trf = nullptr;
  char16_t* ruta = nullptr;  // copy of the reference path with room for the longest suffix
  size_t largo_ruta = 0;

  // Systems (copies), and whether the reference was moved to its local tangent system.
  Sistema sistema_ref{};
  bool con_sistema_ref = false;
  bool local = false;       // the common reference elements are in the local frame now
  bool convertido = false;  // they were moved into it (the report's note)

  // Files and pairs.
  DatosFichero ref, trf;
  uint32_t centros_ref_leidos = 0, puntos_ref_leidos = 0;  // before the remaining elements are appended
  Emparejado e;
  uint32_t repetidos = 0;  // names of the file to transform left unpaired as repeats
  uint8_t* repetido_centros = nullptr;  // per element of the file to transform: 1 left out as a repeat
  uint8_t* repetido_puntos = nullptr;

  // Variances (as variances: squares of the sigmas), the default triples of
  // files without tables, and the per-element pointers.
  PrecisionesApriori var_ref{}, var_trf{};
  PrecisionesApriori sig_ref_informe{}, sig_trf_informe{};  // the sigmas as the report prints them
  float def_centros_ref[3] = {}, def_puntos_ref[3] = {}, def_centros_trf[3] = {}, def_puntos_trf[3] = {};
  const float** varA = nullptr;  // weighting side (reference, or file to transform when the reference is fixed)
  const float** varB = nullptr;  // file to transform, when both files are weighted
  uint32_t* marca = nullptr;     // 1: the element has variances of its own

  // Estimate.
  Transformacion T{};
  float cof9[9] = {};
  CofactorEscalaGiros cof16{};
  float cofcg[9] = {};

  // After the estimation.
  float* res1 = nullptr;       // 3 per common element, system 1
  float* res2 = nullptr;       // system 2
  float* cuadrados = nullptr;  // 1 per used element
  float s0 = 0;                // a posteriori standard deviation
  float factor = 0;            // variance factor of the precisions
  PrecisionParametros prec{};
  float T1[9] = {}, T2[9] = {}, C[9] = {}, M[9] = {};
  float var_escala = 0;
  float C1[16] = {}, C2[16] = {};
  DecimalesInforme dec{};
  const char** nombres_usados = nullptr;
  const char** nombres_excluidos = nullptr;
  uint32_t K = 0;
  float* mayores = nullptr;
  uint32_t* indices_mayores = nullptr;
};

// A block registered with the call's list; null when memory runs out.
void* reserva(Contexto& c, size_t bytes);
// Registers the cell of a block (the block it holds when the list is
// released is freed, also after a reallocation through the cell); false and
// the block freed when the list cannot grow.
bool registra_celda(Contexto& c, void** celda);

// Appends a line to the notes of the final message: `texto`, then `texto16`
// and the UTF-8 `texto8` (either may be null), cut to fit.
void agrega_nota(Contexto& c, const char16_t* texto, const char16_t* texto16, const char* texto8);

}  // namespace ptransform

// Normal equations and update (normales.h).
#include "normales/normales.h"

#include <cstring>

#include "BV2D3D.h"
#include "autocalibracion/modelo_autocalibracion.h"
#include "conjunto/estructura_conjunto.h"
#include "ecuaciones/ecuaciones_observacion.h"
#include "gpsins/modelo_gpsins.h"
#include "productos_3x3.h"
#include "solver/niveles_relleno.h"

namespace blockadj {
namespace {

// What the assembly steps share. Array strides use a.k, the allocated number of self-calibration
// columns, while x.k only tells whether those columns take part; mixing them up would misplace
// rows as soon as self-calibration is inactive.
struct Vista {
  EstadoAjuste& e;
  DatosAjuste& a;
  DatosConjunto& j;
  const DatosModelo& m;
  const DatosDatum& d;
  const DatosNavegacion& v;
  size_t k;  // self-calibration columns in the rows (0 while inactive)
  // Acumulado_CentrosProy holds running ends, so the observations of photograph i are the
  // contiguous range primero(i) to fin(i) - 1, empty when both are equal.
  uint32_t primero(uint32_t i) const { return i == 0 ? 0 : d.Acumulado_CentrosProy[i - 1]; }
  uint32_t fin(uint32_t i) const { return d.Acumulado_CentrosProy[i]; }
  // The link of triple tau in photograph i's run.
  size_t enlace(uint32_t i, uint32_t tau) const { return a.inicio_enlaces_nav[i + 1] - (a.t - tau); }
};

// Point blocks, their inverses, W, T, C, T2 and the point right-hand sides.
void bloques_de_puntos(Vista& x) {
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  // Each step below adds to these sums, and the blocks are left inverted by the previous call, so
  // they have to start from zero.
  std::memset(a.bloques_puntos, 0, 9 * size_t{a.np} * sizeof(double));
  std::memset(a.termino_puntos, 0, 3 * size_t{a.np} * sizeof(double));
  if (a.k > 0) std::memset(j.C, 0, 3 * size_t{a.k} * a.np * sizeof(double));
  for (size_t o = 0; o < a.no; ++o) {
    uint32_t p = x.d.observaciones[o].punto;
    double* N = a.bloques_puntos + 9 * size_t{p};
    double* r = a.termino_puntos + 3 * size_t{p};
    const float* b = a.der_pt + 6 * o;
    const float* vv = a.v_foto + 2 * o;
    for (int f = 0; f < 2; ++f)
      for (int i = 0; i < 3; ++i) {
        // Only the upper triangle is summed before the inversion. The rows were weighted
        // beforehand by pondera_filas, so no weight appears here; the floats are widened before
        // multiplying to keep the product exact in double.
        for (int l = i; l < 3; ++l) N[3 * i + l] += double{b[3 * f + i]} * double{b[3 * f + l]};
        r[i] += double{b[3 * f + i]} * double{vv[f]};
      }
    // While self-calibration is inactive C stays zero, and T2 with it, so the later products with
    // them add nothing.
    if (x.k > 0) {
      // The k derivatives of the first image coordinate come first, then the k of the second.
      const float* s = a.der_autocal + 2 * a.k * o;
      double* C = j.C + 3 * a.k * p;
      for (size_t t = 0; t < a.k; ++t)
        for (int c = 0; c < 3; ++c) C[3 * t + c] += double{s[t]} * double{b[c]} + double{s[a.k + t]} * double{b[3 + c]};
    }
  }
  // Control, and the datum elements that name points.
  bool pesado = (x.e.opciones & kOpcionApoyoPesado) != 0;
  for (uint32_t i = 0; i < a.nc; ++i) {
    const EnlaceApoyo& en = x.d.enlace_apoyo[i];
    if (en.punto == kNinguno) continue;
    uint32_t t = x.e.apoyo.puntos.datos[i].tipo & 7u;
    double* N = a.bloques_puntos + 9 * size_t{en.punto};
    double* r = a.termino_puntos + 3 * size_t{en.punto};
    for (int c = 0; c < 3; ++c) {
      if (!(t & (1u << c))) continue;
      // Weighted control adds w^2 to the diagonal and w^2 v to the right-hand side. Otherwise the
      // component is held fixed: a 1 on the diagonal keeps the block invertible, and
      // aplica_correcciones discards the correction of components reported by bits_apoyo.
      if (pesado) {
        double w = a.w_apoyo[3 * i + c];
        N[4 * c] += w * w;
        r[c] += w * w * double{a.v_apoyo[3 * i + c]};
      } else {
        N[4 * c] = 1.0;
      }
    }
  }
  for (int el = 0; el < 3; ++el) {
    const ElementoDatum& ed = a.datum[el];
    // A negative elemento is the complement of a point index: -1 is point 0, -4 is point 3.
    // Non-negative ones name photographs and are treated in diagonales_de_fotos.
    if (ed.mascara == 0 || ed.elemento >= 0) continue;
    // The third element fixes a single component, the lowest bit set: mask 6 (Y and Z) becomes 2
    // (Y).
    uint32_t mascara = el == 2 ? (ed.mascara & (~ed.mascara + 1)) : ed.mascara;
    double* N = a.bloques_puntos + 9 * size_t{~static_cast<uint32_t>(ed.elemento)};
    for (int c = 0; c < 3; ++c)
      if (mascara & (1u << c)) N[4 * c] = 1.0;
  }
  // Inversion of the blocks of the active points.
  for (uint32_t p = 0; p < a.np; ++p)
    if (x.m.puntos[p].tipo != 0) BVinvsim3_dbl(a.bloques_puntos + 9 * size_t{p});
  // W and T per observation, T2 per point.
  for (size_t o = 0; o < a.no; ++o) {
    // From here on bloques_puntos holds the inverses of the active points; aplica_correcciones
    // reads them in that form.
    const double* Ni = a.bloques_puntos + 9 * size_t{x.d.observaciones[o].punto};
    const float* A = a.der_eo + 12 * o;
    const float* b = a.der_pt + 6 * o;
    // W = A^T B couples the photograph with the point, and T = -W N^-1. With the minus sign inside
    // T, eliminating the point and recovering it later are both plain additions.
    double* W = j.W + 18 * o;
    double* T = j.T + 18 * o;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 3; ++c) W[3 * r + c] = double{A[r]} * double{b[c]} + double{A[6 + r]} * double{b[3 + c]};
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 3; ++c) T[3 * r + c] = -(W[3 * r] * Ni[c] + W[3 * r + 1] * Ni[3 + c] + W[3 * r + 2] * Ni[6 + c]);
  }
  if (a.k > 0)
    for (uint32_t p = 0; p < a.np; ++p) {
      const double* Ni = a.bloques_puntos + 9 * size_t{p};
      const double* C = j.C + 3 * a.k * p;
      // T2 = -C N^-1 plays for the self-calibration unknowns the part T plays for the photographs,
      // but per point, since C already sums over the point's observations.
      double* T2 = j.T2 + 3 * a.k * p;
      for (size_t t = 0; t < a.k; ++t)
        for (int c = 0; c < 3; ++c)
          T2[3 * t + c] = -(C[3 * t] * Ni[c] + C[3 * t + 1] * Ni[3 + c] + C[3 * t + 2] * Ni[6 + c]);
    }
}

// The diagonal block of each photograph: its observations' products with the
// point eliminated, its GPS weights on the centre, the datum elements naming it.
void diagonales_de_fotos(Vista& x) {
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  SistemaBloques& s = j.s;
  size_t entradas = entradas_perfil(s);
  // The coupling blocks are cleared here although acoplamientos_de_fotos fills them; that function
  // only adds, so it must run after this one.
  std::memset(s.bloques_acoplamiento, 0, 36 * entradas * sizeof(double));
  for (uint32_t i = 0; i < a.n; ++i) {
    double* D = a.bloques_diagonales + 36 * size_t{i};
    if (x.fin(i) == x.primero(i)) continue;  // keeps the identity block of the set-up
    std::memset(D, 0, 36 * sizeof(double));
    for (uint32_t o = x.primero(i); o < x.fin(i); ++o) {
      const float* A = a.der_eo + 12 * size_t{o};
      // Upper triangle only, as in the products with W and T below; the lower half of the block
      // stays zero.
      for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 6; ++r)
          for (int c = r; c < 6; ++c) D[6 * r + c] += double{A[6 * f + r]} * double{A[6 * f + c]};
      // The point eliminated.
      const double* W = j.W + 18 * size_t{o};
      const double* T = j.T + 18 * size_t{o};
      for (int r = 0; r < 6; ++r)
        for (int c = r; c < 6; ++c) D[6 * r + c] += W[3 * r] * T[3 * c] + W[3 * r + 1] * T[3 * c + 1] + W[3 * r + 2] * T[3 * c + 2];
    }
  }
  // GPS on the centre diagonal.
  if (x.d.filas_navegacion && x.v.gps_de_centro)
    for (uint32_t i = 0; i < a.n; ++i) {
      // The unknowns of a photograph are X, Y, Z and then three rotations, so step 7 c meets the
      // diagonal elements 0, 7 and 14 of the 6 x 6 block. Photographs without observations keep
      // their identity block untouched.
      uint32_t kg = x.v.gps_de_centro[i];
      if (kg == kNinguno || x.fin(i) == x.primero(i)) continue;
      for (int c = 0; c < 3; ++c) a.bloques_diagonales[36 * size_t{i} + 7 * c] += double{a.w2_gps[3 * size_t{kg} + c]};
    }
  // Datum elements naming photographs.
  for (int el = 0; el < 2; ++el) {
    // The 1 is assigned, not added, so this has to follow the observation and GPS sums, which it
    // replaces. The INS rows added later touch only the rotation part.
    const ElementoDatum& ed = a.datum[el];
    if (ed.mascara == 0 || ed.elemento < 0) continue;
    double* D = a.bloques_diagonales + 36 * size_t(ed.elemento);
    for (int c = 0; c < 3; ++c)
      if (ed.mascara & (1u << c)) D[7 * c] = 1.0;
  }
}

// The coupling blocks of photographs through their shared points.
void acoplamientos_de_fotos(Vista& x) {
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  SistemaBloques& s = j.s;
  for (uint32_t i = 0; i < a.n; ++i)
    for (uint32_t q = j.inicio_vecinos[i]; q < j.inicio_vecinos[i + 1]; ++q) {
      // Each item is a pair of observations of one shared point, given as offsets within the runs
      // of i and of its neighbour jj.
      uint32_t jj = j.vecinos[q];
      double* O = s.bloques_acoplamiento + 36 * size_t{j.bloque_par[q]};
      for (uint32_t it = j.inicio_items[q]; it < j.inicio_items[q + 1]; ++it) {
        // The rows of O belong to jj and the columns to i. An off-diagonal block has no symmetry
        // of its own, so all 36 elements are summed, over all items of the pair.
        const double* W = j.W + 18 * (size_t{x.primero(jj)} + j.items[2 * size_t{it} + 1]);
        const double* T = j.T + 18 * (size_t{x.primero(i)} + j.items[2 * size_t{it}]);
        for (int r = 0; r < 6; ++r)
          for (int c = 0; c < 6; ++c)
            O[6 * r + c] += W[3 * r] * T[3 * c] + W[3 * r + 1] * T[3 * c + 1] + W[3 * r + 2] * T[3 * c + 2];
      }
    }
}

// The self-calibration border: its own block, its rows against the photographs.
void orla_autocalibracion(Vista& x) {
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  SistemaBloques& s = j.s;
  if (a.k > 0) {
    size_t k = a.k;
    std::memset(s.orla_autocal, 0, k * k * sizeof(double));
    std::memset(s.filas_autocal, 0, size_t{a.n} * k * 6 * sizeof(double));
    // The navigation rows have no self-calibration columns, and the assembly adds nothing to this
    // block after clearing it.
    if (s.m > 0) std::memset(s.acoplamiento_orlas, 0, size_t{s.m} * k * sizeof(double));
    if (x.k > 0) {
      for (size_t o = 0; o < a.no; ++o) {
        const float* S = a.der_autocal + 2 * k * o;
        for (int f = 0; f < 2; ++f)
          for (size_t t = 0; t < k; ++t)
            for (size_t u = t; u < k; ++u) s.orla_autocal[k * t + u] += double{S[k * f + t]} * double{S[k * f + u]};
      }
    } else {
      // With the columns inactive, an identity block keeps the border regular. Its rows and
      // right-hand side are zero, so these unknowns do not disturb the others.
      for (size_t t = 0; t < k; ++t) s.orla_autocal[k * t + t] = 1.0;
    }
    // The points are eliminated from the border as well: T2 C^T = -C N^-1 C^T, upper triangle.
    for (uint32_t p = 0; p < a.np; ++p) {
      const double* C = j.C + 3 * k * p;
      const double* T2 = j.T2 + 3 * k * p;
      for (size_t t = 0; t < k; ++t)
        for (size_t u = t; u < k; ++u)
          s.orla_autocal[k * t + u] += T2[3 * t] * C[3 * u] + T2[3 * t + 1] * C[3 * u + 1] + T2[3 * t + 2] * C[3 * u + 2];
    }
    // Six values per photograph and self-calibration unknown: the direct product A^T S plus the
    // product of C and T, which carries the eliminated point. C covers all observations of the
    // point, T only the current one.
    if (x.k > 0)
      for (uint32_t i = 0; i < a.n; ++i)
        for (uint32_t o = x.primero(i); o < x.fin(i); ++o) {
          const float* A = a.der_eo + 12 * size_t{o};
          const float* S = a.der_autocal + 2 * k * o;
          const double* C = j.C + 3 * k * x.d.observaciones[o].punto;
          const double* T = j.T + 18 * size_t{o};
          for (size_t t = 0; t < k; ++t) {
            double* fila = s.filas_autocal + 6 * (size_t{i} * k + t);
            for (int r = 0; r < 6; ++r)
              fila[r] += double{A[r]} * double{S[t]} + double{A[6 + r]} * double{S[k + t]} + C[3 * t] * T[3 * r] +
                         C[3 * t + 1] * T[3 * r + 1] + C[3 * t + 2] * T[3 * r + 2];
          }
        }
  }
}

// The INS blocks: the attitude rows on the centre diagonal, each observation's
// block against its group's parameters and the group blocks.
void bloques_ins(Vista& x) {
  DatosAjuste& a = x.a;
  const DatosNavegacion& v = x.v;
  if (a.ni > 0) {
    std::memset(a.bloques_obs_ins, 0, 18 * size_t{a.ni} * sizeof(double));
    if (a.bloques_grupo_ins) {
      size_t total = 0;
      // A group block is square with 3 T rows, so it takes 9 elements for T = 1 and 36 for T = 2.
      // The blocks are cleared as one contiguous array.
      for (uint32_t g = 0; g < a.I; ++g) total += 9 * size_t{triples_tipo(v.tipo_grupo_ins[g])} * triples_tipo(v.tipo_grupo_ins[g]);
      std::memset(a.bloques_grupo_ins, 0, total * sizeof(double));
    }
    for (uint32_t q = 0; q < a.ni; ++q) {
      // The way from an INS row to its photograph: q indexes lista_ins, which gives the navigation
      // observation kg, and centroGps gives the photograph.
      uint32_t kg = v.lista_ins[q];
      const GrupoNAV& g = v.grupos[v.gpss[kg].conjunto];
      uint32_t i = v.centroGps[kg];
      // B is stored by parameter, three observation components each: the first three rows are the
      // photograph's rotation, those from element 9 on the group's parameters.
      const float* B = a.der_ins + 27 * size_t{q};
      double* D = a.bloques_diagonales + 36 * size_t{i};
      for (int u = 0; u < 3; ++u)
        for (int w = u; w < 3; ++w) {
          double sum = 0;
          for (int c = 0; c < 3; ++c) sum += double{B[3 * u + c]} * double{B[3 * w + c]};
          // Added to rows and columns 3 to 5 of the block, so diagonales_de_fotos must have
          // cleared and filled it before.
          D[6 * (3 + u) + 3 + w] += sum;
        }
      uint32_t T = triples_tipo(g.tipo_ins);
      // Without group parameters the attitude rows still strengthen the photograph, which is why
      // the diagonal is summed before this test.
      if (T == 0) continue;
      double* Mo = a.bloques_obs_ins + 18 * size_t{q};
      double* Gb = a.grupo_ins[v.grupoINS[v.gpss[kg].conjunto]];
      for (uint32_t r = 0; r < 3 * T; ++r) {
        for (int u = 0; u < 3; ++u) {
          double sum = 0;
          for (int c = 0; c < 3; ++c) sum += double{B[9 + 3 * r + c]} * double{B[3 * u + c]};
          // Assigned, since one observation has its own cross block; Gb below is summed over the
          // observations of the group.
          Mo[3 * r + u] = sum;
        }
        for (uint32_t w = 0; w < 3 * T; ++w) {
          double sum = 0;
          for (int c = 0; c < 3; ++c) sum += double{B[9 + 3 * r + c]} * double{B[9 + 3 * w + c]};
          Gb[3 * T * r + w] += sum;
        }
      }
    }
  }
}

// The navigation border: the GPS and INS links of the photographs to their
// groups' parameters and the groups' own blocks.
void orla_navegacion(Vista& x) {
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  SistemaBloques& s = j.s;
  const DatosNavegacion& v = x.v;
  size_t m = s.m, enlaces = enlaces_nav(s);
  std::memset(s.bloques_nav, 0, 18 * enlaces * sizeof(double));
  std::memset(s.orla_nav, 0, m * m * sizeof(double));
  // The links in use are recorded only in the first assembly of the non-simple variant. Later
  // assemblies change the values in the blocks, not the marks.
  bool marca = !j.variante_simple && j.primer_montaje;
  if (marca) std::memset(s.marcas_nav, 0, enlaces);
  // GPS links and group blocks.
  for (uint32_t i = 0; i < a.n && v.gps_de_centro; ++i) {
    uint32_t kg = v.gps_de_centro[i];
    if (kg == kNinguno) continue;
    const ObservacionGPS& ob = v.gpss[kg];
    uint32_t T = triples_tipo(v.grupos[ob.conjunto].tipo_gps);
    if (T == 0) continue;
    // The run of a photograph ends with the last triple, so links are counted back from the start
    // of the next run. With that start at 40, a.t = 6 and triple 4, L = 38.
    size_t L = x.enlace(i, a.primero_gps[v.grupoGPS[ob.conjunto]]);
    uint32_t fijas = mascara_datum_foto(a, i);
    for (int c = 0; c < 3; ++c) {
      if (fijas & (1u << c)) continue;  // a fixed centre component is no unknown
      double w2 = a.w2_gps[3 * size_t{kg} + c];
      // A link block has three parameter rows and six photograph columns; GPS fills the columns X,
      // Y, Z. The shift enters with coefficient 1 and the drift, in the next block, with the
      // observation's time.
      s.bloques_nav[18 * L + 6 * c + c] = w2;
      if (T == 2) s.bloques_nav[18 * (L + 1) + 6 * c + c] = w2 * ob.tiempo;
    }
    if (marca) {
      s.marcas_nav[L] = 1;
      if (T == 2) s.marcas_nav[L + 1] = 1;
    }
  }
  // GPS sums per group component: sum w^2, sum w^2 t, sum w^2 t^2.
  double* sw = a.acumulados_gps;
  if (sw != nullptr) {
    std::memset(sw, 0, 9 * size_t{a.G} * sizeof(double));
    for (uint32_t st = 0; st < v.n_grupos; ++st) {
      if (!v.grupos[st].con_gps || v.grupoGPS[st] == kNinguno) continue;
      // Several sets can share a parameter group, so their sums run into the same place. The array
      // has three sections of 3 G values.
      size_t g3 = 3 * size_t{v.grupoGPS[st]};
      for (uint32_t kg = st == 0 ? 0 : v.acumulado[st - 1]; kg < v.acumulado[st]; ++kg)
        for (int c = 0; c < 3; ++c) {
          // Two observations with w^2 = 4 at times 1 and 3 give the sums 8, 16 and 40.
          double w2 = a.w2_gps[3 * size_t{kg} + c], t = v.gpss[kg].tiempo;
          sw[g3 + c] += w2;
          sw[3 * size_t{a.G} + g3 + c] += w2 * t;
          sw[6 * size_t{a.G} + g3 + c] += w2 * t * t;
        }
    }
    for (uint32_t gs = 0; gs < a.G; ++gs) {
      uint32_t T = triples_tipo(v.tipo_grupo_gps[gs]);
      if (T == 0 || a.primero_gps[gs] == kNinguno) continue;
      // P is the first scalar unknown of the group. The components are independent of each other,
      // so only the diagonals of the shift, shift-drift and drift parts are written, all in the
      // upper triangle.
      size_t P = 3 * size_t{a.primero_gps[gs]}, g3 = 3 * size_t{gs};
      for (int c = 0; c < 3; ++c) {
        s.orla_nav[m * (P + c) + P + c] = sw[g3 + c];
        if (T == 2) {
          s.orla_nav[m * (P + c) + P + 3 + c] = sw[3 * size_t{a.G} + g3 + c];
          s.orla_nav[m * (P + 3 + c) + P + 3 + c] = sw[6 * size_t{a.G} + g3 + c];
        }
      }
    }
  }
  // INS links and group blocks.
  for (uint32_t i = 0; i < a.n && v.ins_de_centro; ++i) {
    uint32_t q = v.ins_de_centro[i];
    if (q == kNinguno) continue;
    uint32_t kg = v.lista_ins[q];
    uint32_t st = v.gpss[kg].conjunto;
    uint32_t T = triples_tipo(v.grupos[st].tipo_ins);
    if (T == 0) continue;
    // The INS links reuse the cross blocks formed by bloques_ins, which therefore has to run
    // first. They fill the rotation columns 3 to 5 and leave the centre columns zero.
    size_t L = x.enlace(i, a.primero_ins[v.grupoINS[st]]);
    const double* Mo = a.bloques_obs_ins + 18 * size_t{q};
    for (uint32_t t = 0; t < T; ++t)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) s.bloques_nav[18 * (L + t) + 6 * r + 3 + c] = Mo[3 * (3 * t + r) + c];
    if (marca)
      for (uint32_t t = 0; t < T; ++t) s.marcas_nav[L + t] = 1;
  }
  for (uint32_t gi = 0; gi < a.I; ++gi) {
    uint32_t T = triples_tipo(v.tipo_grupo_ins[gi]);
    if (T == 0 || a.primero_ins[gi] == kNinguno) continue;
    size_t P = 3 * size_t{a.primero_ins[gi]}, n = 3 * T;
    const double* Gb = a.grupo_ins[gi];
    // Gb is complete, but only its upper triangle is copied, like the GPS blocks above.
    for (size_t r = 0; r < n; ++r)
      for (size_t c = r; c < n; ++c) s.orla_nav[m * (P + r) + P + c] = Gb[n * r + c];
  }
  if (marca) {
    marca_conexiones_fotogramas(s.columnas, s.n, s.inicio_fila, s.inicio_enlaces_nav, s.marcas_nav);
    // Cleared once the marks have been handed on, so that later assemblies skip the marking.
    j.primer_montaje = 0;
  }
}

// Photograph blocks, couplings, borders (on rebuild).
void bloques_de_fotos(Vista& x) {
  // The order matters: this call clears the diagonal and coupling blocks to which the following
  // ones add.
  diagonales_de_fotos(x);
  acoplamientos_de_fotos(x);
  orla_autocalibracion(x);
  if (!x.d.filas_navegacion) return;
  bloques_ins(x);
  // With no navigation parameters there is no border, but the attitude rows have already gone into
  // the photograph diagonals.
  if (x.a.t == 0) return;
  orla_navegacion(x);
}

// Right-hand sides, reduced by the point elimination.
void terminos(Vista& x) {
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  const DatosNavegacion& v = x.v;
  // The right-hand sides are formed anew on each call, also when the matrix is not rebuilt,
  // because the residuals change with the values.
  std::memset(a.termino_fotos, 0, 6 * size_t{a.n} * sizeof(double));
  for (size_t o = 0; o < a.no; ++o) {
    uint32_t i = x.d.observaciones[o].centro;
    const float* A = a.der_eo + 12 * o;
    const float* vv = a.v_foto + 2 * o;
    double* r = a.termino_fotos + 6 * size_t{i};
    for (int c = 0; c < 6; ++c) r[c] += double{A[c]} * double{vv[0]} + double{A[6 + c]} * double{vv[1]};
  }
  bool nav = x.d.filas_navegacion != 0;
  if (nav && v.gps_de_centro)
    for (uint32_t i = 0; i < a.n; ++i) {
      uint32_t kg = v.gps_de_centro[i];
      if (kg == kNinguno || x.fin(i) == x.primero(i)) continue;
      // A centre component fixed by the datum gets no GPS term here, just as orla_navegacion gives
      // it no link; the two must agree on the mask.
      uint32_t fijas = mascara_datum_foto(a, i);
      for (int c = 0; c < 3; ++c)
        if (!(fijas & (1u << c)))
          a.termino_fotos[6 * size_t{i} + c] += double{a.w2_gps[3 * size_t{kg} + c]} * double{a.v_gps[3 * size_t{kg} + c]};
    }
  if (nav)
    for (uint32_t q = 0; q < a.ni; ++q) {  // INS on the rotation
      uint32_t i = v.centroGps[v.lista_ins[q]];
      const float* B = a.der_ins + 27 * size_t{q};
      const float* vv = a.v_ins + 3 * size_t{q};
      for (int u = 0; u < 3; ++u)
        a.termino_fotos[6 * size_t{i} + 3 + u] +=
            double{B[3 * u]} * vv[0] + double{B[3 * u + 1]} * vv[1] + double{B[3 * u + 2]} * vv[2];
    }
  // The points' right-hand sides were formed with the point blocks. Self-calibration.
  if (a.k > 0) {
    // Cleared even while self-calibration is inactive, so no term of an earlier iteration
    // survives.
    std::memset(a.termino_autocal, 0, a.k * sizeof(double));
    if (x.k > 0)
      for (size_t o = 0; o < a.no; ++o) {
        const float* S = a.der_autocal + 2 * a.k * o;
        const float* vv = a.v_foto + 2 * o;
        for (size_t t = 0; t < a.k; ++t) a.termino_autocal[t] += double{S[t]} * vv[0] + double{S[a.k + t]} * vv[1];
      }
  }
  // Navigation.
  if (a.t > 0) {
    std::memset(a.termino_nav, 0, 3 * size_t{a.t} * sizeof(double));
    for (uint32_t st = 0; st < v.n_grupos; ++st) {
      const GrupoNAV& g = v.grupos[st];
      uint32_t k0 = st == 0 ? 0 : v.acumulado[st - 1];
      uint32_t TG = g.con_gps ? triples_tipo(g.tipo_gps) : 0;
      if (TG > 0) {
        size_t P = 3 * size_t{a.primero_gps[v.grupoGPS[st]]};
        for (uint32_t kg = k0; kg < v.acumulado[st]; ++kg)
          for (int c = 0; c < 3; ++c) {
            // The same weighted residual serves the shift directly and the drift multiplied by the
            // time, matching the coefficients used in the border.
            double wv = double{a.w2_gps[3 * size_t{kg} + c]} * a.v_gps[3 * size_t{kg} + c];
            a.termino_nav[P + c] += wv;
            if (TG == 2) a.termino_nav[P + 3 + c] += wv * v.gpss[kg].tiempo;
          }
      }
    }
    for (uint32_t q = 0; q < a.ni; ++q) {
      uint32_t st = v.gpss[v.lista_ins[q]].conjunto;
      uint32_t T = triples_tipo(v.grupos[st].tipo_ins);
      if (T == 0) continue;
      size_t P = 3 * size_t{a.primero_ins[v.grupoINS[st]]};
      const float* B = a.der_ins + 27 * size_t{q};
      const float* vv = a.v_ins + 3 * size_t{q};
      for (uint32_t r = 0; r < 3 * T; ++r)
        a.termino_nav[P + r] +=
            double{B[9 + 3 * r]} * vv[0] + double{B[9 + 3 * r + 1]} * vv[1] + double{B[9 + 3 * r + 2]} * vv[2];
    }
  }
  // Point elimination into the right-hand sides.
  for (size_t o = 0; o < a.no; ++o) {
    // T rp = -W N^-1 rp carries the point terms over to the photograph, the counterpart of the
    // reduction of the matrix. It relies on the T and termino_puntos formed by bloques_de_puntos
    // in the same call.
    const ObservacionTabla& ob = x.d.observaciones[o];
    const double* T = j.T + 18 * o;
    const double* rp = a.termino_puntos + 3 * size_t{ob.punto};
    double* r = a.termino_fotos + 6 * size_t{ob.centro};
    for (int c = 0; c < 6; ++c) r[c] += T[3 * c] * rp[0] + T[3 * c + 1] * rp[1] + T[3 * c + 2] * rp[2];
  }
  if (a.k > 0)
    for (uint32_t p = 0; p < a.np; ++p) {
      const double* T2 = j.T2 + 3 * a.k * p;
      const double* rp = a.termino_puntos + 3 * size_t{p};
      for (size_t t = 0; t < a.k; ++t) a.termino_autocal[t] += T2[3 * t] * rp[0] + T2[3 * t + 1] * rp[1] + T2[3 * t + 2] * rp[2];
    }
}

// The navigation corrections of the last solution applied (signo 1) or taken
// back (signo -1): shift and drift added, the mounting turned on the sensor
// side, M := M dR (or M dR^T), the INS drift added.
void corrige_navegacion(const DatosAjuste& a, DatosNavegacion& v, double signo) {
  if (a.t == 0) return;
  // The loop runs over the sets and not over the parameter groups, so each member of a shared
  // group receives the same correction.
  for (uint32_t st = 0; st < v.n_grupos; ++st) {
    GrupoNAV& g = v.grupos[st];
    uint32_t TG = g.con_gps ? triples_tipo(g.tipo_gps) : 0;
    if (TG > 0) {
      const double* xs = a.solucion_nav + 3 * size_t{a.primero_gps[v.grupoGPS[st]]};
      for (int c = 0; c < 3; ++c) g.desplazamiento[c] += signo * xs[c];
      if (TG == 2)
        for (int c = 0; c < 3; ++c) g.deriva[c] += signo * xs[3 + c];
    }
    uint32_t TI = g.con_ins ? triples_tipo(g.tipo_ins) : 0;
    if (TI > 0) {
      const double* xs = a.solucion_nav + 3 * size_t{a.primero_ins[v.grupoINS[st]]};
      // The product goes to a separate M because montaje is also a factor. As dR is a rotation,
      // its transpose undoes it up to rounding.
      double dg[3] = {xs[0], xs[1], xs[2]}, dR[9], M[9];
      MatrizRot_26(dg, dR);
      if (signo > 0)
        multiplica_3x3(g.montaje, dR, M);
      else
        multiplica_3x3_traspuesta(g.montaje, dR, M);
      std::memcpy(g.montaje, M, sizeof M);
      if (TI == 2)
        for (int c = 0; c < 3; ++c) g.deriva_ins[c] += signo * xs[3 + c];
    }
  }
}

// Corrections recovered and applied.
void aplica_correcciones(Vista& x) {
  EstadoAjuste& e = x.e;
  DatosAjuste& a = x.a;
  DatosConjunto& j = x.j;
  DatosModelo& m = e.modelo.bloque;
  DatosNavegacion& v = e.modelo.navegacion;
  // Points.
  for (uint32_t p = 0; p < a.np; ++p) {
    // Back-substitution: N^-1 rp first, then the shares of the self-calibration and photograph
    // corrections through T2^T and T^T. This needs the solved unknowns, and uses plus signs
    // because T and T2 already hold the minus.
    const double* Ni = a.bloques_puntos + 9 * size_t{p};
    const double* rp = a.termino_puntos + 3 * size_t{p};
    double* xp = a.solucion_puntos + 3 * size_t{p};
    for (int c = 0; c < 3; ++c) xp[c] = Ni[3 * c] * rp[0] + Ni[3 * c + 1] * rp[1] + Ni[3 * c + 2] * rp[2];
    if (a.k > 0) {
      const double* T2 = j.T2 + 3 * a.k * p;
      for (size_t t = 0; t < a.k; ++t)
        for (int c = 0; c < 3; ++c) xp[c] += T2[3 * t + c] * a.solucion_autocal[t];
    }
  }
  for (size_t o = 0; o < a.no; ++o) {
    const ObservacionTabla& ob = x.d.observaciones[o];
    const double* T = j.T + 18 * o;
    const double* xi = a.solucion_fotos + 6 * size_t{ob.centro};
    double* xp = a.solucion_puntos + 3 * size_t{ob.punto};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 6; ++r) xp[c] += T[3 * r + c] * xi[r];
  }
  // Photographs.
  for (uint32_t i = 0; i < a.n; ++i) {
    RegistroCentro& ct = m.centros[i];
    const double* xi = a.solucion_fotos + 6 * size_t{i};
    ct.X += xi[0], ct.Y += xi[1], ct.Z += xi[2];
    // The rotation correction is applied from the left, R := dR R; deshace_correcciones has to use
    // the same side. The accumulated values are plain sums of the angles.
    double g[3] = {xi[3], xi[4], xi[5]}, dR[9], R[9];
    MatrizRot_26(g, dR);
    multiplica_3x3(dR, ct.R, R);
    std::memcpy(ct.R, R, sizeof R);
    for (int c = 0; c < 6; ++c) j.acumulado_fotos[6 * size_t{i} + c] += static_cast<float>(xi[c]);
  }
  // Points; fixed control components keep their values.
  bool pesado = (e.opciones & kOpcionApoyoPesado) != 0;
  for (uint32_t p = 0; p < a.np; ++p) {
    RegistroPunto& pt = m.puntos[p];
    if (pt.tipo == 0) continue;
    // With weighted control no component is fixed, so all three move and the weights alone hold
    // them near their given values.
    uint32_t fijas = pesado ? 0u : bits_apoyo(e, p);
    double* xp = a.solucion_puntos + 3 * size_t{p};
    double* X[3] = {&pt.X, &pt.Y, &pt.Z};
    for (int c = 0; c < 3; ++c) {
      if (fijas & (1u << c)) {
        // The zero is stored in the solution so that deshace_correcciones can subtract all three
        // components without asking which were fixed.
        xp[c] = 0;
        continue;
      }
      *X[c] += xp[c];
      j.acumulado_puntos[3 * size_t{p} + c] += static_cast<float>(xp[c]);
    }
  }
  // Navigation groups (the members of a parameter group share its corrections).
  corrige_navegacion(a, v, 1.0);
  // Self-calibration; a focal-length unknown moves every principal distance.
  if (a.k > 0 && x.k > 0) {
    for (size_t t = 0; t < a.k; ++t) m.valores_autocal[t] += static_cast<float>(a.solucion_autocal[t]);
    const ModeloAutocalibracion* ma = static_cast<const ModeloAutocalibracion*>(m.autocal);
    // When the focal length is an unknown it is the first one, so solucion_autocal[0] is also the
    // change of the principal distances.
    if (ma != nullptr && ma->opciones.focal)
      for (uint32_t f = 0; f < e.fotogramas.n_fotos; ++f) e.fotogramas.fotos[f].distancia_principal += a.solucion_autocal[0];
  }
}

}  // namespace

// Joins the component masks of the first two datum elements that name photograph i, and gives 0
// when none does. Elements naming points are negative and do not match a valid photograph index.
uint32_t mascara_datum_foto(const DatosAjuste& a, uint32_t i) {
  uint32_t m = 0;
  for (int el = 0; el < 2; ++el)
    if (a.datum[el].mascara != 0 && a.datum[el].elemento == static_cast<int32_t>(i)) m |= a.datum[el].mascara;
  return m;
}

// One step of the adjustment: weight the rows, form the point blocks, rebuild and factorise if
// asked, then solve. Without reconstruye the factor of an earlier call is used again with new
// right-hand sides, so one must exist. Without aplica the solution is computed but the block keeps
// its values.
int32_t ensambla_y_resuelve(EstadoAjuste& e, bool reconstruye, bool aplica) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  bool activa = j.it.autocal_activa != 0;
  Vista x{e, a, j, e.modelo.bloque, e.modelo.datum, e.modelo.navegacion, activa ? a.k : 0};
  // The weighting happens in place, so the rows must be freshly evaluated before each call; a
  // second pass over the same rows would weight them twice.
  pondera_filas(e, activa);
  bloques_de_puntos(x);
  if (reconstruye) bloques_de_fotos(x);
  terminos(x);
  if (reconstruye) {
    int32_t r = j.op.factoriza(&j.s);
    if (r == kSolverSingular && !j.variante_simple) {
      // An incomplete factorisation broke down, which says nothing of the
      // matrix itself: the exact factorisation decides, from here on. The rows
      // were weighted in place: evaluated again at the same values, they are
      // assembled afresh.
      if (pasa_a_variante_simple(e) != Fin::kSigue) return kSolverSinMemoria;
      evalua_ecuaciones_observacion(e, activa);
      // Once variante_simple is set, a singular result goes straight to the caller, which ends the
      // recursion.
      return ensambla_y_resuelve(e, reconstruye, aplica);
    }
    // A failed factorisation leaves before any correction is applied, so the caller has nothing to
    // take back.
    if (r != kSolverBien) return r;
  }
  // The right-hand side must be reduced with the factor before the back-substitution can yield the
  // solution.
  j.op.reduce_termino(&j.s);
  j.op.sustituye(&j.s);
  if (aplica) aplica_correcciones(x);
  return kSolverBien;
}

// Takes back the corrections of the last applied solution, which it reads from the solucion_
// arrays. It is valid once, and only before another solve overwrites them.
void deshace_correcciones(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  DatosModelo& m = e.modelo.bloque;
  DatosNavegacion& v = e.modelo.navegacion;
  for (uint32_t p = 0; p < a.np; ++p) {
    RegistroPunto& pt = m.puntos[p];
    // The same points as in aplica_correcciones are skipped, so tipo must not change between the
    // two calls.
    if (pt.tipo == 0) continue;
    const double* xp = a.solucion_puntos + 3 * size_t{p};  // fixed components hold 0
    pt.X -= xp[0], pt.Y -= xp[1], pt.Z -= xp[2];
    for (int c = 0; c < 3; ++c) j.acumulado_puntos[3 * size_t{p} + c] -= static_cast<float>(xp[c]);
  }
  for (uint32_t i = 0; i < a.n; ++i) {
    RegistroCentro& ct = m.centros[i];
    const double* xi = a.solucion_fotos + 6 * size_t{i};
    ct.X -= xi[0], ct.Y -= xi[1], ct.Z -= xi[2];
    double g[3] = {xi[3], xi[4], xi[5]}, dR[9], R[9];
    MatrizRot_26(g, dR);
    // R := dR^T R.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) R[3 * r + c] = dR[r] * ct.R[c] + dR[3 + r] * ct.R[3 + c] + dR[6 + r] * ct.R[6 + c];
    std::memcpy(ct.R, R, sizeof R);
    for (int c = 0; c < 6; ++c) j.acumulado_fotos[6 * size_t{i} + c] -= static_cast<float>(xi[c]);
  }
  corrige_navegacion(a, v, -1.0);
  // The flag must still be as it was when the corrections were applied, or the self-calibration
  // values and principal distances would not return to their former state.
  if (a.k > 0 && j.it.autocal_activa) {
    for (size_t t = 0; t < a.k; ++t) m.valores_autocal[t] -= static_cast<float>(a.solucion_autocal[t]);
    const ModeloAutocalibracion* ma = static_cast<const ModeloAutocalibracion*>(m.autocal);
    if (ma != nullptr && ma->opciones.focal)
      for (uint32_t f = 0; f < e.fotogramas.n_fotos; ++f) e.fotogramas.fotos[f].distancia_principal -= a.solucion_autocal[0];
  }
}

}  // namespace blockadj

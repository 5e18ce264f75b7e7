// Block LDL^T factorisation of the reduced normal equations
// (factorizacion_bloques.h): one template serves the plain and the
// level-limited variants through the profile policy of perfil_bloques.h, and
// both kernel sets through despacho_nucleos.h.
#include "factorizacion_bloques.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "despacho_nucleos.h"
#include "inversa_orla.h"
#include "memoria_solver.h"
#include "nucleos_bloques.h"
#include "nucleos_fma.h"
#include "perfil_bloques.h"
#include "pivotes_relativos.h"

using namespace solver_bloques;

namespace {

// Coupling blocks processed between two pump calls.
constexpr size_t kPrimerSondeoFactorizacion = 4000;
constexpr size_t kPasoSondeoSimple = 4000;
constexpr size_t kPasoSondeoNiveles = 4096;

// Rows eliminated together in the plain variant (Factorizacion::kLote).
constexpr uint32_t kLoteSimple = 4;

// Doubles of the work arrays of one factorisation: the diagonal as
// assembled, then the transposed strips, the in-place copies and the
// panel's transposed blocks, then the m x k scratch of the border inverse.
struct TamanoTrabajo {
  size_t diagonal, traspuesta, orla, fila_max;
};
TamanoTrabajo tamano_trabajo(const SistemaBloques& s, bool niveles) {
  const size_t N = s.n, M = s.m, K = s.k, lote = niveles ? 1 : kLoteSimple;
  const bool en_sitio = s.multiplicadores && s.multiplicadores == s.bloques_acoplamiento;
  const bool nav_en_sitio = M && s.multiplicadores_nav == s.bloques_nav;
  const bool auto_en_sitio = K && s.multiplicadores_autocal == s.filas_autocal;
  size_t fila_max = 0;
  if (en_sitio || !niveles)
    for (uint32_t i = 0; i < N; ++i) fila_max = std::max<size_t>(fila_max, s.inicio_fila[i + 1] - s.inicio_fila[i]);
  const size_t copias = (en_sitio ? lote * 36 * fila_max : 0) + (nav_en_sitio ? lote * 6 * M : 0) +
                        (auto_en_sitio ? lote * 6 * K : 0);
  return {6 * N + M + K, 6 * (lote * M + K) + copias + (niveles ? 0 : 2 * lote * 36 * fila_max), (M && K) ? M * K : 0,
          fila_max};
}

// Work arrays of one factorisation, allocated before anything is changed.
struct Trabajo {
  double* diagonal = nullptr;     // diagonal as assembled: 6n photographs, then m, then k
  double* traspuesta = nullptr;   // 6 x (3c) and 6 x k transposed multiplier strips, then the
                                  // copies of row i's blocks that in-place storage needs
  double* orla = nullptr;         // m x k for invierte_orla
  ~Trabajo() {
    libera(diagonal);
    libera(traspuesta);
    libera(orla);
  }
};

// One factorisation: the steps of row i as member functions, in the order
// factoriza calls them.
template <bool kNiveles, class Nucleos>
class Factorizacion {
 public:
  explicit Factorizacion(SistemaBloques* s) : s_(s), perfil_{*s}, C1_(s->cota_factorizacion) {}

  int32_t factoriza() {
    s_->inversa_vigente = 0;
    if (const int32_t r = reserva_trabajo(); r != kSolverBien) return r;
    guarda_diagonal_original();
    size_t umbral = kPrimerSondeoFactorizacion;
    for (uint32_t i0 = 0; i0 < s_->n; i0 += kLote) {
      const uint32_t i1 = std::min<uint32_t>(s_->n, i0 + kLote);
      for (uint32_t i = i0; i < i1; ++i) {
        if constexpr (kNiveles) {
          if (!sondea(i, &umbral, kPasoSondeoNiveles)) return kSolverAbortado;
        }
        double* const Di = bloque36(s_->bloques_diagonales, i);
        if (const int32_t r = invierte_comprobada(Di, 6, w_.diagonal + 6 * size_t{i}); r != kSolverBien) return r;
        if constexpr (!kNiveles) {
          if (!sondea(i, &umbral, kPasoSondeoSimple)) return kSolverAbortado;
        }
        const double* const Ofila = forma_multiplicadores(i, i - i0, Di);
        Fila f = enlaces_de(i);
        if constexpr (kNiveles) {
          actualiza_fotogramas_posteriores(i, Ofila);
          if (f.ci || s_->k) actualiza_enlaces_posteriores(i, f);
        } else {
          actualiza_dentro_del_lote(i, i - i0, i1, Ofila, f);
        }
        copia_enlaces_propios(&f, i - i0);
        lote_[i - i0] = f;
        if (f.ci) elimina_en_orla_nav(f, Di, i - i0);
        if (s_->k) elimina_en_orla_autocal(i, f, Di);
      }
      if constexpr (!kNiveles) {
        actualiza_tras_el_lote(i0, i1);
        actualiza_orla_nav_del_lote(i1 - i0);
      }
    }
    if constexpr (kNiveles) anula_enlaces_ausentes();
    return invierte_orlas();
  }

 private:
  // The navigation links and self-calibration rows of photograph i.
  struct Fila {
    size_t ci = 0, li = 0;           // c(i) and its first link
    const double* Ni = nullptr;      // N(i), 3c x 6 (a copy in place)
    double* Mi = nullptr;            // its multipliers
    const double* Fi = nullptr;      // F(i), k x 6 (a copy in place)
  };

  // Rows eliminated together (plain variant): their updates of the later
  // photographs are added in one pass over each block. Every block still
  // receives the rows' contributions one after another, row by row in order,
  // so the result is that of eliminating the rows one at a time, bit for bit.
  // The level-limited variant drops updates row by row and keeps one row.
  static constexpr uint32_t kLote = kNiveles ? 1 : kLoteSimple;

  bool presente(const Fila& f, size_t t) const { return !kNiveles || s_->marcas_nav[f.li + t] != 0; }

  // Every work array up front, so that a failure leaves the matrix untouched.
  int32_t reserva_trabajo() {
    const size_t M = s_->m, K = s_->k;
    const TamanoTrabajo t = tamano_trabajo(*s_, kNiveles);
    w_.diagonal = reserva_doubles(t.diagonal);
    if (!w_.diagonal) return kSolverSinMemoria;
    // In-place storage: the multipliers overwrite the blocks they come from,
    // so row i's blocks are copied aside before they are overwritten.
    en_sitio_ = s_->multiplicadores && s_->multiplicadores == s_->bloques_acoplamiento;
    nav_en_sitio_ = M && s_->multiplicadores_nav == s_->bloques_nav;
    auto_en_sitio_ = K && s_->multiplicadores_autocal == s_->filas_autocal;
    fila_max_ = t.fila_max;
    w_.traspuesta = reserva_doubles(t.traspuesta);
    if (!w_.traspuesta) return kSolverSinMemoria;
    if (t.orla) {
      w_.orla = reserva_doubles(t.orla);
      if (!w_.orla) return kSolverSinMemoria;
    }
    const size_t copia_filas = en_sitio_ ? kLote * 36 * fila_max_ : 0, copia_nav = nav_en_sitio_ ? kLote * 6 * M : 0,
                 copia_auto = auto_en_sitio_ ? kLote * 6 * K : 0;
    nav_t_ = w_.traspuesta;
    auto_t_ = nav_t_ + kLote * 6 * M;
    fila_O_ = auto_t_ + 6 * K;
    fila_N_ = fila_O_ + copia_filas;
    fila_F_ = fila_N_ + copia_nav;
    Ot_ = fila_F_ + copia_auto;
    Et_ = Ot_ + (kNiveles ? 0 : kLote * 36 * fila_max_);
    return kSolverBien;
  }

  // The diagonal as assembled, against which every pivot is judged.
  void guarda_diagonal_original() {
    const size_t N = s_->n, M = s_->m, K = s_->k;
    for (size_t i = 0; i < N; ++i)
      for (unsigned q = 0; q < 6; ++q) w_.diagonal[6 * i + q] = s_->bloques_diagonales[36 * i + 7 * q];
    for (size_t q = 0; q < M; ++q) w_.diagonal[6 * N + q] = s_->orla_nav[q * M + q];
    for (size_t q = 0; q < K; ++q) w_.diagonal[6 * N + M + q] = s_->orla_autocal[q * K + q];
  }

  // The pump, when row i's start has reached the threshold; false: stop.
  bool sondea(uint32_t i, size_t* umbral, size_t paso) {
    const size_t e0 = perfil_.inicio(i);
    if (!s_->bomba || e0 < *umbral) return true;
    *umbral = e0 + paso;
    return s_->bomba() == 0;
  }

  // E(e) = -O(e) D(i)^-1 for every entry of row i, also those whose updates
  // drop. Returns where row i's coupling blocks are read from from here on.
  const double* forma_multiplicadores(uint32_t i, uint32_t lugar, const double* Di) {
    const size_t e0 = perfil_.inicio(i), e1 = perfil_.fin(i);
    const double* Ofila = bloque36(s_->bloques_acoplamiento, e0);
    if (en_sitio_) {
      double* const copia = fila_O_ + lugar * 36 * fila_max_;
      std::memcpy(copia, Ofila, 36 * (e1 - e0) * sizeof(double));
      Ofila = copia;
    }
    for (size_t e = e0; e < e1; ++e) Nucleos::menos_AB(bloque36(s_->multiplicadores, e), Ofila + 36 * (e - e0), Di, 6);
    return Ofila;
  }

  // D(j) += E(a) O(a)^T and O(j, l) += E(b) O(a)^T for the pairs a < b of row
  // i, with the level tests of the level-limited variant.
  void actualiza_fotogramas_posteriores(uint32_t i, const double* Ofila) {
    const size_t e0 = perfil_.inicio(i), e1 = perfil_.fin(i);
    double Ot[36];
    for (size_t a = e0; a < e1; ++a) {
      const uint32_t j = perfil_.columna(i, a);
      int la = 0;
      if constexpr (kNiveles) la = perfil_.nivel(i, j);
      traspone6(Ot, Ofila + 36 * (a - e0));
      if (!kNiveles || 2 * la <= C1_)
        Nucleos::suma_AB(bloque36(s_->bloques_diagonales, j), bloque36(s_->multiplicadores, a), Ot, 6);
      para_cada_par(perfil_, i, a, C1_, [&](size_t b, size_t jl) {
        Nucleos::suma_AB(bloque36(s_->bloques_acoplamiento, jl), bloque36(s_->multiplicadores, b), Ot, 6);
      });
    }
  }

  Fila enlaces_de(uint32_t i) {
    Fila f;
    if (s_->m) {
      f.ci = s_->inicio_enlaces_nav[i + 1] - s_->inicio_enlaces_nav[i];
      f.li = s_->inicio_enlaces_nav[i];
      f.Ni = bloque18(s_->bloques_nav, f.li);
      f.Mi = bloque18(s_->multiplicadores_nav, f.li);
    }
    if (s_->k) f.Fi = s_->filas_autocal + 6 * size_t{s_->k} * i;
    return f;
  }

  // Links and self-calibration rows of the later photographs of row i:
  // N(j, aligned) += N(i) E(i, j)^T, F(j) += F(i) E(i, j)^T.
  void actualiza_enlaces_posteriores(uint32_t i, const Fila& f) {
    const size_t K = s_->k;
    double Et[36];
    for (size_t e = perfil_.inicio(i); e < perfil_.fin(i); ++e) {
      const uint32_t j = perfil_.columna(i, e);
      traspone6(Et, bloque36(s_->multiplicadores, e));
      if (f.ci) {
        const size_t cj = s_->inicio_enlaces_nav[j + 1] - s_->inicio_enlaces_nav[j];
        double* const Nj = bloque18(s_->bloques_nav, s_->inicio_enlaces_nav[j] + (cj - f.ci));
        if constexpr (kNiveles) {
          for (size_t t = 0; t < f.ci; ++t)
            if (presente(f, t)) Nucleos::suma_AB(Nj + 18 * t, f.Ni + 18 * t, Et, 3);
        } else {
          Nucleos::suma_AB(Nj, f.Ni, Et, static_cast<unsigned>(3 * f.ci));
        }
      }
      if (K) Nucleos::suma_AB(s_->filas_autocal + 6 * K * j, f.Fi, Et, static_cast<unsigned>(K));
    }
  }

  // From here on the links and rows of i are read from copies when their
  // multipliers overwrite them.
  void copia_enlaces_propios(Fila* f, uint32_t lugar) {
    if (f->ci && nav_en_sitio_) {
      double* const copia = fila_N_ + lugar * 6 * size_t{s_->m};
      std::memcpy(copia, f->Ni, 18 * f->ci * sizeof(double));
      f->Ni = copia;
    }
    if (s_->k && auto_en_sitio_) {
      double* const copia = fila_F_ + lugar * 6 * size_t{s_->k};
      std::memcpy(copia, f->Fi, 6 * size_t{s_->k} * sizeof(double));
      f->Fi = copia;
    }
  }

  // Plain variant, row i of the panel [i0, i1) (lugar = i - i0): the updates
  // of the photographs inside the panel, which its later rows need at once;
  // the transposed blocks O(i, j)^T and E(i, j)^T kept for the rest.
  void actualiza_dentro_del_lote(uint32_t i, uint32_t lugar, uint32_t i1, const double* Ofila, const Fila& f) {
    const size_t e0 = perfil_.inicio(i), e1 = perfil_.fin(i), K = s_->k;
    double* const Ot = Ot_ + lugar * 36 * fila_max_;
    double* const Et = Et_ + lugar * 36 * fila_max_;
    for (size_t a = e0; a < e1; ++a) {
      traspone6(Ot + 36 * (a - e0), Ofila + 36 * (a - e0));
      traspone6(Et + 36 * (a - e0), bloque36(s_->multiplicadores, a));
    }
    for (size_t a = e0; a < e1; ++a) {
      const uint32_t j = perfil_.columna(i, a);
      if (j >= i1) break;
      const double* const Ota = Ot + 36 * (a - e0);
      Nucleos::suma_AB(bloque36(s_->bloques_diagonales, j), bloque36(s_->multiplicadores, a), Ota, 6);
      for (size_t b = a + 1; b < e1; ++b) {
        size_t cursor = 0;
        Nucleos::suma_AB(bloque36(s_->bloques_acoplamiento, perfil_.busca(j, perfil_.columna(i, b), &cursor)),
                         bloque36(s_->multiplicadores, b), Ota, 6);
      }
      const double* const Eta = Et + 36 * (a - e0);
      if (f.ci) {
        const size_t cj = s_->inicio_enlaces_nav[j + 1] - s_->inicio_enlaces_nav[j];
        Nucleos::suma_AB(bloque18(s_->bloques_nav, s_->inicio_enlaces_nav[j] + (cj - f.ci)), f.Ni, Eta,
                         static_cast<unsigned>(3 * f.ci));
      }
      if (K) Nucleos::suma_AB(s_->filas_autocal + 6 * K * j, f.Fi, Eta, static_cast<unsigned>(K));
    }
  }

  // Plain variant, after the panel [i0, i1): the updates of the later
  // photographs j >= i1 from all its rows, each block once, the rows in order.
  void actualiza_tras_el_lote(uint32_t i0, uint32_t i1) {
    const uint32_t fin = i1 - 1 + static_cast<uint32_t>(perfil_.fin(i1 - 1) - perfil_.inicio(i1 - 1));
    const size_t K = s_->k;
    const double* A[kLote];
    const double* B[kLote];
    // Row i reaches photograph x when i + L(i) >= x; ends never decrease, so
    // the rows reaching x are primera(x) .. i1 - 1.
    const auto alcance = [&](uint32_t i) {
      return i + static_cast<uint32_t>(perfil_.fin(i) - perfil_.inicio(i));
    };
    const auto primera = [&](uint32_t x) {
      uint32_t i = i0;
      while (alcance(i) < x) ++i;
      return i;
    };
    const auto Ot = [&](uint32_t i, uint32_t j) { return Ot_ + (i - i0) * 36 * fila_max_ + 36 * (j - i - 1); };
    const auto Et = [&](uint32_t i, uint32_t j) { return Et_ + (i - i0) * 36 * fila_max_ + 36 * (j - i - 1); };
    const auto E = [&](uint32_t i, uint32_t l) {
      return bloque36(s_->multiplicadores, perfil_.inicio(i) + (l - i - 1));
    };
    bool mismo_c = true;
    for (uint32_t i = i0 + 1; i < i1; ++i) mismo_c = mismo_c && lote_[i - i0].ci == lote_[0].ci;
    for (uint32_t j = i1; j <= fin; ++j) {
      const uint32_t ij = primera(j);
      unsigned cuenta = 0;
      for (uint32_t i = ij; i < i1; ++i, ++cuenta) A[cuenta] = E(i, j), B[cuenta] = Ot(i, j);
      Nucleos::suma_AB_lista(bloque36(s_->bloques_diagonales, j), A, B, cuenta, 6);
      uint32_t il = ij;
      for (uint32_t l = j + 1; l <= fin; ++l) {
        while (alcance(il) < l) ++il;
        cuenta = 0;
        for (uint32_t i = il; i < i1; ++i, ++cuenta) A[cuenta] = E(i, l), B[cuenta] = Ot(i, j);
        Nucleos::suma_AB_lista(bloque36(s_->bloques_acoplamiento, perfil_.inicio(j) + (l - j - 1)), A, B, cuenta, 6);
      }
      // Links: one pass when the panel's rows link the same groups.
      if (s_->m) {
        const size_t cj = s_->inicio_enlaces_nav[j + 1] - s_->inicio_enlaces_nav[j];
        double* const Nj = bloque18(s_->bloques_nav, s_->inicio_enlaces_nav[j]);
        if (mismo_c && lote_[0].ci) {
          cuenta = 0;
          for (uint32_t i = ij; i < i1; ++i, ++cuenta) A[cuenta] = lote_[i - i0].Ni, B[cuenta] = Et(i, j);
          Nucleos::suma_AB_lista(Nj + 18 * (cj - lote_[0].ci), A, B, cuenta, static_cast<unsigned>(3 * lote_[0].ci));
        } else {
          for (uint32_t i = ij; i < i1; ++i) {
            const size_t ci = lote_[i - i0].ci;
            if (ci) Nucleos::suma_AB(Nj + 18 * (cj - ci), lote_[i - i0].Ni, Et(i, j), static_cast<unsigned>(3 * ci));
          }
        }
      }
      if (K) {
        cuenta = 0;
        for (uint32_t i = ij; i < i1; ++i, ++cuenta) A[cuenta] = lote_[i - i0].Fi, B[cuenta] = Et(i, j);
        Nucleos::suma_AB_lista(s_->filas_autocal + 6 * K * j, A, B, cuenta, static_cast<unsigned>(K));
      }
    }
  }

  // Navigation multipliers -N(i) D(i)^-1 (zero for absent links), then
  // orla_nav of the last c groups += N(i) Mnav(i)^T on the upper triangle: a
  // rank-6 update with the transposed multiplier strip.
  void elimina_en_orla_nav(const Fila& f, const double* Di, uint32_t lugar) {
    for (size_t t = 0; t < f.ci; ++t) {
      if (presente(f, t))
        Nucleos::menos_AB(f.Mi + 18 * t, f.Ni + 18 * t, Di, 3);
      else
        std::memset(f.Mi + 18 * t, 0, 18 * sizeof(double));
    }
    const size_t filas = 3 * f.ci;
    double* const T = nav_t_ + lugar * 6 * size_t{s_->m};
    traspone_tira(T, f.Mi, filas);
    if constexpr (kNiveles) {
      const size_t M = s_->m, r0 = M - filas;
      for (size_t t = 0; t < f.ci; ++t) {
        if (!presente(f, t)) continue;
        for (size_t rr = 0; rr < 3; ++rr) {
          const size_t r = 3 * t + rr;
          Nucleos::suma_rango6(s_->orla_nav + (r0 + r) * M + r0 + r, f.Ni + 6 * r, T + r, filas, filas - r);
        }
      }
    }
  }

  // Plain variant, after the panel: orla_nav += N(i) Mnav(i)^T of its rows,
  // one pass over each border row when the rows link the same groups (nothing
  // reads orla_nav before the border inverse), the rows in order.
  void actualiza_orla_nav_del_lote(uint32_t filas_lote) {
    const size_t M = s_->m;
    const double* a[kLote];
    const double* T[kLote];
    uint32_t desde = 0;
    while (desde < filas_lote) {
      const size_t ci = lote_[desde].ci;
      uint32_t hasta = desde + 1;
      while (hasta < filas_lote && lote_[hasta].ci == ci) ++hasta;
      if (ci) {
        const size_t filas = 3 * ci, r0 = M - filas;
        for (size_t r = 0; r < filas; ++r) {
          for (uint32_t k = desde; k < hasta; ++k) {
            a[k - desde] = lote_[k].Ni + 6 * r;
            T[k - desde] = nav_t_ + k * 6 * M + r;
          }
          Nucleos::suma_rango6_lista(s_->orla_nav + (r0 + r) * M + r0 + r, a, T, hasta - desde, filas, filas - r);
        }
      }
      desde = hasta;
    }
  }

  // Self-calibration multipliers -F(i) D(i)^-1, orla_autocal += F(i) Mauto(i)^T
  // on the upper triangle, acoplamiento_orlas += N(i) Mauto(i)^T.
  void elimina_en_orla_autocal(uint32_t i, const Fila& f, const double* Di) {
    const size_t M = s_->m, K = s_->k;
    double* const Ai = s_->multiplicadores_autocal + 6 * K * i;
    Nucleos::menos_AB(Ai, f.Fi, Di, static_cast<unsigned>(K));
    traspone_tira(auto_t_, Ai, K);
    for (size_t t = 0; t < K; ++t)
      Nucleos::suma_rango6(s_->orla_autocal + t * K + t, f.Fi + 6 * t, auto_t_ + t, K, K - t);
    if (!f.ci) return;
    const size_t r0 = M - 3 * f.ci;
    for (size_t t = 0; t < f.ci; ++t) {
      if (!presente(f, t)) continue;
      for (size_t rr = 0; rr < 3; ++rr) {
        const size_t r = 3 * t + rr;
        Nucleos::suma_rango6(s_->acoplamiento_orlas + (r0 + r) * K, f.Ni + 6 * r, auto_t_, K, K);
      }
    }
  }

  // Unmarked links were never read nor written; leave them as zero blocks.
  void anula_enlaces_ausentes() {
    const size_t enlaces = enlaces_nav(*s_);
    for (size_t t = 0; t < enlaces; ++t)
      if (!s_->marcas_nav[t]) std::memset(bloque18(s_->bloques_nav, t), 0, 18 * sizeof(double));
  }

  // After the last row: the border inverse, each part judged against its
  // diagonal as assembled.
  int32_t invierte_orlas() {
    const uint32_t m = s_->m, k = s_->k;
    const double* const diagonal_nav = w_.diagonal + 6 * size_t{s_->n};
    const double* const diagonal_auto = diagonal_nav + m;
    if (m && k) {
      if (const int32_t r = invierte_orla(s_->orla_nav, s_->acoplamiento_orlas, s_->orla_autocal, m, k, w_.orla);
          r != kSolverBien)
        return r;
      if (const int32_t r = comprueba_inversa(s_->orla_nav, m, diagonal_nav); r != kSolverBien) return r;
      return comprueba_inversa(s_->orla_autocal, k, diagonal_auto);
    }
    if (m) return invierte_comprobada(s_->orla_nav, m, diagonal_nav);
    if (k) return invierte_comprobada(s_->orla_autocal, k, diagonal_auto);
    return kSolverBien;
  }

  SistemaBloques* const s_;
  const Perfil<kNiveles> perfil_;
  const int C1_;
  Trabajo w_;
  bool en_sitio_ = false, nav_en_sitio_ = false, auto_en_sitio_ = false;
  double* nav_t_ = nullptr;   // 6 x 3c(i) per row of the panel
  double* auto_t_ = nullptr;  // 6 x k
  double* fila_O_ = nullptr;  // O(e) of row i (in place)
  double* fila_N_ = nullptr;  // N(i) (in place)
  double* fila_F_ = nullptr;  // F(i) (in place)
  double* Ot_ = nullptr;      // O(i, j)^T of the panel's rows (plain)
  double* Et_ = nullptr;      // E(i, j)^T of the panel's rows (plain)
  size_t fila_max_ = 0;       // longest row: the stride of the panel's copies
  Fila lote_[kLote];          // links and rows of the panel's photographs
};

template <bool kNiveles>
SOLVER_FMA_ENTRADA int32_t factoriza_fma(SistemaBloques* s) {
  return Factorizacion<kNiveles, NucleosFma>(s).factoriza();
}

template <bool kNiveles>
int32_t factoriza(SistemaBloques* s) {
  if (usa_nucleos_fma()) return factoriza_fma<kNiveles>(s);
  return Factorizacion<kNiveles, NucleosSimples>(s).factoriza();
}

}  // namespace

int32_t reduce_normales(SistemaBloques* s) { return factoriza<false>(s); }

size_t bytes_trabajo_factorizacion(const SistemaBloques& s, uint32_t variante_simple) {
  const TamanoTrabajo t = tamano_trabajo(s, variante_simple == 0);
  return sizeof(double) * (t.diagonal + t.traspuesta + t.orla);
}
int32_t reduce_normales_niveles(SistemaBloques* s) { return factoriza<true>(s); }

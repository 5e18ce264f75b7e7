// Selected inverse of the block solver (inversa_seleccionada.h): the block
// Takahashi recurrence, backwards over the photographs, one template for the
// plain and the level-limited variants and for both kernel sets.
#include "inversa_seleccionada.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "despacho_nucleos.h"
#include "memoria_solver.h"
#include "nucleos_bloques.h"
#include "nucleos_fma.h"
#include "perfil_bloques.h"

using namespace solver_bloques;

namespace {

// Coupling blocks processed between two pump calls.
constexpr size_t kPasoSondeoSimple = 3000;
constexpr size_t kPasoSondeoNiveles = 2048;

// One selected inverse: the steps of row i as member functions, in the order
// invierte calls them.
template <bool kNiveles, class Nucleos>
class InversaSeleccionada {
 public:
  InversaSeleccionada(SistemaBloques* s, double* diagonales)
      : s_(s), Z_(diagonales), perfil_{*s}, C2_(s->cota_inversa), M_(s->m), K_(s->k) {}
  ~InversaSeleccionada() { libera(copias_); }

  int32_t invierte() {
    const uint32_t n = s_->n;
    if (n == 0) {
      s_->inversa_vigente = 1;
      return kSolverBien;
    }
    if (!reserva_copias()) return kSolverSinMemoria;
    umbral_ = s_->inicio_fila[n - 1];
    tramo_ = s_->inicio_fila[n] / kPasoSondeoNiveles;
    for (uint32_t i = n; i-- > 0;) {
      if (!sondea(i)) return kSolverAbortado;
      lee_multiplicadores(i);
      inicia_bloques_de_fila(i);
      suma_pares_de_fila(i);
      if (ci_) filas_nav(i);
      if (K_) filas_autocal(i);
      bloque_diagonal(i);
    }
    s_->inversa_vigente = 1;
    return kSolverBien;
  }

 private:
  // In-place storage (multipliers stored over the blocks): the inverse blocks
  // of row i overwrite its multipliers, so these are read from copies.
  bool reserva_copias() {

    en_sitio_ = s_->multiplicadores && s_->multiplicadores == s_->bloques_acoplamiento;
    nav_en_sitio_ = M_ && s_->multiplicadores_nav == s_->bloques_nav;
    auto_en_sitio_ = K_ && s_->multiplicadores_autocal == s_->filas_autocal;
    size_t fila_max = 0;
    if (en_sitio_)
      for (uint32_t i = 0; i < s_->n; ++i) fila_max = std::max<size_t>(fila_max, perfil_.fin(i) - perfil_.inicio(i));
    const size_t copia_filas = en_sitio_ ? 36 * fila_max : 0, copia_nav = nav_en_sitio_ ? 6 * M_ : 0;
    if (en_sitio_ || nav_en_sitio_ || auto_en_sitio_) {
      copias_ = reserva_doubles(copia_filas + copia_nav + (auto_en_sitio_ ? 6 * K_ : 0));
      if (!copias_) return false;
    }
    fila_E_ = copias_;
    fila_M_ = copias_ + copia_filas;
    fila_U_ = fila_M_ + copia_nav;
    return true;
  }

  // The pump: plain when row i's start falls below the threshold,
  // level-limited whenever floor(inicio_fila[i+1] / 2048) drops. false: stop.
  bool sondea(uint32_t i) {
    if (!s_->bomba) return true;
    bool toca = false;
    if constexpr (kNiveles) {
      const size_t t = s_->inicio_fila[i + 1] / kPasoSondeoNiveles;
      if (t < tramo_) {
        tramo_ = t;
        toca = true;
      }
    } else {
      const size_t f = s_->inicio_fila[i];
      if (f < umbral_) {
        umbral_ = f < kPasoSondeoSimple ? 0 : f - kPasoSondeoSimple;
        toca = true;
      }
    }
    return !toca || s_->bomba() == 0;
  }

  const double* E(size_t e) const { return Efila_ + 36 * (e - e0_); }
  const double* Nj_alineado(uint32_t j) const {
    const size_t cj = s_->inicio_enlaces_nav[j + 1] - s_->inicio_enlaces_nav[j];
    return bloque18(s_->bloques_nav, s_->inicio_enlaces_nav[j] + (cj - ci_));
  }

  // Row i's multipliers of the three kinds, copied aside where the inverse
  // blocks are about to overwrite them.
  void lee_multiplicadores(uint32_t i) {
    e0_ = perfil_.inicio(i);
    e1_ = perfil_.fin(i);
    Efila_ = bloque36(s_->multiplicadores, e0_);
    if (en_sitio_) {
      std::memcpy(fila_E_, Efila_, 36 * (e1_ - e0_) * sizeof(double));
      Efila_ = fila_E_;
    }
    ci_ = M_ ? s_->inicio_enlaces_nav[i + 1] - s_->inicio_enlaces_nav[i] : 0;
    filas_ = 3 * ci_;
    r0_ = M_ - filas_;
    Ni_ = ci_ ? bloque18(s_->bloques_nav, s_->inicio_enlaces_nav[i]) : nullptr;
    Mi_ = ci_ ? bloque18(s_->multiplicadores_nav, s_->inicio_enlaces_nav[i]) : nullptr;
    Ai_ = K_ ? s_->filas_autocal + 6 * K_ * i : nullptr;
    Ui_ = K_ ? s_->multiplicadores_autocal + 6 * K_ * i : nullptr;
    if (ci_ && nav_en_sitio_) {
      std::memcpy(fila_M_, Mi_, 18 * ci_ * sizeof(double));
      Mi_ = fila_M_;
    }
    if (K_ && auto_en_sitio_) {
      std::memcpy(fila_U_, Ui_, 6 * K_ * sizeof(double));
      Ui_ = fila_U_;
    }
  }

  // S(j, i) = S(j, j) E(i, j) (level-limited: 0 when 2 level(i, j) > C2).
  void inicia_bloques_de_fila(uint32_t i) {
    for (size_t e = e0_; e < e1_; ++e) {
      const uint32_t j = perfil_.columna(i, e);
      double* Sji = bloque36(s_->bloques_acoplamiento, e);
      std::memset(Sji, 0, 36 * sizeof(double));
      if (!kNiveles || 2 * perfil_.nivel(i, j) <= C2_) Nucleos::suma_AB(Sji, Z_ + 36 * size_t{j}, E(e), 6);
    }
  }

  // Pairs j < l of row i: S(l, i) += S(l, j) E(a); S(j, i) += S(l, j)^T E(b).
  // The second sum, over b for one a, is added in one pass over S(j, i) (the
  // same order as one product at a time).
  void suma_pares_de_fila(uint32_t i) {
    for (size_t a = e0_; a < e1_; ++a) {
      const double* Ea = E(a);
      double* const Sji = bloque36(s_->bloques_acoplamiento, a);
      unsigned cuenta = 0;
      para_cada_par(perfil_, i, a, C2_, [&](size_t b, size_t jl) {
        const double* Slj = bloque36(s_->bloques_acoplamiento, jl);
        Nucleos::suma_AB(bloque36(s_->bloques_acoplamiento, b), Slj, Ea, 6);
        lista_S_[cuenta] = Slj;
        lista_E_[cuenta++] = E(b);
        if (cuenta == kLista) {
          Nucleos::suma_AtB_lista(Sji, lista_S_, lista_E_, cuenta, 6);
          cuenta = 0;
        }
      });
      Nucleos::suma_AtB_lista(Sji, lista_S_, lista_E_, cuenta, 6);
    }
  }

  // Navigation rows: S(j, i) += N(j, aligned)^T Mnav(i);
  // N(i) = Q_nav(last 3c) Mnav(i) + sum N(j, aligned) E(i, j).
  void filas_nav(uint32_t i) {
    for (size_t e = e0_; e < e1_; ++e)
      Nucleos::suma_AtB(bloque36(s_->bloques_acoplamiento, e), Nj_alineado(perfil_.columna(i, e)), Mi_, filas_);
    std::memset(Ni_, 0, 6 * filas_ * sizeof(double));
    Nucleos::suma_AB_largo(Ni_, s_->orla_nav + r0_ * M_ + r0_, M_, Mi_, filas_, filas_);
    for (size_t e = e0_; e < e1_; ++e)
      Nucleos::suma_AB(Ni_, Nj_alineado(perfil_.columna(i, e)), E(e), static_cast<unsigned>(filas_));
  }

  // Self-calibration rows: S(j, i) += A(j)^T Mauto(i); A(i) = Q_auto Mauto(i)
  // (+ Q_c^T Mnav(i)); N(i) += Q_c Mauto(i); A(i) += sum A(j) E(i, j).
  void filas_autocal(uint32_t i) {
    for (size_t e = e0_; e < e1_; ++e) {
      const uint32_t j = perfil_.columna(i, e);
      Nucleos::suma_AtB(bloque36(s_->bloques_acoplamiento, e), s_->filas_autocal + 6 * K_ * j, Ui_, K_);
    }
    std::memset(Ai_, 0, 6 * K_ * sizeof(double));
    Nucleos::suma_AB_largo(Ai_, s_->orla_autocal, K_, Ui_, K_, K_);
    if (ci_) {
      Nucleos::suma_AB_largo(Ni_, s_->acoplamiento_orlas + r0_ * K_, K_, Ui_, K_, filas_);
      for (size_t r = 0; r < filas_; ++r) {
        const double* q = s_->acoplamiento_orlas + (r0_ + r) * K_;
        for (size_t t = 0; t < K_; ++t) Nucleos::axpy6(Ai_ + 6 * t, q[t], Mi_ + 6 * r);
      }
    }
    for (size_t e = e0_; e < e1_; ++e) {
      const uint32_t j = perfil_.columna(i, e);
      Nucleos::suma_AB(Ai_, s_->filas_autocal + 6 * K_ * j, E(e), static_cast<unsigned>(K_));
    }
  }

  // S(i, i) = D(i)^-1 + sum S(j, i)^T E(i, j) + N(i)^T Mnav(i) + A(i)^T Mauto(i).
  void bloque_diagonal(uint32_t i) {
    double* Sii = Z_ + 36 * size_t{i};
    for (size_t e = e0_; e < e1_; ++e) Nucleos::suma_AtB(Sii, bloque36(s_->bloques_acoplamiento, e), E(e), 6);
    if (ci_) Nucleos::suma_AtB(Sii, Ni_, Mi_, filas_);
    if (K_) Nucleos::suma_AtB(Sii, Ai_, Ui_, K_);
  }

  SistemaBloques* const s_;
  double* const Z_;  // the diagonal blocks: pivot inverses in, S(i, i) out
  const Perfil<kNiveles> perfil_;
  const int C2_;
  const size_t M_, K_;
  double* copias_ = nullptr;
  // The blocks S(l, j) and E(b) of one a, added to S(j, i) a list at a time.
  static constexpr unsigned kLista = 64;
  const double* lista_S_[kLista];
  const double* lista_E_[kLista];
  double* fila_E_ = nullptr;
  double* fila_M_ = nullptr;
  double* fila_U_ = nullptr;
  bool en_sitio_ = false, nav_en_sitio_ = false, auto_en_sitio_ = false;
  size_t umbral_ = 0, tramo_ = 0;  // pump thresholds (plain, level-limited)
  // Row i being processed.
  size_t e0_ = 0, e1_ = 0, ci_ = 0, filas_ = 0, r0_ = 0;
  const double* Efila_ = nullptr;
  double* Ni_ = nullptr;
  const double* Mi_ = nullptr;
  double* Ai_ = nullptr;
  const double* Ui_ = nullptr;
};

template <bool kNiveles>
SOLVER_FMA_ENTRADA int32_t invierte_fma(SistemaBloques* s, double* diagonales) {
  return InversaSeleccionada<kNiveles, NucleosFma>(s, diagonales).invierte();
}

template <bool kNiveles>
int32_t invierte(SistemaBloques* s, double* diagonales) {
  if (usa_nucleos_fma()) return invierte_fma<kNiveles>(s, diagonales);
  return InversaSeleccionada<kNiveles, NucleosSimples>(s, diagonales).invierte();
}

}  // namespace

int32_t invierte_normales(SistemaBloques* s, double* diagonales) { return invierte<false>(s, diagonales); }
int32_t invierte_normales_niveles(SistemaBloques* s, double* diagonales) { return invierte<true>(s, diagonales); }

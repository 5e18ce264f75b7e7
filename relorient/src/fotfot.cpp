// The export fotfot: orients two photographs relative to each other and
// builds a new model from them (method choice, fallbacks, final adjustment,
// intersection checks, scaling to median depth 1). Called by the host, by
// modfot and by the joins through orienta_par. Mathematics: docs/relorient.md.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "arreglo.h"
#include "arreglos_modelo.h"
#include "bv_comun.h"
#include "entrada.h"
#include "estado_llamada.h"
#include "orientacion_relativa.h"
#include "par_fotos.h"
#include "tabla_hash.h"

namespace relorient {

void ordena_indices_double(const double* clave, uint32_t paso, uint32_t* idx, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t v = idx[i];
    double k = clave[static_cast<size_t>(v) * paso];
    uint32_t lo = 0, hi = i;
    while (lo < hi) {  // first place whose key is strictly greater
      uint32_t mid = (lo + hi) / 2;
      if (clave[static_cast<size_t>(idx[mid]) * paso] > k)
        hi = mid;
      else
        lo = mid + 1;
    }
    std::memmove(idx + lo + 1, idx + lo, (i - lo) * sizeof(uint32_t));
    idx[lo] = v;
  }
}

namespace {

constexpr uint32_t kSinComprobaciones = 0x8000u;  // bit 15 of minimo_puntos
constexpr int32_t kNoCalculada = 100;             // a candidate solution not computed
// Parallax below which a point counts as weakly intersected (units of c, squared).
constexpr float kAnguloDebil = 0.01f;
// Distribution test: projections on axes at 0, 120 and 240 degrees, five cells
// per range, three grids shifted by a third of a cell, six distinct cells fill a grid.
// Both are prescribed as these rounded decimals (sin 60 deg = 0.8660254..., 1/3):
// the cells must fall where the system puts them.
constexpr double kSen60 = 0.866;
constexpr double kTercio = 0.333333333333;
constexpr uint32_t kCeldasLlenas = 6;
// Method choice: below this many common points only the iterative solution;
// from this many on always the direct one.
constexpr uint32_t kMinimoDirecta = 7;
constexpr uint32_t kDirectaSiempre = 12;
// Coplanarity residuals of a direct solution, in units of (n - 5) sigma^2:
// good enough to skip the 7-point retry, acceptable at all, good after the
// final adjustment.
constexpr double kResiduoDirectaBueno = 4;
constexpr double kResiduoDirectaAceptable = 100;
constexpr double kResiduoFinalBueno = 10;
// |R33| above this: a near-vertical pair (the angle check applies, the
// intersection takes the residual form). Its residual bound, in sigma^2.
constexpr double kCasiVertical = 0.8;
constexpr float kResiduoAnguloComprobado = 30;

struct Solucion {
  double o[12];
  int32_t codigo = kNoCalculada;
  float residuo = 0;  // coplanarity residual, then the intersection residual
  int32_t palabra = 0;
  int32_t bandera = 0;
};

inline double acotado(double r) { return std::isfinite(r) ? r : HUGE_VAL; }

void traspuesta_por(const double R[9], double v[3]) {
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = R[i] * v[0] + R[3 + i] * v[1] + R[6 + i] * v[2];
  std::memcpy(v, r, sizeof r);
}

// Step 11 on a solution: final adjustment, base into the model frame,
// intersection residual.
void refina(Solucion& s, const ParComun* pares, uint32_t n) {
  s.palabra = ajusta_orientacion_relativa(s.o, pares, n);
  traspuesta_por(s.o + 3, s.o);
  s.bandera = residuos_interseccion(s.o, pares, n, &s.residuo);
}

bool distribucion_suficiente(const ParComun* pares, uint32_t n) {
  struct Rejilla {
    uint32_t codigos[kCeldasLlenas];
    uint32_t n = 0;
  };
  double minimo[2][3], escala[2][3];
  auto proy = [](double x, double y, int e) {
    return e == 0 ? y : (e == 1 ? -kSen60 * x - 0.5 * y : kSen60 * x - 0.5 * y);
  };
  for (int f = 0; f < 2; ++f) {
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (uint32_t i = 0; i < n; ++i) {
      double x = f == 0 ? pares[i].x1 : pares[i].x2, y = f == 0 ? pares[i].y1 : pares[i].y2;
      for (int e = 0; e < 3; ++e) {
        double v = proy(x, y, e);
        if (v < lo[e]) lo[e] = v;
        if (v > hi[e]) hi[e] = v;
      }
    }
    double rango = 0;
    for (int e = 0; e < 3; ++e) {
      minimo[f][e] = lo[e];
      if (hi[e] - lo[e] > rango) rango = hi[e] - lo[e];
    }
    for (int e = 0; e < 3; ++e) escala[f][e] = 5.0 / rango;
  }
  Rejilla rej[2][3];
  for (uint32_t i = 0; i < n; ++i) {
    for (int f = 0; f < 2; ++f) {
      if (rej[f][0].n == kCeldasLlenas && rej[f][1].n == kCeldasLlenas && rej[f][2].n == kCeldasLlenas) continue;
      double x = f == 0 ? pares[i].x1 : pares[i].x2, y = f == 0 ? pares[i].y1 : pares[i].y2;
      for (int g = 0; g < 3; ++g) {
        Rejilla& r = rej[f][g];
        if (r.n == kCeldasLlenas) continue;
        uint32_t codigo = 0;
        for (int e = 0; e < 3; ++e) {
          double c = (proy(x, y, e) - minimo[f][e]) * escala[f][e] + g * kTercio;
          codigo |= (static_cast<uint32_t>(static_cast<int32_t>(c)) & 0xFFu) << (8 * e);
        }
        bool nuevo = true;
        for (uint32_t k = 0; k < r.n && nuevo; ++k) nuevo = r.codigos[k] != codigo;
        if (nuevo) r.codigos[r.n++] = codigo;
      }
    }
    bool todas = true;
    for (int f = 0; f < 2; ++f)
      for (int g = 0; g < 3; ++g) todas = todas && rej[f][g].n == kCeldasLlenas;
    if (todas) return true;
  }
  return false;
}

// The arrays of the model being built; released unless handed over.
struct ArraysModelo {
  Modelo* m;
  bool entregado = false;
  ~ArraysModelo() {
    if (entregado) return;
    libera_arreglos_modelo(m);
    m->fotos = nullptr;
    m->puntos = nullptr;
    m->indice.entradas = nullptr;
    m->rayos_simples = nullptr;
    m->rechazados = nullptr;
    m->n_fotos = m->cap_fotos = m->n_puntos = m->cap_puntos = 0;
    m->n_rayos_simples = m->cap_rayos_simples = m->n_rechazados = m->cap_rechazados = 0;
    m->indice = TablaHash{};
  }
};

int32_t termina(EstadoAjuste* e, int32_t codigo) {
  e->codigo = codigo;
  return codigo;
}

// One call of orienta_par, its steps in order; each returns 0 to go on or the
// code that ends the call.
class OrientacionPar {
 public:
  OrientacionPar(Modelo* modelo, EstadoAjuste* estado, Fotograma* f1, Fotograma* f2, int32_t metodo,
                 uint32_t minimo_puntos, float sigma, double c1, double c2)
      : modelo_(modelo), estado_(estado), f1_(f1), f2_(f2), metodo_(metodo), minimo_puntos_(minimo_puntos),
        sigma_(sigma), c1_(c1), c2_(c2), guarda_{modelo} {}
  int32_t ejecuta();

 private:
  int32_t cuenta_comunes();
  int32_t reserva_arreglos();
  int32_t pares_y_rayos();
  void a_unidades_de_c();
  void entradas_de_fotos();
  int32_t primera_solucion();
  int32_t comprueba_angulos();
  int32_t ajuste_final();
  void codigo_de_divergencia();
  int32_t interseca_pares();
  int32_t decide_lado();
  int32_t indexa_comunes();
  int32_t escala_a_profundidad_uno();
  void estadisticas();

  Modelo* modelo_;
  EstadoAjuste* estado_;
  Fotograma* f1_;
  Fotograma* f2_;
  int32_t metodo_;
  uint32_t minimo_puntos_;
  float sigma_;
  double c1_, c2_;
  ArraysModelo guarda_;
  bool comprueba_ = false;
  uint32_t m1_ = 0, m2_ = 0;
  TablaHash t2_{}, vistos1_{};
  LiberaTabla libera_t2_{&t2_}, libera_vistos1_{&vistos1_};
  Arreglo<uint8_t> repetida1_, repetida2_;
  uint32_t n_ = 0;  // common points
  Arreglo<ParComun> pares_;
  Arreglo<uint32_t> idx1_, idx2_;
  Arreglo<uint8_t> usada2_;
  float s2_ = 0, w_ = 0;
  double n5_ = 0;
  bool directo_ = false, de_directa_ = false;
  Solucion elegida_, iterativa_;
  const double* R_ = nullptr;
  float suma_ = 0, mayor_ = 0;
  uint32_t peor_ = 0, detras_ = 0;
  double lado_ = 1.0;
  float f2s_ = 0;
};

// Photograph 2's ids (first occurrence only) with their observation index;
// repeats of an id within photograph 1 are skipped the same way.
int32_t OrientacionPar::cuenta_comunes() {
  if (!crea_hash(&t2_, m2_, sizeof(EntradaPosicion))) return kRelSinMemoria;
  if (!crea_hash(&vistos1_, m1_, sizeof(EntradaClave))) return kRelSinMemoria;
  if (!repetida1_.inicia(m1_, 0) || !repetida2_.inicia(m2_, 0)) return kRelSinMemoria;
  for (uint32_t k = 0; k < m2_; ++k) {
    uint32_t id = f2_->observaciones[k].punto;
    if (busca_hash<EntradaPosicion>(t2_, id) != nullptr) {
      repetida2_[k] = 1;
      continue;
    }
    if (!inserta_creciendo12(&t2_, EntradaPosicion{id, 0, k})) return kRelSinMemoria;
  }
  for (uint32_t k = 0; k < m1_; ++k) {
    uint32_t id = f1_->observaciones[k].punto;
    if (busca_hash<EntradaClave>(vistos1_, id) != nullptr) {
      repetida1_[k] = 1;
      continue;
    }
    if (!inserta_creciendo8(&vistos1_, EntradaClave{id, 0})) return kRelSinMemoria;
    if (busca_hash<EntradaPosicion>(t2_, id) != nullptr) ++n_;
  }
  return 0;
}

// Arrays of the call and of the model.
int32_t OrientacionPar::reserva_arreglos() {
  const uint32_t n = n_;
  if (!pares_.reserva(n) || !idx1_.reserva(n) || !idx2_.reserva(n) || !usada2_.inicia(m2_, 0)) return kRelSinMemoria;
  const uint32_t resto = m1_ + m2_ - n;
  modelo_->fotos = reserva_n<FotoDeModelo>(4);
  modelo_->cap_fotos = 4;
  modelo_->puntos = reserva_n<PuntoDeModelo>(n > 4 ? n : 4);
  modelo_->cap_puntos = n > 4 ? n : 4;
  modelo_->rayos_simples = reserva_n<RayoSimple>(resto > 4 ? resto : 4);
  modelo_->cap_rayos_simples = resto > 4 ? resto : 4;
  if (modelo_->fotos == nullptr || modelo_->puntos == nullptr || modelo_->rayos_simples == nullptr ||
      !crea_hash(&modelo_->indice, m1_ + m2_, sizeof(EntradaIndice)))
    return kRelSinMemoria;
  return 0;
}

// Pairs in photograph 1's order; every other observation a single ray.
int32_t OrientacionPar::pares_y_rayos() {
  Modelo* modelo = modelo_;
  auto rayo = [&](uint32_t id, uint32_t foto, uint32_t obs) {
    if (!inserta_creciendo16(&modelo->indice, EntradaIndice{id, 0, modelo->n_rayos_simples, kTipoRayo}))
      return false;
    if (!asegura(&modelo->rayos_simples, &modelo->cap_rayos_simples, modelo->n_rayos_simples + 1)) return false;
    modelo->rayos_simples[modelo->n_rayos_simples++] = RayoSimple{id, foto, obs};
    return true;
  };
  for (uint32_t k = 0; k < m1_; ++k) {
    if (repetida1_[k]) continue;
    const ObservacionImagen& o1 = f1_->observaciones[k];
    EntradaPosicion* e = busca_hash<EntradaPosicion>(t2_, o1.punto);
    if (e != nullptr) {
      const ObservacionImagen& o2 = f2_->observaciones[e->posicion];
      pares_.agrega(ParComun{o1.x, o1.y, o2.x, o2.y});
      idx1_.agrega(k);
      idx2_.agrega(e->posicion);
      usada2_[e->posicion] = 1;
    } else if (!rayo(o1.punto, 0, k)) {
      return kRelSinMemoria;
    }
  }
  for (uint32_t k = 0; k < m2_; ++k)
    if (!usada2_[k] && !repetida2_[k] && !rayo(f2_->observaciones[k].punto, 1, k)) return kRelSinMemoria;
  // Fewer than five common points: the thresholds and statistics below divide
  // by n - 5, so such a pair has no orientation to report.
  if (n_ < 5) return codigo_sin_conexion(estado_, kRelCausaPocosComunes);
  return 0;
}

// Coordinates (and sigma) in units of the principal distances; the thresholds
// in units of sigma squared.
void OrientacionPar::a_unidades_de_c() {
  if (c1_ != 1.0 || c2_ != 1.0) {
    double i1 = 1.0 / c1_, i2 = 1.0 / c2_;
    for (ParComun& p : pares_) {
      p.x1 *= i1;
      p.y1 *= i1;
      p.x2 *= i2;
      p.y2 *= i2;
    }
    sigma_ *= static_cast<float>(i1);
  }
  s2_ = sigma_ * sigma_;
  w_ = kFactorCalidadMinima * s2_;
  n5_ = static_cast<double>(n_) - 5;
}

void OrientacionPar::entradas_de_fotos() {
  modelo_->n_fotos = 2;
  for (int i = 0; i < 2; ++i) {
    FotoDeModelo& fm = modelo_->fotos[i];
    std::memset(&fm, 0, sizeof fm);
    fm.foto = i == 0 ? f1_ : f2_;
    fm.R[0] = fm.R[4] = fm.R[8] = 1;
    fm.mascara = 63;
    fm.activa = 1;
  }
}

// The method (direct or iterative) and the first solution, with the
// iterative one as the fallback of a direct solution that fits badly.
int32_t OrientacionPar::primera_solucion() {
  const uint32_t n = n_;
  if (n < kMinimoDirecta || metodo_ == 1)
    directo_ = false;
  else if (metodo_ == 2 || n >= kDirectaSiempre)
    directo_ = true;
  else
    directo_ = distribucion_suficiente(pares_.datos(), n);
  auto calcula_iterativa = [&]() {
    iterativa_.codigo = orientacion_relativa_iterativa(pares_.datos(), n, iterativa_.o, &iterativa_.residuo, s2_);
    return iterativa_.codigo == 0;
  };
  de_directa_ = false;
  if (!directo_) {
    if (!calcula_iterativa()) return kRelSinMemoria;
    elegida_ = iterativa_;
    return 0;
  }
  Solucion d;
  d.codigo = orientacion_relativa_directa(pares_.datos(), n, d.o);
  if (d.codigo == 0) d.residuo = static_cast<float>(residuo_coplanaridad(d.o, pares_.datos(), n));
  if (d.codigo != 0 || !(d.residuo <= kResiduoDirectaBueno * n5_ * s2_)) {
    uint32_t sel[7];
    ordena_puntos_dispersion(pares_.datos(), n, 7, sel);
    if (n >= 8) {
      ParComun siete[7];
      for (int i = 0; i < 7; ++i) siete[i] = pares_[sel[i]];
      Solucion d7;
      d7.codigo = orientacion_relativa_directa(siete, 7, d7.o);
      if (d7.codigo == 0) {
        d7.residuo = static_cast<float>(residuo_coplanaridad(d7.o, pares_.datos(), n));
        if (d.codigo != 0 || acotado(d7.residuo) < acotado(d.residuo)) d = d7;
      }
    }
  }
  if (d.codigo == 0 && d.residuo <= kResiduoDirectaAceptable * n5_ * s2_) {
    elegida_ = d;
    de_directa_ = true;
  } else {
    if (!calcula_iterativa()) return kRelSinMemoria;
    if (d.codigo != 0 || acotado(iterativa_.residuo) < acotado(d.residuo)) {
      elegida_ = iterativa_;
    } else {
      elegida_ = d;
      de_directa_ = true;
    }
  }
  return 0;
}

// Point slots, and the intersection-angle check of a near-vertical pair.
int32_t OrientacionPar::comprueba_angulos() {
  const uint32_t n = n_;
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo_->puntos[i];
    std::memset(&p, 0, sizeof p);
    p.id = f1_->observaciones[idx1_[i]].punto;
  }
  modelo_->n_puntos = n;
  R_ = elegida_.o + 3;
  const double* R = R_;
  if (comprueba_ && std::fabs(R[8]) > kCasiVertical && elegida_.residuo < kResiduoAnguloComprobado * s2_) {
    uint32_t buenos = n;
    for (uint32_t i = 0; i < n; ++i) {
      const ParComun& p = pares_[i];
      double d[3] = {p.x2, p.y2, -1};
      traspuesta_por(R, d);
      float q = static_cast<float>((p.x1 + d[0] / d[2]) * (p.x1 + d[0] / d[2]) + (p.y1 + d[1] / d[2]) * (p.y1 + d[1] / d[2]));
      if (directo_ && n >= 8) q *= 0.5f;
      modelo_->puntos[i].calidad = q;
      if (!(q >= kAnguloDebil)) {
        if (!(q >= w_)) return kRelInterseccionDebil;
        if (--buenos < minimo_puntos_) return kRelPocosBuenos;
      }
    }
  }
  return 0;
}

// Final adjustment, with the fallback to the iterative solution when a direct
// solution diverges, flips depths or fits badly.
int32_t OrientacionPar::ajuste_final() {
  const uint32_t n = n_;
  refina(elegida_, pares_.datos(), n);
  if (de_directa_ && (elegida_.palabra < 0 || elegida_.bandera != 0 || !(elegida_.residuo <= kResiduoFinalBueno * n5_ * s2_))) {
    if (iterativa_.codigo == kNoCalculada) {
      iterativa_.codigo = orientacion_relativa_iterativa(pares_.datos(), n, iterativa_.o, &iterativa_.residuo, s2_);
      if (iterativa_.codigo != 0) return kRelSinMemoria;
    }
    Solucion alt = iterativa_;
    refina(alt, pares_.datos(), n);
    bool toma;
    if (alt.palabra < 0)
      toma = false;
    else if (elegida_.palabra < 0)
      toma = true;
    else if (alt.bandera != 0 && elegida_.bandera == 0)
      toma = false;
    else
      toma = acotado(alt.residuo) < acotado(elegida_.residuo);
    if (toma) elegida_ = alt;
  }
  std::memcpy(&modelo_->fotos[1].X, elegida_.o, 12 * sizeof(double));
  return 0;
}

void OrientacionPar::codigo_de_divergencia() {
  estado_->codigo = elegida_.palabra < 0 ? kRelDivergencia : kRelExito;
  estado_->iteraciones = elegida_.palabra < 0 ? ~elegida_.palabra : elegida_.palabra;
}

// Intersection of every pair, its residual and the point checks.
int32_t OrientacionPar::interseca_pares() {
  const uint32_t n = n_;
  const double* b = elegida_.o;
  const double* R = R_;
  const bool casi_vertical = std::fabs(R[8]) > kCasiVertical;
  uint32_t buenos = n;
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo_->puntos[i];
    double p1[2] = {pares_[i].x1, pares_[i].y1}, p2[2] = {pares_[i].x2, pares_[i].y2};
    p.residuo = 0;
    p.calidad = casi_vertical ? interseca_rayos_par_residuos(p1, b, R, p2, &p.X, &p.residuo)
                              : interseca_rayos_par_mc(p1, b, R, p2, &p.X, &p.residuo);
    suma_ += p.residuo;
    if (p.residuo > mayor_) {
      mayor_ = p.residuo;
      peor_ = i;
    }
    if (comprueba_) {
      if (p.Z >= 0) ++detras_;
      if (!(p.calidad >= kAnguloDebil)) {
        if (!(p.calidad >= w_)) return kRelInterseccionDebil;
        if (--buenos < minimo_puntos_) return kRelPocosBuenos;
      }
    }
  }
  return 0;
}

// The majority side is the front. The side is also decided when the per-point
// checks are off: the direct solution fixes the base only up to its sign, and
// the scaling reflects the model onto that side.
int32_t OrientacionPar::decide_lado() {
  const uint32_t n = n_;
  uint32_t detras_lado = detras_;
  if (!comprueba_)
    for (uint32_t i = 0; i < n; ++i) detras_lado += modelo_->puntos[i].Z >= 0 ? 1 : 0;
  lado_ = 2 * detras_lado > n ? -1.0 : 1.0;
  const uint32_t minoria = 2 * detras_ > n ? n - detras_ : detras_;
  if (comprueba_ && minoria > 1 && minoria > (n + 3) / 8) return kRelDetras;
  return 0;
}

// Index of the common points: rejected ones keep their slot.
int32_t OrientacionPar::indexa_comunes() {
  Modelo* modelo = modelo_;
  for (uint32_t i = 0; i < n_; ++i) {
    PuntoDeModelo& p = modelo->puntos[i];
    if (lado_ * p.Z >= 0 || !(p.calidad >= w_)) {
      if (p.calidad > 0.9f * w_) p.calidad = w_;
      if (!asegura(&modelo->rechazados, &modelo->cap_rechazados, modelo->n_rechazados + 1)) return kRelSinMemoria;
      modelo->rechazados[modelo->n_rechazados] = PuntoRechazado{p.id, i, 0, idx1_[i], 1, idx2_[i]};
      if (!inserta_creciendo16(&modelo->indice, EntradaIndice{p.id, 0, modelo->n_rechazados++, kTipoRechazado}))
        return kRelSinMemoria;
    } else if (!inserta_creciendo16(&modelo->indice, EntradaIndice{p.id, 0, i, kTipoPunto})) {
      return kRelSinMemoria;
    }
  }
  return 0;
}

// Scale: median depth 1, points in front at negative Z.
int32_t OrientacionPar::escala_a_profundidad_uno() {
  const uint32_t n = n_;
  Arreglo<uint32_t> orden;
  if (!orden.inicia(n, 0)) return kRelSinMemoria;
  for (uint32_t i = 0; i < n; ++i) orden[i] = i;
  ordena_indices_double(&modelo_->puntos[0].Z, sizeof(PuntoDeModelo) / sizeof(double), orden.datos(), n);
  const double zm = modelo_->puntos[orden[n / 2]].Z;
  if (!(std::fabs(zm) > 0) || !std::isfinite(zm)) return kRelInterseccionDebil;
  const double f = -1.0 / zm;
  FotoDeModelo& f1m = modelo_->fotos[1];
  f1m.X *= f;
  f1m.Y *= f;
  f1m.Z *= f;
  f2s_ = static_cast<float>(f * f);
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo_->puntos[i];
    p.X *= f;
    p.Y *= f;
    p.Z *= f;
    p.residuo *= f2s_ / s2_;
  }
  suma_ *= f2s_;
  return 0;
}

// Statistics, in units of photograph 1's principal distance.
void OrientacionPar::estadisticas() {
  const uint32_t n = n_;
  estado_->sigma0 = suma_;
  estado_->residuo_maximo = mayor_;
  if (estado_->codigo == kRelExito) {
    if (n == 5) {
      estado_->sigma0 = 0;
      estado_->residuo_maximo = mayor_ * f2s_;
    } else {
      estado_->sigma0 = std::sqrt(suma_ / static_cast<float>(n - 5));
      estado_->residuo_maximo = std::sqrt((1.0f + 5.0f / static_cast<float>(n - 5)) * mayor_ * f2s_);
    }
    estado_->punto_peor = modelo_->puntos[peor_].id;
  }
  // A solution that is not a number is never reported as a success.
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(elegida_.o[i])) estado_->codigo = kRelDivergencia;
}

int32_t OrientacionPar::ejecuta() {
  // A photograph cannot be oriented relative to itself.
  if (!fotograma_valido(f1_) || !fotograma_valido(f2_) || f1_ == f2_) return termina(estado_, kRelEntradaInvalida);
  comprueba_ = (minimo_puntos_ & kSinComprobaciones) == 0;
  m1_ = f1_->n_observaciones;
  m2_ = f2_->n_observaciones;
  for (int32_t (OrientacionPar::*paso)() : {&OrientacionPar::cuenta_comunes, &OrientacionPar::reserva_arreglos,
                                             &OrientacionPar::pares_y_rayos})
    if (int32_t r = (this->*paso)(); r != 0) return termina(estado_, r);
  a_unidades_de_c();
  entradas_de_fotos();
  for (int32_t (OrientacionPar::*paso)() : {&OrientacionPar::primera_solucion, &OrientacionPar::comprueba_angulos,
                                             &OrientacionPar::ajuste_final})
    if (int32_t r = (this->*paso)(); r != 0) return termina(estado_, r);
  codigo_de_divergencia();
  for (int32_t (OrientacionPar::*paso)() : {&OrientacionPar::interseca_pares, &OrientacionPar::decide_lado,
                                             &OrientacionPar::indexa_comunes, &OrientacionPar::escala_a_profundidad_uno})
    if (int32_t r = (this->*paso)(); r != 0) return termina(estado_, r);
  estadisticas();
  guarda_.entregado = true;
  return estado_->codigo;
}

}  // namespace

int32_t orienta_par(Modelo* modelo, EstadoAjuste* estado, Fotograma* f1, Fotograma* f2, int32_t metodo,
                    uint32_t minimo_puntos, float sigma, double c1, double c2) {
  // The previous contents are not read; anfitrion is left alone.
  modelo->fotos = nullptr;
  modelo->puntos = nullptr;
  modelo->indice = TablaHash{};
  modelo->rayos_simples = nullptr;
  modelo->rechazados = nullptr;
  modelo->n_fotos = modelo->cap_fotos = modelo->n_puntos = modelo->cap_puntos = 0;
  modelo->n_rayos_simples = modelo->cap_rayos_simples = modelo->n_rechazados = modelo->cap_rechazados = 0;
  OrientacionPar o(modelo, estado, f1, f2, metodo, minimo_puntos, sigma, c1, c2);
  return o.ejecuta();
}

}  // namespace relorient

BV_EXPORT Modelo* fotfot(Modelo* modelo, EstadoAjuste* estado, Fotograma* foto1, Fotograma* foto2, int32_t metodo,
                         uint32_t minimo_puntos, float sigma, uint32_t /*n_comunes: counted afresh*/) {
  if (modelo == nullptr || estado == nullptr) return modelo;
  if (foto1 == nullptr || foto2 == nullptr) {
    estado->codigo = kRelEntradaInvalida;
    return modelo;
  }
  relorient::orienta_par(modelo, estado, foto1, foto2, metodo, minimo_puntos, sigma, foto1->distancia_principal,
                         foto2->distancia_principal);
  return modelo;
}

// The export modmod: joins model b into model a, in the steps of
// Union::ejecuta: the photographs that see the other model and the scaling;
// the ids shared by photo pairs across the models and the candidate pairs;
// their orientation (fotfot) densifying both models; the similarity of b onto
// a and the merge of photographs, points, rays and rejected points; then the
// adjustment of the joined model. A failing call
// leaves both models as on entry. Mathematics: docs/relorient.md ("Joins").
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BV2D3D.h"
#include "ajuste_haces.h"
#include "ajuste_modelo.h"
#include "arreglos_modelo.h"
#include "bv_comun.h"
#include "entrada.h"
#include "estado_llamada.h"
#include "giros_3x3.h"
#include "listas_modelo.h"
#include "modelo_haces.h"
#include "par_fotos.h"
#include "respaldo_modelo.h"
#include "tabla_hash.h"
#include "unidades.h"

namespace relorient {

namespace {

constexpr uint32_t kSinComprobaciones = 0xFFFFFFF7u;
constexpr uint32_t kCuentaMinima = 6;         // ids a candidate pair must share
constexpr float kCofactorMaximo = 1e-4f;      // rotation cofactor x s2 above it: take the 2-D estimate
constexpr float kCalidadUnida = 2.0f;

struct Candidato {
  uint32_t clase = 0;  // 0 not solved, 1 accepted, 2 marginal, 3 rejected
  uint32_t foto_a, foto_b;  // common photograph numbers
  uint32_t comunes;
  TablaHash ids{};
  uint32_t puntos_a = 0, puntos_b = 0;
};

struct ParContado {
  uint32_t foto_a, foto_b, cuenta;
};

struct Correspondencia {
  uint32_t indice_a, indice_b;
};

struct LadoRayo {  // a ray of one model: id (complemented for a rejected point), photograph, observation
  uint32_t marca, foto, obs;
};

inline bool marcado(uint32_t id) { return static_cast<int32_t>(id) < 0; }

// Appends p to a's points; false when a's array cannot grow.
bool agrega_punto(Modelo* m, const PuntoDeModelo& p) {
  if (!asegura(&m->puntos, &m->cap_puntos, m->n_puntos + 1)) return false;
  m->puntos[m->n_puntos++] = p;
  return true;
}

class Union {
 public:
  Union(EstadoAjuste* e, Modelo* a, Modelo* b, uint32_t n, int32_t metodo, float sigma)
      : e_(e), a_(a), b_(b), n_(n), metodo_(metodo), sigma_(sigma) {}
  ~Union() {
    for (Candidato& c : cand_) bv_free(c.ids.entradas);
  }
  int32_t ejecuta();

 private:
  struct Fusion;
  int32_t fotos_comunes_y_escala();
  int32_t ids_compartidos();
  int32_t cuenta_pares(Arreglo<ParContado>& orden);
  int32_t elige_candidatos(Arreglo<ParContado>& orden);
  int32_t quita_candidatos_redundantes();
  int32_t orienta_candidatos();
  int32_t clasifica_ids_de_b(Fusion& f);
  int32_t estima_semejanza(Fusion& f);
  int32_t pasa_rayos_y_fotos_de_b(const Fusion& f);
  int32_t lleva_puntos_de_b(const Fusion& f);
  int32_t interseca_rayos_comunes(const Fusion& f);
  int32_t pasa_puntos_nuevos(Fusion& f);
  void pasa_fotos_sin_par();
  void a_modelo_a(const double X[3], double out[3]) const;
  int32_t ajuste_union();
  int32_t lleva_punto(Modelo* m, const PuntoDeModelo& P, const double X[3], bool* revivido);
  int32_t resuelve(Candidato& c, bool* revivido_a, bool* revivido_b);
  void descuenta(Modelo* m, bool lado_a, bool todo);

  EstadoAjuste* e_;
  Modelo* a_;
  Modelo* b_;
  uint32_t n_;
  int32_t metodo_;
  float sigma_;
  EscalaUnidades escala_;
  float s2_ = 0, q_ = 0;
  float clase_ = 1.0f;          // join class: 1.0, 1.5 or 2.0
  Arreglo<uint32_t> union_;     // junction points: slots of a's puntos
  Hel3Dg T_{};                  // similarity of b onto a
  uint32_t inicio_nuevos_ = 0;  // b's new points: a's puntos from here on
  double c0_ = 1;
  uint32_t na_ = 0, nb_ = 0, n_fotos_a_old_ = 0, n_fotos_b_old_ = 0, minimo_ = 0;
  Arreglo<uint32_t> comunes_;  // a's photographs, then b's
  Arreglo<uint32_t> inicio_ids_, ids_;  // shared ids per common photograph
  Arreglo<Candidato> cand_;
  Arreglo<Correspondencia> corr_;
  Arreglo<uint8_t> marca_foto_;
};

// Phase 1: the photographs of each model that see the other one, the join
// class, and the coordinates in units of the principal distance.
int32_t Union::fotos_comunes_y_escala() {
  auto ve_otro = [](const Fotograma* f, const Modelo* otro) {
    for (uint32_t k = 0; k < f->n_observaciones; ++k)
      if (busca_hash<EntradaIndice>(otro->indice, f->observaciones[k].punto) != nullptr) return true;
    return false;
  };
  for (uint32_t i = 0; i < a_->n_fotos; ++i)
    if (ve_otro(a_->fotos[i].foto, b_) && !comunes_.agrega(i)) return kRelSinMemoria;
  na_ = comunes_.size();
  for (uint32_t j = 0; j < b_->n_fotos; ++j)
    if (ve_otro(b_->fotos[j].foto, a_) && !comunes_.agrega(j)) return kRelSinMemoria;
  nb_ = comunes_.size() - na_;
  // Models that share nothing cannot be joined: nothing is changed.
  if (na_ == 0 || nb_ == 0) return codigo_sin_conexion(e_, kRelCausaNoConectado);
  const uint32_t T = ((n_ + 1) >> 1) + (n_ >> 2);
  if (a_->n_fotos > T && a_->n_fotos - na_ >= 2)
    clase_ = (b_->n_fotos > T && b_->n_fotos - nb_ >= 2) ? 2.0f : 1.5f;
  // The join class picks how much of the models is adjusted afterwards; the
  // joined model is adjusted whole here, so every photograph is scaled.
  Arreglo<Fotograma*> fs;
  if (!fs.reserva(a_->n_fotos + b_->n_fotos)) return kRelSinMemoria;
  for (uint32_t i = 0; i < a_->n_fotos; ++i) fs.agrega(a_->fotos[i].foto);
  for (uint32_t j = 0; j < b_->n_fotos; ++j) fs.agrega(b_->fotos[j].foto);
  if (!escala_.escala(fs.datos(), fs.size())) return kRelSinMemoria;
  c0_ = a_->fotos[0].foto->distancia_principal;
  float c0 = static_cast<float>(c0_);
  s2_ = sigma_ * sigma_ / (c0 * c0);
  q_ = kFactorCalidadMinima * s2_;
  n_fotos_a_old_ = a_->n_fotos;
  n_fotos_b_old_ = b_->n_fotos;
  uint64_t total = static_cast<uint64_t>(a_->n_fotos) + b_->n_fotos;
  if (total > 0xFFFFFFFFu || !asegura(&a_->fotos, &a_->cap_fotos, static_cast<uint32_t>(total))) return kRelSinMemoria;
  std::memset(a_->fotos + n_fotos_a_old_, 0, b_->n_fotos * sizeof(FotoDeModelo));
  a_->n_fotos = static_cast<uint32_t>(total);
  return 0;
}

// Phase 2: the ids shared by photo pairs across the models, and the candidate
// pairs to orient. Shared ids of every common photograph, in observation
// order, once each.
int32_t Union::ids_compartidos() {
  const uint32_t nc = na_ + nb_;
  if (!inicio_ids_.inicia(nc + 1, 0)) return kRelSinMemoria;
  for (uint32_t k = 0; k < nc; ++k) {
    const Modelo* propio = k < na_ ? a_ : b_;
    const Modelo* otro = k < na_ ? b_ : a_;
    const Fotograma* f = propio->fotos[comunes_[k]].foto;
    uint32_t desde = ids_.size();
    for (uint32_t o = 0; o < f->n_observaciones; ++o) {
      uint32_t id = f->observaciones[o].punto;
      if (busca_hash<EntradaIndice>(otro->indice, id) == nullptr) continue;
      bool visto = false;
      for (uint32_t t = desde; t < ids_.size() && !visto; ++t) visto = ids_[t] == id;
      if (!visto && !ids_.agrega(id)) return kRelSinMemoria;
    }
    inicio_ids_[k + 1] = ids_.size();
  }
  return 0;
}

// Counts of the ids every two common photographs share, as unordered pairs
// largest count first (ties by owner, then chain order).
int32_t Union::cuenta_pares(Arreglo<ParContado>& orden) {
  const uint32_t nc = na_ + nb_;
  // Dense numbers for the shared ids, in ascending id order (instead of arrays
  // indexed by the largest id, which host ids could make huge).
  Arreglo<uint32_t> distintos;
  if (!distintos.reserva(ids_.size())) return kRelSinMemoria;
  for (uint32_t t = 0; t < ids_.size(); ++t) distintos.agrega(ids_[t]);
  std::sort(distintos.begin(), distintos.end());
  uint32_t nd = static_cast<uint32_t>(std::unique(distintos.begin(), distintos.end()) - distintos.begin());
  distintos.recorta(nd);
  auto denso = [&](uint32_t id) {
    return static_cast<uint32_t>(std::lower_bound(distintos.begin(), distintos.end(), id) - distintos.begin());
  };
  // Photographs per id (ascending photograph order), the inverted lists.
  Arreglo<uint32_t> ini, lista, cursor;
  if (!ini.inicia(nd + 1, 0) || !lista.inicia(ids_.size(), 0) || !cursor.inicia(nd, 0)) return kRelSinMemoria;
  for (uint32_t t = 0; t < ids_.size(); ++t) ++ini[denso(ids_[t]) + 1];
  for (uint32_t d = 0; d < nd; ++d) ini[d + 1] += ini[d];
  for (uint32_t k = 0; k < nc; ++k)
    for (uint32_t t = inicio_ids_[k]; t < inicio_ids_[k + 1]; ++t) {
      uint32_t d = denso(ids_[t]);
      lista[ini[d] + cursor[d]++] = k;
    }
  // Pair counts.
  TablaCuentas tc{};
  uint32_t cabezas = 2 * nc;
  tc.capacidad = cabezas > 4 ? cabezas : 4;
  tc.nodos = static_cast<NodoCuentas*>(bv_malloc(static_cast<size_t>(tc.capacidad) * sizeof(NodoCuentas)));
  struct Libera {
    TablaCuentas* t;
    ~Libera() { bv_free(t->nodos); }
  } libera{&tc};
  if (tc.nodos == nullptr) return kRelSinMemoria;
  std::memset(tc.nodos, 0xFF, static_cast<size_t>(cabezas) * sizeof(NodoCuentas));
  tc.usados = nc;
  for (uint32_t k = 0; k < nc; ++k) tc.nodos[k].enlace = 0;
  for (uint32_t d = 0; d < nd; ++d)
    for (uint32_t x = ini[d]; x < ini[d + 1]; ++x)
      for (uint32_t y = ini[d]; y < ini[d + 1]; ++y) {
        if (x == y) continue;
        ParCuenta* p = incrementa_contador_clave(&tc, lista[x], static_cast<int32_t>(lista[y]));
        if (p == nullptr) return kRelSinMemoria;
      }
  // Unordered pairs by count, largest first; ties by owner, then chain order.
  Arreglo<ParContado> pares;
  uint32_t mayor = 1;
  for (uint32_t p = 0; p < nc; ++p)
    for (uint32_t nodo = p;;) {
      for (const ParCuenta& pc : tc.nodos[nodo].pares)
        if (pc.clave != -1 && static_cast<uint32_t>(pc.clave) > p) {
          if (!pares.agrega(ParContado{p, static_cast<uint32_t>(pc.clave), pc.cuenta})) return kRelSinMemoria;
          mayor = std::max(mayor, pc.cuenta);
        }
      if (tc.nodos[nodo].enlace == 0) break;
      nodo += tc.nodos[nodo].enlace;
    }
  Arreglo<uint32_t> cubos;
  if (!cubos.inicia(mayor + 2, 0) || !orden.inicia(pares.size(), 0)) return kRelSinMemoria;
  for (const ParContado& p : pares) ++cubos[mayor - p.cuenta + 1];
  for (uint32_t c = 0; c <= mayor; ++c) cubos[c + 1] += cubos[c];
  for (const ParContado& p : pares) orden[cubos[mayor - p.cuenta]++] = p;
  return 0;
}

// Cross pairs of at least six ids, the strength cut and the greedy cover,
// then the candidate records with the ids both photographs see.
int32_t Union::elige_candidatos(Arreglo<ParContado>& orden) {
  const uint32_t nc = na_ + nb_;
  Arreglo<ParContado> cruz;
  if (orden.size() > 0 && orden[0].cuenta >= kCuentaMinima)
    for (const ParContado& p : orden) {
      if (p.cuenta < kCuentaMinima) break;
      if (p.foto_a < na_ && p.foto_b >= na_ && !cruz.agrega(p)) return kRelSinMemoria;
    }
  if (cruz.size() == 0) return 0;
  const uint32_t mejor = cruz[0].cuenta;
  minimo_ = std::max<uint32_t>(kCuentaMinima, 2 * mejor / 3);
  if (!marca_foto_.inicia(nc, 0)) return kRelSinMemoria;
  Arreglo<ParContado> elegidos;
  for (uint32_t i = 0; i < cruz.size(); ++i) {
    if (i > 0 && cruz[i].cuenta < minimo_) break;
    if (marca_foto_[cruz[i].foto_a] && marca_foto_[cruz[i].foto_b]) continue;
    marca_foto_[cruz[i].foto_a] = marca_foto_[cruz[i].foto_b] = 1;
    if (!elegidos.agrega(cruz[i])) return kRelSinMemoria;
  }
  // Candidate records with the ids both photographs see.
  for (const ParContado& p : elegidos) {
    Candidato c;
    c.foto_a = p.foto_a;
    c.foto_b = p.foto_b;
    c.comunes = p.cuenta;
    if (!crea_hash(&c.ids, p.cuenta, sizeof(EntradaClave))) return kRelSinMemoria;
    if (!cand_.agrega(c)) {
      bv_free(c.ids.entradas);
      return kRelSinMemoria;
    }
    Candidato& cc = cand_[cand_.size() - 1];
    for (uint32_t t = inicio_ids_[p.foto_a]; t < inicio_ids_[p.foto_a + 1]; ++t) {
      uint32_t id = ids_[t];
      bool en_b = false;
      for (uint32_t u = inicio_ids_[p.foto_b]; u < inicio_ids_[p.foto_b + 1] && !en_b; ++u) en_b = ids_[u] == id;
      if (!en_b) continue;
      if (!inserta_creciendo8(&cc.ids, EntradaClave{id, 0})) return kRelSinMemoria;
      const EntradaIndice* ea = busca_hash<EntradaIndice>(a_->indice, id);
      const EntradaIndice* eb = busca_hash<EntradaIndice>(b_->indice, id);
      if (ea != nullptr && ea->tipo == kTipoPunto) ++cc.puntos_a;
      if (eb != nullptr && eb->tipo == kTipoPunto) ++cc.puntos_b;
    }
  }
  return 0;
}

// Redundant candidates: a later pair on the same photograph that adds too few
// ids of its own is dropped.
int32_t Union::quita_candidatos_redundantes() {
  const uint32_t nc = na_ + nb_;
  if (cand_.size() >= 2) {
    Arreglo<uint32_t> recuerda;
    Arreglo<uint8_t> guardado;
    if (!recuerda.inicia(nc, 0xFF) || !guardado.inicia(cand_.size(), 1)) return kRelSinMemoria;
    auto ids_de = [&](const Candidato& c, Arreglo<uint32_t>& out) {
      out.vacia();
      const EntradaClave* e = static_cast<const EntradaClave*>(c.ids.entradas);
      for (uint32_t s = 0; s < c.ids.capacidad; ++s)
        if (e[s].clave != kSinIndice && !out.agrega(e[s].clave)) return false;
      return true;
    };
    Arreglo<uint32_t> ids_s;
    for (uint32_t si = 0; si < cand_.size(); ++si) {
      Candidato& S = cand_[si];
      uint32_t ra = recuerda[S.foto_a], rb = recuerda[S.foto_b];
      if (ra == kSinIndice && rb == kSinIndice) {
        recuerda[S.foto_a] = recuerda[S.foto_b] = si;
        continue;
      }
      uint32_t p = ra != kSinIndice ? S.foto_a : S.foto_b;
      if (!ids_de(S, ids_s)) return kRelSinMemoria;
      for (uint32_t ti = recuerda[p]; ti < si && guardado[si]; ++ti) {
        const Candidato& T = cand_[ti];
        if (!guardado[ti] || (T.foto_a != p && T.foto_b != p)) continue;
        uint32_t t = T.ids.n / 8 + 1, fuera = 0;
        for (uint32_t id : ids_s) fuera += busca_hash<EntradaClave>(T.ids, id) == nullptr ? 1 : 0;
        if (fuera < t) guardado[si] = 0;
      }
      if (guardado[si]) {
        if (recuerda[S.foto_a] == kSinIndice)
          recuerda[S.foto_a] = si;
        else
          recuerda[S.foto_b] = si;
      }
    }
    uint32_t k = 0;
    for (uint32_t i = 0; i < cand_.size(); ++i) {
      if (guardado[i]) {
        cand_[k++] = cand_[i];
      } else {
        bv_free(cand_[i].ids.entradas);
      }
    }
    cand_.recorta(k);
  }
  return 0;
}

// Stores a pair point mapped to X in model m (side a or b) by the cases of an
// accepted pair: a single ray becomes a point, a rejected point is revived,
// a point brought in earlier in this pass is averaged; others stay.
int32_t Union::lleva_punto(Modelo* m, const PuntoDeModelo& P, const double X[3], bool* revivido) {
  EntradaIndice* e = busca_hash<EntradaIndice>(m->indice, P.id);
  if (e == nullptr) return 0;
  if (e->tipo == kTipoRayo) {
    PuntoDeModelo nuevo = P;
    nuevo.X = X[0];
    nuevo.Y = X[1];
    nuevo.Z = X[2];
    nuevo.id = ~P.id;
    return elimina_punto_modelo(m, e, &nuevo);
  }
  if (e->tipo == kTipoRechazado) {
    elimina_entrada_modelo(m, e);
    PuntoDeModelo& q = m->puntos[e->posicion];
    q = P;
    q.X = X[0];
    q.Y = X[1];
    q.Z = X[2];
    q.id = ~P.id;
    *revivido = true;
    return 0;
  }
  PuntoDeModelo& q = m->puntos[e->posicion];
  if (marcado(q.id)) {
    double qa = q.calidad, qb = P.calidad;
    q.X = (qa * q.X + qb * X[0]) / (qa + qb);
    q.Y = (qa * q.Y + qb * X[1]) / (qa + qb);
    q.Z = (qa * q.Z + qb * X[2]) / (qa + qb);
    q.calidad = static_cast<float>(qa + qb);
  }
  return 0;
}

int32_t Union::resuelve(Candidato& c, bool* rev_a, bool* rev_b) {
  const uint32_t ia = comunes_[c.foto_a], jb = comunes_[c.foto_b];
  Modelo par{};
  EstadoAjuste ep{};
  LiberaModelo libera{&par};
  const float sd = std::sqrt(s2_);
  int32_t r = orienta_par(&par, &ep, a_->fotos[ia].foto, b_->fotos[jb].foto, metodo_, kSinComprobaciones, sd, 1.0, 1.0);
  if (r == kRelSinMemoria) return r;
  if (r != 0 || !(ep.sigma0 <= 7 * sd)) {
    c.clase = 3;
    return 0;
  }
  if (ep.sigma0 > 3 * sd || (c.comunes == 6 && ep.iteraciones >= 6)) {
    c.clase = metodo_ == 1 ? 3 : 2;
    return 0;
  }
  c.clase = 1;
  const double* C1 = &par.fotos[1].X;
  const double* R1 = par.fotos[1].R;
  for (int lado = 0; lado < 2; ++lado) {
    Modelo* m = lado == 0 ? a_ : b_;
    const FotoDeModelo& fm = lado == 0 ? a_->fotos[ia] : b_->fotos[jb];
    const double origen[3] = {0, 0, 0};
    const double* Cp = lado == 0 ? origen : C1;
    // Scale from the weighted spreads of the points both know.
    double Su[3] = {}, Sv[3] = {}, Suu = 0, Svv = 0, W = 1;
    for (uint32_t i = 0; i < par.n_puntos; ++i) {
      const PuntoDeModelo& P = par.puntos[i];
      const EntradaIndice* ep_e = busca_hash<EntradaIndice>(par.indice, P.id);
      if (ep_e == nullptr || ep_e->tipo != kTipoPunto) continue;
      const EntradaIndice* e = busca_hash<EntradaIndice>(m->indice, P.id);
      if (e == nullptr || e->tipo != kTipoPunto || marcado(m->puntos[e->posicion].id)) continue;
      const PuntoDeModelo& X = m->puntos[e->posicion];
      double w = P.calidad / (P.residuo + 1.0);
      double u[3] = {w * (X.X - fm.X), w * (X.Y - fm.Y), w * (X.Z - fm.Z)};
      double v[3] = {w * (P.X - Cp[0]), w * (P.Y - Cp[1]), w * (P.Z - Cp[2])};
      for (int k = 0; k < 3; ++k) {
        Su[k] += u[k];
        Sv[k] += v[k];
        Suu += u[k] * u[k];
        Svv += v[k] * v[k];
      }
      W += w;
    }
    double num = Suu * W - (Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2]);
    double den = Svv * W - (Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2]);
    // Both sums scale alike (num = s^2 den for exact data, whatever their
    // sign); without spread of common points the scale is undefined and
    // nothing is carried into this model.
    const double razon = num / den;
    if (!(razon > 0) || !std::isfinite(razon)) continue;
    const double s = std::sqrt(razon);
    double M[9];
    if (lado == 0)
      std::memcpy(M, fm.R, sizeof M);  // pair frame -> a: R_a^T
    else
      producto_tn(R1, fm.R, M);  // M = R1^T R_b
    for (uint32_t i = 0; i < par.n_puntos; ++i) {
      const PuntoDeModelo& P = par.puntos[i];
      const EntradaIndice* ep_e = busca_hash<EntradaIndice>(par.indice, P.id);
      if (ep_e == nullptr || ep_e->tipo != kTipoPunto) continue;
      const EntradaIndice* e = busca_hash<EntradaIndice>(m->indice, P.id);
      if (e != nullptr && e->tipo == kTipoPunto && !marcado(m->puntos[e->posicion].id)) continue;
      double d[3] = {P.X - Cp[0], P.Y - Cp[1], P.Z - Cp[2]}, t[3];
      traspuesta_por(M, d, t);
      double X[3] = {fm.X + s * t[0], fm.Y + s * t[1], fm.Z + s * t[2]};
      if (int32_t rr = lleva_punto(m, P, X, lado == 0 ? rev_a : rev_b); rr != 0) return rr;
    }
    if (lado == 0 && !marca_foto_[c.foto_b]) {
      FotoDeModelo nueva = b_->fotos[jb];
      double t[3];
      traspuesta_por(fm.R, C1, t);
      nueva.X = fm.X + s * t[0];
      nueva.Y = fm.Y + s * t[1];
      nueva.Z = fm.Z + s * t[2];
      producto(R1, fm.R, nueva.R);
      a_->fotos[n_fotos_a_old_ + jb] = nueva;
      b_->fotos[jb].activa = 0;
      corr_.agrega(Correspondencia{n_fotos_a_old_ + jb, jb});
      marca_foto_[c.foto_b] = 1;
    }
    if (lado == 1 && !marca_foto_[c.foto_a]) {
      FotoDeModelo nueva = a_->fotos[ia];
      double t[3];
      traspuesta_por(M, C1, t);
      nueva.X = fm.X - s * t[0];
      nueva.Y = fm.Y - s * t[1];
      nueva.Z = fm.Z - s * t[2];
      std::memcpy(nueva.R, M, sizeof M);
      nueva.activa = 0;
      if (!asegura(&b_->fotos, &b_->cap_fotos, b_->n_fotos + 1)) return kRelSinMemoria;
      b_->fotos[b_->n_fotos] = nueva;
      corr_.agrega(Correspondencia{ia, b_->n_fotos++});
      marca_foto_[c.foto_a] = 1;
    }
  }
  return 0;
}

// End of a pass: ids marked in the pass are complemented back and the
// candidates that hold them count one more model point on that side.
void Union::descuenta(Modelo* m, bool lado_a, bool todo) {
  for (uint32_t i = m->n_puntos; i-- > 0;) {
    PuntoDeModelo& p = m->puntos[i];
    if (!marcado(p.id)) {
      if (!todo) break;
      continue;
    }
    p.id = ~p.id;
    for (Candidato& c : cand_)
      if (busca_hash<EntradaClave>(c.ids, p.id) != nullptr) ++(lado_a ? c.puntos_a : c.puntos_b);
  }
}

// Phase 3: the candidate pairs oriented (fotfot) and both models densified,
// the least shared model points lowered step by step.
int32_t Union::orienta_candidatos() {
  if (cand_.size() == 0) return 0;
  if (!corr_.reserva(2 * cand_.size() + 1)) return kRelSinMemoria;
  std::memset(marca_foto_.datos(), 0, marca_foto_.size());
  uint32_t umbral = std::max<uint32_t>(4, minimo_ / 2);
  for (;;) {
    bool intentado = false, rev_a = false, rev_b = false;
    for (Candidato& c : cand_) {
      if (c.clase != 0 || c.puntos_a < umbral || c.puntos_b < umbral) continue;
      intentado = true;
      if (int32_t r = resuelve(c, &rev_a, &rev_b); r != 0) return r;
    }
    if (intentado) {
      descuenta(a_, true, rev_a);
      descuenta(b_, false, rev_b);
      continue;
    }
    if (umbral <= 2) break;
    umbral = umbral < 8 ? umbral - 1 : umbral - umbral / 4;
  }
  return 0;
}

// Phase 4: the similarity of b onto a and the merge of b's photographs,
// points, rays and rejected points into a. What the merge collects from b's
// index on the way:
struct PuntoRayoB {
  uint32_t punto_a;
  LadoRayo b;
};
struct RayoAPuntoB {
  PuntoDeModelo* pb;
  LadoRayo a;
};
struct RayoARayoB {
  LadoRayo a, b;
};
struct Union::Fusion {
  Arreglo<double*> pares;          // pointer pairs (a side, b side) for the similarity
  Arreglo<PuntoDeModelo*> nuevos;  // b's points that a does not have
  Arreglo<PuntoRayoB> pa_rb;       // a point of a, a ray of b
  Arreglo<RayoAPuntoB> ra_pb;      // a ray of a, a point of b
  Arreglo<RayoARayoB> ra_rb;       // a ray on both sides
  uint32_t n_correspondencias = 0;
};

// Every id of b's index by what each model holds of it; b's rays that a also
// knows are taken off b, a's rays that b carries off a.
int32_t Union::clasifica_ids_de_b(Fusion& f) {
  for (const Correspondencia& c : corr_)
    if (!f.pares.agrega(&a_->fotos[c.indice_a].X) || !f.pares.agrega(&b_->fotos[c.indice_b].X)) return kRelSinMemoria;
  f.n_correspondencias = corr_.size();
  auto lado_de = [](Modelo* m, const EntradaIndice* e) {
    if (e->tipo == kTipoRayo) {
      const RayoSimple& r = m->rayos_simples[e->posicion];
      return LadoRayo{r.id, r.foto, r.observacion};
    }
    const PuntoRechazado& r = m->rechazados[e->posicion];
    return LadoRayo{~r.id, r.foto_a, r.observacion_a};
  };
  const EntradaIndice* eb_tabla = static_cast<const EntradaIndice*>(b_->indice.entradas);
  for (uint32_t s = 0; s < b_->indice.capacidad; ++s) {
    const EntradaIndice& eb = eb_tabla[s];
    if (eb.clave == kSinIndice) continue;
    const uint32_t k = eb.clave;
    EntradaIndice* ea = busca_hash<EntradaIndice>(a_->indice, k);
    LadoRayo lado_a{};
    if (ea != nullptr && ea->tipo != kTipoPunto) lado_a = lado_de(a_, ea);
    if (eb.tipo == kTipoPunto) {
      PuntoDeModelo* pb = &b_->puntos[eb.posicion];
      if (ea == nullptr) {
        if (!f.nuevos.agrega(pb)) return kRelSinMemoria;
      } else if (ea->tipo == kTipoPunto) {
        if (!union_.agrega(ea->posicion) || !f.pares.agrega(&a_->puntos[ea->posicion].X) || !f.pares.agrega(&pb->X))
          return kRelSinMemoria;
      } else if (!f.ra_pb.agrega(RayoAPuntoB{pb, lado_a})) {
        return kRelSinMemoria;
      }
    } else {
      if (ea == nullptr) continue;
      LadoRayo lado_b = lado_de(b_, &eb);
      if (eb.tipo == kTipoRayo)
        b_->rayos_simples[eb.posicion].id = kSinIndice;
      else
        b_->rechazados[eb.posicion].id = kSinIndice;
      if (ea->tipo == kTipoPunto) {
        if (!f.pa_rb.agrega(PuntoRayoB{ea->posicion, lado_b})) return kRelSinMemoria;
      } else if (!f.ra_rb.agrega(RayoARayoB{lado_a, lado_b})) {
        return kRelSinMemoria;
      }
    }
    if (ea != nullptr && ea->tipo == kTipoRayo) {
      quita_rayo_simple(a_, ea->posicion);
      ea->posicion = kSinIndice;  // rewritten below
    }
  }
  return 0;
}

// Similarity T_: X_b = c2 + s R (X_a - c1), from the pairs in 3-D when they
// determine it well, else in 2-D from the pairs, else from points on the rays.
int32_t Union::estima_semejanza(Fusion& f) {
  Arreglo<double*>& pares = f.pares;
  Hel3Dg T{};
  bool tiene_T = false;
  const uint32_t m = pares.size() / 2;
  if (m >= 4) {
    CofactorGiros cof{};
    if (Hel3Dg___ptr_dbl(pares.datos(), m, &T, f.n_correspondencias > 0 ? 1 : 0, 0, &cof) != 0) return kRelSinMemoria;
    float c = std::max(cof.q[0], std::max(cof.q[4], cof.q[8]));
    tiene_T = c * s2_ < kCofactorMaximo && std::isfinite(T.s) && T.s > 0;
  }
  auto de_2d = [&](const Hel2Dg& g, double z1, double z2) {
    T.c1[0] = g.c1[0];
    T.c1[1] = g.c1[1];
    T.c1[2] = z1;
    T.c2[0] = g.c2[0];
    T.c2[1] = g.c2[1];
    T.c2[2] = z2;
    T.s = g.s;
    const double R[9] = {g.cos_theta, -g.sin_theta, 0, g.sin_theta, g.cos_theta, 0, 0, 0, 1};
    std::memcpy(T.R, R, sizeof R);
  };
  if (!tiene_T && m >= 2) {
    Hel2Dg g;
    Hel2Dg___ptr_dbl(&g, pares.datos(), m);
    double z1 = 0, z2 = 0;
    for (uint32_t i = 0; i < m; ++i) {
      z1 += pares[2 * i][2];
      z2 += pares[2 * i + 1][2];
    }
    de_2d(g, z1 / m, z2 / m);
  } else if (!tiene_T) {
    // Rays: points on the rays at unit distance stand in for the missing pairs.
    Arreglo<double> tr;
    auto punto_rayo = [](const Modelo* mm, const LadoRayo& l, double out[3]) {
      const FotoDeModelo& fm = mm->fotos[l.foto];
      const ObservacionImagen& o = fm.foto->observaciones[l.obs];
      double d[3] = {o.x, o.y, -1}, t[3];
      traspuesta_por(fm.R, d, t);
      out[0] = fm.X + t[0];
      out[1] = fm.Y + t[1];
      out[2] = fm.Z + t[2];
    };
    auto agrega3 = [&](const double* v) { return tr.agrega(v[0]) && tr.agrega(v[1]) && tr.agrega(v[2]); };
    if (m == 1 && (!agrega3(pares[0]) || !agrega3(pares[1]))) return kRelSinMemoria;
    for (const PuntoRayoB& r : f.pa_rb) {
      double v[3];
      punto_rayo(b_, r.b, v);
      if (!agrega3(&a_->puntos[r.punto_a].X) || !agrega3(v)) return kRelSinMemoria;
    }
    for (const RayoAPuntoB& r : f.ra_pb) {
      double v[3];
      punto_rayo(a_, r.a, v);
      if (!agrega3(v) || !agrega3(&r.pb->X)) return kRelSinMemoria;
    }
    for (const RayoARayoB& r : f.ra_rb) {
      if (tr.size() >= 12) break;
      double v[3], w[3];
      punto_rayo(a_, r.a, v);
      punto_rayo(b_, r.b, w);
      if (!agrega3(v) || !agrega3(w)) return kRelSinMemoria;
    }
    const uint32_t np = tr.size() / 6;
    // Fewer than two pairs define no similarity: the models cannot be joined.
    if (np < 2) return codigo_sin_conexion(e_, kRelCausaPocosComunes);
    Hel2Dg g;
    Hel2Dg___g_dbl(&g, tr.datos(), 24, np);
    double z1 = 0, z2 = 0;
    for (uint32_t i = 0; i < np; ++i) {
      z1 += tr[6 * i + 2];
      z2 += tr[6 * i + 5];
    }
    de_2d(g, z1 / np, z2 / np);
  }
  if (!(T.s > 0) || !std::isfinite(T.s)) return codigo_sin_conexion(e_, kRelCausaPocosComunes);
  T_ = T;
  return 0;
}

// c1 + (1/s) R^T (X - c2): a point of b in a's frame.
void Union::a_modelo_a(const double X[3], double out[3]) const {
  double d[3] = {X[0] - T_.c2[0], X[1] - T_.c2[1], X[2] - T_.c2[2]}, t[3];
  traspuesta_por(T_.R, d, t);
  for (int i = 0; i < 3; ++i) out[i] = T_.c1[i] + t[i] / T_.s;
}

// Junction points of a seen as rays in b, b's single rays that a does not
// know, and b's photographs turned onto a.
int32_t Union::pasa_rayos_y_fotos_de_b(const Fusion& f) {
  for (const PuntoRayoB& r : f.pa_rb)
    if (!union_.agrega(r.punto_a)) return kRelSinMemoria;
  for (uint32_t i = 0; i < b_->n_rayos_simples; ++i) {
    RayoSimple r = b_->rayos_simples[i];
    if (r.id == kSinIndice) continue;
    r.foto += n_fotos_a_old_;
    if (!asegura(&a_->rayos_simples, &a_->cap_rayos_simples, a_->n_rayos_simples + 1) ||
        !inserta_creciendo16(&a_->indice, EntradaIndice{r.id, 0, a_->n_rayos_simples, kTipoRayo}))
      return kRelSinMemoria;
    a_->rayos_simples[a_->n_rayos_simples++] = r;
  }
  transforma_inversa_centros(reinterpret_cast<RegistroCentro*>(b_->fotos), n_fotos_b_old_, &T_, 1);
  return 0;
}

// A model point of b whose id a holds as a ray (or as a rejected point): the
// point carried into a.
int32_t Union::lleva_puntos_de_b(const Fusion& f) {
  for (const RayoAPuntoB& r : f.ra_pb) {
    double X[3];
    a_modelo_a(&r.pb->X, X);
    r.pb->X = X[0];
    r.pb->Y = X[1];
    r.pb->Z = X[2];
    EntradaIndice* e = busca_hash<EntradaIndice>(a_->indice, r.pb->id);
    if (marcado(r.a.marca)) {
      elimina_entrada_modelo(a_, e);
      PuntoDeModelo& q = a_->puntos[e->posicion];
      q.X = X[0];
      q.Y = X[1];
      q.Z = X[2];
      q.calidad = kCalidadUnida;
    } else {
      e->tipo = kTipoPunto;
      e->posicion = a_->n_puntos;
      if (!agrega_punto(a_, *r.pb)) return kRelSinMemoria;
    }
    if (!union_.agrega(e->posicion)) return kRelSinMemoria;
  }
  return 0;
}

// An id seen as a ray on both sides: intersected.
int32_t Union::interseca_rayos_comunes(const Fusion& f) {
  for (const RayoARayoB& r : f.ra_rb) {
    const uint32_t id = marcado(r.b.marca) ? ~r.b.marca : r.b.marca;
    const FotoDeModelo& fa = a_->fotos[r.a.foto];
    const FotoDeModelo& fb = b_->fotos[r.b.foto];
    const ObservacionImagen& oa = fa.foto->observaciones[r.a.obs];
    const ObservacionImagen& ob = fb.foto->observaciones[r.b.obs];
    double pa[2] = {oa.x, oa.y}, pb[2] = {ob.x, ob.y}, X[3];
    float g = interseca_rayos_fotos(&fa.X, pa, 1.0, &fb.X, pb, 1.0, X);
    EntradaIndice* e = busca_hash<EntradaIndice>(a_->indice, id);
    uint32_t slot;
    if (marcado(r.a.marca)) {
      elimina_entrada_modelo(a_, e);
      slot = e->posicion;
      a_->puntos[slot].X = X[0];
      a_->puntos[slot].Y = X[1];
      a_->puntos[slot].Z = X[2];
    } else {
      slot = a_->n_puntos;
      e->tipo = kTipoPunto;
      e->posicion = slot;
      if (!agrega_punto(a_, PuntoDeModelo{id, 0, X[0], X[1], X[2], g, 0})) return kRelSinMemoria;
    }
    if (!union_.agrega(slot)) return kRelSinMemoria;
    PuntoDeModelo& p = a_->puntos[slot];
    if (marcado(r.a.marca) || marcado(r.b.marca)) {
      p.calidad = kCalidadUnida;
    } else if (!(g >= q_)) {
      p.calidad = std::min(g, 0.9f * q_);
      if (!asegura(&a_->rechazados, &a_->cap_rechazados, a_->n_rechazados + 1)) return kRelSinMemoria;
      a_->rechazados[a_->n_rechazados] =
          PuntoRechazado{id, slot, r.a.foto, r.a.obs, r.b.foto + n_fotos_a_old_, r.b.obs};
      e->tipo = kTipoRechazado;
      e->posicion = a_->n_rechazados++;
    }
  }
  return 0;
}

// b's points that a does not have, then b's rejected points not consumed.
int32_t Union::pasa_puntos_nuevos(Fusion& f) {
  Arreglo<PuntoDeModelo*>& nuevos = f.nuevos;
  uint32_t n_puntos_nuevos = nuevos.size();
  for (uint32_t i = 0; i < b_->n_rechazados; ++i)
    if (b_->rechazados[i].id != kSinIndice && !nuevos.agrega(&b_->puntos[b_->rechazados[i].punto])) return kRelSinMemoria;
  if (!asegura(&a_->puntos, &a_->cap_puntos, a_->n_puntos + nuevos.size())) return kRelSinMemoria;
  inicio_nuevos_ = a_->n_puntos;
  for (uint32_t i = 0; i < nuevos.size(); ++i) {
    PuntoDeModelo p = *nuevos[i];
    double X[3];
    a_modelo_a(&p.X, X);
    p.X = X[0];
    p.Y = X[1];
    p.Z = X[2];
    uint32_t slot = a_->n_puntos;
    a_->puntos[a_->n_puntos++] = p;
    if (clase_ == 1.5f && !union_.agrega(slot)) return kRelSinMemoria;
    if (i < n_puntos_nuevos) {
      if (!inserta_creciendo16(&a_->indice, EntradaIndice{p.id, 0, slot, kTipoPunto})) return kRelSinMemoria;
    } else {
      const PuntoRechazado* rb = nullptr;
      for (uint32_t k = 0; k < b_->n_rechazados && rb == nullptr; ++k)
        if (b_->rechazados[k].id == p.id) rb = &b_->rechazados[k];
      if (!asegura(&a_->rechazados, &a_->cap_rechazados, a_->n_rechazados + 1) ||
          !inserta_creciendo16(&a_->indice, EntradaIndice{p.id, 0, a_->n_rechazados, kTipoRechazado}))
        return kRelSinMemoria;
      a_->rechazados[a_->n_rechazados++] = PuntoRechazado{p.id, slot, rb->foto_a + n_fotos_a_old_, rb->observacion_a,
                                                          rb->foto_b + n_fotos_a_old_, rb->observacion_b};
    }
  }
  return 0;
}

// b's photographs not placed by an accepted pair.
void Union::pasa_fotos_sin_par() {
  for (uint32_t j = 0; j < n_fotos_b_old_; ++j)
    if (b_->fotos[j].activa == 1) a_->fotos[n_fotos_a_old_ + j] = b_->fotos[j];
}

// Junction adjustment of a large model a: the photographs of a that see b,
// every photograph of b and the junction points are unknowns; every other
// point of a they observe is held fixed and gives the datum.
int32_t Union::ajuste_union() {
  // Adjusted photographs: a's that see b, then every photograph of b (class
  // 1.5) or only b's that see a (class 2.0: the rest of b moves as one body).
  const bool rigido = clase_ == 2.0f;
  Arreglo<uint32_t> L;
  Arreglo<uint8_t> en_L;
  if (!en_L.inicia(a_->n_fotos, 0)) return kRelSinMemoria;
  for (uint32_t i = 0; i < na_; ++i)
    if (!L.agrega(comunes_[i])) return kRelSinMemoria;
  if (rigido) {
    for (uint32_t j = 0; j < nb_; ++j)
      if (!L.agrega(n_fotos_a_old_ + comunes_[na_ + j])) return kRelSinMemoria;
  } else {
    for (uint32_t j = 0; j < n_fotos_b_old_; ++j)
      if (!L.agrega(n_fotos_a_old_ + j)) return kRelSinMemoria;
  }
  for (uint32_t f : L) en_L[f] = 1;
  // The rigid rest of b: its new points relative to c1 of the similarity.
  Arreglo<double> relativos;
  Arreglo<uint32_t> kp_rigidos;
  const uint32_t n_nuevos = a_->n_puntos - inicio_nuevos_;
  if (rigido) {
    if (!relativos.inicia(3 * n_nuevos, 0)) return kRelSinMemoria;
    for (uint32_t i = 0; i < n_nuevos; ++i) {
      const PuntoDeModelo& p = a_->puntos[inicio_nuevos_ + i];
      relativos[3 * i] = p.X - T_.c1[0];
      relativos[3 * i + 1] = p.Y - T_.c1[1];
      relativos[3 * i + 2] = p.Z - T_.c1[2];
    }
  }
  Arreglo<double> rel_obs;  // X_rel of the rigid kernel points
  Arreglo<uint32_t> kpunto, sello;
  Arreglo<uint8_t> en_union;
  if (!kpunto.inicia(a_->n_puntos, 0xFF) || !en_union.inicia(a_->n_puntos, 0) || !sello.inicia(a_->n_puntos, 0xFF))
    return kRelSinMemoria;
  Arreglo<double> pts;
  Arreglo<uint8_t> incog;
  Arreglo<uint32_t> slots, ids;
  auto agrega_punto = [&](uint32_t s, bool incognita) {
    kpunto[s] = slots.size();
    const PuntoDeModelo& p = a_->puntos[s];
    return slots.agrega(s) && ids.agrega(p.id) && incog.agrega(incognita ? 1 : 0) && pts.agrega(p.X) &&
           pts.agrega(p.Y) && pts.agrega(p.Z);
  };
  for (uint32_t s : union_) {
    if (en_union[s]) continue;
    en_union[s] = 1;
    if (!agrega_punto(s, true)) return kRelSinMemoria;
  }
  auto slot_de = [&](uint32_t id) -> uint32_t {
    const EntradaIndice* e = busca_hash<EntradaIndice>(a_->indice, id);
    if (e == nullptr || e->tipo == kTipoRayo) return kSinIndice;
    return e->tipo == kTipoPunto ? e->posicion : a_->rechazados[e->posicion].punto;
  };
  // Observations per photograph: junction points first, then fixed points; a
  // photograph without any is left out (it has no centroid to reduce about).
  Arreglo<ObsHaz> obs;
  Arreglo<uint32_t> fotos_l;
  for (uint32_t li = 0; li < L.size(); ++li) {
    const Fotograma* g = a_->fotos[L[li]].foto;
    const uint32_t fk = fotos_l.size(), desde = obs.size();
    for (int pasada = 0; pasada < 2; ++pasada)
      for (uint32_t k = 0; k < g->n_observaciones; ++k) {
        uint32_t s = slot_de(g->observaciones[k].punto);
        if (s == kSinIndice || (en_union[s] != 0) != (pasada == 0)) continue;
        const uint32_t marca = 2 * li + static_cast<uint32_t>(pasada);  // a repeated id counts once
        if (sello[s] == marca) continue;
        sello[s] = marca;
        if (kpunto[s] == kSinIndice) {
          if (!agrega_punto(s, false)) return kRelSinMemoria;
          if (rigido && s >= inicio_nuevos_) {
            const double* x = &relativos[3 * (s - inicio_nuevos_)];
            if (!kp_rigidos.agrega(kpunto[s]) || !rel_obs.agrega(x[0]) || !rel_obs.agrega(x[1]) || !rel_obs.agrega(x[2]))
              return kRelSinMemoria;
          }
        }
        if (!obs.agrega(ObsHaz{fk, kpunto[s], g->observaciones[k].x, g->observaciones[k].y})) return kRelSinMemoria;
      }
    if (obs.size() > desde && !fotos_l.agrega(L[li])) return kRelSinMemoria;
  }
  const uint32_t nl = fotos_l.size();
  Arreglo<FotoHaz> fh;
  Arreglo<double> centros;
  Arreglo<float> residuos;
  if (nl == 0 || !fh.inicia(nl, 0) || !centros.inicia(3 * nl, 0) || !residuos.inicia(2 * obs.size(), 0))
    return nl == 0 ? codigo_sin_conexion(e_, kRelCausaNoConectado) : kRelSinMemoria;
  for (uint32_t i = 0; i < nl; ++i) carga_foto_haz(a_->fotos[fotos_l[i]], 0, rigido, &fh[i], &centros[3 * i]);
  auto* P = reinterpret_cast<double(*)[3]>(pts.datos());
  if (rigido) {
    for (uint32_t i = 0; i < nl; ++i) std::memcpy(fh[i].t, &centros[3 * i], 3 * sizeof(double));
  } else {
    pon_forma_reducida(fh.datos(), nl, P, obs.datos(), obs.size(), reinterpret_cast<const double(*)[3]>(centros.datos()));
  }
  BloqueRigido cuerpo{};
  std::memcpy(cuerpo.c1, T_.c1, sizeof cuerpo.c1);
  cuerpo.s = 1;
  cuerpo.R[0] = cuerpo.R[4] = cuerpo.R[8] = 1;
  cuerpo.relativos = reinterpret_cast<const double(*)[3]>(rel_obs.datos());
  cuerpo.puntos = kp_rigidos.datos();
  cuerpo.n = kp_rigidos.size();
  ConfigHaz cfg;
  cfg.factor_parada = 0.1f;
  cfg.desde = 2;
  cfg.limite = rigido ? 30 : 25;
  cfg.recentra = !rigido;
  cfg.calendario = rigido ? 2 : 1;
  ResultadoHaz res;
  if (!ajusta_haces(fh.datos(), nl, P, incog.datos(), slots.size(), obs.datos(), obs.size(), cfg, residuos.datos(), &res,
                    rigido && cuerpo.n > 0 ? &cuerpo : nullptr))
    return kRelSinMemoria;
  if (res.codigo != kRelMejorInicial) {
    for (uint32_t i = 0; i < nl; ++i) vuelca_foto_haz(fh[i], &a_->fotos[fotos_l[i]]);
    if (rigido && cuerpo.n > 0) {
      // The rest of b follows the body: its new points and its photographs
      // outside the adjusted set (c2' = c1 at the start).
      for (uint32_t i = 0; i < n_nuevos; ++i) {
        const double* x = &relativos[3 * i];
        PuntoDeModelo& p = a_->puntos[inicio_nuevos_ + i];
        double* X = &p.X;
        for (int k = 0; k < 3; ++k)
          X[k] = cuerpo.c1[k] + cuerpo.s * (cuerpo.R[3 * k] * x[0] + cuerpo.R[3 * k + 1] * x[1] + cuerpo.R[3 * k + 2] * x[2]);
      }
      for (uint32_t j = 0; j < n_fotos_b_old_; ++j) {
        FotoDeModelo& f = a_->fotos[n_fotos_a_old_ + j];
        if (en_L[n_fotos_a_old_ + j]) continue;
        double d[3] = {f.X - T_.c1[0], f.Y - T_.c1[1], f.Z - T_.c1[2]};
        for (int k = 0; k < 3; ++k)
          (&f.X)[k] = cuerpo.c1[k] + cuerpo.s * (cuerpo.R[3 * k] * d[0] + cuerpo.R[3 * k + 1] * d[1] + cuerpo.R[3 * k + 2] * d[2]);
        double Rn[9];
        multiplica_3x3_traspuesta(f.R, cuerpo.R, Rn);
        std::memcpy(f.R, Rn, sizeof Rn);
      }
    }
    vuelca_puntos_haz(P, incog.datos(), slots.datos(), slots.size(), a_->puntos);
  }
  e_->codigo = res.codigo;
  e_->iteraciones = res.iteraciones;
  estadistica_residuos(e_, obs.size(), res.incognitas, res.ssr, residuos.datos(), obs.datos(), ids.datos());
  return 0;
}

int32_t Union::ejecuta() {
  if (int32_t r = fotos_comunes_y_escala(); r != 0) return r;
  {
    Arreglo<ParContado> orden;
    if (int32_t r = ids_compartidos(); r != 0) return r;
    if (int32_t r = cuenta_pares(orden); r != 0) return r;
    if (int32_t r = elige_candidatos(orden); r != 0) return r;
  }
  if (int32_t r = quita_candidatos_redundantes(); r != 0) return r;
  if (int32_t r = orienta_candidatos(); r != 0) return r;
  {
    Fusion f;
    if (int32_t r = clasifica_ids_de_b(f); r != 0) return r;
    if (int32_t r = estima_semejanza(f); r != 0) return r;
    if (int32_t r = pasa_rayos_y_fotos_de_b(f); r != 0) return r;
    if (int32_t r = lleva_puntos_de_b(f); r != 0) return r;
    if (int32_t r = interseca_rayos_comunes(f); r != 0) return r;
    if (int32_t r = pasa_puntos_nuevos(f); r != 0) return r;
    pasa_fotos_sin_par();
  }
  if (clase_ > 1.0f) {
    if (int32_t r = ajuste_union(); r != 0) return r;
  } else {
    ajusta_modelo(e_, a_, false);
  }
  if (restaura_modelos(e_->codigo)) return e_->codigo;
  escala_.devuelve_estadistica(e_, c0_);
  return e_->codigo;
}

}  // namespace

}  // namespace relorient

BV_EXPORT void modmod(EstadoAjuste* estado, Modelo* a, Modelo* b, uint32_t n, int32_t metodo, void* /*X*/,
                      float sigma) {
  using namespace relorient;
  if (estado == nullptr) return;
  if (a == b || !modelo_valido(a) || !modelo_valido(b) || a->n_fotos == 0 || b->n_fotos == 0) {
    estado->codigo = kRelEntradaInvalida;
    return;
  }
  ejecuta_con_respaldo(estado, {a, b}, [&] {
    Union u(estado, a, b, n, metodo, sigma);
    return u.ejecuta();  // the host's coordinates are restored as it goes out of scope
  });
}

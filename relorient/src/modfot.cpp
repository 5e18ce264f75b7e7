// The export modfot: adds one photograph to a model (approximate orientation
// by a relative orientation with the best-sharing model photograph or by 2-D
// similarities, new points from single rays seen again, rejected points
// brought back) and adjusts the whole model or only the photographs around
// the new one with the bundle kernel. A failing call leaves the model as on entry.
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

// The 2-D approximation corrects the depth only for a scale outside
// (kEscalaSinAltura, kEscalaCasiUnoMax); its lower bound is prescribed as
// 0.969, one thousandth above the band that rounds a scale to 1.
constexpr double kEscalaSinAltura = 0.969;


constexpr uint32_t kSinComprobaciones = 0xFFFFFFF7u;  // -9: no per-point checks in the pair orientation
constexpr float kCalidadComun = 2.0f;
// Scale ratios (squared) outside [0.77, 1.3) mark a model point as suspect.
constexpr float kRazonBaja = 0.77f, kRazonAlta = 1.3f;

struct Candidato {  // a single ray seen a second time
  uint32_t obs;     // observation of the new photograph
  RayoSimple rayo;  // the model's ray of that id
};
struct Revivido {  // a rejected point seen again
  uint32_t obs;
  uint32_t id;
};

// The element at sorted position n/2 (stable insertion by bisection); false
// when the index array cannot be allocated. v must not be empty.
bool mediana_double(Arreglo<double>& v, double* m) {
  Arreglo<uint32_t> idx;
  if (!idx.inicia(v.size(), 0)) return false;
  for (uint32_t i = 0; i < v.size(); ++i) idx[i] = i;
  ordena_indices_double(v.datos(), 1, idx.datos(), v.size());
  *m = v[idx[v.size() / 2]];
  return true;
}

class Adicion {
 public:
  Adicion(EstadoAjuste* e, Modelo* m, Fotograma* f, uint32_t limite, int32_t modo, float sigma)
      : e_(e), m_(m), f_(f), limite_(limite), modo_(modo), sigma_(sigma) {}
  int32_t ejecuta();

 private:
  int32_t clasifica();
  int32_t aproxima(double C[3], double R[9]);
  int32_t por_par(double C[3], double R[9], bool* hecho);
  bool desde_puntos(double C[3], double R[9]);
  int32_t desde_foto(double C[3], double R[9]);
  int32_t intersecciones();
  int32_t ajuste_local();

  EstadoAjuste* e_;
  Modelo* m_;
  Fotograma* f_;
  uint32_t limite_;
  int32_t modo_;
  float sigma_;
  float s_ = 0, s2_ = 0, w_ = 0;
  uint32_t n0_ = 0;           // photographs before the call
  uint32_t k_ = kSinIndice;   // best-sharing model photograph
  uint32_t mk_ = 0, o_ = 0;   // its count, the new photograph's observations
  Arreglo<uint8_t> repetida_;  // per observation of the new photograph
  Arreglo<uint32_t> comunes_, comunes_obs_;  // model point slots and the observations seeing them
  Arreglo<Candidato> candidatos_;
  Arreglo<Revivido> revividos_;
  Arreglo<uint32_t> nuevos_slots_;  // points created from two rays
};

int32_t Adicion::clasifica() {
  const uint32_t o = f_->n_observaciones;
  TablaHash vistos{};
  LiberaTabla libera{&vistos};
  if (!crea_hash(&vistos, o, sizeof(EntradaClave)) || !repetida_.inicia(o, 0)) return kRelSinMemoria;
  for (uint32_t k = 0; k < o; ++k) {
    const ObservacionImagen& ob = f_->observaciones[k];
    if (busca_hash<EntradaClave>(vistos, ob.punto) != nullptr) {
      repetida_[k] = 1;
      continue;
    }
    if (!inserta_creciendo8(&vistos, EntradaClave{ob.punto, 0})) return kRelSinMemoria;
    ++o_;
    EntradaIndice* e = busca_hash<EntradaIndice>(m_->indice, ob.punto);
    if (e == nullptr) {
      if (!asegura(&m_->rayos_simples, &m_->cap_rayos_simples, m_->n_rayos_simples + 1) ||
          !inserta_creciendo16(&m_->indice, EntradaIndice{ob.punto, 0, m_->n_rayos_simples, kTipoRayo}))
        return kRelSinMemoria;
      m_->rayos_simples[m_->n_rayos_simples++] = RayoSimple{ob.punto, m_->n_fotos, k};
    } else if (e->tipo == kTipoPunto) {
      if (!comunes_.agrega(e->posicion) || !comunes_obs_.agrega(k)) return kRelSinMemoria;
      m_->puntos[e->posicion].calidad = kCalidadComun;
    } else if (e->tipo == kTipoRechazado) {
      if (!revividos_.agrega(Revivido{k, ob.punto})) return kRelSinMemoria;
    } else {
      if (!candidatos_.agrega(Candidato{k, m_->rayos_simples[e->posicion]})) return kRelSinMemoria;
      quita_rayo_simple(m_, e->posicion);
    }
  }
  return 0;
}

// Relative orientation with photograph k, scaled onto the model.
int32_t Adicion::por_par(double C[3], double R[9], bool* hecho) {
  *hecho = false;
  Modelo local{};
  EstadoAjuste el{};
  FotoDeModelo& fk = m_->fotos[k_];
  int32_t r = orienta_par(&local, &el, fk.foto, f_, 0, kSinComprobaciones, std::fabs(s_), 1.0, 1.0);
  LiberaModelo libera{&local};
  if (r == kRelSinMemoria) return r;
  if (r != 0) return 0;
  Arreglo<double> razones;
  Arreglo<uint32_t> slots;
  for (uint32_t i = 0; i < local.n_puntos; ++i) {
    const PuntoDeModelo& pl = local.puntos[i];
    const EntradaIndice* el_e = busca_hash<EntradaIndice>(local.indice, pl.id);
    const EntradaIndice* em = busca_hash<EntradaIndice>(m_->indice, pl.id);
    if (el_e == nullptr || el_e->tipo != kTipoPunto || el_e->posicion != i || em == nullptr || em->tipo != kTipoPunto)
      continue;
    const PuntoDeModelo& pm = m_->puntos[em->posicion];
    double dm[3] = {pm.X - fk.X, pm.Y - fk.Y, pm.Z - fk.Z};
    double num = dm[0] * dm[0] + dm[1] * dm[1] + dm[2] * dm[2];
    double den = pl.X * pl.X + pl.Y * pl.Y + pl.Z * pl.Z;
    if (!razones.agrega(static_cast<float>(num / den)) || !slots.agrega(em->posicion)) return kRelSinMemoria;
  }
  double f = 1;
  if (razones.size() > 0) {
    Arreglo<double> copia;
    if (!copia.reserva(razones.size())) return kRelSinMemoria;
    for (uint32_t i = 0; i < razones.size(); ++i) copia.agrega(razones[i]);
    if (!mediana_double(copia, &f)) return kRelSinMemoria;
  }
  // The ratios are of squared distances: the base scales by their square root.
  const double escala = std::sqrt(f);
  double base[3] = {local.fotos[1].X * escala, local.fotos[1].Y * escala, local.fotos[1].Z * escala}, d[3];
  traspuesta_por(fk.R, base, d);
  for (int i = 0; i < 3; ++i) C[i] = (&fk.X)[i] + d[i];
  producto(local.fotos[1].R, fk.R, R);
  for (uint32_t i = 0; i < razones.size(); ++i) {
    float q = static_cast<float>(razones[i] / f);
    PuntoDeModelo& pm = m_->puntos[slots[i]];
    if (q >= kRazonAlta || q < kRazonBaja) {
      pm.residuo = 100;
    } else {
      float e = q - 1;
      if (std::fabs(e) >= 0.03f) {
        float v = ((1 - e / 2) * e) * ((1 - e / 2) * e) * 1600;
        if (v > pm.residuo) pm.residuo = v;
      }
    }
  }
  *hecho = std::isfinite(C[0]) && std::isfinite(C[1]) && std::isfinite(C[2]);
  return 0;
}

// From the common model points (p >= 3).
bool Adicion::desde_puntos(double C[3], double R[9]) {
  const uint32_t p = comunes_.size();
  Arreglo<double*> ptr;
  Arreglo<double> z;
  if (!ptr.reserva(2 * p) || !z.reserva(p)) return false;
  for (uint32_t i = 0; i < p; ++i) {
    PuntoDeModelo& pm = m_->puntos[comunes_[i]];
    ptr.agrega(&pm.X);
    ptr.agrega(&f_->observaciones[comunes_obs_[i]].x);
    z.agrega(pm.Z);
  }
  Hel2Dg g;
  Hel2D h;
  Hel2Dg___ptr_dbl(&g, ptr.datos(), p);
  Hel2D___Hel2Dg_dbl(&h, &g);
  double s = h.s;
  if (s > kEscalaCasiUnoMin && s < kEscalaCasiUnoMax) s = 1;
  C[0] = h.t[0];
  C[1] = h.t[1];
  double zm;
  if (!mediana_double(z, &zm)) return false;
  C[2] = 1 / s + zm;
  giro_vertical(h.cos_theta, h.sin_theta, R);
  return true;
}

// From photograph k's observations of the same ids.
int32_t Adicion::desde_foto(double C[3], double R[9]) {
  const FotoDeModelo& fk = m_->fotos[k_];
  const Fotograma* g = fk.foto;
  TablaHash t{};
  LiberaTabla libera{&t};
  if (!crea_hash(&t, g->n_observaciones, sizeof(EntradaPosicion))) return kRelSinMemoria;
  double zsum = 0;
  uint32_t zn = 0;
  for (uint32_t k = 0; k < g->n_observaciones; ++k) {
    uint32_t id = g->observaciones[k].punto;
    if (busca_hash<EntradaPosicion>(t, id) != nullptr) continue;
    if (!inserta_creciendo12(&t, EntradaPosicion{id, 0, k})) return kRelSinMemoria;
    const EntradaIndice* e = busca_hash<EntradaIndice>(m_->indice, id);
    if (e != nullptr && e->tipo == kTipoPunto) {
      zsum += m_->puntos[e->posicion].Z;
      ++zn;
    }
  }
  Arreglo<double*> ptr;
  for (uint32_t k = 0; k < f_->n_observaciones; ++k) {
    if (repetida_[k]) continue;
    const EntradaPosicion* e = busca_hash<EntradaPosicion>(t, f_->observaciones[k].punto);
    if (e == nullptr) continue;
    if (!ptr.agrega(&g->observaciones[e->posicion].x) || !ptr.agrega(&f_->observaciones[k].x)) return kRelSinMemoria;
  }
  // Without observed model points photograph k has no depth to carry over.
  if (zn == 0 || ptr.size() < 4) return codigo_sin_conexion(e_, kRelCausaPocosComunes);
  Hel2Dg hg;
  Hel2D h;
  Hel2Dg___ptr_dbl(&hg, ptr.datos(), ptr.size() / 2);
  Hel2D___Hel2Dg_dbl(&h, &hg);
  double d = fk.Z - zsum / zn;
  double dz = (h.s > kEscalaCasiUnoMax || h.s < kEscalaSinAltura) ? (1 / h.s - 1) * d : 0;
  double v[3] = {d * h.t[0], d * h.t[1], dz}, w[3];
  traspuesta_por(fk.R, v, w);
  for (int i = 0; i < 3; ++i) C[i] = (&fk.X)[i] + w[i];
  double V[9];
  giro_vertical(h.cos_theta, h.sin_theta, V);
  producto(V, fk.R, R);
  return 0;
}

int32_t Adicion::aproxima(double C[3], double R[9]) {
  // The model photograph sharing most ids (last to first, strictly more wins).
  TablaHash t{};
  LiberaTabla libera{&t};
  if (!crea_hash(&t, f_->n_observaciones, sizeof(EntradaPosicion))) return kRelSinMemoria;
  for (uint32_t k = 0; k < f_->n_observaciones; ++k)
    if (!repetida_[k] && !inserta_creciendo12(&t, EntradaPosicion{f_->observaciones[k].punto, 0, k}))
      return kRelSinMemoria;
  Arreglo<uint32_t> sello;
  if (!sello.inicia(f_->n_observaciones, 0xFF)) return kRelSinMemoria;
  for (uint32_t j = n0_; j-- > 0;) {
    const Fotograma* g = m_->fotos[j].foto;
    uint32_t cuenta = 0;
    for (uint32_t k = 0; k < g->n_observaciones; ++k) {
      const EntradaPosicion* e = busca_hash<EntradaPosicion>(t, g->observaciones[k].punto);
      if (e == nullptr || sello[e->posicion] == j) continue;
      sello[e->posicion] = j;
      ++cuenta;
    }
    if (k_ == kSinIndice || cuenta > mk_) {
      k_ = j;
      mk_ = cuenta;
    }
  }
  const uint32_t m = mk_, o = o_, p = comunes_.size();
  bool relativa = modo_ == 1 ? ((5 * m >= 3 * o && m >= 6) || (m >= o / 4 && m * m >= 4 * o) || (p < 4 && m >= o / 2 && m >= 6))
                             : (m >= 7 || (m >= o / 3 && m >= 6));
  if (relativa) {
    bool hecho;
    if (int32_t r = por_par(C, R, &hecho); r != 0) return r;
    if (hecho) return 0;
    if (p >= 3) return desde_puntos(C, R) ? 0 : kRelSinMemoria;
    return desde_foto(C, R);
  }
  if (p < 2 && m < 5) return codigo_sin_conexion(e_, kRelCausaPocosComunes);
  return desde_foto(C, R);
}

int32_t Adicion::intersecciones() {
  const uint32_t nueva = m_->n_fotos - 1;
  const double* B = &m_->fotos[nueva].X;
  // Rejected points seen again.
  for (const Revivido& r : revividos_) {
    EntradaIndice* e = busca_hash<EntradaIndice>(m_->indice, r.id);
    const PuntoRechazado& pr = m_->rechazados[e->posicion];
    PuntoDeModelo& p = m_->puntos[pr.punto];
    const ObservacionImagen& oa = m_->fotos[pr.foto_a].foto->observaciones[pr.observacion_a];
    const ObservacionImagen& ob = f_->observaciones[r.obs];
    double pa[2] = {oa.x, oa.y}, pb[2] = {ob.x, ob.y};
    p.calidad += interseca_rayos_fotos_mc(&m_->fotos[pr.foto_a].X, pa, B, pb, &p.X, &p.residuo);
    p.residuo /= s2_;
    elimina_entrada_modelo(m_, e);
  }
  // Single rays seen a second time.
  for (const Candidato& c : candidatos_) {
    if (!asegura(&m_->puntos, &m_->cap_puntos, m_->n_puntos + 1) || !nuevos_slots_.agrega(m_->n_puntos))
      return kRelSinMemoria;
    uint32_t slot = m_->n_puntos++;
    PuntoDeModelo& p = m_->puntos[slot];
    std::memset(&p, 0, sizeof p);
    p.id = c.rayo.id;
    const ObservacionImagen& oa = m_->fotos[c.rayo.foto].foto->observaciones[c.rayo.observacion];
    const ObservacionImagen& ob = f_->observaciones[c.obs];
    double pa[2] = {oa.x, oa.y}, pb[2] = {ob.x, ob.y};
    float q = interseca_rayos_fotos_mc(&m_->fotos[c.rayo.foto].X, pa, B, pb, &p.X, &p.residuo);
    p.residuo /= s2_;
    p.calidad = q;
    EntradaIndice* e = busca_hash<EntradaIndice>(m_->indice, c.rayo.id);
    if (!(q >= w_)) {
      if (p.calidad > 0.9f * w_) p.calidad = 0.9f * w_;
      if (!asegura(&m_->rechazados, &m_->cap_rechazados, m_->n_rechazados + 1)) return kRelSinMemoria;
      m_->rechazados[m_->n_rechazados] = PuntoRechazado{c.rayo.id, slot, c.rayo.foto, c.rayo.observacion, nueva, c.obs};
      e->tipo = kTipoRechazado;
      e->posicion = m_->n_rechazados++;
    } else {
      e->tipo = kTipoPunto;
      e->posicion = slot;
    }
  }
  return 0;
}

int32_t Adicion::ajuste_local() {
  // The local set: photographs observing a common point, a revived rejected
  // point or a new two-ray point; then the new photograph.
  Arreglo<uint8_t> toca, en_lista;
  Arreglo<uint32_t> kpunto;  // model slot -> kernel point
  if (!toca.inicia(m_->n_puntos, 0) || !en_lista.inicia(m_->n_puntos, 0) || !kpunto.inicia(m_->n_puntos, 0xFF))
    return kRelSinMemoria;
  for (uint32_t s : comunes_) toca[s] = en_lista[s] = 1;
  for (uint32_t s : nuevos_slots_) toca[s] = en_lista[s] = 1;
  for (const Revivido& r : revividos_) toca[busca_hash<EntradaIndice>(m_->indice, r.id)->posicion] = 1;
  auto slot_de = [&](uint32_t id) -> uint32_t {
    const EntradaIndice* e = busca_hash<EntradaIndice>(m_->indice, id);
    if (e == nullptr || e->tipo == kTipoRayo) return kSinIndice;
    return e->tipo == kTipoPunto ? e->posicion : m_->rechazados[e->posicion].punto;
  };
  Arreglo<uint32_t> conjunto;
  const uint32_t n = m_->n_fotos;
  for (uint32_t j = 0; j + 1 < n; ++j) {
    bool dentro = n0_ <= 3;
    const Fotograma* g = m_->fotos[j].foto;
    for (uint32_t k = 0; k < g->n_observaciones && !dentro; ++k) {
      uint32_t s = slot_de(g->observaciones[k].punto);
      dentro = s != kSinIndice && toca[s];
    }
    if (dentro && !conjunto.agrega(j)) return kRelSinMemoria;
  }
  // The whole model is adjusted instead (signed: a model of three photographs
  // or fewer always is).
  if (n0_ < limite_ || static_cast<int64_t>(conjunto.size()) > static_cast<int64_t>(n0_) - 3) return 1;
  if (!conjunto.agrega(n - 1)) return kRelSinMemoria;

  // Kernel points: the unknown ones (common points, then the new ones), then
  // the fixed points the set observes.
  Arreglo<double> pts;
  Arreglo<uint8_t> incog;
  Arreglo<uint32_t> slots, ids;
  auto agrega_punto = [&](uint32_t s, bool incognita) {
    kpunto[s] = slots.size();
    const PuntoDeModelo& p = m_->puntos[s];
    return slots.agrega(s) && ids.agrega(p.id) && incog.agrega(incognita ? 1 : 0) && pts.agrega(p.X) &&
           pts.agrega(p.Y) && pts.agrega(p.Z);
  };
  for (uint32_t s : comunes_)
    if (!agrega_punto(s, true)) return kRelSinMemoria;
  for (uint32_t s : nuevos_slots_)
    if (!agrega_punto(s, true)) return kRelSinMemoria;
  Arreglo<ObsHaz> obs;
  for (uint32_t fi = 0; fi < conjunto.size(); ++fi) {
    const Fotograma* g = m_->fotos[conjunto[fi]].foto;
    const bool es_nueva = conjunto[fi] == n - 1;
    for (int pasada = 0; pasada < 2; ++pasada) {  // unknown points first, then fixed ones
      uint32_t ultimo = kSinIndice;
      (void)ultimo;
      for (uint32_t k = 0; k < g->n_observaciones; ++k) {
        if (es_nueva && repetida_[k]) continue;
        uint32_t s = slot_de(g->observaciones[k].punto);
        if (s == kSinIndice || (en_lista[s] != 0) != (pasada == 0)) continue;
        if (kpunto[s] == kSinIndice && !agrega_punto(s, false)) return kRelSinMemoria;
        if (!obs.agrega(ObsHaz{fi, kpunto[s], g->observaciones[k].x, g->observaciones[k].y})) return kRelSinMemoria;
      }
    }
  }
  const uint32_t nl = conjunto.size();
  Arreglo<FotoHaz> fh;
  Arreglo<double> centros;
  Arreglo<float> residuos;
  if (!fh.inicia(nl, 0) || !centros.inicia(3 * nl, 0) || !residuos.inicia(2 * obs.size(), 0)) return kRelSinMemoria;
  for (uint32_t i = 0; i < nl; ++i) carga_foto_haz(m_->fotos[conjunto[i]], 0, false, &fh[i], &centros[3 * i]);
  auto* P = reinterpret_cast<double(*)[3]>(pts.datos());
  pon_forma_reducida(fh.datos(), nl, P, obs.datos(), obs.size(), reinterpret_cast<const double(*)[3]>(centros.datos()));
  ConfigHaz cfg;
  cfg.factor_parada = 0.1f;
  cfg.desde = 1;
  cfg.limite = 25;
  cfg.recentra = true;
  ResultadoHaz res;
  if (!ajusta_haces(fh.datos(), nl, P, incog.datos(), slots.size(), obs.datos(), obs.size(), cfg, residuos.datos(), &res))
    return kRelSinMemoria;
  if (res.codigo != kRelMejorInicial) {
    for (uint32_t i = 0; i < nl; ++i) vuelca_foto_haz(fh[i], &m_->fotos[conjunto[i]]);
    vuelca_puntos_haz(P, incog.datos(), slots.datos(), slots.size(), m_->puntos);
  }
  e_->codigo = res.codigo;
  e_->iteraciones = res.iteraciones;
  estadistica_residuos(e_, obs.size(), res.incognitas, res.ssr, residuos.datos(), obs.datos(), ids.datos());
  return 0;
}

int32_t Adicion::ejecuta() {
  n0_ = m_->n_fotos;
  EscalaUnidades escala;
  {
    Arreglo<Fotograma*> fs;
    if (!fs.reserva(n0_ + 1)) return kRelSinMemoria;
    for (uint32_t i = 0; i < n0_; ++i) fs.agrega(m_->fotos[i].foto);
    fs.agrega(f_);
    if (!escala.escala(fs.datos(), fs.size())) return kRelSinMemoria;
  }
  const double c0 = m_->fotos[0].foto->distancia_principal;
  s_ = static_cast<float>(sigma_ / c0);
  s2_ = s_ * s_;
  w_ = kFactorCalidadMinima * s2_;

  if (int32_t r = clasifica(); r != 0) return r;
  double C[3], R[9];
  if (int32_t r = aproxima(C, R); r != 0) return r;
  if (!asegura(&m_->fotos, &m_->cap_fotos, m_->n_fotos + 1)) return kRelSinMemoria;
  FotoDeModelo& nueva = m_->fotos[m_->n_fotos++];
  std::memset(&nueva, 0, sizeof nueva);
  nueva.foto = f_;
  std::memcpy(&nueva.X, C, sizeof C);
  std::memcpy(nueva.R, R, sizeof nueva.R);
  nueva.mascara = 63;
  nueva.activa = 1;
  if (int32_t r = intersecciones(); r != 0) return r;

  int32_t local = ajuste_local();
  if (local < 0) return local;
  if (local == 1) {
    ajusta_modelo(e_, m_, false);
    if (restaura_modelos(e_->codigo)) return e_->codigo;
    if (e_->codigo != 0) e_->sigma0 = -e_->sigma0;
  }
  escala.devuelve_estadistica(e_, c0);
  return e_->codigo;
}

}  // namespace

}  // namespace relorient

BV_EXPORT void modfot(EstadoAjuste* estado, Modelo* modelo, Fotograma* foto, uint32_t limite_ajuste_global,
                      int32_t modo, void* /*X: not read*/, float sigma) {
  using namespace relorient;
  if (estado == nullptr) return;
  if (!modelo_valido(modelo) || !fotograma_valido(foto) || modelo->n_fotos == 0) {
    estado->codigo = kRelEntradaInvalida;
    return;
  }
  // A photograph already in the model cannot be added again.
  for (uint32_t i = 0; i < modelo->n_fotos; ++i)
    if (modelo->fotos[i].foto == foto) {
      estado->codigo = kRelEntradaInvalida;
      return;
    }
  ejecuta_con_respaldo(estado, {modelo}, [&] {
    Adicion a(estado, modelo, foto, limite_ajuste_global, modo, sigma);
    return a.ejecuta();  // the host's coordinates are restored as it goes out of scope
  });
}

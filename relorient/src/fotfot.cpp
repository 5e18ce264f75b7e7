// The export fotfot: orients two photographs relative to each other and
// builds a new model from them (method choice, fallbacks, final adjustment,
// intersection checks, scaling to median depth 1). Called by the host, by
// modfot and by the joins through orienta_par. Mathematics: docs/relorient.md.
#include <cmath>
#include <cstdlib>
#include <cstring>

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
constexpr double kSen60 = 0.866;
constexpr double kTercio = 0.333333333333;
constexpr uint32_t kCeldasLlenas = 6;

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
  ArraysModelo guarda{modelo};
  if (!fotograma_valido(f1) || !fotograma_valido(f2)) return termina(estado, kRelEntradaInvalida);
  const bool comprueba = (minimo_puntos & kSinComprobaciones) == 0;
  const uint32_t m1 = f1->n_observaciones, m2 = f2->n_observaciones;

  // 1. Photograph 2's ids (first occurrence only) with their observation index;
  // repeats of an id within photograph 1 are skipped the same way.
  TablaHash t2{}, vistos1{};
  if (!crea_hash(&t2, m2, sizeof(EntradaPosicion))) return termina(estado, kRelSinMemoria);
  LiberaTabla libera_t2{&t2}, libera_vistos1{&vistos1};
  if (!crea_hash(&vistos1, m1, sizeof(EntradaClave))) return termina(estado, kRelSinMemoria);
  Arreglo<uint8_t> repetida1, repetida2;
  if (!repetida1.inicia(m1, 0) || !repetida2.inicia(m2, 0)) return termina(estado, kRelSinMemoria);
  for (uint32_t k = 0; k < m2; ++k) {
    uint32_t id = f2->observaciones[k].punto;
    if (busca_hash<EntradaPosicion>(t2, id) != nullptr) {
      repetida2[k] = 1;
      continue;
    }
    if (!inserta_creciendo12(&t2, EntradaPosicion{id, 0, k})) return termina(estado, kRelSinMemoria);
  }
  uint32_t n = 0;
  for (uint32_t k = 0; k < m1; ++k) {
    uint32_t id = f1->observaciones[k].punto;
    if (busca_hash<EntradaClave>(vistos1, id) != nullptr) {
      repetida1[k] = 1;
      continue;
    }
    if (!inserta_creciendo8(&vistos1, EntradaClave{id, 0})) return termina(estado, kRelSinMemoria);
    if (busca_hash<EntradaPosicion>(t2, id) != nullptr) ++n;
  }

  // 2. Arrays of the call and of the model.
  Arreglo<ParComun> pares;
  Arreglo<uint32_t> idx1, idx2;
  Arreglo<uint8_t> usada2;
  if (!pares.reserva(n) || !idx1.reserva(n) || !idx2.reserva(n) || !usada2.inicia(m2, 0))
    return termina(estado, kRelSinMemoria);
  const uint32_t resto = m1 + m2 - n;
  modelo->fotos = reserva_n<FotoDeModelo>(4);
  modelo->cap_fotos = 4;
  modelo->puntos = reserva_n<PuntoDeModelo>(n > 4 ? n : 4);
  modelo->cap_puntos = n > 4 ? n : 4;
  modelo->rayos_simples = reserva_n<RayoSimple>(resto > 4 ? resto : 4);
  modelo->cap_rayos_simples = resto > 4 ? resto : 4;
  if (modelo->fotos == nullptr || modelo->puntos == nullptr || modelo->rayos_simples == nullptr ||
      !crea_hash(&modelo->indice, m1 + m2, sizeof(EntradaIndice)))
    return termina(estado, kRelSinMemoria);

  // 3. Pairs in photograph 1's order; every other observation a single ray.
  auto rayo = [&](uint32_t id, uint32_t foto, uint32_t obs) {
    if (!inserta_creciendo16(&modelo->indice, EntradaIndice{id, 0, modelo->n_rayos_simples, kTipoRayo}))
      return false;
    if (!asegura(&modelo->rayos_simples, &modelo->cap_rayos_simples, modelo->n_rayos_simples + 1)) return false;
    modelo->rayos_simples[modelo->n_rayos_simples++] = RayoSimple{id, foto, obs};
    return true;
  };
  for (uint32_t k = 0; k < m1; ++k) {
    if (repetida1[k]) continue;
    const ObservacionImagen& o1 = f1->observaciones[k];
    EntradaPosicion* e = busca_hash<EntradaPosicion>(t2, o1.punto);
    if (e != nullptr) {
      const ObservacionImagen& o2 = f2->observaciones[e->posicion];
      pares.agrega(ParComun{o1.x, o1.y, o2.x, o2.y});
      idx1.agrega(k);
      idx2.agrega(e->posicion);
      usada2[e->posicion] = 1;
    } else if (!rayo(o1.punto, 0, k)) {
      return termina(estado, kRelSinMemoria);
    }
  }
  for (uint32_t k = 0; k < m2; ++k)
    if (!usada2[k] && !repetida2[k] && !rayo(f2->observaciones[k].punto, 1, k)) return termina(estado, kRelSinMemoria);
  // Fewer than five common points: the thresholds and statistics below divide
  // by n - 5, so such a pair has no orientation to report.
  if (n < 5) return termina(estado, codigo_sin_conexion(estado, kRelCausaPocosComunes));

  // 4. Units of the principal distance.
  if (c1 != 1.0 || c2 != 1.0) {
    double i1 = 1.0 / c1, i2 = 1.0 / c2;
    for (ParComun& p : pares) {
      p.x1 *= i1;
      p.y1 *= i1;
      p.x2 *= i2;
      p.y2 *= i2;
    }
    sigma *= static_cast<float>(i1);
  }
  const float s2 = sigma * sigma;
  const float w = 20000.0f * s2;
  const double n5 = static_cast<double>(n) - 5;

  // 5. Photograph entries.
  modelo->n_fotos = 2;
  for (int i = 0; i < 2; ++i) {
    FotoDeModelo& fm = modelo->fotos[i];
    std::memset(&fm, 0, sizeof fm);
    fm.foto = i == 0 ? f1 : f2;
    fm.R[0] = fm.R[4] = fm.R[8] = 1;
    fm.mascara = 63;
    fm.activa = 1;
  }

  // 6.-9. Method and first solution.
  bool directo;
  if (n < 7 || metodo == 1)
    directo = false;
  else if (metodo == 2 || n >= 12)
    directo = true;
  else
    directo = distribucion_suficiente(pares.datos(), n);
  Solucion elegida, iterativa;
  auto calcula_iterativa = [&]() {
    iterativa.codigo = orientacion_relativa_iterativa(pares.datos(), n, iterativa.o, &iterativa.residuo, s2);
    return iterativa.codigo == 0;
  };
  bool de_directa = false;
  if (!directo) {
    if (!calcula_iterativa()) return termina(estado, kRelSinMemoria);
    elegida = iterativa;
  } else {
    Solucion d;
    d.codigo = orientacion_relativa_directa(pares.datos(), n, d.o);
    if (d.codigo == 0) d.residuo = static_cast<float>(residuo_coplanaridad(d.o, pares.datos(), n));
    if (d.codigo != 0 || !(d.residuo <= 4 * n5 * s2)) {
      uint32_t sel[7];
      ordena_puntos_dispersion(pares.datos(), n, 7, sel);
      if (n >= 8) {
        ParComun siete[7];
        for (int i = 0; i < 7; ++i) siete[i] = pares[sel[i]];
        Solucion d7;
        d7.codigo = orientacion_relativa_directa(siete, 7, d7.o);
        if (d7.codigo == 0) {
          d7.residuo = static_cast<float>(residuo_coplanaridad(d7.o, pares.datos(), n));
          if (d.codigo != 0 || acotado(d7.residuo) < acotado(d.residuo)) d = d7;
        }
      }
    }
    if (d.codigo == 0 && d.residuo <= 100 * n5 * s2) {
      elegida = d;
      de_directa = true;
    } else {
      if (!calcula_iterativa()) return termina(estado, kRelSinMemoria);
      if (d.codigo != 0 || acotado(iterativa.residuo) < acotado(d.residuo)) {
        elegida = iterativa;
      } else {
        elegida = d;
        de_directa = true;
      }
    }
  }

  // 10. Point slots and the angle check.
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo->puntos[i];
    std::memset(&p, 0, sizeof p);
    p.id = f1->observaciones[idx1[i]].punto;
  }
  modelo->n_puntos = n;
  const double* R = elegida.o + 3;
  if (comprueba && std::fabs(R[8]) > 0.8 && elegida.residuo < 30 * s2) {
    uint32_t buenos = n;
    for (uint32_t i = 0; i < n; ++i) {
      const ParComun& p = pares[i];
      double d[3] = {p.x2, p.y2, -1};
      traspuesta_por(R, d);
      float q = static_cast<float>((p.x1 + d[0] / d[2]) * (p.x1 + d[0] / d[2]) + (p.y1 + d[1] / d[2]) * (p.y1 + d[1] / d[2]));
      if (directo && n >= 8) q *= 0.5f;
      modelo->puntos[i].calidad = q;
      if (!(q >= kAnguloDebil)) {
        if (!(q >= w)) return termina(estado, kRelInterseccionDebil);
        if (--buenos < minimo_puntos) return termina(estado, kRelPocosBuenos);
      }
    }
  }

  // 11.-12. Final adjustment, with the fallback to the iterative solution
  // when a direct solution diverges, flips depths or fits badly.
  refina(elegida, pares.datos(), n);
  if (de_directa && (elegida.palabra < 0 || elegida.bandera != 0 || !(elegida.residuo <= 10 * n5 * s2))) {
    if (iterativa.codigo == kNoCalculada && !calcula_iterativa()) return termina(estado, kRelSinMemoria);
    Solucion alt = iterativa;
    refina(alt, pares.datos(), n);
    bool toma;
    if (alt.palabra < 0)
      toma = false;
    else if (elegida.palabra < 0)
      toma = true;
    else if (alt.bandera != 0 && elegida.bandera == 0)
      toma = false;
    else
      toma = acotado(alt.residuo) < acotado(elegida.residuo);
    if (toma) elegida = alt;
  }
  std::memcpy(&modelo->fotos[1].X, elegida.o, 12 * sizeof(double));

  // 13. Divergence of the final adjustment.
  estado->codigo = elegida.palabra < 0 ? kRelDivergencia : kRelExito;
  estado->iteraciones = elegida.palabra < 0 ? ~elegida.palabra : elegida.palabra;

  // 14. Intersection of every pair.
  const double* b = elegida.o;
  const bool casi_vertical = std::fabs(R[8]) > 0.8;
  float suma = 0, mayor = 0;
  uint32_t peor = 0, detras = 0, buenos = n;
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo->puntos[i];
    double p1[2] = {pares[i].x1, pares[i].y1}, p2[2] = {pares[i].x2, pares[i].y2};
    p.residuo = 0;
    p.calidad = casi_vertical ? interseca_rayos_par_residuos(p1, b, R, p2, &p.X, &p.residuo)
                              : interseca_rayos_par_mc(p1, b, R, p2, &p.X, &p.residuo);
    suma += p.residuo;
    if (p.residuo > mayor) {
      mayor = p.residuo;
      peor = i;
    }
    if (comprueba) {
      if (p.Z >= 0) ++detras;
      if (!(p.calidad >= kAnguloDebil)) {
        if (!(p.calidad >= w)) return termina(estado, kRelInterseccionDebil);
        if (--buenos < minimo_puntos) return termina(estado, kRelPocosBuenos);
      }
    }
  }
  // 15. The majority side is the front. The side is also decided when the
  // per-point checks are off: the direct solution fixes the base only up to
  // its sign, and the scaling below reflects the model onto that side.
  uint32_t detras_lado = detras;
  if (!comprueba)
    for (uint32_t i = 0; i < n; ++i) detras_lado += modelo->puntos[i].Z >= 0 ? 1 : 0;
  const double lado = 2 * detras_lado > n ? -1.0 : 1.0;
  const uint32_t minoria = 2 * detras > n ? n - detras : detras;
  if (comprueba && minoria > 1 && minoria > (n + 3) / 8) return termina(estado, kRelDetras);

  // 16. Index of the common points: rejected ones keep their slot.
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo->puntos[i];
    if (lado * p.Z >= 0 || !(p.calidad >= w)) {
      if (p.calidad > 0.9f * w) p.calidad = w;
      if (!asegura(&modelo->rechazados, &modelo->cap_rechazados, modelo->n_rechazados + 1))
        return termina(estado, kRelSinMemoria);
      modelo->rechazados[modelo->n_rechazados] = PuntoRechazado{p.id, i, 0, idx1[i], 1, idx2[i]};
      if (!inserta_creciendo16(&modelo->indice, EntradaIndice{p.id, 0, modelo->n_rechazados++, kTipoRechazado}))
        return termina(estado, kRelSinMemoria);
    } else if (!inserta_creciendo16(&modelo->indice, EntradaIndice{p.id, 0, i, kTipoPunto})) {
      return termina(estado, kRelSinMemoria);
    }
  }

  // 17. Scale: median depth 1, points in front at negative Z.
  Arreglo<uint32_t> orden;
  if (!orden.inicia(n, 0)) return termina(estado, kRelSinMemoria);
  for (uint32_t i = 0; i < n; ++i) orden[i] = i;
  ordena_indices_double(&modelo->puntos[0].Z, sizeof(PuntoDeModelo) / sizeof(double), orden.datos(), n);
  const double zm = modelo->puntos[orden[n / 2]].Z;
  if (!(std::fabs(zm) > 0) || !std::isfinite(zm)) return termina(estado, kRelInterseccionDebil);
  const double f = -1.0 / zm;
  FotoDeModelo& f1m = modelo->fotos[1];
  f1m.X *= f;
  f1m.Y *= f;
  f1m.Z *= f;
  const float f2s = static_cast<float>(f * f);
  for (uint32_t i = 0; i < n; ++i) {
    PuntoDeModelo& p = modelo->puntos[i];
    p.X *= f;
    p.Y *= f;
    p.Z *= f;
    p.residuo *= f2s / s2;
  }
  suma *= f2s;

  // 18. Statistics, in units of photograph 1's principal distance.
  estado->sigma0 = suma;
  estado->residuo_maximo = mayor;
  if (estado->codigo == kRelExito) {
    if (n == 5) {
      estado->sigma0 = 0;
      estado->residuo_maximo = mayor * f2s;
    } else {
      estado->sigma0 = std::sqrt(suma / static_cast<float>(n - 5));
      estado->residuo_maximo = std::sqrt((1.0f + 5.0f / static_cast<float>(n - 5)) * mayor * f2s);
    }
    estado->punto_peor = modelo->puntos[peor].id;
  }
  // A solution that is not a number is never reported as a success.
  for (int i = 0; i < 12; ++i)
    if (!std::isfinite(elegida.o[i])) estado->codigo = kRelDivergencia;
  guarda.entregado = true;
  return estado->codigo;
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

// The one door to PROJ (see proj_adaptador.h): a per-thread context kept
// silent and off the network, a small per-thread cache of operations, and the
// translation of PROJ's failures (HUGE_VAL, error numbers) into false.
#include "proj_adaptador.h"

#include <proj.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bvsistemas {

struct ConversorProj {
  std::string proyeccion, elipsoide;  // the key
  PJ* proy = nullptr;                 // null when there is no projection
  PJ* cart = nullptr;
};

namespace {

void silencio(void*, int, const char*) {}

// Per-thread state: one context (PROJ contexts are not shared between
// threads) and a few conversors, replaced round-robin. A run works with one
// or two systems at a time; the pair files of a block add none (same
// parameters, other origin), so four entries never thrash.
constexpr std::size_t kEntradasCache = 4;

class CacheProj {
 public:
  ~CacheProj() {
    for (auto& e : entradas_) libera(e);
    if (ctx_) proj_context_destroy(ctx_);
  }

  const ConversorProj* busca(const std::string& proyeccion, const std::string& elipsoide) {
    for (auto& e : entradas_)
      if (e.cart && e.proyeccion == proyeccion && e.elipsoide == elipsoide) return &e;
    if (!contexto()) return nullptr;
    ConversorProj nuevo;
    nuevo.proyeccion = proyeccion;
    nuevo.elipsoide = elipsoide;
    if (!proyeccion.empty()) {
      nuevo.proy = proj_create(ctx_, proyeccion.c_str());
      if (!nuevo.proy) return nullptr;
    }
    nuevo.cart = proj_create(ctx_, ("+proj=cart " + elipsoide).c_str());
    if (!nuevo.cart) {
      libera(nuevo);
      return nullptr;
    }
    ConversorProj& sitio = entradas_[siguiente_];
    siguiente_ = (siguiente_ + 1) % kEntradasCache;
    libera(sitio);
    sitio = std::move(nuevo);
    return &sitio;
  }

 private:
  bool contexto() {
    if (ctx_) return true;
    ctx_ = proj_context_create();
    if (!ctx_) return false;
    proj_log_level(ctx_, PJ_LOG_NONE);
    proj_log_func(ctx_, nullptr, silencio);
    proj_context_set_enable_network(ctx_, 0);
    return true;
  }
  static void libera(ConversorProj& e) {
    if (e.proy) proj_destroy(e.proy);
    if (e.cart) proj_destroy(e.cart);
    e.proy = e.cart = nullptr;
  }

  PJ_CONTEXT* ctx_ = nullptr;
  std::array<ConversorProj, kEntradasCache> entradas_{};
  std::size_t siguiente_ = 0;
};

CacheProj& cache() {
  thread_local CacheProj c;
  return c;
}

// One transformation of PROJ; false when PROJ reports an error or gives a
// value that is not finite (HUGE_VAL marks a failed point).
bool transforma(PJ* p, PJ_DIRECTION dir, const double in[3], double out[3]) {
  if (!p) return false;
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(in[i])) return false;
  proj_errno_reset(p);
  PJ_COORD c = proj_coord(in[0], in[1], in[2], 0.0);
  PJ_COORD r = proj_trans(p, dir, c);
  if (proj_errno(p) != 0) {
    proj_errno_reset(p);
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(r.v[i]) || r.v[i] == HUGE_VAL) return false;
    out[i] = r.v[i];
  }
  return true;
}

std::string normaliza(const char* s, std::size_t max) {
  std::string r;
  for (std::size_t i = 0; i < max && s[i]; ++i) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    if (std::isalnum(ch)) r.push_back(static_cast<char>(std::tolower(ch)));
  }
  return r;
}

// "a=6378137.0", "rf=298.257223563", "b=...", "es=..." of PROJ's list.
bool valor_de(const char* campo, const char* clave, double* v) {
  std::size_t n = std::strlen(clave);
  if (std::strncmp(campo, clave, n) != 0 || campo[n] != '=') return false;
  char* fin = nullptr;
  *v = std::strtod(campo + n + 1, &fin);
  return fin != campo + n + 1 && std::isfinite(*v);
}

}  // namespace

const ConversorProj* conversor_proj(const std::string& proyeccion, const std::string& elipsoide) {
  return cache().busca(proyeccion, elipsoide);
}

bool rejilla_a_geodesicas(const ConversorProj* c, double e, double n, double* lon, double* lat) {
  double in[3] = {e, n, 0.0}, out[3];
  if (!c || !transforma(c->proy, PJ_INV, in, out)) return false;
  *lon = out[0];
  *lat = out[1];
  return true;
}

bool geodesicas_a_rejilla(const ConversorProj* c, double lon, double lat, double* e, double* n) {
  double in[3] = {lon, lat, 0.0}, out[3];
  if (!c || !transforma(c->proy, PJ_FWD, in, out)) return false;
  *e = out[0];
  *n = out[1];
  return true;
}

bool geodesicas_a_geocentricas(const ConversorProj* c, double lon, double lat, double h, double xyz[3]) {
  double in[3] = {lon, lat, h};
  return c && transforma(c->cart, PJ_FWD, in, xyz);
}

bool geocentricas_a_geodesicas(const ConversorProj* c, const double xyz[3], double* lon, double* lat,
                               double* h) {
  double out[3];
  if (!c || !transforma(c->cart, PJ_INV, xyz, out)) return false;
  *lon = out[0];
  *lat = out[1];
  *h = out[2];
  return true;
}

bool elipsoide_por_nombre(const std::string& nombre, double* a, double* e2) {
  std::string buscado = normaliza(nombre.c_str(), nombre.size());
  if (buscado.empty()) return false;
  for (const PJ_ELLPS* l = proj_list_ellps(); l && l->id; ++l) {
    if (normaliza(l->id, 64) != buscado && (!l->name || normaliza(l->name, 128) != buscado)) continue;
    double mayor = 0, v = 0;
    if (!valor_de(l->major, "a", &mayor) || !(mayor > 0)) return false;
    if (valor_de(l->ell, "rf", &v) && v > 0) {
      double f = 1.0 / v;
      *e2 = f * (2.0 - f);
    } else if (valor_de(l->ell, "b", &v) && v > 0) {
      *e2 = 1.0 - (v * v) / (mayor * mayor);
    } else if (valor_de(l->ell, "es", &v) && v >= 0) {
      *e2 = v;
    } else {
      return false;
    }
    *a = mayor;
    return true;
  }
  return false;
}

}  // namespace bvsistemas

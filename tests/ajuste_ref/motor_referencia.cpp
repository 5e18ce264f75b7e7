// Our engine on a simulated block (motor_referencia.h).
#include "motor_referencia.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "BVcrt.h"
#include "blockadj.h"
#include "buffer_mensaje.h"
#include "bv_ventanas.h"
#include "ejecucion.h"
#include "estado_ajuste.h"

namespace ajuste_ref {
namespace {

// Drives one engine run and takes its results from inside it, through a phase observer, not from
// its output lists. ejecuta_motor points the global g at the block, the options and a local
// result, installs observa and calls mainabsoluta. While that call runs, observa stamps phase
// ends, injects start values at phase 7 and copies the records out at phase 9; procedimiento logs
// progress texts through the same g. The copies pass through Indices, which turns engine positions
// into reference positions by name. Because g and the observer are global, two runs must not
// overlap, and g's pointers hold just until the call returns.
constexpr double kGon = M_PI / 200.0;

std::u16string u16(const std::string& s) {
  // UTF-16 never needs more units than UTF-8 needs bytes, so the source length plus a terminator
  // is enough; the resize then trims to the converted length.
  std::u16string r(s.size() + 1, u'\0');
  size_t n = str16___str8(r.data(), r.size(), s.c_str(), nullptr);
  r.resize(n);
  return r;
}

std::string u8(const char16_t* s) {
  // A UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
  // hence 3 per unit plus the terminator.
  std::string r(3 * strlen16(s) + 1, '\0');
  size_t n = str8___str16(r.data(), r.size(), s, nullptr);
  r.resize(n);
  return r;
}

// What the phase observer works on (one run at a time, as the engine itself).
struct Captura {
  // Borrowed pointers: b and o are the caller's arguments and r is ejecuta_motor's local result,
  // so none may be used after g is cleared.
  const Bloque* b = nullptr;
  const OpcionesMotor* o = nullptr;
  ResultadoMotor* r = nullptr;
  std::chrono::steady_clock::time_point t0;
  std::string error;
};
// A null g.r means no run is in progress; procedimiento tests for it, while observa relies on g
// being filled before it is installed.
Captura g;

// Number of 3-component unknowns a GPS or INS type adds: type 1 gives one (shift or mounting),
// type 2 gives two (with its drift), any other type none.
uint32_t triples(uint8_t tipo) { return tipo == 1 || tipo == 2 ? tipo : 0; }

// Reference index of every engine photograph, point and set (by name); -1 when absent.
struct Indices {
  // Subscripted by engine position, holding the reference position: fotos[4] == 7 means the
  // engine's fifth photograph is b.fotos[7].
  std::vector<int> fotos, puntos, conjuntos;
};

// Names must be unique within each kind: with a repeated name the map keeps the last position, and
// two engine records would land on the same slot.
Indices indices(const blockadj::EstadoAjuste& e, const Bloque& b) {
  std::map<std::string, int> f, p, c;
  for (size_t i = 0; i < b.fotos.size(); ++i) f[b.fotos[i].nombre] = static_cast<int>(i);
  for (size_t i = 0; i < b.puntos.size(); ++i) p[b.puntos[i].nombre] = static_cast<int>(i);
  for (size_t i = 0; i < b.conjuntos.size(); ++i) c[b.conjuntos[i].nombre] = static_cast<int>(i);
  auto busca = [](const std::map<std::string, int>& m, const char* n) {
    auto it = m.find(n);
    return it == m.end() ? -1 : it->second;
  };
  Indices r;
  const blockadj::DatosModelo& m = e.modelo.bloque;
  for (uint32_t i = 0; i < e.ajuste.n; ++i) r.fotos.push_back(busca(f, m.centros[i].nombre.foto->nombre.nombre));
  for (uint32_t i = 0; i < e.ajuste.np; ++i) r.puntos.push_back(busca(p, m.puntos[i].nombre.nombre));
  const blockadj::DatosNavegacion& v = e.modelo.navegacion;
  for (uint32_t s = 0; s < v.n_grupos; ++s) r.conjuntos.push_back(busca(c, v.grupos[s].nombre.nombre));
  return r;
}

// The values of the run's records, in the reference's order.
void lee_valores(const blockadj::EstadoAjuste& e, const Indices& x, Valores& v) {
  const Bloque& b = *g.b;
  const blockadj::DatosModelo& m = e.modelo.bloque;
  // NaN marks photographs and points that the engine does not hold; pon_valores skips them by
  // testing the first coordinate. Rotations and sets carry no such mark and stay at their initial
  // values.
  v.centros.assign(b.fotos.size(), Vec3{NAN, NAN, NAN});
  v.giros.assign(b.fotos.size(), Mat3{});
  v.puntos.assign(b.puntos.size(), Vec3{NAN, NAN, NAN});
  v.conjuntos.assign(b.conjuntos.size(), ParametrosConjunto{});
  for (size_t i = 0; i < x.fotos.size(); ++i) {
    if (x.fotos[i] < 0) continue;
    const RegistroCentro& c = m.centros[i];
    v.centros[size_t(x.fotos[i])] = {c.X, c.Y, c.Z};
    // Raw copy: the engine's matrix and Mat3 must agree in element type, size and element order.
    std::memcpy(v.giros[size_t(x.fotos[i])].data(), c.R, sizeof c.R);
  }
  for (size_t i = 0; i < x.puntos.size(); ++i)
    if (x.puntos[i] >= 0) v.puntos[size_t(x.puntos[i])] = {m.puntos[i].X, m.puntos[i].Y, m.puntos[i].Z};
  const blockadj::DatosNavegacion& nav = e.modelo.navegacion;
  for (size_t s = 0; s < x.conjuntos.size(); ++s) {
    if (x.conjuntos[s] < 0) continue;
    const GrupoNAV& q = nav.grupos[s];
    ParametrosConjunto& p = v.conjuntos[size_t(x.conjuntos[s])];
    // The engine's shift belongs to its own time origin, the reference's to the
    // mean time of the set: the same antenna for A = s + (t - t0) d.
    const double dt = q.t0 - b.conjuntos[size_t(x.conjuntos[s])].t_ref;
    for (int k = 0; k < 3; ++k) {
      p.desplazamiento[k] = q.desplazamiento[k] - (q.tipo_gps == 2 ? dt * q.deriva[k] : 0.0);
      p.deriva_gps[k] = q.deriva[k];
      p.deriva_ins[k] = q.deriva_ins[k];
    }
    std::memcpy(p.montaje.data(), q.montaje, sizeof q.montaje);
  }
  const uint32_t k = e.ajuste.k;
  v.autocal.assign(k, 0.0);
  for (uint32_t t = 0; t < k; ++t) v.autocal[t] = m.valores_autocal[t];
}

// Overwrites the run's records with v (before the joint adjustment).
void escribe_valores(blockadj::EstadoAjuste& e, const Indices& x, const Valores& v) {
  const Bloque& b = *g.b;
  blockadj::DatosModelo& m = e.modelo.bloque;
  for (size_t i = 0; i < x.fotos.size(); ++i) {
    if (x.fotos[i] < 0) continue;
    RegistroCentro& c = m.centros[i];
    const Vec3& X = v.centros[size_t(x.fotos[i])];
    c.X = X[0], c.Y = X[1], c.Z = X[2];
    std::memcpy(c.R, v.giros[size_t(x.fotos[i])].data(), sizeof c.R);
  }
  for (size_t i = 0; i < x.puntos.size(); ++i) {
    if (x.puntos[i] < 0) continue;
    const Vec3& X = v.puntos[size_t(x.puntos[i])];
    m.puntos[i].X = X[0], m.puntos[i].Y = X[1], m.puntos[i].Z = X[2];
  }
  blockadj::DatosNavegacion& nav = e.modelo.navegacion;
  for (size_t s = 0; s < x.conjuntos.size(); ++s) {
    if (x.conjuntos[s] < 0) continue;
    GrupoNAV& q = nav.grupos[s];
    const ParametrosConjunto& p = v.conjuntos[size_t(x.conjuntos[s])];
    // Same dt as in lee_valores but applied with the opposite sign: dt = -30 and drift 0.002 turn
    // a reference shift of s + 0.06 back into s.
    const double dt = q.t0 - b.conjuntos[size_t(x.conjuntos[s])].t_ref;
    for (int k = 0; k < 3; ++k) {
      // Parameters that the set's type does not estimate keep the engine's own values, so a start
      // vector cannot alter what the run holds fixed.
      if (q.tipo_gps == 1 || q.tipo_gps == 2)
        q.desplazamiento[k] = p.desplazamiento[k] + (q.tipo_gps == 2 ? dt * p.deriva_gps[k] : 0.0);
      if (q.tipo_gps == 2) q.deriva[k] = p.deriva_gps[k];
      if (q.tipo_ins == 2) q.deriva_ins[k] = p.deriva_ins[k];
    }
    if (q.tipo_ins == 1 || q.tipo_ins == 2) std::memcpy(q.montaje, p.montaje.data(), sizeof q.montaje);
  }
  // The engine stores these terms in single precision, so a start taken from the reference is
  // rounded here and need not be matched to the last double digit.
  for (uint32_t t = 0; t < e.ajuste.k && t < v.autocal.size(); ++t)
    m.valores_autocal[t] = static_cast<float>(v.autocal[t]);
}

void lee_cofactores(const blockadj::EstadoAjuste& e, const Indices& x) {
  ResultadoMotor& r = *g.r;
  const Bloque& b = *g.b;
  const blockadj::DatosAjuste& a = e.ajuste;
  const blockadj::DatosConjunto& j = a.conj;
  r.con_cofactores = a.con_precisiones != 0;
  // Without precisions the blocks stay empty vectors; callers must check con_cofactores before
  // indexing them.
  if (!r.con_cofactores) return;
  r.cof_fotos.assign(b.fotos.size(), {});
  r.cof_puntos.assign(b.puntos.size(), {});
  // Blocks lie in engine order, 36 doubles per photograph and 9 per point, so the source offset
  // uses i while the destination uses the mapped index.
  for (size_t i = 0; i < x.fotos.size(); ++i)
    if (x.fotos[i] >= 0) std::memcpy(r.cof_fotos[size_t(x.fotos[i])].data(), j.inversa_diagonal + 36 * i, 36 * sizeof(double));
  for (size_t i = 0; i < x.puntos.size(); ++i)
    if (x.puntos[i] >= 0) std::memcpy(r.cof_puntos[size_t(x.puntos[i])].data(), j.S_pp + 9 * i, 9 * sizeof(double));
  const blockadj::DatosNavegacion& nav = e.modelo.navegacion;
  r.var_desplazamiento.assign(b.conjuntos.size(), {0, 0, 0});
  r.var_deriva_gps.assign(b.conjuntos.size(), {0, 0, 0});
  r.cov_desplazamiento_deriva.assign(b.conjuntos.size(), {0, 0, 0});
  r.cof_ins.assign(b.conjuntos.size(), {});
  for (size_t s = 0; s < x.conjuntos.size(); ++s) {
    if (x.conjuntos[s] < 0) continue;
    const GrupoNAV& q = nav.grupos[s];
    const size_t d = size_t(x.conjuntos[s]);
    if (q.con_gps && triples(q.tipo_gps) > 0 && j.var_gps[0] != nullptr) {
      // The variance arrays are packed by GPS group, not by set, so the set number must first go
      // through grupoGPS. Array 0 holds shift variances, 1 the shift-drift covariances and 2 the
      // drift variances.
      const uint32_t gg = nav.grupoGPS[s];
      for (int c = 0; c < 3; ++c) {
        r.var_desplazamiento[d][c] = j.var_gps[0][3 * gg + c];
        if (q.tipo_gps == 2) {
          r.var_deriva_gps[d][c] = j.var_gps[2][3 * gg + c];
          r.cov_desplazamiento_deriva[d][c] = j.var_gps[1][3 * gg + c];
        }
      }
    }
    const uint32_t T = triples(q.tipo_ins);
    if (q.con_ins && T > 0 && a.grupo_ins != nullptr) {
      const double* B = a.grupo_ins[nav.grupoINS[s]];
      // Whole square block of side 3T: T = 1 gives 9 values for the mounting, T = 2 gives 36 with
      // the drift included. Sets without estimated INS parameters keep an empty vector.
      r.cof_ins[d].assign(B, B + 9 * T * T);
    }
  }
  // Widening to size_t before multiplying keeps the product out of 32-bit arithmetic.
  if (a.k > 0) r.cof_autocal.assign(j.s.orla_autocal, j.s.orla_autocal + size_t{a.k} * a.k);
  // Sized even when j.P is null, in which case the blocks read as zeros. They follow observation
  // order, like r.obs, and need no index mapping.
  r.cof_foto_punto.assign(a.no, {});
  if (j.P != nullptr)
    for (uint32_t o = 0; o < a.no; ++o) std::memcpy(r.cof_foto_punto[o].data(), j.P + 18 * size_t{o}, 18 * sizeof(double));
}

void lee_paso(const blockadj::EstadoAjuste& e, const Indices& x) {
  ResultadoMotor& r = *g.r;
  const Bloque& b = *g.b;
  const blockadj::DatosAjuste& a = e.ajuste;
  r.paso_fotos.assign(b.fotos.size(), {});
  for (size_t i = 0; i < x.fotos.size(); ++i)
    if (x.fotos[i] >= 0) std::memcpy(r.paso_fotos[size_t(x.fotos[i])].data(), a.solucion_fotos + 6 * i, 6 * sizeof(double));
  const blockadj::DatosNavegacion& nav = e.modelo.navegacion;
  r.paso_conjuntos.assign(b.conjuntos.size(), {});
  for (size_t s = 0; s < x.conjuntos.size(); ++s) {
    // Sets left out here keep twelve zeros, as do the triples a set's type does not estimate.
    if (x.conjuntos[s] < 0 || a.t == 0) continue;
    const GrupoNAV& q = nav.grupos[s];
    std::array<double, 12>& p = r.paso_conjuntos[size_t(x.conjuntos[s])];
    // The navigation solution is numbered in triples, and primero_gps gives the group's first one.
    // With a first triple of 4, the drift (t = 1) component c = 2 is read from 3 * (4 + 1) + 2 =
    // 17 and stored in p[5]. INS triples start at p[6], so the layout is the same whatever the GPS
    // type.
    if (q.con_gps && triples(q.tipo_gps) > 0)
      for (uint32_t t = 0; t < triples(q.tipo_gps); ++t)
        for (int c = 0; c < 3; ++c) p[3 * t + c] = a.solucion_nav[3 * (a.primero_gps[nav.grupoGPS[s]] + t) + c];
    if (q.con_ins && triples(q.tipo_ins) > 0)
      for (uint32_t t = 0; t < triples(q.tipo_ins); ++t)
        for (int c = 0; c < 3; ++c) p[6 + 3 * t + c] = a.solucion_nav[3 * (a.primero_ins[nav.grupoINS[s]] + t) + c];
  }
  r.paso_autocal.assign(a.solucion_autocal, a.solucion_autocal + a.k);
}

void observa(blockadj::EstadoAjuste& e, int fase) {
  ResultadoMotor& r = *g.r;
  // The clock is read before any copying below, so the time spent in the copies of phases 7 and 9
  // counts towards the phase that follows. The range check keeps the index inside fin_fase's 14
  // entries.
  if (fase >= 1 && fase <= 13)
    r.fin_fase[fase] = std::chrono::duration<double>(std::chrono::steady_clock::now() - g.t0).count();
  if (fase == 7 && g.o->inicio != nullptr) escribe_valores(e, indices(e, *g.b), *g.o->inicio);
  // A run that ends before phase 9 leaves the values and statistics at their defaults; the state
  // and message are still set by ejecuta_motor.
  if (fase != 9) return;
  // Built again from the current records instead of being kept from phase 7, so it does not assume
  // that their order stayed the same in between.
  const Indices x = indices(e, *g.b);
  const blockadj::DatosAjuste& a = e.ajuste;
  lee_valores(e, x, r.valores);
  if (g.o->cofactores) lee_cofactores(e, x);
  if (g.o->modo == 4) lee_paso(e, x);
  r.estadisticas = a.estadisticas;
  r.sigma0 = a.sigma0;
  r.objetivo = a.conj.it.objetivo;
  for (int k = 0; k < 4; ++k) r.sumas[k] = a.conj.it.sumas[k], r.redundancias[k] = a.redundancias[k];
  r.observaciones = a.nObservaciones;
  r.incognitas = a.nIncognitas;
  r.iteraciones = a.conj.it.total;
  r.variante_simple = a.conj.variante_simple;
  // The engine may have no such array; the vector then stays empty, so check its size before
  // reading two entries per observation.
  if (a.r_foto != nullptr) r.r_foto.assign(a.r_foto, a.r_foto + 2 * size_t{a.no});
  if (a.w_foto != nullptr) r.w_foto.assign(a.w_foto, a.w_foto + 2 * size_t{a.no});
  r.obs.clear();
  // Pushed in observation order, so obs[k] describes entries 2k and 2k + 1 of r_foto and w_foto,
  // and cof_foto_punto[k]. An index is -1 where the name is unknown to the reference.
  for (uint32_t k = 0; k < a.no; ++k) {
    const auto& t = e.modelo.datum.observaciones[k];
    r.obs.push_back({x.fotos[t.centro], x.puntos[t.punto]});
  }
  std::memcpy(r.desviaciones, a.desviaciones, sizeof r.desviaciones);
}

// Equals WM_APP, the start of the range Windows leaves for application messages, so it does not
// collide with system messages reaching the same procedure.
constexpr UINT kMensajeProgreso = 0x8000;

LRESULT procedimiento(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  // Covers messages that arrive while the window is created or destroyed, when g holds no result.
  if (mensaje != kMensajeProgreso || g.r == nullptr) return DefWindowProcA(hwnd, mensaje, wParam, lParam);
  const auto* texto = reinterpret_cast<const char16_t*>(lParam);
  // The text is converted to an owned string at once, so the log does not depend on the sender's
  // buffer; a null pointer is logged as an empty text.
  g.r->progreso.push_back(
      {std::chrono::duration<double>(std::chrono::steady_clock::now() - g.t0).count(), texto ? u8(texto) : ""});
  return 0;
}

}  // namespace

Valores valores_de(const ModeloCeres& m) {
  // Positional initialisation: the order here must follow the member order of Valores, where
  // centros and puntos share a type and a swap would still compile.
  return Valores{m.centros, m.giros, m.puntos, m.conjuntos, m.autocal};
}

void pon_valores(ModeloCeres& m, const Valores& v) {
  // v must have at least as many photographs and points as m. Entries marked NaN keep the model's
  // centre and rotation together, so the zero matrix stored beside the mark never gets in.
  for (size_t i = 0; i < m.centros.size(); ++i)
    if (std::isfinite(v.centros[i][0])) m.centros[i] = v.centros[i], m.giros[i] = v.giros[i];
  for (size_t i = 0; i < m.puntos.size(); ++i)
    if (std::isfinite(v.puntos[i][0])) m.puntos[i] = v.puntos[i];
  // Sets and self-calibration terms are copied up to the shorter length; a run without
  // self-calibration leaves the model's terms as they were.
  for (size_t s = 0; s < m.conjuntos.size() && s < v.conjuntos.size(); ++s) m.conjuntos[s] = v.conjuntos[s];
  for (size_t t = 0; t < m.autocal.size() && t < v.autocal.size(); ++t) m.autocal[t] = v.autocal[t];
}

ResultadoMotor ejecuta_motor(const std::string& carpeta, const Bloque& b, const OpcionesMotor& o) {
  ResultadoMotor r;
  const std::string d = carpeta + "/";
  const std::u16string fot = u16(d + "bloque.fot"), apr = u16(d + "bloque.apr"), apy = u16(d + "bloque.apy"),
                       gps = u16(d + "bloque.gps"), cam = u16(d + "bloque.int");
  const bool con_gps = !b.conjuntos.empty();
  const Trabajo& t = b.trabajo;
  // The block's INS sigmas are in radians and the job's in gon: 0.0015708 rad / (pi / 200) is 0.1
  // gon.
  SigmasApriori sigmas{static_cast<float>(t.sigma_foto),       static_cast<float>(t.sigma_apoyo_pl),
                       static_cast<float>(t.sigma_apoyo_al),   static_cast<float>(t.sigma_gps_pl),
                       static_cast<float>(t.sigma_gps_al),     static_cast<float>(t.sigma_ins_wf / kGon),
                       static_cast<float>(t.sigma_ins_k / kGon)};
  uint8_t pesos[3] = {0, 0, 0};
  OpcionesEstimador estimador{};
  estimador.tipo = o.estimador;
  for (int k = 0; k < 4; ++k) estimador.grupos[k][0] = 1, estimador.grupos[k][1] = o.peso[k];  // fitted density
  OpcionesNiveles niveles{};
  // The three caps go to slots 0, 3 and 6; the remaining levels stay zero.
  niveles.niveles[0] = o.topes[0], niveles.niveles[3] = o.topes[1], niveles.niveles[6] = o.topes[2];
  OpcionesAutocalibracion autocal{};
  const EspecAutocal& x = o.autocal;
  autocal.punto_principal_x = x.ppx, autocal.punto_principal_y = x.ppy;
  autocal.tipo_radial = static_cast<uint8_t>(x.tipo_radial), autocal.forma_general = static_cast<uint8_t>(x.forma);
  autocal.mascaras[0] = x.radial, autocal.mascaras[1] = x.rotacional;
  autocal.mascaras[2] = x.general_a, autocal.mascaras[3] = x.general_b;
  const int32_t con_autocal = x.parametros() > 0 ? 1 : 0;
  Sistema sistema{};
  OpcionesSalida salida{};
  salida.unidad_foto[0] = u'm', salida.unidad_medida[0] = u'p';
  const float limites[4] = {1.0f, 2.0f, 3.0f, NAN};
  ConjuntoResultados resultados{};
  resultados.lista = kListaNinguna;
  std::vector<char16_t> mensaje(kCapacidadMensaje, u'\0');
  const uint32_t opciones = t.apoyo_ponderado ? 1u : 0u;

  // Created before the clock starts, so its cost is not part of the phase times.
  HWND ventana = o.ventana ? bv_crea_ventana(procedimiento, nullptr) : nullptr;
  // Must come before the observer is installed, since observa dereferences g.r and g.o without a
  // test.
  g = Captura{&b, &o, &r, std::chrono::steady_clock::now(), {}};
  blockadj::pon_observador_fase(observa);
  // observa fills r during this call, so the results are already in place when the state is
  // assigned. The path strings and option structs are locals that outlive the call. A block
  // without sets passes a null GPS path.
  r.estado = mainabsoluta(ventana, kMensajeProgreso, nullptr, 0, o.modo, 0, 0, fot.c_str(), 0, apr.c_str(), 0, 0, apy.c_str(), 0,
                          con_gps ? gps.c_str() : nullptr, 0, 0, 1, 0, 1, 0, 0, cam.c_str(), 0, 0, &sigmas, pesos,
                          &estimador, &niveles, con_autocal, &autocal, opciones, &sistema, 1, &salida, nullptr,
                          limites, 0, 0, &resultados, mensaje.data(), 1);
  // Observer first, then g, then the window: nothing can reach the result through g after this,
  // and messages sent during destruction take the default route.
  blockadj::pon_observador_fase(nullptr);
  g = Captura{};
  if (ventana != nullptr) bv_destruye_ventana(ventana);
  // Forces a terminator in the last unit, so the length scan in u8 stops inside the buffer even if
  // the message filled it.
  mensaje.back() = 0;
  r.mensaje = u8(mensaje.data());
  // The run may hand back a result list that the caller owns; it is released here because the
  // values were taken through the observer.
  if (resultados.lista != kListaNinguna) free_plist(resultados.lista);
  return r;
}

}  // namespace ajuste_ref

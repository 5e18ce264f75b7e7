// Entry of a block adjustment run: the run state set up in order before any
// file is read, then the phase sequence and the exits. Called by mainabsoluta.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

#include "BVcrt.h"
#include "ejecucion.h"
#include "mensajes_ajuste.h"
#include "partes_ruta.h"
#include "readlib.h"
#include "salidas.h"
#include "sistemas.h"

namespace blockadj {
namespace {

// These decimal values, not 200/pi and 180/pi: reports printed with them must not change.
constexpr double kFactoresAngulares[3] = {1.0, 63.6619772368, 57.2957795131};

// Angle-unit name of degrees in the reports (the report texts' entry for it).
constexpr const char16_t* kTextoGrados[3] = {u"grados", u"degrees", u"gradi"};

constexpr char kBanner[] =
    "\n***Comienzo del programa 'blockadj', v. 3.6, 5 de mayo de 2021 (recomp. de la v. de 19/08/2016)***\n";

// Latitude limits (degrees) of the conic's polar and Mercator forms.
constexpr double kLatitudPolar = 89.95;
constexpr double kLatitudEcuador = 0.02;

bool finito_no_cero(float v) { return std::isfinite(v) && v != 0.0f; }

}  // namespace

void valida_sigmas(SigmasApriori* s, int32_t sigma_foto_04, float factor_angular) {
  // A value that is not finite means "automatic"; so does exactly 0, which
  // would otherwise become an infinite weight.
  if (!finito_no_cero(s->foto)) s->foto = sigma_foto_04 == 1 ? -0.4f : -1.0f;
  float* resto[4] = {&s->apoyo_planimetrico, &s->apoyo_altimetrico, &s->gps_planimetrico, &s->gps_altimetrico};
  for (float* v : resto)
    if (!finito_no_cero(*v)) *v = -1.0f;
  for (float* v : {&s->ins_omega_phi, &s->ins_kappa}) {
    if (!finito_no_cero(*v)) {
      *v = -1.0f;
    } else if (*v != -1.0f) {
      *v = *v / factor_angular;  // the automatic marker -1.0 is kept as it is
    }
  }
}

uint32_t cuenta_niveles(FuncionNiveles f, const float* limites) {
  if (f != nullptr) return f(FLT_MAX);
  uint32_t n = 0;
  if (limites != nullptr)
    while (std::isfinite(limites[n]) && limites[n] < FLT_MAX) ++n;
  return n;
}

void ajusta_tipo_sistema(Sistema* s) {
  if (s->tipo != kSistemaLambert) return;
  double grados = std::fabs(s->parametro.latitud);  // the record keeps angles in degrees
  if (grados > kLatitudPolar) {
    s->tipo = kSistemaPolar;
  } else if (grados < kLatitudEcuador) {
    s->tipo = kSistemaMercator;
  }
}

bool deriva_nombres(EstadoAjuste& e, const char16_t* ruta) {
  size_t n = strlen16(ruta);
  const bvruta::PartesRuta partes = bvruta::partes_ruta(std::u16string_view(ruta, n));
  const uint32_t inicio_nombre = static_cast<uint32_t>(partes.nombre);
  const uint32_t extension = static_cast<uint32_t>(partes.extension);
  // One block: folder, stem and extension, each with its terminator.
  auto* bloque = static_cast<char16_t*>(reserva(e, (n + 3) * sizeof(char16_t)));
  if (bloque == nullptr) return false;
  NombresEjecucion& nombres = e.nombres;
  nombres.n_carpeta = inicio_nombre;
  nombres.n_tallo = extension - inicio_nombre;
  nombres.n_extension = static_cast<uint32_t>(n - extension);
  char16_t* p = bloque;
  for (auto [desde, cuantos, campo] : {std::tuple{0u, nombres.n_carpeta, &nombres.carpeta},
                                       std::tuple{inicio_nombre, nombres.n_tallo, &nombres.tallo},
                                       std::tuple{extension, nombres.n_extension, &nombres.extension}}) {
    std::memcpy(p, ruta + desde, cuantos * sizeof(char16_t));
    p[cuantos] = 0;
    *campo = p;
    p += cuantos + 1;
  }
  return true;
}

namespace {

// The entry steps, in the order entrada() takes them.

// The status, the run record and the host's result list start empty; the
// language and its texts; the host's buffer, which may hold anything, is
// never read as a text.
void reinicia_resultado(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  e.estado = 0;
  e.registro = RegistroEjecucion{};
  if (a.resultados != nullptr) a.resultados->lista = 0xFFFFFFFFu;
  e.idioma = (a.idioma == 1 || a.idioma == 2) ? a.idioma : 0;
  e.mensajes = tabla_mensajes(e.idioma);
  mensaje_nuevo(e);
}

// The run's memory list and the joint-adjustment mark.
Fin abre_memoria(EstadoAjuste& e) {
  e.memoria = get_new_plist();
  e.marca_conjunto = &e.marca_conjunto;
  e.grafico_posible = 0;
  return e.memoria == kListaNinguna ? Fin::kMemoria : Fin::kSigue;
}

void abre_log(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  e.log = flujo_ausente(a.log) ? nullptr : a.log;
  e.detalle_log = e.log ? a.detalle_log : 0;
  log_texto(e, kBanner);
}

// The placeholder message of a run under way, and the readers' text buffer.
void prepara_mensajes(EstadoAjuste& e) {
  pon_mensaje(e, kMensajeErrorInterno);
  readlib_set_globals(e.idioma, e.texto_lector, static_cast<uint32_t>(kCapacidadMensaje));
}

void decide_opciones(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  e.opciones = a.opciones | kOpcionSiempre;
  if (a.apoyo == nullptr && a.gps == nullptr) e.opciones |= kOpcionDatumLibre;
}

void factor_angular(EstadoAjuste& e) {
  e.factor_angular = kFactoresAngulares[e.argumentos.unidad_angular];
  e.factor_angular_fl = static_cast<float>(e.factor_angular);
}

void textos_unidad_angular(EstadoAjuste& e) {
  const int32_t unidad = e.argumentos.unidad_angular;
  e.unidad_angular_simbolo = nullptr;
  if (unidad == 0) {
    e.unidad_angular_texto = u"rad";
  } else if (unidad == 1) {
    e.unidad_angular_texto = u"gon";
  } else {
    e.unidad_angular_texto = kTextoGrados[e.idioma];
    e.unidad_angular_simbolo = u"\u00B0";
  }
}

// The job's system in the form its latitude asks for, ready for conversions.
void prepara_sistema_trabajo(EstadoAjuste& e) {
  ajusta_tipo_sistema(e.argumentos.sistema);
  prepara_sistema(e.argumentos.sistema);
}

// Pair and Image Master bits count only with their exchange files asked for.
void limpia_bits_de_salida(EstadoAjuste& e) {
  OpcionesSalida* salida = e.argumentos.salida;
  if (!(salida->ficheros & kFicheroIntercambio)) salida->bits_pares = 0;
  if (!(salida->ficheros & kFicheroImageMaster)) salida->bits_imaster = 0;
}

// Progress text and log line of the input phase that follows.
void anuncia_lectura(EstadoAjuste& e) {
  progreso(e, e.mensajes[kMensajeLeyendoFicheros]);
  if (log_detalle(e, kLogFicheros)) {
    log_texto(e, "\nLeyendo el fichero de fotogramas ");
    log_texto16(e, e.argumentos.fotogramas);
    log_texto(e, "\n");
  } else {
    log_texto(e, "\nLeyendo los ficheros...");
  }
}

// The run state set up in order before any file is read; Fin::kSigue when
// the phases may start.
Fin entrada(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  reinicia_resultado(e);
  if (abre_memoria(e) != Fin::kSigue) return Fin::kMemoria;
  abre_log(e);
  prepara_mensajes(e);
  decide_opciones(e);
  factor_angular(e);
  valida_sigmas(a.sigmas, a.sigma_foto_04, e.factor_angular_fl);  // with the angle factor just set
  textos_unidad_angular(e);
  e.n_niveles = cuenta_niveles(a.funcion_niveles, a.limites_niveles);
  e.n_limites_finitos = cuenta_niveles(nullptr, a.limites_niveles);
  prepara_sistema_trabajo(e);
  limpia_bits_de_salida(e);
  if (!deriva_nombres(e, a.fotogramas)) return Fin::kMemoria;
  anuncia_lectura(e);
  return Fin::kSigue;
}

}  // namespace

namespace {
ObservadorFase g_observador = nullptr;
}

void pon_observador_fase(ObservadorFase f) { g_observador = f; }

int32_t ejecuta_ajuste(EstadoAjuste& e) {
  Fin fin = entrada(e);
  if (fin != Fin::kSigue) return termina(e, fin);
  for (const DescripcionFase& f : kFases) {
    fin = f.funcion(e);
    if (fin != Fin::kSigue) return termina(e, fin);
    if (g_observador != nullptr) g_observador(e, static_cast<int>(&f - kFases) + 1);
  }
  return termina_bien(e);
}

}  // namespace blockadj

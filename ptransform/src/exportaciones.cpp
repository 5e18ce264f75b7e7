// The three exports of ptransform (ptransform.h) and the large-rotation path
// of the weighted one: entry, reading and pairing, variances, estimation,
// post-estimation, outputs and the final message, each step in its own file.
#include <cmath>
#include <limits>

#include "BVcrt.h"
#include "buffer_mensaje.h"
#include "cadenas16.h"
#include "estimacion.h"
#include "ejecucion.h"
#include "estimacion_comun.h"
#include "ficheros.h"
#include "lectura.h"
#include "mensajes_semejanza.h"
#include "readlib.h"
#include "residuos.h"
#include "resultados.h"
#include "salidas_mensaje.h"
#include "varianzas.h"

namespace ptransform {
namespace {

// Stands in the variances of the file to transform when both files share the same precisions, and
// reaches the caller's record at the end of ejecuta_completo().
constexpr float kNoValor = std::numeric_limits<float>::quiet_NaN();
// The unweighted estimate of the kernel counts as settled when one more of its
// own steps would turn R by less than this (rad^2): above the rounding floor
// of its single-precision increments, far below any rotation that matters.
constexpr float kIncrementoKernel = 1e-10f;

// Entry and exit of every export: the language, the caller's buffer, the
// readers writing into the call's own buffer; at exit the call's list is
// released and the readers' buffer forgotten.
class Llamada {
 public:
  // The buffer is emptied first, so a return without a message leaves an empty string and not the
  // caller's old text. The readers get c.texto_lector, separate from the caller's buffer.
  Llamada(Contexto& c, char16_t* mensaje, int idioma) : c_(c) {
    c.idioma = idioma_valido(idioma);
    c.mensaje = mensaje;
    if (mensaje) mensaje[0] = 0;
    readlib_set_globals(c.idioma, c.texto_lector, static_cast<uint32_t>(kCapacidadMensaje));
  }
  Llamada(const Llamada&) = delete;
  Llamada& operator=(const Llamada&) = delete;
  // Runs on every return after construction, so the steps below can leave at any error without
  // cleaning up. The list may not exist yet, as when the arguments are rejected before prepara().
  ~Llamada() {
    if (c_.lista != kListaNinguna) free_plist(c_.lista);
    readlib_set_globals(c_.idioma, nullptr, 0);
  }

 private:
  Contexto& c_;
};

int argumentos(Contexto& c) {
  copia_cadena_mensaje(c, mensaje_semejanza(kMsjArgumentos, c.idioma));
  return kSemejanzaArgumentos;
}

// The options as copies, the call's list and the path copy.
int prepara(Contexto& c, const char16_t* fichero_ref, const char16_t* fichero_trf, const OpcionesSemejanza& op,
            bool escala) {
  c.op = op;
  float p = op.porcentaje * 0.01f;
  // The negated comparison also catches NaN, which p < 0 would let through. An input of 25 becomes
  // 0.25, 150 becomes 1 and -5 becomes 0.
  if (!(p >= 0)) p = 0;  // negative or not a number
  if (p > 1) p = 1;
  c.op.porcentaje = p;
  c.escala = escala;
  c.fichero_ref = fichero_ref;
  c.fichero_trf = fichero_trf;
  // Stored in the context at once, so the destructor of Llamada releases the list even when a
  // later step here fails.
  c.lista = get_new_plist();
  if (c.lista == kListaNinguna) return sin_memoria(c);
  c.largo_ruta = strlen16(fichero_ref);
  // The nine extra characters are counted in the capacity given to the copy below as well; change
  // both together.
  c.ruta = static_cast<char16_t*>(reserva(c, (c.largo_ruta + 9) * sizeof(char16_t)));
  if (!c.ruta) return sin_memoria(c);
  copia_cadena16(c.ruta, c.largo_ruta + 9, fichero_ref);
  return 0;
}

// Turns an estimator's status into the export's result and message. Lack of memory has its own
// result; the other failures share kSemejanzaSinSolucion and differ only in the message, with
// degenerate geometry as the default.
int estimacion_fallida(Contexto& c, int estado) {
  if (estado == kEstimacionSinMemoria) return sin_memoria(c);
  copia_cadena_mensaje(c, mensaje_semejanza(estado == kEstimacionNoConverge ? kMsjNoConverge : kMsjDegenerada,
                                            c.idioma));
  return kSemejanzaSinSolucion;
}

PrecisionesApriori cuadrados(const PrecisionesApriori& s) {
  return {s.fotos_planimetria * s.fotos_planimetria, s.fotos_altimetria * s.fotos_altimetria,
          s.puntos_planimetria * s.puntos_planimetria, s.puntos_altimetria * s.puntos_altimetria};
}
PrecisionesApriori raices(const PrecisionesApriori& v) {
  return {std::sqrt(v.fotos_planimetria), std::sqrt(v.fotos_altimetria), std::sqrt(v.puntos_planimetria),
          std::sqrt(v.puntos_altimetria)};
}

// The group variances the used common elements rely on must be usable.
bool varianzas_validas(const Contexto& c, const PrecisionesApriori& v) {
  auto bien = [](float x) { return std::isfinite(x) && x > 0; };
  if (c.e.nc && !(bien(v.fotos_planimetria) && bien(v.fotos_altimetria))) return false;
  if (c.e.np && !(bien(v.puntos_planimetria) && bien(v.puntos_altimetria))) return false;
  return true;
}

int precisiones_no_validas(Contexto& c) {
  copia_cadena_mensaje(c, mensaje_semejanza(kMsjPrecisiones, c.idioma));
  return kSemejanzaPrecisiones;
}

// A transformation and precisions that are numbers, or result 5.
bool resultado_finito(const Contexto& c) {
  if (!finita(c.T.cg1, 3) || !finita(c.T.cg2, 3) || !finita(c.T.R, 9) || !std::isfinite(c.T.l)) return false;
  return std::isfinite(c.s0);
}

// Outputs in their order; 0, kSemejanzaSalidaFallida or -2.
int salidas(Contexto& c) {
  int fallidas = 0;
  // A negative result stops the outputs and ends as lack of memory. Other results add up in
  // fallidas, so a file that could not be written does not prevent the following ones.
  auto una = [&](int r) {
    if (r < 0) return false;
    fallidas += r;
    return true;
  };
  // Written before vuelve_de_sistema_local() runs, so the report sees the context as the
  // estimation left it.
  if ((c.op.salidas & 2u) && !una(escribe_fichero_informe(c))) return sin_memoria(c);
  if (c.op.salidas & 1u) {
    if (int r = vuelve_de_sistema_local(c)) return r;
    if (!una(escribe_fichero_ajs(c))) return sin_memoria(c);
  }
  if (c.camino == Camino::kFacil && (c.op.salidas & 4u) && !una(escribe_fichero_ori(c))) return sin_memoria(c);
  return fallidas ? kSemejanzaSalidaFallida : 0;
}

int termina(Contexto& c) {
  const int r = salidas(c);
  // The final message is written for a full success and also when some output failed. Other
  // results go back as they are, without calling mensaje_final(), which keeps it from replacing an
  // earlier error message.
  if (r < 0 || (r != 0 && r != kSemejanzaSalidaFallida)) return r;
  mensaje_final(c);
  return r;
}

// One step of the kernel's own refinement at its result (pairs reduced in
// place): when it would still turn R noticeably, the kernel stopped unconverged.
bool kernel_convergido(const Contexto& c, const CofactorGiros& cof) {
  const double* R = c.T.R;
  double g[3] = {0, 0, 0};
  for (uint32_t i = 0; i < c.e.n; ++i) {
    const double* a = c.e.pares[i].trf;
    const double* b = c.e.pares[i].ref;
    const double u[3] = {R[0] * a[0] + R[1] * a[1] + R[2] * a[2], R[3] * a[0] + R[4] * a[1] + R[5] * a[2],
                         R[6] * a[0] + R[7] * a[1] + R[8] * a[2]};
    g[0] += u[1] * b[2] - u[2] * b[1];
    g[1] += u[2] * b[0] - u[0] * b[2];
    g[2] += u[0] * b[1] - u[1] * b[0];
  }
  double e = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = cof.q[3 * k] * g[0] + cof.q[3 * k + 1] * g[1] + cof.q[3 * k + 2] * g[2];
    e += d * d;
  }
  // The limit is a squared angle, so 1e-10 means a turn of 1e-5 rad. A step of 5e-6 rad gives
  // 2.5e-11 and passes; one of 2e-5 rad gives 4e-10 and does not. NaN compares false and counts as
  // unconverged.
  return e < kIncrementoKernel;
}

// transforma_completo with both files weighted and large rotations, on copies
// of the caller's records.
int completo_giros_grandes(Contexto& c, const char16_t* fichero_trf, int tipo_ref, int tipo_trf,
                           PrecisionesApriori sig_ref, PrecisionesApriori sig_trf) {
  c.camino = Camino::kGirosGrandes;
  c.giros = true;
  // Pairing comes first because the steps below depend on how many elements were matched and of
  // which group.
  if (int r = lee_y_empareja(c, c.ruta, tipo_ref, fichero_trf, tipo_trf, sig_ref, sig_trf)) return r;
  c.K = longitud_mayores(c.e.n, c.op.porcentaje);
  c.var_ref = cuadrados(sig_ref);
  c.var_trf = cuadrados(sig_trf);
  if (!varianzas_validas(c, c.var_ref) || !varianzas_validas(c, c.var_trf)) return precisiones_no_validas(c);
  prepara_varianzas(tabla_de(c.ref.prec_centros), tabla_de(c.ref.prec_puntos), &c.var_ref.fotos_planimetria,
                    c.def_centros_ref, c.def_puntos_ref);
  prepara_varianzas(tabla_de(c.trf.prec_centros), tabla_de(c.trf.prec_puntos), &c.var_trf.fotos_planimetria,
                    c.def_centros_trf, c.def_puntos_trf);
  if (!prepara_punteros(c, true)) return sin_memoria(c);
  Hel3Dg h;
  // The estimator takes the variances of the file to transform first, then the reference's, hence
  // varB before varA. The 1 reduces the pairs in place, without a private copy. With the scale off
  // it keeps s at 1 through the iterations, so nothing has to be overwritten afterwards.
  const int est = ajusta_semejanza3D_giros_grandes(c.e.pares, c.e.n, &h, 1, c.cof16.q, c.cofcg, c.varB, c.varA,
                                                   c.escala ? 1 : 0);
  if (est != kEstimacionBien) return estimacion_fallida(c, est);
  c.T = transformacion_de(h);
  if (post_estimacion(c) != 0) return sin_memoria(c);
  // Tested after post_estimacion() so that c.s0 is covered along with the transformation.
  if (!resultado_finito(c)) return estimacion_fallida(c, kEstimacionDegenerada);
  c.sig_ref_informe = raices(c.var_ref);
  c.sig_trf_informe = raices(c.var_trf);
  return termina(c);
}

}  // namespace

int ejecuta_completo(Contexto& c, const char16_t* fichero_ref, int tipo_ref, const char16_t* fichero_trf,
                     int tipo_trf, int ref_fijo, PrecisionesApriori* sigmas_ref, int mismas_precisiones,
                     PrecisionesApriori* sigmas_trf, int con_escala, int fuerza_apriori, int giros_grandes,
                     const OpcionesSemejanza* opciones, char16_t* mensaje, int idioma) {
  // Without a buffer there is nowhere to put a message, so this returns before anything is set up.
  if (!mensaje) return kSemejanzaArgumentos;
  // Must be a named object: a temporary would be destroyed at the end of this statement and would
  // reset the readers before they are used.
  Llamada llamada(c, mensaje, idioma);
  if (!fichero_ref || !fichero_trf || !sigmas_ref || !sigmas_trf || !opciones) return argumentos(c);
  c.forzada = fuerza_apriori != 0;
  // If the reference is fixed it has no variances for the other file to share, so the combination
  // is refused before any file is read.
  if (ref_fijo && mismas_precisiones) {
    copia_cadena_mensaje(c, mensaje_semejanza(kMsjAmbosFijos, c.idioma));
    return kSemejanzaAmbosFijos;
  }
  if (int r = prepara(c, fichero_ref, fichero_trf, *opciones, con_escala != 0)) return r;
  // Only this combination gives each file its own variances, which the full 3x3 weights combine.
  // Otherwise the call continues below with the flag kept in c.giros.
  if (giros_grandes && !ref_fijo && !mismas_precisiones)
    return completo_giros_grandes(c, fichero_trf, tipo_ref, tipo_trf, *sigmas_ref, *sigmas_trf);

  c.camino = Camino::kCompleto;
  c.fijo = ref_fijo != 0;
  c.mismas = mismas_precisiones != 0;
  c.giros = giros_grandes != 0;
  PrecisionesApriori lectura_ref = *sigmas_ref;
  // The change is made on a copy, so the caller's record stays intact until the estimate has
  // succeeded.
  if (c.fijo) lectura_ref = {-1.0f, -1.0f, -1.0f, -1.0f};
  if (int r = lee_y_empareja(c, c.ruta, tipo_ref, fichero_trf, tipo_trf, lectura_ref, *sigmas_trf)) return r;
  c.K = longitud_mayores(c.e.n, c.op.porcentaje);

  c.var_ref = c.fijo ? lectura_ref : cuadrados(*sigmas_ref);
  c.var_trf = c.mismas ? PrecisionesApriori{kNoValor, kNoValor, kNoValor, kNoValor} : cuadrados(*sigmas_trf);
  // The -1 of a fixed reference and the NaN of same precisions are markers that
  // varianzas_validas() would reject, so those sides are skipped.
  if ((!c.fijo && !varianzas_validas(c, c.var_ref)) || (!c.mismas && !varianzas_validas(c, c.var_trf)))
    return precisiones_no_validas(c);
  if (!c.fijo)
    prepara_varianzas(tabla_de(c.ref.prec_centros), tabla_de(c.ref.prec_puntos), &c.var_ref.fotos_planimetria,
                      c.def_centros_ref, c.def_puntos_ref);
  if (!c.mismas)
    prepara_varianzas(tabla_de(c.trf.prec_centros), tabla_de(c.trf.prec_puntos), &c.var_trf.fotos_planimetria,
                      c.def_centros_trf, c.def_puntos_trf);
  if (!prepara_punteros(c, false)) return sin_memoria(c);

  Hel3Dg h;
  const int est = ajusta_semejanza3D(c.e.pares, c.e.n, &h, 1, c.cof9, c.varB, c.varA, c.giros ? 1 : 0);
  if (est != kEstimacionBien) return estimacion_fallida(c, est);
  c.T = transformacion_de(h);
  // This estimator always computes a scale, so a fixed scale is imposed on its result, keeping its
  // rotation and centroids. It must happen before post_estimacion(), which then works with the
  // scale that is delivered.
  if (!c.escala) c.T.l = 1.0;
  // Replaces the -1 markers before raices() is applied, since the square root of -1 would be NaN
  // instead of the 0 reported for a fixed reference.
  if (c.fijo) c.var_ref = {0, 0, 0, 0};
  if (post_estimacion(c) != 0) return sin_memoria(c);
  if (!resultado_finito(c)) return estimacion_fallida(c, kEstimacionDegenerada);

  // The caller's records get the sigmas back: 0 for a fixed reference, NaN for
  // same precisions, a negative sigma as its absolute value.
  c.sig_ref_informe = raices(c.var_ref);
  c.sig_trf_informe = c.mismas ? c.var_trf : raices(c.var_trf);
  *sigmas_ref = c.sig_ref_informe;
  *sigmas_trf = c.sig_trf_informe;
  // The caller's sigmas are already updated here, so they hold even if an output fails; an earlier
  // error leaves them untouched.
  return termina(c);
}

int ejecuta_facil(Contexto& c, const char16_t* fichero_ref, int tipo_ref, const Sistema* sistema_ref,
                  const char16_t* fichero_trf, int tipo_trf, int ref_fijo, int con_escala, int giros_grandes,
                  const OpcionesSemejanza* opciones, char16_t* mensaje, int idioma) {
  if (!mensaje) return kSemejanzaArgumentos;
  Llamada llamada(c, mensaje, idioma);
  if (!fichero_ref || !fichero_trf || !opciones) return argumentos(c);
  if (int r = prepara(c, fichero_ref, fichero_trf, *opciones, con_escala != 0)) return r;
  c.camino = Camino::kFacil;
  c.fijo = ref_fijo != 0;
  const PrecisionesApriori iguales = {-1.0f, -1.0f, -1.0f, -1.0f};
  if (int r = lee_y_empareja(c, c.ruta, tipo_ref, fichero_trf, tipo_trf, iguales, iguales)) return r;
  c.K = longitud_mayores(c.e.n, c.op.porcentaje);
  if (sistema_ref) {
    // A copy, so the caller's system is not the one the later steps work on. The conversion comes
    // before the degeneracy test and the kernel, so both use the coordinates it leaves.
    c.sistema_ref = *sistema_ref;
    c.con_sistema_ref = true;
    if (c.sistema_ref.tipo != kSistemaLocal) {
      if (int r = pasa_a_sistema_local(c)) return r;
      c.convertido = true;
    }
  }
  // The weighted estimators make this test themselves, but here the kernel is called directly and
  // its result is not examined, so it has to come first.
  if (conjunto_degenerado(c.e.pares, c.e.n, false) || conjunto_degenerado(c.e.pares, c.e.n, true))
    return estimacion_fallida(c, kEstimacionDegenerada);
  Hel3Dg h;
  CofactorGiros cof{};
  // In place the kernel needs no work array: its result is always 0.
  Hel3Dg___ptr_dbl(reinterpret_cast<double* const*>(c.e.pares), c.e.n, &h, giros_grandes ? 1 : 0, 1, &cof);
  for (int k = 0; k < 9; ++k) c.cof9[k] = cof.q[k];
  c.T = transformacion_de(h);
  // Comes before the convergence test, which NaN would also fail: the user would then read that
  // the estimate did not converge instead of that the geometry is degenerate.
  if (!resultado_finito(c)) return estimacion_fallida(c, kEstimacionDegenerada);
  if (!kernel_convergido(c, cof)) return estimacion_fallida(c, kEstimacionNoConverge);
  // Set after the convergence test, which does not use the scale, and before post_estimacion(),
  // which must see the final one.
  if (!c.escala) c.T.l = 1.0;
  if (post_estimacion(c) != 0) return sin_memoria(c);
  if (!resultado_finito(c)) return estimacion_fallida(c, kEstimacionDegenerada);
  return termina(c);
}

}  // namespace ptransform

using namespace ptransform;

// Both system parameters are accepted but ignored in this export; only transforma_facil() uses the
// reference's. The context is local, so each call starts with a new one.
BV_EXPORT int transforma_completo(const char16_t* fichero_ref, int tipo_ref, Sistema* /*sistema_ref*/,
                                  const char16_t* fichero_trf, int tipo_trf, Sistema* /*sistema_trf*/, int ref_fijo,
                                  PrecisionesApriori* sigmas_ref, int mismas_precisiones,
                                  PrecisionesApriori* sigmas_trf, int con_escala, int fuerza_apriori,
                                  int giros_grandes, OpcionesSemejanza* opciones, char16_t* mensaje, int idioma) {
  Contexto c;
  return ejecuta_completo(c, fichero_ref, tipo_ref, fichero_trf, tipo_trf, ref_fijo, sigmas_ref, mismas_precisiones,
                          sigmas_trf, con_escala, fuerza_apriori, giros_grandes, opciones, mensaje, idioma);
}

BV_EXPORT int transforma_facil(const char16_t* fichero_ref, int tipo_ref, Sistema* sistema_ref,
                               const char16_t* fichero_trf, int tipo_trf, Sistema* /*sistema_trf*/, int ref_fijo,
                               int con_escala, int giros_grandes, OpcionesSemejanza* opciones, char16_t* mensaje,
                               int idioma) {
  Contexto c;
  return ejecuta_facil(c, fichero_ref, tipo_ref, sistema_ref, fichero_trf, tipo_trf, ref_fijo, con_escala,
                       giros_grandes, opciones, mensaje, idioma);
}

BV_EXPORT int transforma_terreno_a_local(const char16_t* fichero_ref, int tipo_ref, Sistema* sistema_ref,
                                         const char16_t* fichero_trf, int tipo_trf, int con_escala,
                                         char16_t* mensaje, int idioma) {
  OpcionesSemejanza op{};
  // 6 is 2 + 4. Bit 1 stays clear, so salidas() skips both vuelve_de_sistema_local() and the
  // ".ajs" file.
  op.salidas = 6;                 // ".inf" and ".ori.xml"
  op.secciones_informe = 0x80009;  // residuals of the used and excluded elements in system 1, transformed points
  // The reference is fixed and large rotations are off. The null is the system of the file to
  // transform, which transforma_facil() does not read.
  return transforma_facil(fichero_ref, tipo_ref, sistema_ref, fichero_trf, tipo_trf, nullptr, 1, con_escala, 0, &op,
                          mensaje, idioma);
}

// The joint adjustment (ajuste_conjunto.h).
#include "conjunto/ajuste_conjunto.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "BVcrt.h"
#include "conjunto/copia_seguridad.h"
#include "conjunto/estructura_conjunto.h"
#include "resultados/etapa_resultados.h"
#include "ecuaciones/ecuaciones_observacion.h"
#include "ejecucion.h"
#include "ecuaciones/reajuste_pesos.h"
#include "mensajes_ajuste.h"
#include "normales/normales.h"
#include "preparacion/preparacion.h"
#include "progreso.h"
#include "redundancia/redundancia.h"
#include "salidas.h"

namespace blockadj {
namespace {

// How the iterations ended.
enum class FinIteraciones { kNormal, kRestaurada };

void anuncia_fase(EstadoAjuste& e) {
  DatosConjunto& j = e.ajuste.conj;
  uint32_t indice = static_cast<uint32_t>(j.it.fase - j.fases);
  progreso(e, texto_paso(e.idioma, indice));
  if (log_detalle(e, kLogPasos)) {
    log_texto(e, "\tPaso ");
    char t[16];
    std::snprintf(t, sizeof t, "%u\n", indice);
    log_texto(e, t);
  }
}

// Turns a solver result into the run's exit; kSigue for success.
Fin salida_solver(EstadoAjuste& e, int32_t r, const char16_t* etapa) {
  if (r == kSolverBien) return Fin::kSigue;
  if (r == kSolverAbortado) return aborto_usuario(e, etapa);
  if (r == kSolverSinMemoria) return Fin::kMemoria;
  return Fin::kDesconocido;
}

// sigma0 of the reweighting: sqrt(objective / redundancy), 0 without
// redundancy, raised to the photo a-priori sigma.
float sigma0_reajuste(const DatosAjuste& a, float objetivo) {
  int64_t r = redundancia(a);
  float s0 = r > 0 ? std::sqrt(objetivo / static_cast<float>(r)) : 0.0f;
  if (!(s0 >= a.sigmaFoto)) s0 = a.sigmaFoto;
  return s0;
}

// The iteration loop. Returns kSigue when the iterations ended (normally, or
// after a restore: *restaurada), or an exit.
Fin itera(EstadoAjuste& e, bool* restaurada) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  EstadoIteracion& it = j.it;
  const int32_t modo = e.argumentos.modo;
  bool deshecha = false;  // the iteration restarts after an undo
  for (;;) {
    FaseAjuste* f = it.fase;
    // 1. Self-calibration joins the adjustment.
    if (a.k > 0 && !it.autocal_activa) {
      bool primera = f == &j.fases[0];
      if (!primera || (it.total >= 1 && (a.estimador.tipo == 0 || e.aproximados.modo_sistema == 1))) it.autocal_activa = 1;
    }
    // 2.
    evalua_ecuaciones_observacion(e, it.autocal_activa != 0);
    j.redundancias_gps_ins_hechas = 0;
    bool a_solucion = false;
    // 3 to 7, with the extra objective passes.
    for (;;) {
      if (it.pendientes == -2) {
        if (f->estimador == nullptr) {  // least squares: a solution with the initial weights first
          it.pendientes = 0;
          a_solucion = true;
          break;
        }
        it.pendientes = 1;
        float s0 = e.aproximados.sigma;
        if (!(s0 >= a.sigmaFoto)) s0 = a.sigmaFoto;
        it.objetivo = s0;
      } else {
        it.objetivo = calcula_objetivo(e, f->estimador != nullptr, it.sumas);
        if (modo == 3) return Fin::kSigue;
        // 4.
        if (!std::isfinite(it.objetivo)) {
          if (!j.copia.existe) return error_de_ajuste(e, true);
          restaura_copia_seguridad(e);
          *restaurada = true;
          return Fin::kSigue;
        }
        if (it.deshacer && deshecha) {
          it.deshacer = 0;
          deshecha = false;
          it.reconstruye = 1;
          a_solucion = true;
          break;
        }
        // 5. Convergence tests.
        float obj = it.objetivo;
        if (f->prueba == kPruebaMinimosCuadrados) {
          bool salta = it.total == 0 || (it.total == 1 && a.k > 0);
          if (!salta) {
            if (f->umbral == FLT_MAX)
              it.A = it.B = 1;
            else
              it.A = it.B = std::fabs(it.anterior - obj) < obj * f->umbral;
          }
          it.anterior = obj;
        } else if (f->prueba == kPruebaParImpar) {
          uint32_t p = it.total % 2;
          if (it.total >= 2) {
            if (comprueba_cancelacion() != 0) return aborto_usuario(e, u"aj_bloque");
            float P = it.par[p], Q = it.par[1 - p];
            float d = std::fabs(P - obj), t = obj * f->umbral;
            bool medio = 2 * d < t && (it.en_fase > 1 || f == &j.fases[0] || f->estudentiza == 0);
            if (p == 1) {
              it.A = d < t;
              if (medio) it.B = 1;
            } else {
              it.B = d < t;
              if (medio) it.A = 1;
            }
            if (obj > Q) {
              it.par[1 - p] = obj;
              it.deshacer = 1;
            }
          }
          it.par[p] = obj;
        }
        // Phase end and switch.
        bool termina = it.total == it.maximo || (it.A && it.B && !it.deshacer);
        if (termina) {
          FaseAjuste* sig = f->siguiente;
          if (sig == nullptr) return Fin::kSigue;  // a pending undo is dropped
          if (f->prueba == kPruebaMinimosCuadrados && sig->prueba == kPruebaParImpar) it.par[0] = it.par[1] = obj;
          if (f->prueba == kPruebaParImpar && sig->prueba == kPruebaMinimosCuadrados) it.anterior = obj;
          it.reconstruye = (f->periodo == 1 && sig->periodo == 0) ? 0 : 1;
          it.fase = f = sig;
          anuncia_fase(e);
          it.en_fase = it.A = it.B = 0;
          it.maximo = maximo_iteraciones(*f, it.total, a.no, a.fotos_con_obs);
          if (f->siguiente == nullptr && a.estimador.tipo != 0 && it.total > 1) toma_copia_seguridad(e);
        }
        // 6. Rebuild decision; the undo.
        if (!it.deshacer && it.en_fase != 0)
          it.reconstruye = f->periodo == 0 ? 0 : (it.en_fase % f->periodo == 0);
        if (it.deshacer) {
          deshace_correcciones(e);
          if (it.total > 0) --it.total;
          if (it.en_fase > 0) --it.en_fase;
          deshecha = true;
          break;  // back to the observation equations, the undo still set
        }
        if (f->estimador == nullptr) break;
      }
      // 7. Reweighting.
      if (it.pendientes != 1) it.objetivo = sigma0_reajuste(a, it.objetivo);
      it.estudentiza_activa = it.estudentiza_ahora;
      reajusta_pesos(e, it.objetivo, it.estudentiza_activa != 0, e.argumentos.pesos_ligados);
      if (e.argumentos.pesos_ligados != nullptr && e.argumentos.pesos_ligados[0]) guarda_rayo_unico(e);
      if (it.pendientes > 0) {
        --it.pendientes;
        continue;
      }
      break;
    }
    if (deshecha && !a_solucion) continue;
    // 8. Weight floors.
    if (it.estudentiza_activa) suelos_de_peso(e);
    // 9. Normal equations, solution, update.
    int32_t r = ensambla_y_resuelve(e, it.reconstruye != 0, modo != 4);
    if (r > 0) {
      if (!j.copia.existe) return error_de_ajuste(e, true);
      restaura_copia_seguridad(e);
      *restaurada = true;
      return Fin::kSigue;
    }
    Fin fin = salida_solver(e, r, u"invierte_1");
    if (fin != Fin::kSigue) return fin;
    if (modo == 4) return Fin::kSigue;
    // 10. Redundancy stage.
    it.estudentiza_ahora = a.estimador.tipo != 0 ? it.fase->estudentiza : 0;
    if (it.estudentiza_ahora) {
      r = etapa_redundancia(e);
      if (r != kSolverBien) return r > 0 ? Fin::kDesconocido : salida_solver(e, r, u"invierte_2");
    }
    // 11.
    ++it.total;
    ++it.en_fase;
  }
}

// After the iterations: the rows at the final values, a new factorisation
// after a restore, the final selected inverse and the point cofactors.
Fin fin_de_iteraciones(EstadoAjuste& e, bool restaurada) {
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  EstadoIteracion& it = j.it;
  if (it.total == it.maximo) e.registro.palabras[kPalabraIteraciones] = 1;
  bool activa = it.autocal_activa != 0;
  if (restaurada) {
    // The restored values get their own normal equations: precisions never rest
    // on the factorisation that failed.
    evalua_ecuaciones_observacion(e, activa);
    it.objetivo = calcula_objetivo(e, it.fase->estimador != nullptr, it.sumas);
    int32_t r = ensambla_y_resuelve(e, true, false);
    if (r > 0) return error_de_ajuste(e, true);
    Fin fin = salida_solver(e, r, u"invierte_1");
    if (fin != Fin::kSigue) return fin;
    evalua_ecuaciones_observacion(e, activa);
  } else if (e.argumentos.modo == 4) {
    // The rows were weighted in place by the solution: evaluate them again at the
    // unchanged values, so that the statistics weight them once.
    evalua_ecuaciones_observacion(e, activa);
  }
  if (!j.s.inversa_vigente) {
    progreso(e, e.mensajes[kMensajeCalculandoPrecisiones]);
    if (log_detalle(e, kLogPasos)) log_texto(e, "Cálculo de precisiones\n");
    int32_t r = inversa_seleccionada(e);
    if (r != kSolverBien) return r > 0 ? Fin::kDesconocido : salida_solver(e, r, u"invierte_final");
  }
  if (!bloques_cofactor_puntos(e)) return Fin::kMemoria;
  progreso(e, e.mensajes[kMensajeUltimosPasos]);
  if (log_detalle(e, kLogPasos)) log_texto(e, "Últimos pasos del ajuste\n");
  return Fin::kSigue;
}

}  // namespace

Fin error_de_ajuste(EstadoAjuste& e, bool con_mensaje_23) {
  e.estado = kAjusteFallido;
  escribe_informe_fallido(e);
  bool camara_bien = e.registro.palabras[kPalabraCamara] <= kCamaraDesajuste;
  pon_mensaje(e, kMensajeErrorDelAjuste);
  if (con_mensaje_23 && camara_bien && e.ajuste.estimador.tipo != 0)
    mensaje_actual(e).agrega(mensaje(e.idioma, kMensajePruebeMinimosCuadrados));
  return Fin::kError;
}

Fin fase_ajuste_conjunto(EstadoAjuste& e) {
  // The joint-adjustment mark: every block registered from here on is released
  // together at the end (also in run mode 2).
  if (e.marca_conjunto != nullptr) {
    e.marca_conjunto = nullptr;
    if (addto_delete_ind(e.memoria, &e.marca_conjunto) != 0) return Fin::kMemoria;
  }
  if (e.argumentos.modo == 2) return Fin::kSigue;
  DatosAjuste& a = e.ajuste;
  DatosConjunto& j = a.conj;
  if (log_detalle(e, kLogPasos)) log_texto(e, "Pasos previos al comienzo del ajuste conjunto\n");
  Fin f = prepara_estructura_conjunto(e);
  if (f != Fin::kSigue) return f;
  if (e.log != nullptr && e.detalle_log != 0) log_texto(e, "Comienzo del ajuste conjunto\n");
  inicializa_fases_ajuste(j.fases, &a.estimador);
  EstadoIteracion& it = j.it;
  it = EstadoIteracion{};
  it.fase = e.argumentos.modo == 3 ? &j.fases[1] : &j.fases[0];
  it.pendientes = e.argumentos.modo == 3 ? -2 : 0;
  j.s.inversa_vigente = 1;
  anuncia_fase(e);
  bool restaurada = false;
  f = itera(e, &restaurada);
  if (f != Fin::kSigue) return f;
  if (e.argumentos.modo == 3) return Fin::kSigue;  // straight to the final statistics
  return fin_de_iteraciones(e, restaurada);
}

}  // namespace blockadj

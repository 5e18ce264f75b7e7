// The exits of a run (error, out of memory, user abort, unknown error), their
// clean-up, and the successful end. Every exit releases the run's memory list.
#include "BVcrt.h"
#include "ejecucion.h"
#include "huellas/huellas.h"
#include "mensajes_ajuste.h"
#include "resultados/conjunto_resultados.h"
#include "resultados/graficos.h"
#include "salidas.h"

namespace blockadj {
namespace {

void vacia_log(EstadoAjuste& e) {
  FlujoSalida* s = e.log;
  if (s == nullptr) return;
  to_internalflush(s);
  s->escritos += static_cast<uint32_t>(s->posicion - s->inicio);
  s->posicion = s->inicio;
}

// The block graphic of the state reached (written once the observation tables
// exist; the graphic writer joins with the result files).
void grafico_de_salida(EstadoAjuste& e) {
  if (log_detalle(e, kLogFicheros)) log_texto(e, "Creando el fichero de gráfico...\n");
  prepara_grafico_de_salida(e);
  escribe_grafico_salida(e);
  if (e.log != nullptr) log_texto(e, "Terminado de generar el gráfico\n");
}

void limpieza(EstadoAjuste& e) {
  bool marca_puesta = e.marca_conjunto == nullptr;
  if (marca_puesta) free_down_to(e.memoria, &e.marca_conjunto);
  if (e.grafico_posible && (e.estado != kAjusteSinMemoria || marca_puesta)) grafico_de_salida(e);
  vacia_log(e);
  free_plist(e.memoria);
  e.memoria = kListaNinguna;
  suelta_textos_lectores(e);
}

}  // namespace

Fin aborto_usuario(EstadoAjuste& e, const char16_t* etapa) {
  pon_etapa_aborto(e, etapa);
  return Fin::kUsuario;
}

int32_t termina(EstadoAjuste& e, Fin fin) {
  switch (fin) {
    case Fin::kError:
      if (e.log != nullptr) {
        log_texto(e, "\nPrograma 'blockadj' terminado por: ");
        log_texto16(e, texto_mensaje(e));
        log_texto(e, "\n");
      }
      break;
    case Fin::kMemoria:
      if (texto_mensaje(e) != nullptr) {
        // The placeholder of a run under way is no message of its own: the
        // out-of-memory text replaces it rather than standing in front of it.
        if (texto_mensaje(e)[0] == 0 || mensaje_provisional(e)) {
          pon_mensaje(e, kMensajeSinMemoria);
        } else {
          // m 28 + "\n\n" + the text already there, built at once so that a full buffer cuts the tail.
          std::u16string_view m28 = mensaje(e.idioma, kMensajeSinMemoria);
          char16_t prefijo[128];
          size_t n = 0;
          for (char16_t u : m28)
            if (n < 120) prefijo[n++] = u;
          prefijo[n++] = u'\n';
          prefijo[n++] = u'\n';
          antepone_mensaje(e, std::u16string_view(prefijo, n));
        }
      }
      log_texto(e, "\nPrograma 'blockadj' abortado por memoria insuficiente\n");
      e.estado = kAjusteSinMemoria;
      break;
    case Fin::kUsuario:
      marca_aborto(e);
      log_texto(e, "\nPrograma 'blockadj' abortado por el usuario\n");
      e.estado = kAjusteAbortado;
      break;
    case Fin::kDesconocido:
    case Fin::kSigue:
    default:
      pon_mensaje(e, kMensajeErrorDesconocido);
      log_texto(e, "\nPrograma 'blockadj' abortado por un error desconocido\n");
      e.estado = kAjusteDesconocido;
      break;
  }
  limpieza(e);
  return e.estado;
}

int32_t termina_bien(EstadoAjuste& e) {
  // The result set moves to a list of the host's; what it does not take goes with the run's list.
  // A result set that could not be handed over is no success: the host would
  // find no set behind a clean end. Its blocks are gone with the new list, the
  // model's arrays among them, so the exit graphic is not redrawn from them:
  // the result stage's graphic stays as written.
  if (!entrega_conjunto_resultados(e)) {
    e.grafico_posible = 0;
    return termina(e, Fin::kMemoria);
  }
  free_plist(e.memoria);
  e.memoria = kListaNinguna;
  suelta_textos_lectores(e);
  if (e.log != nullptr) {
    log_texto(e, "\nCálculo terminado.\nPrograma 'blockadj' terminado correctamente\n");
    vacia_log(e);
  }
  bool limpio = true;
  for (int w = 3; w <= 35; ++w)
    if (e.registro.palabras[w] != 0) limpio = false;
  // A log that could not be written is an output that failed: never a clean end.
  if (e.log != nullptr && e.log->estado != kFlujoBien) limpio = false;
  if (limpio) {
    pon_mensaje(e, kMensajeCalculoTerminado);
    e.estado = kAjusteBien;
  } else {
    pon_mensaje(e, kMensajeErrorEscrituraSalida);
    e.estado = kAjusteConErroresSalida;
  }
  return e.estado;
}

}  // namespace blockadj

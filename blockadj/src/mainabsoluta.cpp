// The export mainabsoluta: argument checks that must come before any state is
// touched (required records, one run at a time), then the run (engine/entrada.cpp).
#include <atomic>
#include <new>

#include "BVcrt.h"
#include "blockadj.h"
#include "buffer_mensaje.h"
#include "ejecucion.h"
#include "mensajes_ajuste.h"

namespace {

// The buffer of the run under way, null when none is: taking the guard and
// recording the caller's buffer are one step, so that a second call (from a
// message the pump dispatches, or from another thread) always knows whose
// buffer it must not touch. A second run would overwrite the running one's state.
std::atomic<char16_t*> g_buffer_en_curso{nullptr};

int32_t rechaza_con(char16_t* mensaje, const char16_t* texto) {
  if (mensaje != nullptr) bvtexto::TextoAcotado(mensaje, kCapacidadMensaje).agrega(texto);
  return kAjusteDesconocido;
}

int32_t rechaza(char16_t* mensaje, int32_t idioma) {
  return rechaza_con(mensaje, blockadj::mensaje(idioma, blockadj::kMensajeErrorInterno));
}

}  // namespace

BV_EXPORT int32_t mainabsoluta(
    void* ventana, uint32_t mensaje_progreso, FlujoSalida* log, uint32_t detalle_log, int32_t modo,
    int32_t /*no_usado*/, int32_t sigma_foto_04, const char16_t* fotogramas, int32_t formato_fotogramas,
    const char16_t* aproximados, int32_t formato_aproximados, int32_t con_sistema, const char16_t* apoyo,
    int32_t formato_apoyo, const char16_t* gps, int32_t formato_gps, int32_t opcion_gps, int32_t tipo_gps,
    int32_t gps_unico, int32_t tipo_ins, int32_t ins_unico, int32_t giro_ejes, const char16_t* camara,
    int32_t tipo_camara, uint32_t copias_marcadas, SigmasApriori* sigmas, uint8_t* pesos_ligados,
    OpcionesEstimador* estimador, OpcionesNiveles* niveles, int32_t autocalibracion,
    OpcionesAutocalibracion* opciones_autocal, uint32_t opciones, Sistema* sistema, int32_t unidad_angular,
    OpcionesSalida* salida, FuncionNiveles funcion_niveles, const float* limites_niveles,
    int32_t orientaciones_epocas, int32_t residuos_epocas, ConjuntoResultados* resultados, char16_t* mensaje,
    int32_t idioma) {
  if (mensaje == nullptr) return kAjusteDesconocido;
  char16_t* libre = nullptr;
  if (!g_buffer_en_curso.compare_exchange_strong(libre, mensaje)) {
    // The running run's buffer keeps its text: only another buffer is written.
    if (mensaje != libre) return rechaza_con(mensaje, blockadj::mensaje_en_curso(idioma));
    return kAjusteDesconocido;
  }
  int32_t r = kAjusteDesconocido;
  bool modos_validos = (modo == 0 || modo == 2 || modo == 3 || modo == 4) && unidad_angular >= 0 && unidad_angular <= 2;
  if (fotogramas == nullptr || aproximados == nullptr || sigmas == nullptr || pesos_ligados == nullptr ||
      estimador == nullptr || niveles == nullptr || sistema == nullptr || salida == nullptr ||
      limites_niveles == nullptr || !modos_validos) {
    r = rechaza(mensaje, idioma);
  } else {
    // The arguments go straight into the run state: the run reads them there and nowhere else.
    blockadj::EstadoAjuste& e = blockadj::estado_modulo();
    e = blockadj::EstadoAjuste{};
    e.argumentos = blockadj::ArgumentosAjuste{ventana, mensaje_progreso, log, detalle_log, modo, sigma_foto_04, fotogramas,
                                 formato_fotogramas, aproximados, formato_aproximados, con_sistema, apoyo,
                                 formato_apoyo, gps, formato_gps, opcion_gps, tipo_gps, gps_unico, tipo_ins,
                                 ins_unico, giro_ejes, camara, tipo_camara, copias_marcadas, sigmas,
                                 pesos_ligados, estimador, niveles, autocalibracion, opciones_autocal, opciones,
                                 sistema, unidad_angular, salida, funcion_niveles, limites_niveles,
                                 orientaciones_epocas, residuos_epocas, resultados, mensaje, idioma};
    try {
      r = blockadj::ejecuta_ajuste(e);
    } catch (...) {
      // Nothing in the run throws; should a library ever do it, the host still gets a code.
      r = rechaza(mensaje, idioma);
    }
  }
  g_buffer_en_curso.store(nullptr);
  return r;
}

BV_EXPORT int32_t ficheros_ultima_ejecucion(RegistroEjecucion* registro, char16_t* base, uint32_t capacidad) {
  const blockadj::EstadoAjuste& e = blockadj::estado_modulo();
  if (registro != nullptr) *registro = e.registro;
  if (base != nullptr && capacidad > 0) {
    int truncado = 0;
    strbuild16(base, capacidad, &truncado, e.base_resultados, nullptr);
  }
  return e.etapa_resultados != 0 ? 1 : 0;
}

BV_EXPORT int32_t resumen_ultima_ejecucion(ResumenAjuste* r) {
  if (r == nullptr) return 0;
  const blockadj::EstadoAjuste& e = blockadj::estado_modulo();
  const blockadj::DatosAjuste& a = e.ajuste;
  *r = ResumenAjuste{};
  r->preparado = a.nObservaciones != 0 || a.nIncognitas != 0 ? 1u : 0u;
  r->estadisticas = a.estadisticas;
  r->iteraciones = a.conj.it.total;
  r->al_maximo = e.registro.palabras[1] != 0 ? 1u : 0u;
  r->observaciones = a.nObservaciones;
  r->incognitas = a.nIncognitas;
  r->redundancia = int64_t{a.nObservaciones} - int64_t{a.nIncognitas};
  r->sigma0 = a.sigma0;
  r->sigma_foto = a.sigmaFoto;
  r->modo = e.argumentos.modo;
  return static_cast<int32_t>(r->preparado);
}

BV_EXPORT void graficos_ultima_ejecucion(int32_t resultados[2]) {
  if (resultados == nullptr) return;
  const blockadj::EstadoAjuste& e = blockadj::estado_modulo();
  resultados[0] = e.graficos[0];
  resultados[1] = e.graficos[1];
}

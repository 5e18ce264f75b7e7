// Input phase, camera file: reading, the check of the calibrated area against
// the photo-coordinate extents, the conversion of the measurements, the
// measurement unit and the run's own camera outputs.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "autocalibracion/modelo_autocalibracion.h"
#include "distorsion.h"
#include "lectura.h"

namespace blockadj {

namespace {

// Tolerances of the camera check, as fractions of the calibrated width or height.
constexpr double kDesajustePequeno = 0.001;  // beyond it: a mismatch
constexpr double kDesajusteGrande = 0.1;     // beyond it: the photo coordinates pass the area
constexpr float kCoberturaMinima = 0.1f;     // below it in x and y: fatal, much smaller
constexpr float kCoberturaMaxima = 10.0f;    // above it in x or y: fatal, much larger
constexpr float kCoberturaMitad = 0.5f;
constexpr float kCoberturaBaja = 0.7f;

// Has this run self-calibration unknowns? Decided from the host's options, so
// that the answer never comes from a previous run's set-up.
bool con_autocalibracion(const ArgumentosAjuste& a) {
  const OpcionesAutocalibracion* o = a.opciones_autocal;
  if (a.autocalibracion == 0 || o == nullptr) return false;
  if (o->focal || o->punto_principal_x || o->punto_principal_y) return true;
  bool radial = (o->tipo_radial == 1 || o->tipo_radial == 2) && (o->mascaras[0] | o->mascaras[1]) != 0;
  bool general = (o->forma_general == 1 || o->forma_general == 2) && (o->mascaras[2] | o->mascaras[3]) != 0;
  return radial || general;
}

}  // namespace

uint32_t comprueba_camara(float ext[4], const float area[4]) {
  float& xmin = ext[0];
  float& xmax = ext[1];
  float& ymin = ext[2];
  float& ymax = ext[3];
  float ax0 = area[0], ax1 = area[1], ay0 = area[2], ay1 = area[3];
  uint32_t marcas = 0;
  if (std::isfinite(ax0) && std::isfinite(ax1) && std::isfinite(ay0) && std::isfinite(ay1)) {
    float W = ax1 - ax0, H = ay1 - ay0, w = xmax - xmin, h = ymax - ymin;
    if (w < kCoberturaMinima * W && h < kCoberturaMinima * H) {
      marcas = kCamaraFatal | kCamaraMuyPequena;
    } else if (w > kCoberturaMaxima * W || h > kCoberturaMaxima * H) {
      marcas = kCamaraFatal | kCamaraMuyGrande;
    } else {
      auto bajo = [&](double v, double borde, double tam) {
        if (v < borde - kDesajustePequeno * tam)
          marcas |= v >= borde - kDesajusteGrande * tam ? kCamaraDesajuste : kCamaraMuyGrande;
      };
      auto alto = [&](double v, double borde, double tam) {
        if (v > borde + kDesajustePequeno * tam)
          marcas |= v > borde + kDesajusteGrande * tam ? kCamaraMuyGrande : kCamaraDesajuste;
      };
      bajo(xmin, ax0, W);
      alto(xmax, ax1, W);
      bajo(ymin, ay0, H);
      alto(ymax, ay1, H);
      if (w < kCoberturaMitad * W && h < kCoberturaMitad * H) {
        marcas |= kCamaraMuyPequena;
      } else if (w < kCoberturaBaja * W && h < kCoberturaBaja * H) {
        marcas |= kCamaraDesajuste;
      }
    }
  }
  if (std::isfinite(ax0) && std::isfinite(ay0)) {
    xmin = std::fmin(xmin, ax0);
    ymin = std::fmin(ymin, ay0);
  }
  if (std::isfinite(ax1) && std::isfinite(ay1)) {
    xmax = std::fmax(xmax, ax1);
    ymax = std::fmax(ymax, ay1);
  }
  return marcas;
}

Fin lee_camara(EstadoAjuste& e) {
  const ArgumentosAjuste& a = e.argumentos;
  DatosCamara& dc = e.camara;
  if (a.camara != nullptr) {
    log_lectura(e, "\nLeyendo el fichero de cámara ", a.camara);
    int32_t r = lee_ficheroint_bfpp(a.camara, a.tipo_camara, &dc.camara, 1, 0, e.texto_lector, e.idioma);
    bool ok = registra(e, dc.camara.area);
    if (!ok) dc.camara.area = nullptr;
    for (float*& t : dc.camara.terminos)
      if (!registra(e, t)) ok = false, t = nullptr;
    if (!ok) return Fin::kMemoria;
    Fin f = resultado_lector(e, r, kMensajeErrorCamara, kMensajeTipoCamara, a.camara, kAjusteCamara);
    if (f != Fin::kSigue) return f;

    // Extents of the measurements of the active photographs (all of them when
    // none is active, so the extents are never left at the start values).
    float ext[4] = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
    for (int pasada = 0; pasada < 2 && ext[0] == FLT_MAX; ++pasada) {
      for (uint32_t i = 0; i < e.fotogramas.n_fotos; ++i) {
        const Fotograma& foto = e.fotogramas.fotos[i];
        if (pasada == 0 && !foto.activo) continue;
        for (uint32_t j = 0; j < foto.n_observaciones; ++j) {
          const ObservacionImagen& o = foto.observaciones[j];
          if (o.tipo != kObservacionXY) continue;
          float x = static_cast<float>(o.x), y = static_cast<float>(o.y);
          ext[0] = std::fmin(ext[0], x);
          ext[1] = std::fmax(ext[1], x);
          ext[2] = std::fmin(ext[2], y);
          ext[3] = std::fmax(ext[3], y);
        }
      }
    }
    uint32_t marcas = 0;
    if ((dc.camara.marcas & kCamaraArea) && dc.camara.area != nullptr) {
      float area[4] = {NAN, NAN, NAN, NAN};
      for (const EntradaAreaCamara* p = dc.camara.area; p->clave != 0; ++p)
        if (p->clave >= 1 && p->clave <= 4) area[p->clave - 1] = p->valor;
      marcas = comprueba_camara(ext, area);
    }
    std::memcpy(dc.area, ext, sizeof(ext));
    e.registro.palabras[kPalabraCamara] = marcas;
    if (marcas & kCamaraFatal) {
      auto t = mensaje_nuevo(e);
      t.agrega(e.mensajes[kMensajeCamaraNoCorresponde]);
      if (marcas & kCamaraMuyPequena) {
        t.agrega(e.mensajes[kMensajeAreaMuyPequena]);
      } else if (marcas & kCamaraMuyGrande) {
        t.agrega(e.mensajes[kMensajeAreaMuyGrande]);
      }
      t.agrega(e.mensajes[kMensajeConfusionUnidades]);
      return error_datos(e, kAjusteCamaraNoEncaja);
    }
    if (marcas & ~kCamaraDesajuste) dc.camara.marcas &= ~kCamaraTerminos;  // the distortion terms are not applied

    // A camera written by an earlier self-calibration carries that adjustment's
    // model, which the camera layer leaves alone: the run applies it here.
    CorreccionCamara correccion;
    prepara_correccion_camara(dc.camara.autocalibracion, dc.camara.marcas, dc.camara.terminos, &correccion);
    for (uint32_t i = 0; i < e.fotogramas.n_fotos; ++i) {
      Fotograma& foto = e.fotogramas.fotos[i];
      medida_a_fotocoord_Foto(&foto, &dc.camara);
      foto.distancia_principal = dc.camara.c;
      if (correccion.activa && foto.observaciones != nullptr)
        for (uint32_t j = 0; j < foto.n_observaciones; ++j)
          aplica_correccion_camara(correccion, &foto.observaciones[j].x, &foto.observaciones[j].y);
    }
    if (dc.camara.marcas & kCamaraMedida) {
      double s1 = dc.camara.escala1, s2 = dc.camara.escala2;
      dc.unidad_medida = s1 == 0 ? static_cast<float>(std::fabs(s2)) : std::sqrt(static_cast<float>(s1 * s1 + s2 * s2));
    }

    if (con_autocalibracion(a)) {
      static constexpr const char16_t* kSufijos[4] = {u"_ajs.int", u"_int.cmr", u"_int.ini", u"_int.cam"};
      static constexpr int kBits[4] = {24, 28, 27, 29};
      for (int k = 0; k < 4; ++k) {
        if (es_ruta_de_salida(e.nombres, a.camara, kSufijos[k])) {
          dc.salida_propia = 1;
          if (!(a.salida->ficheros & (1u << kBits[k]))) dc.salida_no_escrita = 1;
          break;
        }
      }
    }
  }
  if (!(dc.camara.marcas & kCamaraMedida))
    std::memcpy(a.salida->unidad_foto, a.salida->unidad_medida, sizeof(a.salida->unidad_foto));
  e.aproximados.sistema = *a.sistema;
  e.aproximados.sistema.tipo = kSistemaLocal;
  e.aproximados.grupos = ListaGrupos{};
  return Fin::kSigue;
}

}  // namespace blockadj

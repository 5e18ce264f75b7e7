// Writer of our camera file (docs/formats/camara.md) from a Camara record,
// so that lee_ficheroint_bfpp reads the same camera back: the camera files of
// a self-calibration (the increment camera, the final camera).
#include <cstring>

#include "BVcrt.h"
#include "distorsion.h"
#include "errores.h"

namespace {

// A value that must come back as the same double (17 significant figures) or float (9).
void exacto(FlujoSalida* s, double v, uint32_t cifras) {
  s->formato = kFormatoCifras | kFormatoSinCerosFinales;
  s->cifras = cifras;
  towrite8_string(s, " ");
  towrite8_double(s, v);
}

void decimales(FlujoSalida* s, double v, uint32_t d) {
  s->formato = 0;
  s->decimales = d > 15 ? 15 : d;
  towrite8_string(s, " ");
  towrite8_double(s, v);
}

}  // namespace

BV_EXPORT int32_t escribe_ficheroint(const char16_t* ruta, const Camara* cam, uint32_t dec, uint32_t dec_foto,
                                     char16_t* buffer, int32_t idioma) {
  FlujoSalida s{};
  toopen_mixed(&s, ruta);
  towrite8_string(&s, "-camara\n");
  towrite8_string(&s, "c      ");
  decimales(&s, cam->c, dec_foto);
  towrite8_string(&s, "\npp     ");
  decimales(&s, cam->xp, dec);
  decimales(&s, cam->yp, dec);
  towrite8_string(&s, "\n");
  if (cam->marcas & kCamaraPuntoAjustado) towrite8_string(&s, "incremento 1\n");
  if (cam->marcas & kCamaraMedida) {
    RelacionMedida r = relacion_medida(*cam);
    towrite8_string(&s, "medida ");
    for (double v : {r.x0, r.y0, r.a, r.b, r.c, r.d}) exacto(&s, v, 17);
    towrite8_string(&s, "\n");
  }
  if ((cam->marcas & kCamaraArea) && cam->area != nullptr) {
    float a[4] = {0, 0, 0, 0};
    for (const EntradaAreaCamara* e = cam->area; e->clave != 0; ++e)
      if (e->clave >= 1 && e->clave <= 4) a[e->clave - 1] = e->valor;
    towrite8_string(&s, "area   ");
    for (float v : a) exacto(&s, v, 9);
    towrite8_string(&s, "\n");
  }
  const DescripcionAutocalibracion& d = cam->autocalibracion;
  if (d.tipo_radial == kModeloFichero) {
    bool k = (cam->marcas & kCamaraRadial) && cam->terminos[0] != nullptr;
    bool p = (cam->marcas & kCamaraDescentrado) && cam->terminos[1] != nullptr;
    // The radius is part of the camera even without terms: written whenever
    // the file gave one, so that the copy reads back to the same camera.
    if (k || p || d.radio > 0) {
      towrite8_string(&s, "radio  ");
      exacto(&s, d.radio, 9);
      towrite8_string(&s, "\n");
    }
    if (k) {
      towrite8_string(&s, "k      ");
      int n = 0;
      for (int i = 0; i < 3; ++i)
        if (d.mascaras[0] & (1u << i)) n = i + 1;
      for (int i = 0; i < n; ++i) exacto(&s, cam->terminos[0][i], 9);
      towrite8_string(&s, "\n");
    }
    if (p) {
      towrite8_string(&s, "p      ");
      exacto(&s, cam->terminos[1][0], 9);
      exacto(&s, cam->terminos[1][1], 9);
      towrite8_string(&s, "\n");
    }
  } else {
    towrite8_string(&s, "autocal");
    exacto(&s, d.radio, 9);
    towrite8(&s, ' ', 'u', uint32_t{d.tipo_radial}, ' ', 'u', uint32_t{d.forma_general}, '\n', 0);
    for (int m = 0; m < 4; ++m) {
      uint32_t mascara = d.mascaras[m] & 0xFFFFu;
      if (mascara == 0 || cam->terminos[m] == nullptr) continue;
      towrite8(&s, 't', 'u', uint32_t(m), ' ', ' ', ' ', ' ', ' ', 'u', mascara, 0);
      for (uint32_t b = 0; b < kTerminosPorArray; ++b)
        if (mascara & (1u << b)) exacto(&s, cam->terminos[m][b], 9);
      towrite8_string(&s, "\n");
    }
  }
  int32_t estado = toclose_generic(&s);
  if (estado != 0 && buffer != nullptr)
    readlib::error_escribir(buffer, readlib::capacidad_de(0), readlib::idioma_de(idioma), ruta);
  return estado;
}

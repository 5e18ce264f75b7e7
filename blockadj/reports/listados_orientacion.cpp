// Orientation listings: the adjusted projection centres (photographs and
// navigation epochs, optionally with mean height and ground sample distance)
// and the adjusted points, as fixed-width rows, in text or HTML; and the
// heading writer every HTML section uses. Called by the report frames.
#include <cfloat>
#include <cmath>
#include <numbers>

#include "BVcrt.h"
#include "BV2D3D.h"
#include "escritura_informe.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

// Each listing turns records into rows one at a time, in the order of an optional index list, and
// skips records that are marked as not in use. A centre's rotation matrix goes through angulos,
// which recomputes the angles for the chosen convention, before the row is written. Decimals are
// state of the stream, so the loops switch them between plan coordinates, height and angles, and
// both functions end with the plan setting in force.
constexpr double kPi = std::numbers::pi;

// The angles printed for a centre under the angle convention.
void angulos(const double R[9], int32_t convencion, double out[3]) {
  double a[3];
  if (convencion == 1) {
    // Here the angles come from the transposed matrix, with the second negated and the third
    // counted back from a quarter turn. An identity matrix, with three zero angles, therefore
    // prints a third angle of 90 degrees.
    double t[9] = {R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8]};
    Gmatriz_ωφκ_seg(a, t);
    out[0] = a[0];
    out[1] = -a[1];
    out[2] = kPi / 2 - a[2];
  } else if (convencion == 2) {
    // Rows and columns taken third, first, second.
    double m[9] = {R[8], R[6], R[7], R[2], R[0], R[1], R[5], R[3], R[4]};
    Gmatriz_ωφκ_seg(a, m);
    // The angles also come back in reverse order, to match the exchanged axes. Any convention
    // other than 1 or 2 takes the angles straight from the matrix.
    out[0] = -a[2];
    out[1] = -a[1];
    out[2] = a[0];
  } else {
    Gmatriz_ωφκ_seg(a, R);
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
  }
}

// A photograph's name is reached through its Fotograma, whereas epochs carry the name directly in
// the record. A missing photograph or name gives an empty string, so the row keeps its layout.
const char* nombre_foto(const RegistroCentro& c) {
  const Fotograma* f = c.nombre.foto;
  return f != nullptr && f->nombre.nombre != nullptr ? f->nombre.nombre : "";
}

}  // namespace

void escribe_par_centros_informe(FlujoSalida* s, const TextosInforme& t, int32_t html, const char* prefijo,
                                 const RegistroCentro* fotos, const RegistroCentro* epocas, uint32_t filas,
                                 const int32_t* orden, int32_t convencion, const float* alturas, float tamano_pixel,
                                 uint32_t dec_xy, uint32_t dec_z, double factor, uint32_t dec_ang,
                                 int32_t columna_constante, int32_t marcas_epoca, int32_t marca_bloque) {
  // A negative factor reverses the printed angles only under convention 0. The other conventions
  // set their own signs in angulos and need the plain unit conversion.
  if (convencion != 0 && factor < 0) factor = -factor;
  pon_decimales(s, dec_xy);
  if (html) {
    escribe_seccion_html(s, 2, t[49], "Par.Centros de proyección");
    towrite8_many_strings(s, "\t<pre>\n", prefijo,
                          "                  X             Y              Z           &Omega;           &Phi;           K",
                          nullptr);
    if (alturas != nullptr) towrite8_string(s, t[250]);
    towrite8_string(s, "\n\n");
  } else if (marca_bloque) {
    towrite8_many_strings(s, prefijo, "-ccpp\n", nullptr);
  }
  for (uint32_t i = 0; i < filas; ++i) {
    // Photographs and epochs share one list: values from 0 up index fotos, negative ones index
    // epocas by their complement, so -1 is epoch 0 and -3 is epoch 2. Without a list only
    // photographs are printed, in array order.
    int32_t e = orden != nullptr ? orden[i] : static_cast<int32_t>(i);
    const RegistroCentro* c;
    const char* nombre;
    bool foto = e >= 0;
    if (foto) {
      c = &fotos[e];
      if (c->marcas == 0) continue;
      nombre = nombre_foto(*c);
    } else {
      if (epocas == nullptr) continue;
      c = &epocas[~e];
      nombre = c->nombre.nombre != nullptr ? c->nombre.nombre : "";
    }
    double a[3];
    angulos(c->R, convencion, a);
    towrite8_string(s, prefijo);
    escribe_nombre(s, nombre, 9, html);
    towrite8_string(s, " ");
    pon_decimales(s, dec_xy);
    towrite8_aligned_double(s, c->X, 13);
    towrite8_string(s, " ");
    towrite8_aligned_double(s, c->Y, 13);
    towrite8_string(s, " ");
    pon_decimales(s, dec_z);
    towrite8_aligned_double(s, c->Z, 13);
    pon_decimales(s, dec_ang);
    for (double v : a) {
      towrite8_string(s, " ");
      towrite8_aligned_double(s, v * factor, 11);
    }
    if (alturas != nullptr && foto) {
      float h = alturas[e];
      towrite8_string(s, " ");
      // Both a non-finite height and FLT_MAX count as no height. The dashes use the widths 11 and
      // 9 of the numbers they replace, which keeps the following columns in place.
      if (!std::isfinite(h) || h == FLT_MAX) {
        // A photograph without observations has no mean height.
        towrite8_aligned_string(s, "-", 11);
        towrite8_string(s, " ");
        towrite8_aligned_string(s, "-", 9);
      } else {
        pon_decimales(s, menos_dos(dec_z));
        towrite8_aligned_double(s, h, 11);
        towrite8_string(s, " ");
        const Fotograma* f = c->nombre.foto;
        float cp = f != nullptr ? static_cast<float>(f->distancia_principal) : 0.0f;
        // Pixel size times height over principal distance; pixel and distance must share a unit.
        // With a pixel of 0.000006, a height of 1000 and a distance of 0.1 the result is 0.06, in
        // the unit of the height.
        float gsd = tamano_pixel * h / cp;
        pon_decimales(s, dec_xy);
        towrite8_aligned_double(s, gsd, 9);
      }
    }
    if (columna_constante) towrite8_string(s, "   1");
    if (marcas_epoca && !foto) towrite8_string(s, c->estado == 1 ? "   interp." : "   extrap.");
    towrite8_string(s, "\n");
  }
  pon_decimales(s, dec_xy);
  if (html) towrite8_string(s, "</pre>\n");
}

void escribe_par_puntos_informe(FlujoSalida* s, const TextosInforme& t, int32_t html, const RegistroPunto* puntos,
                                uint32_t n, const uint32_t* orden, uint32_t dec_xy, uint32_t dec_z,
                                int32_t columna_constante, int32_t marcas_apoyo, const uint32_t* prefijo_rayos,
                                const uint32_t* indice_apoyo, const RegistroPunto* apoyo, int32_t marca_bloque) {
  if (html) {
    escribe_seccion_html(s, 2, t[50], "Par.Puntos");
    towrite8_string(s, "\t<pre>\n                      X             Y              Z\n\n");
  } else if (marca_bloque) {
    towrite8_string(s, "    -pp\n");
  }
  pon_decimales(s, dec_xy);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t p = orden != nullptr ? orden[i] : i;
    // The order list only changes the sequence of rows. The control index and ray counts below are
    // looked up with p, the point's own index, and not with the row number.
    const RegistroPunto& r = puntos[p];
    if (r.tipo == 0) continue;
    towrite8_string(s, "    ");
    escribe_nombre(s, r.nombre.nombre, 9, html);
    towrite8_string(s, " ");
    towrite8_aligned_double(s, r.X, 13);
    towrite8_string(s, " ");
    towrite8_aligned_double(s, r.Y, 13);
    towrite8_string(s, " ");
    pon_decimales(s, dec_z);
    towrite8_aligned_double(s, r.Z, 13);
    // Back to the plan decimals at once, because the next row writes X and Y without setting them.
    pon_decimales(s, dec_xy);
    if (columna_constante) towrite8_string(s, "   1");
    if (marcas_apoyo) {
      uint32_t a = indice_apoyo[p];
      // 0xFFFFFFFF means the point has no control entry, and apoyo is then not read. Otherwise the
      // low three bits tell which coordinates are controlled: 1 for X, 2 for Y, 4 for Z, so a 5
      // prints X and Z with a blank between.
      uint8_t c = a == 0xFFFFFFFFu ? 0 : apoyo[a].tipo & 7u;
      char campo[7] = {' ', ' ', ' ', (c & 1) ? 'X' : ' ', (c & 2) ? 'Y' : ' ', (c & 4) ? 'Z' : ' ', 0};
      towrite8_string(s, campo);
      // The rays are cumulative counts, so the array needs one entry more than there are points:
      // with 0, 2, 5 point 0 has 2 rays and point 1 has 3.
      uint32_t d = prefijo_rayos[p + 1] - prefijo_rayos[p];
      // Marks weakly determined points. Three rays earn one mark unless two or more coordinates
      // are controlled; two rays earn the double mark whatever the control.
      if (d == 3 && (c == 0 || c == 1 || c == 2 || c == 4)) towrite8_string(s, "  !");
      else if (d == 2) towrite8_string(s, "  !!");
    }
    towrite8_string(s, "\n");
  }
  if (html) towrite8_string(s, "</pre>\n");
}

}  // namespace blockadj

// gra_a_ps: the part of a graphic a view shows as one PostScript page at a
// paper scale, written from the elements (vectors, not a raster).
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "BVcrt.h"
#include "dibujo_interno.h"
#include "fichero_grafico.h"
#include "vista_interna.h"

namespace {

// Turns graphic elements into PostScript text, one page measured in points. The options fix a
// scale, and px and py map internal coordinates to paper; y grows upwards in both, so nothing is
// flipped as it is for a window. All output passes through one Escritor, while colour, line width
// and font are remembered between elements and written again just when they change. Order matters:
// arguments and page size are tested before the output is opened, the prolog defines M, L, S and
// the font F before the elements use them, and closing decides the result.
constexpr double kPuntosPorMetro = 72.0 / 0.0254;
constexpr double kPuntosPorMm = 72.0 / 25.4;
constexpr double kPaginaMax = 1e6;  // points, about 350 m of paper

// Formats into the shared buffer b, which holds at most 255 characters per call. Longer fixed text
// and names of unknown length go straight to f instead.
struct Escritor {
  grafico::EscrituraSegura f;
  char b[256];
  void linea(const char* forma, ...) __attribute__((format(printf, 2, 3)));
};

void Escritor::linea(const char* forma, ...) {
  va_list ap;
  va_start(ap, forma);
  int n = std::vsnprintf(b, sizeof b, forma, ap);
  va_end(ap);
  // vsnprintf returns the length the full text would have had, even when it was cut, so the count
  // is limited to what b really holds.
  if (n > 0) f.escribe(b, std::min<size_t>(size_t(n), sizeof b - 1));
}

// A name as a PostScript string in ISO Latin-1 (other characters as '?').
std::string cadena_ps(const char* s) {
  std::string r = "(";
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t cp = grafico::siguiente_codigo(p);
    // Parentheses delimit a PostScript string and the backslash escapes, so a(b becomes (a\(b).
    if (cp == '(' || cp == ')' || cp == '\\') {
      r += '\\';
      r += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp < 0x7F)
      r += static_cast<char>(cp);
    else if (cp >= 0xA0 && cp <= 0xFF) {
      char o[8];
      // Octal keeps the output ASCII: é, 0xE9, is written \351.
      std::snprintf(o, sizeof o, "\\%03o", cp);
      r += o;
    } else
      r += '?';
  }
  return r + ")";
}

}  // namespace

int gra_a_ps(const char16_t* ruta, uint32_t, strGra_GraficoCompleto g, const Gra_Vista* v,
             const strGra_LinkedOpcionE* opciones, const Gra_Opcionesps* o, char16_t* mensaje, uint32_t idioma) {
  if (mensaje != nullptr) mensaje[0] = 0;
  // The graphic of the view wins over the one in g when both are there.
  const strGra_Graficoenmemoria* gr = v != nullptr && v->grafico != nullptr ? v->grafico : g.grafico;
  if (gr == nullptr) return kDibujoSinVista;
  static const char* const kEscala[] = {"La escala de la exportación no es válida", "The export scale is not valid",
                                        "La scala dell'esportazione non è valida"};
  auto falla_escala = [&] {
    // A language index above 2 takes the first message.
    if (mensaje != nullptr) str16___str8(mensaje, kCapacidadMensajeExporta, kEscala[idioma <= 2 ? idioma : 0], nullptr);
    return kDibujoArgumentos;
  };
  // The scale must be above zero because the whole page is multiplied by it. The margins and sizes
  // tested next may be 0, but not negative, NaN or infinite.
  if (o == nullptr || !std::isfinite(o->v[0]) || !(o->v[0] > 0)) return falla_escala();
  for (float x : o->v)
    if (!std::isfinite(x) || x < 0) return falla_escala();
  try {
    double ox, oy;
    plotdraw::origen(gr, &ox, &oy);
    // The region shown, in internal coordinates.
    double rx0, ry0, rx1, ry1;
    // A view that has no index, scale or size is not used for the region; the extent of the
    // graphic takes its place.
    bool con_vista = v != nullptr && v->interno != nullptr && v->escala > 0 && v->ancho > 0 && v->alto > 0;
    if (con_vista) {
      rx0 = v->x0;
      // y0 is the top edge of the window, so it becomes the upper limit and the lower one is found
      // by subtracting the height: 800 pixels at scale 2 reach 400 units down.
      ry1 = v->y0;
      rx1 = v->x0 + v->ancho / v->escala;
      ry0 = v->y0 - v->alto / v->escala;
    } else {
      rx0 = gr->minimo[0] - ox;
      rx1 = gr->maximo[0] - ox;
      ry0 = gr->minimo[1] - oy;
      ry1 = gr->maximo[1] - oy;
    }
    // A scale of 1:1000 is passed as 0.001 and gives about 2.835 points per ground metre.
    double f = o->v[0] * kPuntosPorMetro;  // points per ground unit
    // The margins come in centimetres, 2.54 making 72 points; the sizes further down come in
    // millimetres.
    double izq = o->v[1] / 2.54 * 72, abajo = o->v[2] / 2.54 * 72;
    double ancho = (rx1 - rx0) * f + 2 * izq, alto = (ry1 - ry0) * f + 2 * abajo;
    // Written as a negation so that a NaN size is refused as well. It also keeps the conversion to
    // int in the BoundingBox within range.
    if (!(ancho < kPaginaMax && alto < kPaginaMax)) return falla_escala();
    double texto = o->v[3] * kPuntosPorMm, simbolo = o->v[4] * kPuntosPorMm, linea = o->v[5] * kPuntosPorMm;
    double flecha = o->v[6] * kPuntosPorMm;
    auto px = [&](double xi) { return izq + (xi - rx0) * f; };
    auto py = [&](double yi) { return abajo + (yi - ry0) * f; };

    plotdraw::Pintor estilos(g, v != nullptr && v->interno != nullptr ? v : nullptr, opciones);
    Escritor e;
    if (!e.f.abre(ruta)) {
      grafico::mensaje_no_escribe(ruta, idioma, mensaje, kCapacidadMensajeExporta);
      return kDibujoNoEscribe;
    }
    e.linea("%%!PS-Adobe-3.0\n%%%%Creator: Belvane plotdraw\n%%%%BoundingBox: 0 0 %d %d\n", int(std::ceil(ancho)),
            int(std::ceil(alto)));
    e.linea("%%%%HiResBoundingBox: 0 0 %.3f %.3f\n%%%%Pages: 1\n%%%%EndComments\n", ancho, alto);
    // The font is copied without its FID entry, as definefont requires, and given the Latin-1
    // encoding that the octal escapes of names rely on.
    e.f.escribe(
        "%%BeginProlog\n/M {moveto} bind def /L {lineto} bind def /S {stroke} bind def\n"
        "/F /Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} forall\n"
        "/Encoding ISOLatin1Encoding def currentdict end definefont pop\n%%EndProlog\n");
    e.linea("%%%%BeginSetup\n<< /PageSize [%.3f %.3f] >> setpagedevice\n%%%%EndSetup\n", ancho, alto);
    e.f.escribe("%%Page: 1 1\n1 setlinecap 1 setlinejoin\n");
    // What the view shows ends at its edges; the whole graphic is not cut
    // (symbols and line ends reach into the margins).
    if (con_vista) e.linea("newpath %.3f %.3f %.3f %.3f rectclip\n", izq, abajo, ancho - 2 * izq, alto - 2 * abajo);

    // The elements of the region (all of them without a view: no index then).
    std::vector<uint32_t> ids;
    plotdraw::Caja q{rx0, ry0, rx1, ry1};
    if (con_vista) {
      double m = plotdraw::margen_vectores(*v->interno, configuracion_en_uso(g));
      // Widened so that an element just outside whose vector reaches into the region is still
      // found; the clip cuts off the excess.
      q = plotdraw::Caja{rx0 - m, ry0 - m, rx1 + m, ry1 + m};
      v->interno->indice.recorre(q, [&](uint32_t id) { ids.push_back(id); });
    } else {
      for (uint64_t i = 0; i < gr->n_elementos && i < 0xFFFFFFFFu; ++i) ids.push_back(uint32_t(i));
    }
    // No element can match this start value, as colours with zero alpha are skipped, so the first
    // one drawn sets its colour.
    uint32_t color_actual = 0;
    // Negative at the start so that even a first width of 0 is written.
    double grosor_actual = -1;
    bool fuente = false;
    double alto_fuente = 0;
    for (uint32_t id : ids) {
      const GraElemento& el = gr->elementos[id];
      if (estilos.oculto(el.tipo)) continue;
      const EstiloElemento& s = estilos.estilo(el.tipo);
      plotdraw::Trazo t = estilos.trazo(id);
      if ((t.color >> 24) == 0) continue;
      if (t.color != color_actual) {
        e.linea("%.4f %.4f %.4f setrgbcolor\n", ((t.color >> 16) & 0xFF) / 255.0, ((t.color >> 8) & 0xFF) / 255.0,
                (t.color & 0xFF) / 255.0);
        color_actual = t.color;
      }
      double w = linea * t.grosor;
      if (w != grosor_actual) {
        e.linea("%.4f setlinewidth\n", w);
        grosor_actual = w;
      }
      const double* p = gr->puntos + 3 * el.punto;
      const float* fl = gr->vectores + el.vector;
      double x = px(p[0] - ox), y = py(p[1] - oy);
      // Half the symbol size; a tamano of 7 gives exactly the size in the options. With 2 mm, or
      // 5.67 points, h is 2.83.
      double h = simbolo * t.tamano / 7.0 / 2;
      auto marca = [&](double cx, double cy) {
        switch (t.simbolo) {
          case kSimboloCruz: e.linea("%.3f %.3f M %.3f %.3f L %.3f %.3f M %.3f %.3f L S\n", cx - h, cy, cx + h, cy, cx, cy - h, cx, cy + h); break;
          case kSimboloAspa:
            e.linea("%.3f %.3f M %.3f %.3f L %.3f %.3f M %.3f %.3f L S\n", cx - h, cy - h, cx + h, cy + h, cx - h, cy + h,
                    cx + h, cy - h);
            break;
          // After a name is shown the current point remains, and arc would draw a line from it;
          // newpath prevents that.
          case kSimboloCirculo: e.linea("newpath %.3f %.3f %.3f 0 360 arc S\n", cx, cy, h); break;
          case kSimboloCuadrado: e.linea("%.3f %.3f %.3f %.3f rectstroke\n", cx - h, cy - h, 2 * h, 2 * h); break;
          case kSimboloTriangulo:
            e.linea("%.3f %.3f M %.3f %.3f L %.3f %.3f L closepath S\n", cx, cy + h, cx + h, cy - 0.8 * h, cx - h,
                    cy - 0.8 * h);
            break;
          case kSimboloPunto: e.linea("newpath %.3f %.3f %.3f 0 360 arc fill\n", cx, cy, h); break;
          default: break;
        }
      };
      auto vector = [&](double ax, double ay, double dx, double dy, bool punta) {
        double bx = ax + dx, by = ay + dy;
        e.linea("%.3f %.3f M %.3f %.3f L S\n", ax, ay, bx, by);
        double l = std::hypot(dx, dy);
        // Short vectors get no head, since it would cover most of the shaft; an arrow size of 0
        // turns heads off.
        if (punta && l > 2 * flecha && flecha > 0) {
          // The unit vector points back from the tip and is turned about 25 degrees to each side.
          // For dx = 10, dy = 0 and an arrow size of 3, the barbs end 2.72 behind the tip and 1.27
          // to either side.
          double ux = -dx / l, uy = -dy / l, c = std::cos(0.436), sn = std::sin(0.436);
          e.linea("%.3f %.3f M %.3f %.3f L %.3f %.3f L S\n", bx + flecha * (c * ux - sn * uy),
                  by + flecha * (sn * ux + c * uy), bx, by, bx + flecha * (c * ux + sn * uy),
                  by + flecha * (-sn * ux + c * uy));
        }
      };
      switch (el.forma) {
        case kGraFormaPunto: marca(x, y); break;
        case kGraFormaContorno:
          marca(x, y);
          // Point 0 carries the symbol, so an outline needs at least two more points.
          if (el.n >= 3) {
            for (uint32_t k = 1; k < el.n; ++k)
              e.linea("%.3f %.3f %s\n", px(p[3 * k] - ox), py(p[3 * k + 1] - oy), k == 1 ? "M" : "L");
            e.f.escribe("closepath S\n");
          }
          break;
        case kGraFormaResiduo:
          marca(x, y);
          vector(x, y, s.factor_vector * fl[0] * f, s.factor_vector * fl[1] * f, true);
          break;
        case kGraFormaLinea:
          for (uint32_t k = 0; k < el.n; ++k)
            e.linea("%.3f %.3f %s\n", px(p[3 * k] - ox), py(p[3 * k + 1] - oy), k == 0 ? "M" : "L");
          // A single vertex has no segment; the zero-length one added here shows as a dot through
          // the round line caps set at the start of the page.
          e.f.escribe(el.n == 1 ? "0 0 rlineto S\n" : "S\n");
          for (uint32_t k = 0; k < el.n; ++k)
            if (fl[2 * k] != 0 || fl[2 * k + 1] != 0)
              vector(px(p[3 * k] - ox), py(p[3 * k + 1] - oy), s.factor_vector * fl[2 * k] * f,
                     s.factor_vector * fl[2 * k + 1] * f, false);
          break;
        case kGraFormaElipsoide: {
          marca(x, y);
          double c[72];
          plotdraw::elipse(p[0] - ox, p[1] - oy, fl[0], fl[1], fl[2], s.factor_elipse, c);
          for (int k = 0; k < 36; ++k) e.linea("%.3f %.3f %s\n", px(c[2 * k]), py(c[2 * k + 1]), k == 0 ? "M" : "L");
          e.f.escribe("closepath S\n");
          break;
        }
        default: break;
      }
      const char* n = gra_nombre(gr, id);
      if (n != nullptr && estilos.rotulado(el.tipo) && texto > 0) {
        // An alto_texto of 11 gives the text height of the options, and other values scale in
        // proportion.
        double a = texto * t.alto_texto / 11.0;
        // The font is selected on the first name and again when the height changes, not for each
        // name.
        if (!fuente || a != alto_fuente) {
          e.linea("/F findfont %.3f scalefont setfont\n", a);
          fuente = true;
          alto_fuente = a;
        }
        std::string c = cadena_ps(n);
        // Placed up and to the right, clear of the symbol by 0.3 of the text height.
        e.linea("%.3f %.3f M ", x + h + a * 0.3, y + h + a * 0.3);
        // Written directly, since a long name would be cut in the buffer of linea and lose its
        // closing parenthesis.
        e.f.escribe(c.data(), c.size());
        e.f.escribe(" show\n");
      }
    }
    e.f.escribe("showpage\n%%Trailer\n%%EOF\n");
    if (!e.f.cierra()) {
      grafico::mensaje_no_escribe(ruta, idioma, mensaje, kCapacidadMensajeExporta);
      return kDibujoNoEscribe;
    }
    return kDibujoCorrecto;
  } catch (const std::bad_alloc&) {
    return kDibujoSinMemoria;
  }
}

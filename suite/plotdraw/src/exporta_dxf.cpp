// gra_a_dxf: every drawn element of a graphic as DXF R12 (AC1009, ASCII), in
// ground coordinates with 17 significant digits, one layer per class.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <string>

#include "BVcrt.h"
#include "dibujo_interno.h"
#include "fichero_grafico.h"
#include "vista_interna.h"

namespace {

// The nearest of the standard AutoCAD colour indices 1 to 9.
int indice_color(uint32_t argb) {
  // Entry i is colour index i + 1, written as 0xRRGGBB; the alpha of the argument plays no part.
  static constexpr uint32_t kAci[] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF,
                                      0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
  int mejor = 7;
  double d = 1e30;
  for (int i = 0; i < 9; ++i) {
    double dr = double((argb >> 16) & 0xFF) - ((kAci[i] >> 16) & 0xFF);
    double dg = double((argb >> 8) & 0xFF) - ((kAci[i] >> 8) & 0xFF);
    double db = double(argb & 0xFF) - (kAci[i] & 0xFF);
    double e = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lower index on a tie. Black gives 8: its squared distance to
    // 0x808080 is 3 * 128 * 128 = 49152, less than the 65025 to pure red, green or blue.
    if (e < d) {
      d = e;
      mejor = i + 1;
    }
  }
  return mejor;
}

// A text as DXF R12 text: ASCII as is, other characters as \U+XXXX.
std::string texto_dxf(const char* s) {
  std::string r;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t cp = grafico::siguiente_codigo(p);
    // The backslash is escaped too, since it opens an escape itself: it comes out as \U+005C, and
    // é as \U+00E9.
    if (cp >= 0x20 && cp < 0x7F && cp != '\\')
      r += static_cast<char>(cp);
    else {
      char b[16];
      std::snprintf(b, sizeof b, "\\U+%04X", cp);
      r += b;
    }
  }
  return r;
}

// Writes DXF as pairs of lines, a group code and its value. The number and coordinate helpers all
// end in par, so the two-line rhythm is kept in one place; a stray or missing line would shift
// every pair after it.
class Dxf {
 public:
  grafico::EscrituraSegura f;
  void par(int codigo, const char* valor) {
    char b[32];
    // The code is right-aligned to three places, so 8 is written with two spaces before it.
    int n = std::snprintf(b, sizeof b, "%3d\n", codigo);
    f.escribe(b, size_t(n));
    f.escribe(valor);
    f.escribe("\n", 1);
  }
  void par(int codigo, const std::string& valor) { par(codigo, valor.c_str()); }
  void entero(int codigo, long v) { par(codigo, std::to_string(v)); }
  void real(int codigo, double v) {
    char b[40];
    // 17 significant digits are enough to read the same double back.
    std::snprintf(b, sizeof b, "%.17g", v);
    par(codigo, b);
  }
  // The codes of y and z follow x in steps of 10: base 10 gives 10, 20, 30, and base 11 gives 11,
  // 21, 31 for the far end of a LINE.
  void xyz(double x, double y, double z, int base = 10) {
    real(base, x);
    real(base + 10, y);
    real(base + 20, z);
  }
};

// The layer table and the entities both take their names from here, so they agree: class 5 is
// TIPO_5 in both.
std::string capa(uint32_t clase) { return "TIPO_" + std::to_string(clase); }

}  // namespace

// Works in two passes over the elements: the first collects the layers, because the TABLES section
// with its layer count comes before the entities, and the second writes the entities. The output
// is opened between the two, so a graphic that is null returns before anything is created.
int gra_a_dxf(const char16_t* ruta, strGra_GraficoCompleto g, const strGra_LinkedOpcionE* opciones,
              const Gra_Opcionesdxf* od, char16_t* mensaje, uint32_t idioma) {
  if (mensaje != nullptr) mensaje[0] = 0;
  const strGra_Graficoenmemoria* gr = g.grafico;
  if (gr == nullptr) return kDibujoSinVista;
  try {
    plotdraw::Pintor estilos(g, nullptr, opciones);
    double ex = std::max(gr->maximo[0] - gr->minimo[0], gr->maximo[1] - gr->minimo[1]);
    // Without a usable height in the options, names are 1% of the larger ground extent: 300 by 200
    // gives 3. A graphic with no extent falls back to 1.
    double alto_texto = od != nullptr && std::isfinite(od->alto_texto) && od->alto_texto > 0 ? od->alto_texto
                        : ex > 0                                                           ? ex * 0.01
                                                                                           : 1.0;
    // The layers: one per class drawn, coloured as the class.
    std::map<uint32_t, int> capas;
    for (uint64_t i = 0; i < gr->n_elementos; ++i) {
      uint32_t t = gr->elementos[i].tipo;
      // The bits above the low 12 are the class: type 0x5003 belongs to class 5. A class whose
      // types are all hidden gets no layer.
      if (estilos.oculto(t) || capas.count(t >> 12)) continue;
      EstiloElemento s;
      // Clearing the low 12 bits asks for the style of the class itself, 0x5000 for 0x5003, so the
      // colour does not depend on which type comes first.
      estilo_de_tipo(configuracion_en_uso(g), t & ~0xFFFu, &s);
      capas[t >> 12] = indice_color(s.color);
    }
    Dxf d;
    if (!d.f.abre(ruta)) {
      grafico::mensaje_no_escribe(ruta, idioma, mensaje, kCapacidadMensajeExporta);
      return kDibujoNoEscribe;
    }
    d.par(0, "SECTION");
    d.par(2, "HEADER");
    d.par(9, "$ACADVER");
    d.par(1, "AC1009");
    d.par(9, "$EXTMIN");
    d.xyz(gr->minimo[0], gr->minimo[1], gr->minimo[2]);
    d.par(9, "$EXTMAX");
    d.xyz(gr->maximo[0], gr->maximo[1], gr->maximo[2]);
    d.par(0, "ENDSEC");
    d.par(0, "SECTION");
    d.par(2, "TABLES");
    d.par(0, "TABLE");
    d.par(2, "LTYPE");
    d.entero(70, 1);
    d.par(0, "LTYPE");
    d.par(2, "CONTINUOUS");
    d.entero(70, 0);
    d.par(3, "Solid line");
    d.entero(72, 65);
    d.entero(73, 0);
    d.real(40, 0.0);
    d.par(0, "ENDTAB");
    d.par(0, "TABLE");
    d.par(2, "LAYER");
    // One more than the classes, for layer 0, which is written first.
    d.entero(70, long(capas.size()) + 1);
    d.par(0, "LAYER");
    d.par(2, "0");
    d.entero(70, 0);
    d.entero(62, 7);
    d.par(6, "CONTINUOUS");
    for (auto& [clase, c] : capas) {
      d.par(0, "LAYER");
      d.par(2, capa(clase));
      d.entero(70, 0);
      d.entero(62, c);
      d.par(6, "CONTINUOUS");
    }
    d.par(0, "ENDTAB");
    d.par(0, "TABLE");
    d.par(2, "STYLE");
    d.entero(70, 1);
    d.par(0, "STYLE");
    d.par(2, "STANDARD");
    d.entero(70, 0);
    d.real(40, 0.0);
    d.real(41, 1.0);
    d.real(50, 0.0);
    d.entero(71, 0);
    d.real(42, 2.5);
    d.par(3, "txt");
    d.par(4, "");
    d.par(0, "ENDTAB");
    d.par(0, "ENDSEC");
    d.par(0, "SECTION");
    d.par(2, "BLOCKS");
    d.par(0, "ENDSEC");
    d.par(0, "SECTION");
    d.par(2, "ENTITIES");
    auto punto = [&](const std::string& c, const double* p) {
      d.par(0, "POINT");
      d.par(8, c);
      d.xyz(p[0], p[1], p[2]);
    };
    auto linea = [&](const std::string& c, double ax, double ay, double az, double bx, double by, double bz) {
      d.par(0, "LINE");
      d.par(8, c);
      d.xyz(ax, ay, az);
      d.xyz(bx, by, bz, 11);
    };
    // A 3-D polyline through n points (3 doubles each), closed or not.
    auto polilinea = [&](const std::string& c, const double* p, uint32_t n, bool cerrada) {
      d.par(0, "POLYLINE");
      d.par(8, c);
      // Announces that VERTEX records follow; they run until SEQEND.
      d.entero(66, 1);
      // R12 expects a point here, but the real coordinates are in the vertices.
      d.xyz(0, 0, 0);
      d.entero(70, 8 | (cerrada ? 1 : 0));
      for (uint32_t k = 0; k < n; ++k) {
        d.par(0, "VERTEX");
        d.par(8, c);
        d.xyz(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
        // Marks a 3-D polyline vertex, matching bit 8 of the header above.
        d.entero(70, 32);
      }
      d.par(0, "SEQEND");
      d.par(8, c);
    };
    for (uint64_t i = 0; i < gr->n_elementos; ++i) {
      const GraElemento& e = gr->elementos[i];
      if (estilos.oculto(e.tipo)) continue;
      const EstiloElemento& s = estilos.estilo(e.tipo);
      std::string c = capa(e.tipo >> 12);
      const double* p = gr->puntos + 3 * e.punto;
      const float* f = gr->vectores + e.vector;
      switch (e.forma) {
        case kGraFormaPunto: punto(c, p); break;
        case kGraFormaContorno:
          punto(c, p);
          // The first point is the element's position and not part of the outline, so the outline
          // starts three doubles later with one point less.
          if (e.n >= 2) polilinea(c, p + 3, e.n - 1, true);
          break;
        case kGraFormaResiduo:
          punto(c, p);
          // The residual has three components, so unlike the line vectors below it also moves in
          // height.
          linea(c, p[0], p[1], p[2], p[0] + s.factor_vector * f[0], p[1] + s.factor_vector * f[1],
                p[2] + s.factor_vector * f[2]);
          break;
        case kGraFormaLinea:
          if (e.n >= 2)
            polilinea(c, p, e.n, false);
          else
            punto(c, p);
          // A line holds two vector components per vertex. Zero pairs are skipped to avoid LINE
          // entities of no length, and the height stays that of the vertex.
          for (uint32_t k = 0; k < e.n; ++k)
            if (f[2 * k] != 0 || f[2 * k + 1] != 0)
              linea(c, p[3 * k], p[3 * k + 1], p[3 * k + 2], p[3 * k] + s.factor_vector * f[2 * k],
                    p[3 * k + 1] + s.factor_vector * f[2 * k + 1], p[3 * k + 2]);
          break;
        case kGraFormaElipsoide: {
          punto(c, p);
          double q[72];
          // The centre is passed in ground coordinates, with no origin taken off, so the 36 points
          // can be written as they are.
          plotdraw::elipse(p[0], p[1], f[0], f[1], f[2], s.factor_elipse, q);
          // The ellipse at the centre's height.
          double v[3 * 36];
          for (int k = 0; k < 36; ++k) {
            v[3 * k] = q[2 * k];
            v[3 * k + 1] = q[2 * k + 1];
            v[3 * k + 2] = p[2];
          }
          polilinea(c, v, 36, true);
          break;
        }
        default: break;
      }
      const char* n = gra_nombre(gr, i);
      // The name sits at the element's first point, on the same layer as its geometry.
      if (n != nullptr && estilos.rotulado(e.tipo)) {
        d.par(0, "TEXT");
        d.par(8, c);
        d.xyz(p[0], p[1], p[2]);
        d.real(40, alto_texto);
        d.par(1, texto_dxf(n));
      }
    }
    d.par(0, "ENDSEC");
    d.par(0, "EOF");
    // Individual writes are not checked, so success is known only once closing has reported it.
    if (!d.f.cierra()) {
      grafico::mensaje_no_escribe(ruta, idioma, mensaje, kCapacidadMensajeExporta);
      return kDibujoNoEscribe;
    }
    return kDibujoCorrecto;
  } catch (const std::bad_alloc&) {
    return kDibujoSinMemoria;
  }
}

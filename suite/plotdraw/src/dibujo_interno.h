// The painter of a view: one per drawing call, with the styles of the
// configuration in force and the options of the call.
#pragma once
#include <cairo.h>

#include <unordered_map>
#include <vector>

#include "vista_interna.h"

namespace plotdraw {

// What one stroke batch shares.
struct Trazo {
  uint32_t color;
  float grosor, tamano;
  uint32_t simbolo;
  float alto_texto;
  bool operator==(const Trazo& o) const {
    return color == o.color && grosor == o.grosor && tamano == o.tamano && alto_texto == o.alto_texto;
  }
};

struct Texto {
  double x, y;
  const char* s;
};

class Pintor {
 public:
  // v may be null (styles only: exports without a view); pinta and
  // caja_ventana need one.
  Pintor(const strGra_GraficoCompleto& g, const Gra_Vista* v, const strGra_LinkedOpcionE* opciones);
  // Background and elements of window rectangle r (clipped to the window).
  void pinta(RectVentana r);
  // The window box of element id as drawn (symbols, vectors, names, highlight).
  Caja caja_ventana(uint32_t id);
  bool oculto(uint32_t tipo) const;
  bool rotulado(uint32_t tipo) const;
  const EstiloElemento& estilo(uint32_t tipo);
  uint32_t opcion(uint32_t id) const;
  uint32_t color_fondo() const;
  Trazo trazo(uint32_t id);

 private:
  void elemento(cairo_t* cr, uint32_t id);
  void simbolo(cairo_t* cr, const Trazo& t, double x, double y);
  bool simbolo_directo(const Trazo& t, double x, double y);
  void segmento(cairo_t* cr, double ax, double ay, double bx, double by);
  void vacia(cairo_t* cr);
  bool mismo_lote(uint32_t j, uint32_t i) const;
  static constexpr uint32_t kLote = 256;

  const strGra_GraficoCompleto& g_;
  const Gra_Vista* v_;
  const strGra_Graficoenmemoria* grafico_;
  ConfiguracionGrafico* configuracion_;
  const DatosConfiguracion* datos_ = nullptr;
  double ox_ = 0, oy_ = 0;
  double margen_vector_ = 0, margen_texto_ = 0, margen_simbolo_ = 8;
  std::unordered_map<uint32_t, EstiloElemento> estilos_;
  std::unordered_map<uint32_t, uint32_t> opcion_;
  struct Lote {
    bool activo = false;
    Trazo t{};
    uint64_t caminos = 0;
    uint32_t ultimo = 0;
  } lote_;
  RectVentana recorte_{0, 0, 0, 0};
  bool continua_ = false;  // the path's current point ends the last segment (fin_x_, fin_y_)
  double fin_x_ = 0, fin_y_ = 0;  // the rectangle being drawn (window pixels)
  std::vector<double> puntos_;
  std::vector<Texto> textos_;
};

}  // namespace plotdraw

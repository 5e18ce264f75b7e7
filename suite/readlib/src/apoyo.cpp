// Reader of the control file (docs/formats/apoyo.md): control and check points
// with their individual precisions. Called by the input phase of the block
// adjustment run and by the point-set transformation.
#include <cstring>

#include "entrega.h"
#include "lector.h"

namespace readlib {
namespace {

// Letters X Y Z (control) and x y z (check) -> type bits 0-5; "1" all control, "0" unusable.
bool codigo_punto(std::string_view cod, uint8_t& tipo) {
  // "1" gives 7, the control bits 1 + 2 + 4 together. It is tested before the letter loop, which
  // would refuse a digit.
  if (cod == "1") {
    tipo = 7;
    return true;
  }
  if (cod == "0") {
    tipo = 0;
    return true;
  }
  uint8_t m = 0;
  for (char ch : cod) {
    uint8_t b = ch == 'X' ? 1 : ch == 'Y' ? 2 : ch == 'Z' ? 4 : ch == 'x' ? 8 : ch == 'y' ? 16 : ch == 'z' ? 32 : 0;
    // An unknown letter or a repeated one ends the test: "XYz" gives 1 + 2 + 32 = 35, while "XX"
    // fails at its second letter.
    if (b == 0 || (m & b)) return false;
    m |= b;
  }
  tipo = m;
  // An empty code leaves the mask at 0, which would otherwise pass for the unusable type.
  return !cod.empty();
}

}  // namespace
}  // namespace readlib

using namespace readlib;

BV_EXPORT int32_t lee_ficheroapy(const char16_t* ruta, int32_t* formato, int32_t /*constante*/,
                                 ListaPuntos* puntos, char** pool, ListaTriples* precisiones,
                                 float sigma_planimetrica, float sigma_altimetrica, uint32_t* decimales2) {
  // The lists are emptied before the reading starts, so a failure inside the lambda leaves no old
  // pointers in them.
  if (puntos) *puntos = ListaPuntos{};
  if (pool) *pool = nullptr;
  if (precisiones) *precisiones = ListaTriples{};
  return ejecuta_lector(ruta, [&]() -> int32_t {
    comprueba_formato(formato);
    if (!puntos || !pool || !precisiones) throw FalloArgumento{-1};
    CadenaPuerta contenido;
    VectorPuerta<Linea> lineas;
    if (int32_t r = prepara_lineas(ruta, contenido, lineas)) return r;
    const bool marcado = es_marcado(*formato, lineas, "-pp");

    VectorPuerta<RegistroPunto> pts;
    VectorPuerta<std::string_view> nombres;
    VectorPuerta<float> tabla{1.0f, 1.0f, 1.0f};  // entry 0: no individual values
    uint32_t dec = 0;
    // A plain file has no marker, so its points start at the first line; a marked one waits for
    // "-pp".
    bool en_puntos = !marcado;
    for (const Linea& l : lineas) {
      const auto& t = l.tokens;
      if (es_marca(t[0])) {
        // "-pp" is the one marker accepted, and only in a marked file.
        if (t[0] != "-pp" || !marcado) falla(l, Motivo::kMarcaDesconocida, t[0]);
        if (t.size() > 1) falla(l, Motivo::kSobranValores, t[1]);
        en_puntos = true;
        continue;
      }
      if (!en_puntos) continue;  // free text before the points
      if (t.size() < 4) falla(l, Motivo::kFaltanValores);
      if (!nombre_valido(t[0])) falla(l, Motivo::kNombreInvalido, t[0]);
      cuenta_cabe(l, pts.size());
      RegistroPunto p{};
      double* xyz[3] = {&p.X, &p.Y, &p.Z};
      for (int k = 0; k < 3; ++k) {
        *xyz[k] = numero(l, t[1 + k]);
        uint32_t d = decimales_de(t[1 + k]);
        if (d > dec) dec = d;
      }
      p.tipo = 7;
      size_t i = 4;
      double dummy = 0;
      // In a marked file whatever is not "s" must be the code. A plain line has no "s", so the
      // token is a code only if it is neither a number nor the not-given sign: in "P 10 20 30 XY
      // 0.1 0.1 0.2" XY is the code, while a bare 1 there is read as the first precision.
      if (i < t.size() && (marcado ? t[i] != "s" : !lee_numero(t[i], dummy) && !no_dado(t[i]))) {
        if (!codigo_punto(t[i], p.tipo)) falla(l, Motivo::kCodigoInvalido, t[i]);
        ++i;
      }
      bool con_s = false;
      if (marcado && i < t.size()) {
        if (t[i] != "s") falla(l, Motivo::kSobranValores, t[i]);
        ++i;
        con_s = true;
      } else if (!marcado && i < t.size()) {
        con_s = true;
      }
      if (con_s) {
        // Exactly three precisions must follow, so a line is never accepted with part of them.
        if (t.size() < i + 3) falla(l, Motivo::kFaltanValores);
        if (t.size() > i + 3) falla(l, Motivo::kSobranValores, t[i + 3]);
        cuenta_cabe(l, tabla.size() / 3);
        // The table starts with the three ones of entry 0, so the first point with its own values
        // gets index 3 / 3 = 1 and the next 6 / 3 = 2. The index must be taken before the values
        // are appended.
        p.precision = static_cast<uint32_t>(tabla.size() / 3);
        for (int k = 0; k < 3; ++k) {
          float ap = k < 2 ? sigma_planimetrica : sigma_altimetrica;
          tabla.push_back(no_dado(t[i + k]) ? 1.0f : factor_sigma(readlib::sigma(l, t[i + k]), ap));
        }
      }
      pts.push_back(p);
      nombres.push_back(t[0]);
    }

    Entrega e;
    PoolNombres pn;
    for (size_t i = 0; i < pts.size(); ++i) pts[i].nombre.set_offset(pn.agrega(nombres[i]));
    RegistroPunto* ap = e.copia(pts);
    char* pl = e.pool(pn);
    float* tb = e.copia(tabla);
    // The outputs are written only after every copy has been made, so no list can go out without
    // its pool or table.
    e.confirma();
    *formato = marcado ? kFormatoMarcado : kFormatoColumnas;
    *puntos = ListaPuntos{ap, static_cast<uint32_t>(pts.size()), static_cast<uint32_t>(pts.size())};
    *pool = pl;
    *precisiones = ListaTriples{tb, static_cast<uint32_t>(tabla.size() / 3), static_cast<uint32_t>(tabla.size() / 3)};
    if (decimales2) *decimales2 = dec;
    return 0;
  });
}

// Reader of our camera file (docs/formats/camara.md) into a Camara record.
#include <cmath>
#include <cstring>

#include "distorsion.h"
#include "entrega.h"
#include "lector.h"

using namespace readlib;

namespace {

// memcpy lets the eight bytes land at any offset without alignment or aliasing trouble. Nothing
// checks bounds: offset + 8 must stay inside Camara.
void pon(Camara& cam, size_t offset, double v) { std::memcpy(reinterpret_cast<uint8_t*>(&cam) + offset, &v, 8); }

// Offsets of the relation inside distorsion's bytes of Camara; b and d are the
// record's two scale values.
constexpr size_t kX0 = 0x10, kY0 = 0x18, kA = 0x20, kC = 0x30;
constexpr uint32_t kVersion = 1;

// A value the record keeps in single precision: one beyond its range would
// become infinite, so it is refused.
double flotante(const Linea& l, std::string_view t) {
  // Returns the parsed double, not its rounded form, so callers still cast to float. For example
  // 1e39 fits a double but overflows float to infinity, and is refused.
  double v = numero(l, t);
  if (!std::isfinite(static_cast<float>(v))) falla(l, Motivo::kValorInvalido, t);
  return v;
}

}  // namespace

// Works in three stages: the lines are parsed into locals, the checks that involve several keys
// run after the loop, and the record is then built in cam. *camara receives it in one assignment
// at the end, so a file refused earlier leaves the caller a zeroed camera. Code after a falla call
// relies on that call not returning.
BV_EXPORT int32_t lee_ficheroint_bfpp(const char16_t* ruta, int32_t tipo, Camara* camara, int32_t, int32_t,
                                      char16_t* buffer, int32_t idioma) {
  if (camara != nullptr) std::memset(static_cast<void*>(camara), 0, sizeof(Camara));
  // The camera layer reports into the buffer it is given: route the shared text layer there.
  Globales& g = globales();
  // A full copy of the shared state, put back after the reader has run, so that the caller's own
  // buffer, capacity and language survive this call.
  Globales previo = g;
  g.buffer = buffer;
  g.capacidad = capacidad_de(0);
  g.idioma = idioma_de(idioma);
  int32_t r = ejecuta_lector(ruta, [&]() -> int32_t {
    if (tipo != kTipoCamaraTexto) throw FalloArgumento{tipo};
    if (camara == nullptr) throw FalloArgumento{-1};
    CadenaPuerta contenido;
    VectorPuerta<Linea> lineas;
    if (int32_t rr = prepara_lineas(ruta, contenido, lineas)) return rr;
    Camara cam{};
    // NAN marks a value the file has not given, which the finite tests after the loop detect. xp
    // and yp may be left out and are then 0.
    double c = NAN, xp = 0, yp = 0, radio = NAN;
    // The identity relation. It is stored even without a "medida" or "pixel" line, but then
    // kCamaraMedida stays unset.
    RelacionMedida rel{0, 0, 1, 0, 0, 1};
    bool medida = false, area = false;
    double ax[4] = {};
    double k[3] = {}, p[2] = {};
    int nk = 0, np = 0;
    // One bit per key already seen, at the key's index in kClaves. It catches repeats and later
    // tells which model the file describes.
    uint32_t vistas = 0;
    // Points into lineas, so that an error found after the loop can still name its line; lineas
    // must not change meanwhile.
    const Linea* linea_terminos = nullptr;
    // The self-calibration model: radius, radial kind, general form, masks and terms.
    double radio_autocal = NAN;
    int tipo_radial = 0, forma_general = 0;
    uint32_t mascaras[4] = {0, 0, 0, 0};
    float terminos[4][kTerminosPorArray] = {};
    bool incremento = false;
    const Linea* linea_autocal = nullptr;
    for (const Linea& l : lineas) {
      const auto& t = l.tokens;
      // t[0] is read unchecked: a line without tokens must not reach this loop.
      std::string_view clave = t[0];
      if (clave == "-camara") {
        if (t.size() > 1) falla(l, Motivo::kSobranValores, t[1]);
        continue;
      }
      if (es_marca(clave)) falla(l, Motivo::kMarcaDesconocida, clave);
      // The position in this table is the case number of the switch, and "t0" to "t3" must stay at
      // 10 to 13 because the array index is taken as id - 10. A new key also needs the loop limit
      // of 14 raised.
      static constexpr std::string_view kClaves[] = {"c",  "pp", "medida", "pixel", "area", "radio", "k",
                                                     "p",  "autocal", "incremento", "t0", "t1", "t2", "t3"};
      int id = -1;
      for (int i = 0; i < 14; ++i)
        if (clave == kClaves[i]) id = i;
      if (id < 0) falla(l, Motivo::kClaveDesconocida, clave);
      uint32_t bit = 1u << (id == 3 ? 2 : id);  // "medida" and "pixel" give the same relation
      if (vistas & bit) falla(l, Motivo::kClaveRepetida, clave);
      vistas |= bit;
      // Counts the values without the key itself. With too many, the first surplus one is at
      // t[maximo + 1].
      auto n_valores = [&](size_t minimo, size_t maximo) {
        if (t.size() - 1 < minimo) falla(l, Motivo::kFaltanValores);
        if (t.size() - 1 > maximo) falla(l, Motivo::kSobranValores, t[maximo + 1]);
      };
      switch (id) {
        case 0:
          n_valores(1, 1);
          c = numero(l, t[1]);
          // Zero alone is refused here; a negative distance is accepted.
          if (!(c != 0)) falla(l, Motivo::kValorInvalido, t[1]);
          break;
        case 1:
          n_valores(2, 2);
          xp = numero(l, t[1]);
          yp = numero(l, t[2]);
          break;
        case 2: {
          n_valores(6, 6);
          double v[6];
          for (int i = 0; i < 6; ++i) v[i] = numero(l, t[1 + i]);
          rel = {v[0], v[1], v[2], v[3], v[4], v[5]};
          // A zero determinant would map the image plane onto a line or a point, so the relation
          // could not be inverted. The negated comparison also refuses a NaN.
          if (!(std::fabs(rel.a * rel.d - rel.b * rel.c) > 0)) falla(l, Motivo::kRelacionSingular);
          medida = true;
          break;
        }
        case 3: {
          n_valores(3, 3);
          double paso = numero(l, t[1]), ncol = numero(l, t[2]), nfil = numero(l, t[3]);
          if (!(paso > 0) || !(ncol > 0) || !(nfil > 0)) falla(l, Motivo::kValorInvalido);
          // Puts the origin at the image centre and turns rows, which grow downwards, into y
          // upwards. With paso 0.01, 6000 columns and 4000 rows, x0 = -30 and y0 = 20: pixel (0,
          // 0) gives (-30, 20) and pixel (3000, 2000) gives (0, 0).
          rel = {-ncol * paso / 2, nfil * paso / 2, paso, 0, 0, -paso};
          medida = true;
          break;
        }
        case 4:
          n_valores(4, 4);
          for (int i = 0; i < 4; ++i) ax[i] = flotante(l, t[1 + i]);
          // The values come as lower and upper limit of one axis, then of the other; an area of
          // zero width or height is refused.
          if (!(ax[1] > ax[0]) || !(ax[3] > ax[2])) falla(l, Motivo::kAreaInvalida);
          area = true;
          break;
        case 5:
          n_valores(1, 1);
          radio = flotante(l, t[1]);
          if (!(radio > 0)) falla(l, Motivo::kValorInvalido, t[1]);
          break;
        case 6:
          n_valores(1, 3);
          nk = static_cast<int>(t.size() - 1);
          for (int i = 0; i < nk; ++i) k[i] = flotante(l, t[1 + i]);
          linea_terminos = &l;
          break;
        case 7:
          n_valores(2, 2);
          np = 2;
          for (int i = 0; i < 2; ++i) p[i] = flotante(l, t[1 + i]);
          linea_terminos = &l;
          break;
        case 8: {
          n_valores(3, 3);
          radio_autocal = flotante(l, t[1]);
          double tr = numero(l, t[2]), fg = numero(l, t[3]);
          if (!(radio_autocal > 0)) falla(l, Motivo::kValorInvalido, t[1]);
          // Compared as doubles before the cast to int, so 1.5 is refused instead of being cut to
          // 1.
          if (tr != 1 && tr != 2) falla(l, Motivo::kValorInvalido, t[2]);
          if (fg != 0 && fg != 1 && fg != 2) falla(l, Motivo::kValorInvalido, t[3]);
          tipo_radial = static_cast<int>(tr);
          forma_general = static_cast<int>(fg);
          linea_autocal = &l;
          break;
        }
        case 9: {
          n_valores(1, 1);
          double v = numero(l, t[1]);
          if (v != 0 && v != 1) falla(l, Motivo::kValorInvalido, t[1]);
          incremento = v == 1;
          break;
        }
        default: {
          // tM MASK v...: mask M's bits, then one coefficient per set bit from bit 0 up.
          int m = id - 10;
          n_valores(1, 1 + kTerminosPorArray);
          double mv = numero(l, t[1]);
          // The range is tested before the conversion, since turning an out-of-range double into
          // uint32_t is undefined.
          if (!(mv >= 1 && mv < 65536 && mv == std::floor(mv))) falla(l, Motivo::kTerminoInvalido, t[1]);
          uint32_t mascara = static_cast<uint32_t>(mv);
          size_t bits = static_cast<size_t>(__builtin_popcount(mascara));
          if (t.size() - 2 < bits) falla(l, Motivo::kFaltanValores);
          if (t.size() - 2 > bits) falla(l, Motivo::kSobranValores, t[2 + bits]);
          size_t j = 2;
          // j advances on set bits alone. With "t1 5 0.1 0.2", mask 5 has bits 0 and 2, so 0.1
          // goes to terminos[1][0] and 0.2 to terminos[1][2].
          for (uint32_t b = 0; b < kTerminosPorArray; ++b)
            if (mascara & (1u << b)) terminos[m][b] = static_cast<float>(flotante(l, t[j++]));
          mascaras[m] = mascara;
          // Keeps the first term line for the error about terms without "autocal"; an "autocal"
          // line further down replaces it.
          if (linea_autocal == nullptr) linea_autocal = &l;
          break;
        }
      }
    }
    if (!std::isfinite(c)) {
      Linea ultima;
      ultima.numero = lineas.empty() ? 1 : lineas.back().numero;
      falla(ultima, Motivo::kSinDistancia);
    }
    // K and P apply to coordinates divided by the radius, so they mean nothing without it. A
    // radius without terms is accepted.
    if ((nk || np) && !std::isfinite(radio)) falla(*linea_terminos, Motivo::kRadioNecesario);
    bool hay_autocal = (vistas & (1u << 8)) != 0;
    bool hay_terminos_autocal = (vistas & (0xFu << 10)) != 0;
    // One model per camera: the file's K and P terms, or the self-calibration's.
    if (hay_autocal && (nk || np)) falla(*linea_autocal, Motivo::kTerminoInvalido, "autocal");
    if (hay_terminos_autocal && !hay_autocal) falla(*linea_autocal, Motivo::kRadioNecesario);

    Entrega e;
    std::memcpy(cam.propio0, &kVersion, sizeof(kVersion));
    cam.c = c;
    cam.xp = xp;
    cam.yp = yp;
    pon(cam, kX0, rel.x0);
    pon(cam, kY0, rel.y0);
    pon(cam, kA, rel.a);
    cam.escala1 = rel.b;
    pon(cam, kC, rel.c);
    cam.escala2 = rel.d;
    if (medida) cam.marcas |= kCamaraMedida;
    if (area) {
      // Four limits with keys 1 to 4, plus a zeroed fifth entry whose key 0 ends the list for code
      // that walks it.
      cam.area = static_cast<EntradaAreaCamara*>(e.bloque(5 * sizeof(EntradaAreaCamara)));
      std::memset(static_cast<void*>(cam.area), 0, 5 * sizeof(EntradaAreaCamara));
      for (int i = 0; i < 4; ++i) {
        cam.area[i].clave = static_cast<uint64_t>(i + 1);
        cam.area[i].valor = static_cast<float>(ax[i]);
      }
      cam.marcas |= kCamaraArea;
    }
    cam.autocalibracion.radio = std::isfinite(radio) ? static_cast<float>(radio) : 0.0f;
    if (nk) {
      float* a = static_cast<float*>(e.bloque(kTerminosPorArray * sizeof(float)));
      // The block has full length and zeros after the given terms, because calcula_distorsion
      // reads three K values even if the file gave one.
      std::memset(a, 0, kTerminosPorArray * sizeof(float));
      for (int i = 0; i < nk; ++i) a[i] = static_cast<float>(k[i]);
      cam.terminos[0] = a;
      // Sets the lowest nk bits: two coefficients give (1 << 2) - 1 = 3.
      cam.autocalibracion.mascaras[0] = (1u << nk) - 1;
      cam.marcas |= kCamaraRadial;
    }
    if (np) {
      float* a = static_cast<float*>(e.bloque(kTerminosPorArray * sizeof(float)));
      std::memset(a, 0, kTerminosPorArray * sizeof(float));
      a[0] = static_cast<float>(p[0]);
      a[1] = static_cast<float>(p[1]);
      cam.terminos[1] = a;
      cam.autocalibracion.mascaras[1] = 3;
      cam.marcas |= kCamaraDescentrado;
    }
    if (incremento) cam.marcas |= kCamaraPuntoAjustado;
    if (hay_autocal) {
      // Replaces the value of a "radio" line, which may stand beside "autocal" when there are no K
      // or P terms.
      cam.autocalibracion.radio = static_cast<float>(radio_autocal);
      cam.autocalibracion.tipo_radial = static_cast<uint8_t>(tipo_radial);
      cam.autocalibracion.forma_general = static_cast<uint8_t>(forma_general);
      for (int m = 0; m < 4; ++m) {
        // An array the file did not give keeps a null pointer and an unset mark.
        if (mascaras[m] == 0) continue;
        float* a = static_cast<float*>(e.bloque(kTerminosPorArray * sizeof(float)));
        std::memcpy(a, terminos[m], kTerminosPorArray * sizeof(float));
        cam.terminos[m] = a;
        cam.autocalibracion.mascaras[m] = mascaras[m];
        // Marks 8, 16, 32 and 64 for arrays 0 to 3, the same bits combina_internas tests.
        cam.marcas |= 8u << m;
      }
    }
    // The blocks are confirmed once nothing else can be refused; the copy that follows hands their
    // pointers to the caller.
    e.confirma();
    *camara = cam;
    return 0;
  });
  g = previo;
  return r;
}

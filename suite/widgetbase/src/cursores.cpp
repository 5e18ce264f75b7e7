// Black-and-white cursors and icons from one byte per pixel, and the
// interface font descriptor and its display font.
#include <map>
#include <tuple>
#include <mutex>
#include <string>
#include <vector>

#include "widgetbase.h"

extern "C" {
WB_CLASE FuenteInterfaz BV_Font_mssans = {u"DejaVu Sans", 11, 400};
}

namespace {
constexpr uint32_t kNegro = 0xFF000000u, kBlanco = 0xFFFFFFFFu;
constexpr uint32_t kLadoMaximo = 256;

// The checks and the pixel buffer both cursor builders share: 0 with px sized
// to the image, 1 for an image a cursor cannot take, -2 without memory.
template <class Imagen>
int prepara(NativeCursor* c, const Imagen* im, std::vector<uint32_t>& px) {
  if (!c) return 1;
  c->h = nullptr;
  if (!im || !im->bytes || im->ancho == 0 || im->alto == 0 || im->ancho > kLadoMaximo || im->alto > kLadoMaximo)
    return 1;
  try {
    px.resize(size_t(im->ancho) * im->alto);
  } catch (...) {
    return -2;
  }
  return 0;
}

}  // namespace

BV_EXPORT int makeCursorBN(NativeCursor* c, const _CursorBN* im) {
  std::vector<uint32_t> px;
  if (int r = prepara(c, im, px)) return r;
  for (size_t i = 0; i < px.size(); ++i) {
    switch (im->bytes[i]) {
      case 0: px[i] = kBlanco; break;
      case 1: px[i] = kNegro; break;
      case 3: px[i] = kNegro; break;  // inverted: black is what an ARGB cursor can show
      default: px[i] = 0; break;
    }
  }
  c->h = bv_crea_cursor_argb(int(im->ancho), int(im->alto), int(im->x_activo), int(im->y_activo), px.data());
  return c->h ? 0 : -2;
}

BV_EXPORT int makeCursorBN_Bitmap(NativeCursor* c, const Bitmap* im) {
  std::vector<uint32_t> px;
  if (int r = prepara(c, im, px)) return r;
  for (size_t i = 0; i < px.size(); ++i) px[i] = im->bytes[i] == 1 ? kNegro : 0;
  c->h = bv_crea_cursor_argb(int(im->ancho), int(im->alto), 0, 0, px.data());
  return c->h ? 0 : -2;
}

BV_EXPORT void destroyCursor(NativeCursor* c) {
  if (!c || !c->h) return;
  DestroyCursor(c->h);
  c->h = nullptr;
}

BV_EXPORT HFONT fuente_de(const FuenteInterfaz* f) {
  if (!f) f = &BV_Font_mssans;
  static std::mutex cerrojo;
  static auto* hechas = new std::map<std::tuple<std::u16string, int, int>, HFONT>;
  std::lock_guard<std::mutex> l(cerrojo);
  const auto clave = std::make_tuple(std::u16string(f->familia ? f->familia : u""), f->alto, f->peso);
  auto it = hechas->find(clave);
  if (it != hechas->end()) return it->second;
  HFONT h = CreateFontW(-f->alto, 0, 0, 0, f->peso, 0, 0, 0, 0, 0, 0, 0, 0, f->familia);
  if (h) hechas->emplace(clave, h);
  return h;
}

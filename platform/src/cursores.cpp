// Cursors and icons: monochrome planes, ARGB images, the stock shapes, our
// .cur reader, and their toolkit cursors and images (made on first use, so a
// cursor can be built before the display is open).
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fondo.h"

using namespace bvplataforma;

// Holds cursors and icons as top-down ARGB pixels and turns them into GDK objects when they are
// first needed. The constructors all go through nuevo, which sets the size limits, and then fill
// argb from an array, from two bit planes or from a .cur file. Stock cursors take another path:
// they are static objects with only a name and no pixels, so functions that need pixels refuse
// them. The GDK objects are cached in the cursor and lent to callers, and DestroyCursor drops
// them.
struct BVCursor {
  int ancho = 0, alto = 0, x_activo = 0, y_activo = 0;
  // For a cursor from nuevo this holds exactly ancho * alto values.
  std::vector<uint32_t> argb;   // top row first
  const char* nombre_serie = nullptr;  // a stock cursor (never destroyed)
  GdkCursor* gdk = nullptr;
  GdkPixbuf* pixbuf = nullptr;
};

namespace {

constexpr uint32_t kNegro = 0xFF000000u, kBlanco = 0xFFFFFFFFu;
constexpr int kLadoMaximo = 256;

// Gives a fully transparent image, or null for a bad size or lack of memory; no exception leaves
// it.
HCURSOR nuevo(int w, int h, int hx, int hy) {
  if (w <= 0 || h <= 0 || w > kLadoMaximo || h > kLadoMaximo) return nullptr;
  auto* c = new (std::nothrow) BVCursor;
  if (!c) return nullptr;
  try {
    c->argb.assign(size_t(w) * size_t(h), 0);
  } catch (...) {
    delete c;
    return nullptr;
  }
  c->ancho = w;
  c->alto = h;
  // Keeps the hot spot inside the image: 40 in a width of 32 becomes 31. The size check above
  // ensures that the range is not empty.
  c->x_activo = std::clamp(hx, 0, w - 1);
  c->y_activo = std::clamp(hy, 0, h - 1);
  return c;
}

// The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
bool bit(const unsigned char* plano, size_t paso_fila, int x, int y) {
  return (plano[size_t(y) * paso_fila + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened before its shift, since moving it 24 places as a signed int could
// overflow.
uint32_t u32(const unsigned char* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// The first image of a .cur file in memory; null when it is not one we read.
HCURSOR lee_cur(const std::vector<unsigned char>& d) {
  const size_t n = d.size();
  if (n < 6 + 16 || u16(&d[0]) != 0 || u16(&d[2]) != 2 || u16(&d[4]) == 0) return nullptr;
  const unsigned char* e = &d[6];
  // A side is stored in one byte, where 0 means 256.
  const int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
  const int hx = u16(e + 4), hy = u16(e + 6);
  const uint32_t bytes = u32(e + 8), desde = u32(e + 12);
  // The order matters: once desde <= n is known, n - desde cannot wrap around.
  if (desde > n || bytes > n - desde || bytes < 40) return nullptr;
  const unsigned char* b = &d[desde];
  const uint32_t tam_cab = u32(b);
  const int32_t bw = int32_t(u32(b + 4)), bh = int32_t(u32(b + 8));
  const uint16_t planos = u16(b + 12), bpp = u16(b + 14);
  const uint32_t compresion = u32(b + 16);
  uint32_t colores = u32(b + 32);
  // The height in the header covers the colour rows and the mask rows together, hence twice h.
  if (tam_cab != 40 || bw != w || bh != 2 * h || planos != 1 || compresion != 0) return nullptr;
  if (bpp != 1 && bpp != 32) return nullptr;
  if (bpp == 1 && (colores == 0 || colores > 2)) colores = 2;
  if (bpp == 32) colores = 0;
  // Rows are padded to 4 bytes. A 32x32 image at 1 bit with two colours has 4-byte rows, colours
  // at 48 and mask at 176, and needs 304 bytes.
  const size_t paleta = 40, fila_xor = (size_t(w) * bpp + 31) / 32 * 4, fila_and = (size_t(w) + 31) / 32 * 4;
  const size_t xor_desde = paleta + colores * 4, and_desde = xor_desde + fila_xor * size_t(h);
  // This one check covers every read below, for the palette, the colour rows and the mask.
  if (and_desde + fila_and * size_t(h) > bytes) return nullptr;
  HCURSOR c = nuevo(w, h, hx, hy);
  if (!c) return nullptr;
  // Some 32-bit images leave alpha at zero throughout and would come out invisible. If no pixel
  // has alpha, the mask decides between 0 and 255.
  bool alfa = false;
  if (bpp == 32)
    for (int y = 0; y < h && !alfa; ++y)
      for (int x = 0; x < w; ++x)
        if (b[xor_desde + fila_xor * size_t(y) + size_t(x) * 4 + 3]) {
          alfa = true;
          break;
        }
  for (int y = 0; y < h; ++y) {
    const int fila = h - 1 - y;  // bottom-up rows
    for (int x = 0; x < w; ++x) {
      const bool mascara = bit(b + and_desde, fila_and, x, fila);
      uint32_t p;
      if (bpp == 32) {
        const unsigned char* q = b + xor_desde + fila_xor * size_t(fila) + size_t(x) * 4;
        const uint32_t a = alfa ? q[3] : (mascara ? 0u : 255u);
        p = a << 24 | uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
        // Transparent pixels lose their colour, so that they are all plain zero.
        if (a == 0) p = 0;
      } else {
        const int i = bit(b + xor_desde, fila_xor, x, fila);
        const unsigned char* q = b + paleta + size_t(i) * 4;
        const uint32_t rgb = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
        if (!mascara) p = 0xFF000000u | rgb;
        else p = rgb ? kNegro : 0;  // inverted pixels are shown black
      }
      c->argb[size_t(y) * size_t(w) + size_t(x)] = p;
    }
  }
  return c;
}

}  // namespace

BV_EXPORT HCURSOR bv_crea_cursor_argb(int ancho, int alto, int x_activo, int y_activo, const uint32_t* argb) {
  if (!argb) return nullptr;
  HCURSOR c = nuevo(ancho, alto, x_activo, y_activo);
  // Safe to copy whole, because argb has the size that nuevo accepted; the caller must supply
  // ancho * alto values.
  if (c) std::memcpy(c->argb.data(), argb, c->argb.size() * 4);
  return c;
}

BV_EXPORT HCURSOR CreateCursor(HINSTANCE, int hx, int hy, int w, int h, const void* y_plano, const void* o_plano) {
  if (!y_plano || !o_plano) return nullptr;
  HCURSOR c = nuevo(w, h, hx, hy);
  if (!c) return nullptr;
  // Rows of these planes are padded to 16 bits: a width of 20 takes 4 bytes.
  const size_t paso = (size_t(w) + 15) / 16 * 2;
  const auto* a = static_cast<const unsigned char*>(y_plano);
  const auto* o = static_cast<const unsigned char*>(o_plano);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool ba = bit(a, paso, x, y), bo = bit(o, paso, x, y);
      // First plane 0 gives black or white by the second plane. First plane 1 gives transparent,
      // or black where the second would invert the screen.
      c->argb[size_t(y) * size_t(w) + size_t(x)] = ba ? (bo ? kNegro : 0u) : (bo ? kBlanco : kNegro);
    }
  return c;
}

BV_EXPORT HCURSOR LoadCursorW(HINSTANCE instancia, const char16_t* nombre) {
  if (instancia) return nullptr;
  // Shared by all callers, so loading the same shape twice returns the same handle.
  static BVCursor flecha, texto, espera, cruz, mano;
  struct Serie {
    uintptr_t id;
    BVCursor* c;
    const char* nombre;
  } const serie[] = {{32512, &flecha, "default"}, {32513, &texto, "text"}, {32514, &espera, "wait"},
                     {32515, &cruz, "crosshair"}, {32649, &mano, "pointer"}};
  for (const auto& s : serie)
    if (reinterpret_cast<uintptr_t>(nombre) == s.id) {
      s.c->nombre_serie = s.nombre;
      return s.c;
    }
  return nullptr;
}

BV_EXPORT HCURSOR LoadCursorFromFileW(const char16_t* ruta) {
  if (!ruta || !*ruta) return nullptr;
  const std::string r = utf8(std::u16string(ruta));
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(r.c_str(), "rb"), std::fclose);
  if (!f) return nullptr;
  std::vector<unsigned char> d;
  unsigned char trozo[4096];
  size_t k;
  // A read error ends the loop like the end of the file, and lee_cur then judges whatever was
  // read.
  while ((k = std::fread(trozo, 1, sizeof trozo, f.get())) > 0) {
    if (d.size() + k > (1u << 20)) return nullptr;  // no cursor file is this large
    d.insert(d.end(), trozo, trozo + k);
  }
  return lee_cur(d);
}

BV_EXPORT BOOL DestroyCursor(HCURSOR c) {
  if (!c) return FALSE;
  // Stock cursors are static, so deleting one would be an error; the call just reports success.
  if (c->nombre_serie) return TRUE;
  if (c->gdk) g_object_unref(c->gdk);
  if (c->pixbuf) g_object_unref(c->pixbuf);
  delete c;
  return TRUE;
}

BV_EXPORT BOOL bv_imagen_cursor(HCURSOR c, int* w, int* h, int* hx, int* hy, uint32_t* pixeles, size_t capacidad) {
  if (!c || c->nombre_serie) return FALSE;
  if (w) *w = c->ancho;
  if (h) *h = c->alto;
  if (hx) *hx = c->x_activo;
  if (hy) *hy = c->y_activo;
  if (pixeles) {
    // The capacity is in pixels, not bytes. The sizes are already written by now, so a caller can
    // ask with null pixeles first and then allocate.
    if (capacidad < c->argb.size()) return FALSE;
    std::memcpy(pixeles, c->argb.data(), c->argb.size() * 4);
  }
  return TRUE;
}

namespace bvplataforma {

// The result belongs to the cursor and lasts until DestroyCursor; a caller that keeps it longer
// needs its own reference.
void* pixbuf_de(HCURSOR c) {
  if (!c || c->nombre_serie) return nullptr;
  if (!c->pixbuf) {
    c->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, c->ancho, c->alto);
    if (!c->pixbuf) return nullptr;
    // A row may be longer than four bytes per pixel, so rows are found by the stride.
    const int paso = gdk_pixbuf_get_rowstride(c->pixbuf);
    guchar* d = gdk_pixbuf_get_pixels(c->pixbuf);
    for (int y = 0; y < c->alto; ++y)
      for (int x = 0; x < c->ancho; ++x) {
        const uint32_t p = c->argb[size_t(y) * size_t(c->ancho) + size_t(x)];
        guchar* q = d + y * paso + x * 4;
        // From ARGB to bytes in RGBA order: 0x80FF4020 becomes FF 40 20 80.
        q[0] = guchar(p >> 16);
        q[1] = guchar(p >> 8);
        q[2] = guchar(p);
        q[3] = guchar(p >> 24);
      }
  }
  return c->pixbuf;
}

void* cursor_gdk(HCURSOR c) {
  GdkDisplay* d = gdk_display_get_default();
  // Nothing is cached without a display, so a later call can still succeed.
  if (!d) return nullptr;
  // A null cursor means a hidden pointer, served by one shared blank cursor.
  if (!c) {
    static GdkCursor* oculto = gdk_cursor_new_for_display(d, GDK_BLANK_CURSOR);
    return oculto;
  }
  if (!c->gdk) {
    if (c->nombre_serie) {
      // If the theme lacks the name the result is null, and the next call tries again.
      c->gdk = gdk_cursor_new_from_name(d, c->nombre_serie);
    } else if (auto* pb = static_cast<GdkPixbuf*>(pixbuf_de(c))) {
      c->gdk = gdk_cursor_new_from_pixbuf(d, pb, c->x_activo, c->y_activo);
    }
  }
  return c->gdk;
}

}  // namespace bvplataforma

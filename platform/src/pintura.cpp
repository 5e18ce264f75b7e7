// Painting: invalid areas and WM_PAINT, device contexts over each window's
// backing surface (cairo), brushes and fonts, FillRect, text, and the 32-bit
// DIB output. What is drawn is shown by the back end (fondo_expone).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "fondo.h"

using namespace bvplataforma;

// Brushes and fonts share this type, and tipo tells which fields count. GetStockObject fills the
// first four by position, so their order matters.
struct BVObjetoGdi {
  enum Tipo { pincel, fuente } tipo = pincel;
  // Marks the static stock objects, which DeleteObject must not free.
  bool de_serie = false;
  bool nulo = false;       // NULL_BRUSH
  COLORREF color = 0;
  std::string familia = "DejaVu Sans";
  double tamano = 12.0;    // pixels (em size)
  // Drawn as bold from 600 upwards, otherwise as normal.
  int peso = 400;
};

// Made by BeginPaint or GetDC and freed, along with its cairo context, by ReleaseDC.
struct BVContexto {
  HWND hwnd = nullptr;
  cairo_t* cr = nullptr;
  bool de_pintura = false;
  RECT sucio{0, 0, 0, 0};  // what was drawn, client coordinates
  // Not owned: a font must stay alive for as long as it is selected here.
  HGDIOBJ fuente = nullptr;
  UINT alineacion = TA_LEFT | TA_TOP;
  int modo_fondo = OPAQUE;
  COLORREF color_texto = 0;
  COLORREF color_fondo = 0xFFFFFF;
};

namespace {

// Grows the dirty area to the box around both rectangles: (0,0,10,10) and (20,5,30,15) give
// (0,0,30,15). Empty rectangles are skipped, since merging one would stretch the box towards its
// corner.
void ensucia(HDC dc, const RECT& r) {
  RECT& s = dc->sucio;
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (s.right <= s.left || s.bottom <= s.top) {
    s = r;
  } else {
    s.left = std::min(s.left, r.left);
    s.top = std::min(s.top, r.top);
    s.right = std::max(s.right, r.right);
    s.bottom = std::max(s.bottom, r.bottom);
  }
}

void fuente_color(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Returns null for a window without a drawing surface, such as one holding a toolkit control.
// guarda receives the reference that keeps the window alive while the caller uses the plain
// pointer.
Lienzo* lienzo_de(HWND hwnd, std::shared_ptr<Ventana>* guarda) {
  auto v = ventana(hwnd);
  if (!v || !v->lienzo || !v->lienzo->superficie || !v->lienzo->contenedor) return nullptr;
  if (guarda) *guarda = v;
  return v->lienzo;
}

// Changes edges into origin and size, with inverted edges giving size 0: (5,5,2,9) becomes width 0
// and height 4.
cairo_rectangle_int_t rect_cairo(const RECT& r) {
  return cairo_rectangle_int_t{r.left, r.top, std::max(0, r.right - r.left), std::max(0, r.bottom - r.top)};
}

HDC nuevo_contexto(HWND hwnd, Lienzo* l) {
  auto* dc = new (std::nothrow) BVContexto;
  if (!dc) return nullptr;
  dc->hwnd = hwnd;
  // cairo keeps its own reference to the surface until cairo_destroy.
  dc->cr = cairo_create(l->superficie);
  dc->fuente = GetStockObject(DEFAULT_GUI_FONT);
  dc->color_texto = GetSysColor(COLOR_WINDOWTEXT);
  return dc;
}

}  // namespace

namespace bvplataforma {

// Each window is listed once, however many areas are invalidated. Takes cerrojo(), so the caller
// must not hold it.
void anota_pintura(Cola& cola, HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  if (std::find(cola.por_pintar.begin(), cola.por_pintar.end(), hwnd) == cola.por_pintar.end())
    cola.por_pintar.push_back(hwnd);
}

void olvida_pintura(Cola& cola, HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  std::erase(cola.por_pintar, hwnd);
}

// With cerrojo() held.
bool toma_pintura(Cola& cola, HWND filtro, MSG* msg) {
  // The window found stays in the list, so WM_PAINT comes back until BeginPaint runs or
  // ValidateRect clears the last invalid area.
  for (HWND h : cola.por_pintar) {
    if (filtro && filtro != BV_SOLO_MENSAJES_HILO && filtro != h) continue;
    if (filtro == BV_SOLO_MENSAJES_HILO) return false;
    *msg = mensaje_de(h, WM_PAINT, 0, 0);
    return true;
  }
  return false;
}

}  // namespace bvplataforma

BV_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL borrar) {
  auto v = ventana(hwnd);
  if (!v || !v->clase) return FALSE;
  Lienzo* l = v->lienzo;
  if (!l) return FALSE;
  if (!l->superficie) {
    // A control paints itself: ask the toolkit to draw it again.
    RECT r{0, 0, v->rect.right - v->rect.left, v->rect.bottom - v->rect.top};
    fondo_expone(*v, rect ? *rect : r);
    return TRUE;
  }
  // v->rect is moved to the origin to get client coordinates.
  RECT todo{0, 0, v->rect.right - v->rect.left, v->rect.bottom - v->rect.top};
  RECT r = rect ? *rect : todo;
  // Clips to the client area: in a 100 by 50 window, (-10,40,30,80) becomes (0,40,30,50).
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min(r.right, todo.right);
  r.bottom = std::min(r.bottom, todo.bottom);
  // An area wholly outside counts as success but queues no painting.
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  const cairo_rectangle_int_t c = rect_cairo(r);
  cairo_region_union_rectangle(l->invalida, &c);
  // Only ever raised here, so a later call without borrar does not cancel an erase already
  // requested.
  if (borrar) l->borrar = true;
  anota_pintura(*v->dueno, hwnd);
  return TRUE;
}

BV_EXPORT BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::shared_ptr<Ventana> v;
  Lienzo* l = lienzo_de(hwnd, &v);
  if (!l) return FALSE;
  // A null rect validates everything by swapping in an empty region.
  if (!rect) {
    cairo_region_destroy(l->invalida);
    l->invalida = cairo_region_create();
  } else {
    const cairo_rectangle_int_t c = rect_cairo(*rect);
    cairo_region_subtract_rectangle(l->invalida, &c);
  }
  // The pending WM_PAINT and the erase request are dropped only when no invalid area is left.
  if (cairo_region_is_empty(l->invalida)) {
    l->borrar = false;
    olvida_pintura(*v->dueno, hwnd);
  }
  return TRUE;
}

// Reports the box around the region, which may include valid parts, and leaves the region
// untouched.
BV_EXPORT BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  Lienzo* l = lienzo_de(hwnd, nullptr);
  if (!l) return FALSE;
  cairo_rectangle_int_t e;
  cairo_region_get_extents(l->invalida, &e);
  if (rect) *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  return !cairo_region_is_empty(l->invalida);
}

BV_EXPORT BOOL UpdateWindow(HWND hwnd) {
  Lienzo* l = lienzo_de(hwnd, nullptr);
  if (!l) return FALSE;
  // Sends WM_PAINT directly instead of waiting for the queue to run out of posted messages, and
  // returns once it has been handled.
  if (!cairo_region_is_empty(l->invalida)) SendMessageA(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BV_EXPORT HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  std::shared_ptr<Ventana> v;
  Lienzo* l = lienzo_de(hwnd, &v);
  if (!l || !ps) return nullptr;
  std::memset(ps, 0, sizeof *ps);
  HDC dc = nuevo_contexto(hwnd, l);
  if (!dc) return nullptr;
  dc->de_pintura = true;
  // The region is taken out and replaced by an empty one before any drawing, so an InvalidateRect
  // made while painting is kept for a new WM_PAINT.
  cairo_region_t* region = l->invalida;
  l->invalida = cairo_region_create();
  const bool borrar = l->borrar;
  l->borrar = false;
  olvida_pintura(*v->dueno, hwnd);
  cairo_rectangle_int_t e;
  cairo_region_get_extents(region, &e);
  ps->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
  // The clip is built from the separate rectangles, not from their bounding box. With none, the
  // path is empty and the clip lets nothing be drawn.
  for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(region, i, &r);
    cairo_rectangle(dc->cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(dc->cr);
  cairo_region_destroy(region);
  ps->hdc = dc;
  // The whole box counts as drawn from the start, so ReleaseDC shows it even if the procedure
  // paints nothing.
  ensucia(dc, ps->rcPaint);
  // Sent after clipping, so the erase touches only the invalid area. A result of 0 means nobody
  // erased, and fErase then leaves that to the caller.
  ps->fErase = borrar ? (SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) : FALSE;
  return dc;
}

BV_EXPORT BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps || !ps->hdc) return FALSE;
  // Shows what was drawn and deletes the context; ps->hdc must not be used afterwards.
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

// Unlike BeginPaint, sets no clip and leaves the invalid region alone. Each context needs its own
// ReleaseDC.
BV_EXPORT HDC GetDC(HWND hwnd) {
  Lienzo* l = lienzo_de(hwnd, nullptr);
  return l ? nuevo_contexto(hwnd, l) : nullptr;
}

BV_EXPORT int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  // The window may be gone by now; the context is still freed, just without showing anything.
  auto v = ventana(dc->hwnd);
  cairo_destroy(dc->cr);
  // Comes after cairo_destroy, when this context has finished drawing. With a different hwnd the
  // context is freed but its dirty area is not shown.
  if (v && v->lienzo && dc->hwnd == hwnd) fondo_expone(*v, dc->sucio);
  delete dc;
  return 1;
}

// ---- Objects ------------------------------------------------------------------

BV_EXPORT HGDIOBJ GetStockObject(int cual) {
  // Static objects, so each index gives the same pointer on every call and SelectObject results
  // can be compared.
  static BVObjetoGdi blanco{BVObjetoGdi::pincel, true, false, 0xFFFFFF};
  static BVObjetoGdi gris_claro{BVObjetoGdi::pincel, true, false, 0xC0C0C0};
  static BVObjetoGdi gris{BVObjetoGdi::pincel, true, false, 0x808080};
  static BVObjetoGdi gris_oscuro{BVObjetoGdi::pincel, true, false, 0x404040};
  static BVObjetoGdi negro{BVObjetoGdi::pincel, true, false, 0x000000};
  static BVObjetoGdi nulo{BVObjetoGdi::pincel, true, true, 0};
  static BVObjetoGdi fuente_gui{BVObjetoGdi::fuente, true, false, 0};
  switch (cual) {
    case WHITE_BRUSH: return &blanco;
    case LTGRAY_BRUSH: return &gris_claro;
    case GRAY_BRUSH: return &gris;
    case DKGRAY_BRUSH: return &gris_oscuro;
    case BLACK_BRUSH: return &negro;
    case NULL_BRUSH: return &nulo;
    case DEFAULT_GUI_FONT: return &fuente_gui;
    default: return nullptr;
  }
}

BV_EXPORT HBRUSH CreateSolidBrush(COLORREF color) {
  auto* o = new (std::nothrow) BVObjetoGdi;
  // Keeps only the three colour bytes.
  if (o) o->color = color & 0xFFFFFF;
  return o;
}

// Only height, weight and family are used; the other arguments are ignored.
BV_EXPORT HFONT CreateFontW(int alto, int, int, int, int peso, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD,
                            DWORD, const char16_t* familia) {
  auto* o = new (std::nothrow) BVObjetoGdi;
  if (!o) return nullptr;
  o->tipo = BVObjetoGdi::fuente;
  if (familia && *familia) o->familia = utf8(std::u16string(familia));
  // Negative: the character (em) height; positive: the cell height, about 1.2 em.
  o->tamano = alto < 0 ? -alto : (alto > 0 ? alto / 1.2 : 12.0);
  o->peso = peso <= 0 ? 400 : peso;
  return o;
}

BV_EXPORT BOOL DeleteObject(HGDIOBJ o) {
  if (!o) return FALSE;
  // A stock object reports success without being freed.
  if (!o->de_serie) delete o;
  return TRUE;
}

// Returns the previous font so that the caller can select it again, which should happen before
// deleting the one in use.
BV_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ o) {
  if (!dc || !o) return nullptr;
  if (o->tipo != BVObjetoGdi::fuente) return o;  // brushes are passed to each call
  HGDIOBJ antes = dc->fuente;
  dc->fuente = o;
  return antes;
}

// A fixed palette; an index not listed gives 0, which is black.
BV_EXPORT DWORD GetSysColor(int indice) {
  switch (indice) {
    case COLOR_WINDOW: return 0xFFFFFF;
    case COLOR_WINDOWTEXT: return 0x000000;
    case COLOR_BTNFACE: return 0xF0F0F0;
    case COLOR_GRAYTEXT: return 0x6D6D6D;
    case COLOR_BTNTEXT: return 0x000000;
    default: return 0;
  }
}

// ---- Drawing ------------------------------------------------------------------

BV_EXPORT int FillRect(HDC dc, const RECT* r, HBRUSH pincel) {
  if (!dc || !r || !pincel || pincel->tipo != BVObjetoGdi::pincel) return 0;
  // A null brush or an empty rectangle counts as success and draws nothing.
  if (pincel->nulo || r->right <= r->left || r->bottom <= r->top) return 1;
  cairo_save(dc->cr);
  // SOURCE overwrites the pixels instead of blending. The save and restore around it keep the
  // operator and colour from affecting later drawing.
  cairo_set_operator(dc->cr, CAIRO_OPERATOR_SOURCE);
  fuente_color(dc->cr, pincel->color);
  cairo_rectangle(dc->cr, r->left, r->top, r->right - r->left, r->bottom - r->top);
  cairo_fill(dc->cr);
  cairo_restore(dc->cr);
  ensucia(dc, *r);
  return 1;
}

// Only stores the flags; texto reads them at each draw. Returns the old value so it can be
// restored.
BV_EXPORT UINT SetTextAlign(HDC dc, UINT a) {
  if (!dc) return 0;
  const UINT antes = dc->alineacion;
  dc->alineacion = a;
  return antes;
}

BV_EXPORT int SetBkMode(HDC dc, int modo) {
  if (!dc) return 0;
  const int antes = dc->modo_fondo;
  dc->modo_fondo = modo;
  return antes;
}

BV_EXPORT COLORREF SetTextColor(HDC dc, COLORREF c) {
  // 0 would be a valid colour, black, so a null context is reported as CLR_INVALID.
  if (!dc) return CLR_INVALID;
  const COLORREF antes = dc->color_texto;
  dc->color_texto = c & 0xFFFFFF;
  return antes;
}

BV_EXPORT COLORREF SetBkColor(HDC dc, COLORREF c) {
  if (!dc) return CLR_INVALID;
  const COLORREF antes = dc->color_fondo;
  dc->color_fondo = c & 0xFFFFFF;
  return antes;
}

namespace {

// Changes the cairo state, so callers wrap it in cairo_save and cairo_restore.
void prepara_fuente(HDC dc) {
  const BVObjetoGdi* f = dc->fuente;
  cairo_select_font_face(dc->cr, f ? f->familia.c_str() : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         f && f->peso >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(dc->cr, f ? f->tamano : 12.0);
}

BOOL texto(HDC dc, int x, int y, const std::string& t) {
  if (!dc) return FALSE;
  cairo_save(dc->cr);
  prepara_fuente(dc);
  cairo_font_extents_t fe;
  cairo_font_extents(dc->cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(dc->cr, t.c_str(), &te);
  // cairo places text by its baseline, so the reference point is moved there. With ascent 11,
  // descent 3 and y 20, TA_TOP gives baseline 31.
  double bx = x, by = y;
  // TA_BASELINE contains the bit of TA_BOTTOM, so the whole masked value is compared rather than
  // single bits. TA_CENTER and TA_RIGHT overlap in the same way.
  const UINT va = dc->alineacion & TA_BASELINE;
  if (va == TA_TOP) by += fe.ascent;
  else if (va == TA_BOTTOM) by -= fe.descent;
  const UINT ha = dc->alineacion & TA_CENTER;
  if (ha == TA_RIGHT) bx -= te.x_advance;
  else if (ha == TA_CENTER) bx -= te.x_advance / 2;
  // Rounded outwards with one pixel to spare. With x 100, advance 40 and TA_RIGHT, bx is 60 and
  // the box runs from 60 to 101.
  const RECT caja{LONG(std::floor(bx)), LONG(std::floor(by - fe.ascent)), LONG(std::ceil(bx + te.x_advance)) + 1,
                  LONG(std::ceil(by + fe.descent)) + 1};
  // Painted before the glyphs, which would otherwise be covered.
  if (dc->modo_fondo == OPAQUE) {
    fuente_color(dc->cr, dc->color_fondo);
    cairo_rectangle(dc->cr, caja.left, caja.top, caja.right - caja.left, caja.bottom - caja.top);
    cairo_fill(dc->cr);
  }
  fuente_color(dc->cr, dc->color_texto);
  cairo_move_to(dc->cr, bx, by);
  cairo_show_text(dc->cr, t.c_str());
  cairo_restore(dc->cr);
  ensucia(dc, caja);
  return TRUE;
}

}  // namespace

// n counts UTF-16 units, so the text needs no terminating zero.
BV_EXPORT BOOL TextOutW(HDC dc, int x, int y, const char16_t* t, int n) {
  if (!t || n < 0) return FALSE;
  return texto(dc, x, y, utf8(t, size_t(n)));
}

BV_EXPORT BOOL TextOutA(HDC dc, int x, int y, const char* t, int n) {
  if (!t || n < 0) return FALSE;
  // The bytes go to cairo unchanged, and cairo reads them as UTF-8.
  return texto(dc, x, y, std::string(t, size_t(n)));
}

// Measures with the same font setup as texto, so the width matches the advance used there for
// alignment. Sizes are rounded up.
BV_EXPORT BOOL GetTextExtentPoint32W(HDC dc, const char16_t* t, int n, SIZE* tam) {
  if (!dc || !t || n < 0 || !tam) return FALSE;
  cairo_save(dc->cr);
  prepara_fuente(dc);
  cairo_font_extents_t fe;
  cairo_font_extents(dc->cr, &fe);
  cairo_text_extents_t te;
  const std::string s = utf8(t, size_t(n));
  cairo_text_extents(dc->cr, s.c_str(), &te);
  cairo_restore(dc->cr);
  tam->cx = LONG(std::ceil(te.x_advance));
  // The line height of the font, whatever the text contains.
  tam->cy = LONG(std::ceil(fe.height));
  return TRUE;
}

BV_EXPORT int SetDIBitsToDevice(HDC dc, int x, int y, DWORD ancho, DWORD alto, int xs, int ys, UINT primera,
                                UINT lineas, const void* bits, const BITMAPINFO* info, UINT) {
  if (!dc || !bits || !info) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Accepts only uncompressed 32-bit images. The width limit of 33554431 pixels keeps a row at no
  // more than 134217724 bytes, so paso fits in an int.
  if (h.biSize < 40 || h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1 || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biWidth > 0x7FFFFFF / 4)
    return 0;
  const int64_t W = h.biWidth;
  // A negative height means top-down rows. It is widened before negating because the lowest 32-bit
  // value has no positive counterpart.
  const int64_t H = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  const bool de_arriba = h.biHeight < 0;
  // The source block, clipped to the image's width and height and to the rows given.
  int64_t x0 = std::max<int64_t>(xs, 0), x1 = std::min<int64_t>(int64_t(xs) + ancho, W);
  // ys counts rows from the top of the image for both orientations; 64-bit sums keep ys + alto
  // from wrapping.
  int64_t y0 = std::max<int64_t>(ys, 0), y1 = std::min<int64_t>(int64_t(ys) + alto, H);
  // Rows (from the top) held by `bits`: scan lines primera .. primera + lineas.
  int64_t s0 = primera, s1 = int64_t(primera) + lineas;
  // With H 100, primera 10 and lineas 20, a bottom-up buffer holds image rows 70 to 89.
  int64_t r0 = de_arriba ? s0 : H - s1, r1 = de_arriba ? s1 : H - s0;
  y0 = std::max(y0, r0);
  y1 = std::min(y1, r1);
  if (x0 >= x1 || y0 >= y1) return 0;
  const int paso = int(W * 4);
  const auto* base = static_cast<const unsigned char*>(bits);
  cairo_save(dc->cr);
  cairo_set_operator(dc->cr, CAIRO_OPERATOR_SOURCE);
  int copiadas = 0;
  // Wraps the caller's rows without copying them, so the surface is destroyed before bits can go
  // away. RGB24 ignores the top byte of each pixel.
  auto copia = [&](int64_t fila_desde, int64_t filas, const unsigned char* datos) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<unsigned char*>(datos), CAIRO_FORMAT_RGB24,
                                                             int(W), int(filas), paso);
    // Places the wrapped rows so that image column xs lands on x: with x 50 and xs 10, dx is 40.
    const double dx = double(x) - xs, dy = double(y) - ys + double(fila_desde);
    cairo_set_source_surface(dc->cr, s, dx, dy);
    cairo_rectangle(dc->cr, double(x) + double(x0 - xs), dy, double(x1 - x0), double(filas));
    cairo_fill(dc->cr);
    cairo_surface_destroy(s);
  };
  if (de_arriba) {
    // Top-down rows already lie in drawing order, so a single surface covers them all.
    copia(y0, y1 - y0, base + size_t(y0 - s0) * size_t(paso));
  } else {
    // Bottom-up: row r of the image is scan line H - 1 - r.
    for (int64_t r = y0; r < y1; ++r) copia(r, 1, base + size_t(H - 1 - r - s0) * size_t(paso));
  }
  // Rows left after clipping, which can be fewer than lineas.
  copiadas = int(y1 - y0);
  cairo_restore(dc->cr);
  ensucia(dc, RECT{LONG(x + (x0 - xs)), LONG(y + (y0 - ys)), LONG(x + (x1 - xs)), LONG(y + (y1 - ys))});
  return copiadas;
}

BV_EXPORT COLORREF bv_pixel_ventana(HWND hwnd, int x, int y) {
  Lienzo* l = lienzo_de(hwnd, nullptr);
  if (!l) return CLR_INVALID;
  cairo_surface_t* s = l->superficie;
  // Finishes pending drawing before the pixel memory is read directly.
  cairo_surface_flush(s);
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
    return CLR_INVALID;
  // Rows are found by the stride, which can be larger than the width times 4.
  const auto* fila = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
  uint32_t p;
  std::memcpy(&p, fila + size_t(x) * 4, 4);
  // The pixel has red in its higher byte and COLORREF has it in the lowest: 0x00FF8000 becomes
  // 0x000080FF.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

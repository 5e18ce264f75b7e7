// Module start-up: the module's folder, the nine module images (cursors 1-3,
// button icons 4-9) built on the first panel and released with the last,
// and the selection cursor read from a file below the module's folder (a
// built-in crosshair while the file is missing or unreadable).
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "panel.h"
#include "modulo_prueba.h"

namespace plotpanel {
namespace {

std::mutex cerrojo;
int usuarios = 0;
NativeCursor imagenes[9] = {};
NativeCursor seleccion_fichero{nullptr};
NativeCursor seleccion_cruz{nullptr};
std::u16string carpeta;
int fallo_inyectado = 0;  // tests: the k-th image fails to build

// ---- The images ----------------------------------------------------------------------

std::vector<uint8_t> anillo() {  // 15 x 15, hot spot 7, 7: a ring crossed by a bar
  std::vector<uint8_t> b(15 * 15, 2);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      const double d = std::sqrt(double((x - 7) * (x - 7) + (y - 7) * (y - 7)));
      if ((d > 4.4 && d < 5.6) || (y == 7 && x >= 1 && x <= 13)) b[size_t(y * 15 + x)] = 3;
    }
  return b;
}

// An 18 x 19 hand: palm and four fingers (tall when open, short when closed),
// a thumb when open; 1 outline, 0 inside, 2 transparent.
std::vector<uint8_t> mano(bool abierta) {
  const int W = 18, H = 19;
  auto dentro = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= W || y >= H) return false;
    if (x >= 3 && x <= 15 && y >= 9 && y <= 17) return !(y == 17 && (x == 3 || x == 15));
    for (int f = 0; f < 4; ++f) {
      const int x0 = 3 + f * 3, alto_dedo = abierta ? (f == 0 || f == 3 ? 3 : 1) : 6;
      if (x >= x0 && x <= x0 + 3 && y >= alto_dedo && y <= 9) return true;
    }
    return abierta && x >= 0 && x <= 3 && y >= 10 && y <= 14;
  };
  std::vector<uint8_t> b(size_t(W * H), 2);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (!dentro(x, y)) continue;
      const bool borde = !dentro(x - 1, y) || !dentro(x + 1, y) || !dentro(x, y - 1) || !dentro(x, y + 1);
      b[size_t(y * W + x)] = borde ? 1 : 0;
    }
  return b;
}

std::vector<uint8_t> ajuste() {  // 12 x 8: a block on rows 2-7, tabs at columns 2-3 and 10-11 above it
  std::vector<uint8_t> b(12 * 8, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x)
      b[size_t(y * 12 + x)] = (y >= 2 || x == 2 || x == 3 || x == 10 || x == 11) ? 1 : 0;
  return b;
}

std::vector<uint8_t> mas() {  // 10 x 10: bars two pixels thick at columns 5-6 and rows 5-6
  std::vector<uint8_t> b(100, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) b[size_t(y * 10 + x)] = (x == 5 || x == 6 || y == 5 || y == 6) ? 1 : 0;
  return b;
}

// Triangles: 5 x 3 pointing up or down, 3 x 5 pointing left or right.
std::vector<uint8_t> triangulo(int direccion) {
  const bool horizontal = direccion >= 2;
  const int W = horizontal ? 3 : 5, H = horizontal ? 5 : 3;
  std::vector<uint8_t> b(size_t(W * H), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int paso, transversal;
      if (!horizontal) {
        paso = direccion == 0 ? y : 2 - y;
        transversal = x - 2;
      } else {
        paso = direccion == 2 ? x : 2 - x;
        transversal = y - 2;
      }
      b[size_t(y * W + x)] = std::abs(transversal) <= paso ? 1 : 0;
    }
  return b;
}

std::vector<uint8_t> cruz() {  // the fallback selection cursor: 15 x 15 crosshair, white-edged
  std::vector<uint8_t> b(15 * 15, 2);
  for (int i = 0; i < 15; ++i) {
    if (i >= 6 && i <= 8) continue;
    b[size_t(7 * 15 + i)] = 1;
    b[size_t(i * 15 + 7)] = 1;
    b[size_t(6 * 15 + i)] = b[size_t(8 * 15 + i)] = 0;
    b[size_t(i * 15 + 6)] = b[size_t(i * 15 + 8)] = 0;
  }
  return b;
}

void destruye_hechas(int hechas) {
  for (int i = hechas - 1; i >= 0; --i) destroyCursor(&imagenes[i]);
}

bool construye() {
  Dl_info info{};
  carpeta.clear();
  if (dladdr(reinterpret_cast<void*>(&createPanel), &info) && info.dli_fname) {
    const std::string f = info.dli_fname;
    const size_t barra = f.find_last_of('/');
    const std::string c = barra == std::string::npos ? std::string() : f.substr(0, barra + 1);
    for (unsigned char ch : c) carpeta += char16_t(ch);  // the folder's bytes; non-ASCII folders are rare here
  }
  static const std::vector<uint8_t> datos[9] = {anillo(), mano(true), mano(false), ajuste(), mas(),
                                                triangulo(0), triangulo(1), triangulo(2), triangulo(3)};
  static const uint32_t dim[9][4] = {{15, 15, 7, 7}, {18, 19, 10, 10}, {18, 19, 10, 10}, {12, 8, 0, 0}, {10, 10, 0, 0},
                                     {5, 3, 0, 0},  {5, 3, 0, 0},    {3, 5, 0, 0},    {3, 5, 0, 0}};
  for (int i = 0; i < 9; ++i) {
    int r;
    if (fallo_inyectado == i + 1) {
      r = -2;
    } else if (i < 3) {
      const _CursorBN c{datos[i].data(), dim[i][0], dim[i][1], dim[i][2], dim[i][3]};
      r = makeCursorBN(&imagenes[i], &c);
    } else {
      const Bitmap b{0, dim[i][0], dim[i][1], 0, datos[i].data()};
      r = makeCursorBN_Bitmap(&imagenes[i], &b);
    }
    if (r != 0) {
      // Nothing half-built is kept.
      destruye_hechas(i);
      return false;
    }
  }
  return true;
}

}  // namespace

bool modulo_adquiere() {
  std::lock_guard<std::mutex> l(cerrojo);
  if (usuarios == 0 && !construye()) return false;
  ++usuarios;
  return true;
}

void modulo_libera() {
  std::lock_guard<std::mutex> l(cerrojo);
  if (usuarios <= 0 || --usuarios > 0) return;
  destroyCursor(&seleccion_fichero);
  destroyCursor(&seleccion_cruz);
  destruye_hechas(9);
}

NativeCursor* cursor_modulo(int n) {
  if (n < 1 || n > 9) return nullptr;
  return imagenes[n - 1].h ? &imagenes[n - 1] : nullptr;
}

const std::u16string& carpeta_modulo() { return carpeta; }

std::u16string ruta_cursor_seleccion() {
  std::u16string r = carpeta + kFicheroCursorSeleccion;
  return r.size() < 260 ? r : std::u16string();
}

NativeCursor* cursor_seleccion() {
  std::lock_guard<std::mutex> l(cerrojo);
  if (!seleccion_fichero.h) {
    const std::u16string r = ruta_cursor_seleccion();
    if (!r.empty()) seleccion_fichero.h = LoadCursorFromFileW(r.c_str());
  }
  if (seleccion_fichero.h) return &seleccion_fichero;
  // A missing file must not hide the pointer: a crosshair, and the file is tried again next time.
  if (!seleccion_cruz.h) {
    static const std::vector<uint8_t> c = cruz();
    const _CursorBN im{c.data(), 15, 15, 7, 7};
    makeCursorBN(&seleccion_cruz, &im);
  }
  return seleccion_cruz.h ? &seleccion_cruz : nullptr;
}

void modulo_falla_en(int k) { fallo_inyectado = k; }

void modulo_cambia_carpeta(const std::u16string& c) {
  std::lock_guard<std::mutex> l(cerrojo);
  carpeta = c;
  destroyCursor(&seleccion_fichero);
}

int modulo_usuarios() {
  std::lock_guard<std::mutex> l(cerrojo);
  return usuarios;
}

}  // namespace plotpanel

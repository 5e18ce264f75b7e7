// The test host (arnes.h).
#include "arnes.h"

#include <chrono>
#include <cstdio>
#include <sstream>

#include "pantalla_prueba.h"

namespace arnes {
namespace {

// The window procedure is static and finds its object here; ~Subordinada uses it too, to know
// whether an owner can still pump messages.
Duenno* g_duenno = nullptr;

bool es_aviso(UINT m) { return (m >= 0x552 && m <= 0x555) || (m >= AVISO_SETUP && m <= AVISO_ENLACE); }

}  // namespace

Duenno::Duenno() {
  // Set before the window is created, so notices that arrive during creation already find the
  // object.
  g_duenno = this;
  hwnd_ = bv_crea_ventana(&Duenno::procedimiento, this);
}

Duenno::~Duenno() {
  bv_destruye_ventana(hwnd_);
  g_duenno = nullptr;
}

LRESULT Duenno::procedimiento(HWND h, UINT m, WPARAM w, LPARAM l) {
  Duenno* d = g_duenno;
  if (!d || !es_aviso(m)) return DefWindowProcA(h, m, w, l);
  // espera raises despachando_ only around DispatchMessageA, so a notice arriving with it down was
  // sent and is being handled inside PeekMessageA.
  Aviso a{m, w, l, !d->despachando_, {}};
  if (m == 0x555 && l != 0) a.texto = reinterpret_cast<const char16_t*>(l);
  d->avisos_.push_back(a);
  // The callback gets the local copy, which stays valid even if it calls olvida.
  if (d->al_recibir) d->al_recibir(a);
  return a.enviado ? 1234 : 0;
}

bool Duenno::espera(const std::function<bool()>& hecho, int ms) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      despachando_ = true;
      DispatchMessageA(&m);
      despachando_ = false;
    }
    // Tested after the queue is drained and before the deadline, so even ms = 0 makes one full
    // pass.
    if (hecho()) return true;
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<Aviso> Duenno::de(UINT mensaje, int id) const {
  std::vector<Aviso> r;
  for (const Aviso& a : avisos_)
    if (a.mensaje == mensaje && (id < 0 || a.wParam == WPARAM(id))) r.push_back(a);
  return r;
}

int Duenno::busca(UINT mensaje, size_t desde, LPARAM l) const {
  for (size_t i = desde; i < avisos_.size(); ++i)
    if (avisos_[i].mensaje == mensaje && (l == -12345 || avisos_[i].lParam == l)) return int(i);
  return -1;
}

// Widens byte by byte without decoding UTF-8, so only ASCII text comes through intact.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string u8(const std::u16string& s) {
  std::string r;
  for (char16_t c : s) r += c < 0x80 ? char(c) : '?';
  return r;
}

std::u16string carpeta_modulos() { return u16(BELVANE_MODULOS_DIR "/"); }

Subordinada::Subordinada(const Opciones& o) : o_(o) {
  // info_ holds bare pointers into o_, this object's own copy, so the caller may change or drop
  // its Opciones while the thread runs.
  info_.directorio = o_.directorio.c_str();
  info_.modulo = o_.modulo.c_str();
  info_.espacio_nombres = o_.espacio.c_str();
  info_.linea_comandos = o_.con_linea ? o_.linea.c_str() : nullptr;
  info_.initinfo = InitDependent_Info{1, o_.parent, o_.thread_id, o_.idioma, o_.x, o_.y, uint8_t(o_.visible)};
  hilo_ = std::thread([this] {
    ventana_ = CreateVentana(&info_, &resultado_, o_.enlaces);
    if (ventana_) hwnd_ = ventana_->get_hwnd();
    // Stored after ventana_ and hwnd_: whoever reads a nonzero state from this atomic also sees
    // those two.
    estado_ = ventana_ ? 1 : -1;
    if (ventana_) {
      MessageLoop(ventana_);
      MSG m;
      while (PeekMessageA(&m, BV_SOLO_MENSAJES_HILO, 0, 0, PM_REMOVE)) ++mensajes_hilo_;
      estado_ = 2;
    }
  });
}

Subordinada::~Subordinada() {
  // Waiting here pumps the owner's messages; a bare join could deadlock with a form that is
  // blocked sending to the owner.
  if (estado_ == 0 && g_duenno) creada(*g_duenno);
  if (estado_ == 1 && hwnd_) {
    PostMessageA(hwnd_, SFH_CIERRA, 0, 0);
    if (g_duenno) terminada(*g_duenno);
  }
  // Needed after a failed creation too, since destroying a joinable std::thread ends the program.
  // The deletes follow it because the thread uses ventana_.
  if (hilo_.joinable()) hilo_.join();
  delete ventana_;
  delete[] resultado_.version;
}

bool Subordinada::creada(Duenno& d, int ms) {
  d.espera([this] { return estado_ != 0; }, ms);
  // State 2 counts as created: the loop may already have returned by the time this looks.
  return estado_ == 1 || estado_ == 2;
}

bool Subordinada::terminada(Duenno& d, int ms) {
  // State -1 ends the wait early, so a failed creation gives false without using up ms.
  const bool r = d.espera([this] { return estado_ == 2 || estado_ == -1; }, ms);
  if (r && hilo_.joinable()) hilo_.join();
  return r && estado_ == 2;
}

std::string hex(HWND ventana) {
  char b[32];
  std::snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(ventana)));
  return b;
}

Geometria geometria(HWND ventana) {
  Geometria g;
  const std::string s = pantalla_prueba::salida("xwininfo -id " + hex(ventana) + " 2>/dev/null");
  std::istringstream in(s);
  std::string linea;
  // Takes the number after the first colon: "Width: 640" gives 640.
  auto valor = [](const std::string& l) { return std::atoi(l.substr(l.find(':') + 1).c_str()); };
  while (std::getline(in, linea)) {
    g.existe = true;
    if (linea.find("Absolute upper-left X:") != std::string::npos) g.x = valor(linea);
    if (linea.find("Absolute upper-left Y:") != std::string::npos) g.y = valor(linea);
    if (linea.find("Width:") != std::string::npos) g.ancho = valor(linea);
    if (linea.find("Height:") != std::string::npos) g.alto = valor(linea);
    if (linea.find("Map State:") != std::string::npos) g.visible = linea.find("IsViewable") != std::string::npos;
  }
  return g;
}

}  // namespace arnes

namespace arnes {

std::string marco(HWND ventana) {
  const std::string s = pantalla_prueba::salida("xwininfo -tree -id " + hex(ventana) + " 2>/dev/null");
  const size_t p = s.find("Parent window id: ");
  if (p == std::string::npos) return hex(ventana);
  // 18 is the length of the label; "Parent window id: 0x600003 (has no name)" gives "0x600003".
  return s.substr(p + 18, s.find(' ', p + 18) - (p + 18));
}

bool desaparece(HWND ventana, int ms) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (geometria(ventana).existe) {
    if (std::chrono::steady_clock::now() >= fin) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace arnes

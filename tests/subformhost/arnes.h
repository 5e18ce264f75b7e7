// The host side of the subformhost tests: an owner window of our platform
// layer on the test's thread that records the form's notices (and the sample
// module's), and a subordinate window run as a host runs it: CreateVentana
// and MessageLoop on a thread of its own.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bv_ventanas.h"
#include "subformhost.h"

namespace arnes {

// The sample module's own notices (tests/subformhost/modulos/Muestra.cs).
enum { AVISO_SETUP = 0x601, AVISO_IDIOMA = 0x602, AVISO_MENSAJE = 0x603, AVISO_CIERRE = 0x604, AVISO_COLA = 0x605,
       AVISO_ENLACE = 0x606 };

struct Aviso {
  UINT mensaje;
  WPARAM wParam;
  LPARAM lParam;
  bool enviado;          // came through SendMessageA (handled while we waited), not from the queue
  std::u16string texto;  // 0x555: the text lParam points at, read while handling it
};

// The owner window. Only one exists at a time.
class Duenno {
 public:
  Duenno();
  ~Duenno();
  HWND hwnd() const { return hwnd_; }
  // Pumps this thread's messages until `hecho` holds or `ms` pass; whether it held.
  bool espera(const std::function<bool()>& hecho, int ms = 15000);
  void bombea(int ms) { espera([] { return false; }, ms); }
  const std::vector<Aviso>& avisos() const { return avisos_; }
  // The notices of one kind (and of one ThreadId when id >= 0), in order.
  std::vector<Aviso> de(UINT mensaje, int id = -1) const;
  // Index of the first notice at or after `desde` with that message (and lParam when given), or -1.
  int busca(UINT mensaje, size_t desde = 0, LPARAM l = -12345) const;
  bool llego(UINT mensaje, LPARAM l = -12345) const { return busca(mensaje, 0, l) >= 0; }
  void olvida() { avisos_.clear(); }
  // Called on each notice as it is handled (inside the send, for a sent one).
  std::function<void(const Aviso&)> al_recibir;

 private:
  static LRESULT procedimiento(HWND h, UINT m, WPARAM w, LPARAM l);
  HWND hwnd_ = nullptr;
  std::vector<Aviso> avisos_;
  bool despachando_ = false;
};

// Folder of the test modules, with its trailing '/'.
std::u16string carpeta_modulos();
std::u16string u16(const std::string& s);
std::string u8(const std::u16string& s);

// One subordinate window on its own thread.
class Subordinada {
 public:
  struct Opciones {
    std::u16string directorio = carpeta_modulos();
    std::u16string modulo = u"muestra";
    std::u16string espacio = u"Muestra";
    std::u16string linea;  // empty: no command line (NULL)
    bool con_linea = false;
    HWND parent = nullptr;
    int32_t thread_id = 77;
    uint32_t idioma = 0;
    int32_t x = 100, y = 150;
    bool visible = true;
    IEnlace** enlaces = nullptr;  // the host's link table, handed to the panel
  };
  explicit Subordinada(const Opciones& o);
  ~Subordinada();  // ends the loop with 0x452 if it still runs, then deletes the object
  // Waits (pumping the owner's messages) for CreateVentana to return; whether it gave a window.
  bool creada(Duenno& d, int ms = 30000);
  // Waits for MessageLoop to return.
  bool terminada(Duenno& d, int ms = 15000);
  IVentanaModule* ventana() const { return ventana_; }
  const InfoRetrived& resultado() const { return resultado_; }
  HWND hwnd_formulario() const { return hwnd_; }  // get_hwnd right after creation
  // Thread messages left in the form thread's queue of our layer when its loop returned.
  int mensajes_del_hilo() const { return mensajes_hilo_; }

 private:
  Opciones o_;
  InfoComienzo info_{};
  InfoRetrived resultado_{};
  IVentanaModule* ventana_ = nullptr;
  HWND hwnd_ = nullptr;
  int mensajes_hilo_ = 0;
  std::atomic<int> estado_{0};  // 0 creating, 1 created, -1 failed, 2 loop returned
  std::thread hilo_;
};

// xwininfo of an X window.
struct Geometria {
  bool existe = false;
  int x = 0, y = 0, ancho = 0, alto = 0;
  bool visible = false;  // Map State: IsViewable
};
Geometria geometria(HWND ventana);
// Whether the X window is gone within `ms` (the server handles a destruction a moment later).
bool desaparece(HWND ventana, int ms = 2000);
std::string hex(HWND ventana);
// The toolkit's handle of a form is the client window inside its top-level
// window: the top-level one (its parent) is what the window manager moves,
// sizes and activates.
std::string marco(HWND ventana);

}  // namespace arnes

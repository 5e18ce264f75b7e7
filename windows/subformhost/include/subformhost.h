// subformhost: the host of managed subordinate windows. The host names a
// module (directory + name + ".dll", a managed assembly), CreateVentana builds
// the module's panel inside a bordered form owned by a host window and hands
// back an IVentanaModule; MessageLoop runs the form on that thread until it
// closes. The form and its owner talk with the messages of the owner protocol
// below. One header for the host and this library: the records cross the
// boundary as they are (natural 64-bit alignment; strings are UTF-16).
// Guide: docs/subformhost.md.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bv_export.h"
#include "bv_ventanas.h"

// ---- Records -------------------------------------------------------------------

// The owner of the form (embedded in InfoComienzo; read by the form).
struct InitDependent_Info {
  int32_t modo;       // handed to the panel as the mode of its owner record; the panel's meaning
  HWND parent;        // owner window: receives the form's notices; NULL for none
  int32_t ThreadId;   // echoed as wParam of every notice to the owner
  uint32_t idioma;    // language handed to the panel: 0 Spanish, 1 English, 2 Italian
  int32_t x, y;       // the form's position on the screen, top-left corner of its frame
  uint8_t visible;    // nonzero: the form is shown at creation
};
static_assert(offsetof(InitDependent_Info, parent) == 8 && offsetof(InitDependent_Info, ThreadId) == 16 &&
                  offsetof(InitDependent_Info, idioma) == 20 && offsetof(InitDependent_Info, x) == 24 &&
                  offsetof(InitDependent_Info, y) == 28 && offsetof(InitDependent_Info, visible) == 32 &&
                  sizeof(InitDependent_Info) == 40,
              "InitDependent_Info layout");

// The start-up record: the host fills it, this library only reads it.
struct InfoComienzo {
  const char16_t* directorio;       // folder of the module file, ending with its separator: the
                                    // module name is appended without one
  const char16_t* modulo;           // module name without ".dll"
  const char16_t* espacio_nombres;  // namespace of the module's entry class
  const char16_t* linea_comandos;   // the panel's command line (split_cmdline rules); NULL: no arguments
  InitDependent_Info initinfo;
  uint8_t cola_anfitrion[32];       // the host's own; never read or written here
};
static_assert(offsetof(InfoComienzo, linea_comandos) == 24 && offsetof(InfoComienzo, initinfo) == 32 &&
                  offsetof(InfoComienzo, cola_anfitrion) == 72 && sizeof(InfoComienzo) == 104,
              "InfoComienzo layout");

// The result record: the host provides it, CreateVentana writes it.
struct InfoRetrived {
  int32_t cargado;    // set to 1 once the module file has loaded; never cleared (the host zeroes it first)
  char16_t* version;  // "Major.Minor.Build" of the module, from array new: the HOST's from the moment it
                      // is stored (release it with delete[]), also when CreateVentana returns NULL
  void* reservado;    // not written here
};
static_assert(offsetof(InfoRetrived, version) == 8 && sizeof(InfoRetrived) == 24, "InfoRetrived layout");

// Host records that this library neither reads nor writes.
struct ModuleNames {
  uint8_t datos[24];
};
struct ModuleFuncs {
  uint8_t datos[32];
};

struct SIZE_VENTANA {
  int32_t cx, cy;  // width, then height, in pixels
};

class IVentanaModule;

// A link to another subordinate window (the host's class). get_ventana gives
// the linked window, or NULL while it has none.
class IEnlace {
 public:
  virtual IVentanaModule* get_ventana() = 0;
  const char16_t* nombre;

 protected:
  ~IEnlace() = default;
};

// The native window interface the host drives.
class IVentanaModule {
 public:
  virtual HWND get_hwnd() = 0;               // the form's window (its X window id), NULL without one
  virtual uint32_t is_sizable() = 0;         // nonzero when the window may be resized
  virtual SIZE_VENTANA get_minsize() { return {0, 0}; }
  virtual ~IVentanaModule() = default;
};

struct _MonoObject;

namespace FormSub {

// What CreateVentana returns. handle_ventana is a Normal GC handle of the
// managed form, 0 until wV has run; the destructor frees it without closing the
// form (a closed form is already disposed when MessageLoop returns). The class
// is exported with its type information, so that a host can dynamic_cast to it.
class BV_CLASE_EXPORTADA wVentanaSubordinada : public IVentanaModule {
 public:
  wVentanaSubordinada();
  ~wVentanaSubordinada() override;
  HWND get_hwnd() override;
  uint32_t is_sizable() override;
  SIZE_VENTANA get_minsize() override;

  // This library's own: wV builds the form (tipoPanel: the panel's System.Type)
  // and returns whether it did; get_ManagedVentana gives the form, NULL without one.
  bool wV(_MonoObject* tipoPanel, const InitDependent_Info* initinfo, char16_t** argv, IEnlace** enlaces);
  _MonoObject* get_ManagedVentana();

  intptr_t handle_ventana;
};

}  // namespace FormSub

// ---- Exports ---------------------------------------------------------------------

// Loads the module directorio + modulo + ".dll" and builds its window.
//   - the joined path must fit kBvRutaMax units (terminator included) and the
//     file must load as a managed assembly; otherwise NULL and *inforet untouched;
//   - then cargado = 1 and version = the module's "Major.Minor.Build" (NULL
//     result, version NULL, when that text cannot be allocated);
//   - the class espacio_nombres + ".PrincipalSubordinadoInfo" must have a public
//     static getTypePanel() returning the panel's Type, and the panel and form
//     must build; otherwise NULL, with cargado and version as set.
// The window belongs to the calling thread, which must then run MessageLoop.
// The object is the host's (delete it after MessageLoop has returned).
// enlaces is handed to the panel unread.
BV_EXPORT IVentanaModule* CreateVentana(const InfoComienzo* infocomie, InfoRetrived* inforet, IEnlace** enlaces);
// Runs the calling thread's message loop until the form ends it (a close
// through the owner protocol); the thread's closed forms are then disposed,
// so their windows leave the screen. Returns 0. `ventana` is not used.
BV_EXPORT int MessageLoop(IVentanaModule* ventana);
// The link's name as stored (no copy); NULL for a NULL link.
BV_EXPORT const char16_t* get_enlace_nombre(IEnlace* enlace);
// The linked window's get_hwnd; NULL for a NULL link or a link without a window.
BV_EXPORT void* get_enlace_hwnd(IEnlace* enlace);
// A new Weak GC handle (as an integer) of the linked window's panel; 0 for a
// NULL link, a link without a window, a window of another kind or without a
// form. Every call makes a new handle, which the caller frees: managed code
// with GCHandle.FromIntPtr(h).Free(), native code with subformhost_libera_handle.
BV_EXPORT uint64_t get_enlace_Panel(void* enlace);
// Frees a GC handle that get_enlace_Panel returned (0 is accepted).
BV_EXPORT void subformhost_libera_handle(uint64_t handle);

// ---- The owner protocol (window messages) --------------------------------------
// Owner to form (posted; a send to the form is delivered as a post and returns 0):
enum {
  SFH_PIDE_CIERRE = 0x451,    // close request: the panel is asked (cierra_panel)
  SFH_CIERRA = 0x452,         // close without asking
  SFH_IDIOMA = 0x453,         // wParam low 8 bits: the panel's language (values above 2 are ignored)
};
// Form to owner (wParam = ThreadId of the owner record in every one):
enum {
  SFH_CIERRE_RECHAZADO = 0x552,  // posted, lParam 1: the panel refused to close
  SFH_ACTIVACION = 0x553,        // posted, lParam 1 active / 0 inactive
  SFH_TAMANO = 0x554,            // posted after a size change (lParam 0); SENT after a mouse-up on the frame
  SFH_DECIDE_DUENNO = 0x555,     // posted, lParam = UTF-16 text (the panel's, valid while it is handled):
                                 // the owner must decide on the close (0x452 closes)
};

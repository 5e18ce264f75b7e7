// The exports of subformhost and the native window object
// (FormSub::wVentanaSubordinada): each step that touches managed objects is
// one managed entry of FormSub.Anfitrion (runtime_mono.h). No exception and no
// managed exception leaves an export.
#include <cstring>
#include <new>

#include "BVcrt.h"
#include "Utiles.h"
#include "runtime_mono.h"
#include "subformhost.h"

using subformhost::Entrada;
using subformhost::invoca;
using subformhost::invoca_entero;

namespace {

constexpr char16_t kExtension[] = u".dll";

// A GC handle or window as the runtime takes an IntPtr argument: by address.
intptr_t entero(Entrada e, intptr_t valor) {
  void* args[1] = {&valor};
  return invoca_entero(e, args);
}

// The version text into a block of array new: the host releases it with delete[].
char16_t* copia_version(_MonoObject* texto) {
  int32_t n = 0;
  const char16_t* u = subformhost::unidades(texto, &n);
  if (!bv_puerta_abierta()) return nullptr;
  char16_t* v = new (std::nothrow) char16_t[size_t(n) + 1];
  if (!v) return nullptr;
  std::memcpy(v, u, size_t(n) * sizeof(char16_t));
  v[n] = 0;
  return v;
}

}  // namespace

namespace FormSub {

wVentanaSubordinada::wVentanaSubordinada() : handle_ventana(0) {}

// The key function: defined here, so the type information lives in this library.
wVentanaSubordinada::~wVentanaSubordinada() {
  if (handle_ventana != 0) entero(Entrada::Libera, handle_ventana);
}

HWND wVentanaSubordinada::get_hwnd() {
  if (handle_ventana == 0) return nullptr;
  return reinterpret_cast<HWND>(entero(Entrada::Ventana, handle_ventana));
}

uint32_t wVentanaSubordinada::is_sizable() {
  if (handle_ventana == 0) return 0;
  return entero(Entrada::EsRedimensionable, handle_ventana) != 0 ? 1 : 0;
}

SIZE_VENTANA wVentanaSubordinada::get_minsize() {
  if (handle_ventana == 0) return {0, 0};
  const uint64_t t = uint64_t(entero(Entrada::TamannoMinimo, handle_ventana));
  return {int32_t(uint32_t(t)), int32_t(uint32_t(t >> 32))};
}

bool wVentanaSubordinada::wV(_MonoObject* tipoPanel, const InitDependent_Info* initinfo, char16_t** argv,
                             IEnlace** enlaces) {
  intptr_t info = reinterpret_cast<intptr_t>(initinfo);
  intptr_t lista = reinterpret_cast<intptr_t>(argv);
  intptr_t tabla = reinterpret_cast<intptr_t>(enlaces);
  int32_t hilo = int32_t(GetCurrentThreadId());  // its MessageLoop ends when the form closes
  void* args[5] = {tipoPanel, &info, &lista, &tabla, &hilo};
  const intptr_t h = invoca_entero(Entrada::CreaFormulario, args);
  if (h == 0) return false;
  if (handle_ventana != 0) entero(Entrada::Libera, handle_ventana);
  handle_ventana = h;
  return true;
}

_MonoObject* wVentanaSubordinada::get_ManagedVentana() {
  if (handle_ventana == 0) return nullptr;
  intptr_t h = handle_ventana;
  void* args[1] = {&h};
  bool bien = false;
  _MonoObject* f = invoca(Entrada::Formulario, args, &bien);
  return bien ? f : nullptr;
}

}  // namespace FormSub

BV_EXPORT IVentanaModule* CreateVentana(const InfoComienzo* infocomie, InfoRetrived* inforet, IEnlace** enlaces) {
  try {
    if (!infocomie || !inforet || !infocomie->directorio || !infocomie->modulo || !infocomie->espacio_nombres)
      return nullptr;
    // 1. The path, bounded: one that does not fit is refused before anything is loaded.
    char16_t ruta[kBvRutaMax];
    int truncado = 0;
    strbuild16(ruta, kBvRutaMax, &truncado, infocomie->directorio, infocomie->modulo, kExtension, nullptr);
    if (truncado) return nullptr;
    // 2. The assembly; any failure leaves inforet as it was.
    if (!subformhost::prepara_hilo()) return nullptr;
    _MonoObject* texto_ruta = subformhost::cadena(ruta);
    if (!texto_ruta) return nullptr;
    bool bien = false;
    void* args_carga[1] = {texto_ruta};
    _MonoObject* ensamblado = invoca(Entrada::Carga, args_carga, &bien);
    if (!bien || !ensamblado) return nullptr;
    // 3, 4. Loaded; the version text is the host's from the moment it is stored.
    inforet->cargado = 1;
    void* args_version[1] = {ensamblado};
    _MonoObject* version = invoca(Entrada::Version, args_version, &bien);
    inforet->version = (bien && version) ? copia_version(version) : nullptr;
    if (!inforet->version) return nullptr;
    // 5. Arguments.
    char16_t* vacia[1] = {nullptr};
    char16_t** argv = vacia;
    if (infocomie->linea_comandos) {
      argv = split_cmdline(infocomie->linea_comandos);
      if (!argv) return nullptr;
    }
    struct LiberaArgumentos {
      char16_t** lista;
      char16_t** vacia;
      ~LiberaArgumentos() {
        if (lista != vacia) delete[] lista;
      }
    } libera{argv, vacia};
    // 6. The panel type.
    _MonoObject* espacio = subformhost::cadena(infocomie->espacio_nombres);
    if (!espacio) return nullptr;
    void* args_tipo[2] = {ensamblado, espacio};
    _MonoObject* tipo = invoca(Entrada::TipoPanel, args_tipo, &bien);
    if (!bien || !tipo) return nullptr;
    // 7. The object and its form (a form that fails to build has disposed itself).
    if (!bv_puerta_abierta()) return nullptr;
    auto* ventana = new (std::nothrow) FormSub::wVentanaSubordinada();
    if (!ventana) return nullptr;
    if (!ventana->wV(tipo, &infocomie->initinfo, argv, enlaces)) {
      delete ventana;
      return nullptr;
    }
    return ventana;
  } catch (...) {
    return nullptr;
  }
}

// The forms live on the runtime's forms thread (HiloFormularios.cs); the
// calling thread runs its own loop of our platform layer until a form it
// created closes (a quit posted to it), serving its windows meanwhile.
BV_EXPORT int MessageLoop(IVentanaModule* /*ventana*/) {
  try {
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    int32_t hilo = int32_t(GetCurrentThreadId());
    void* args[1] = {&hilo};
    bool bien = false;
    invoca(Entrada::Termina, args, &bien);
  } catch (...) {
  }
  return 0;
}

BV_EXPORT const char16_t* get_enlace_nombre(IEnlace* enlace) { return enlace ? enlace->nombre : nullptr; }

BV_EXPORT void* get_enlace_hwnd(IEnlace* enlace) {
  if (!enlace) return nullptr;
  try {
    IVentanaModule* m = enlace->get_ventana();
    return m ? static_cast<void*>(m->get_hwnd()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

BV_EXPORT uint64_t get_enlace_Panel(void* enlace) {
  if (!enlace) return 0;
  try {
    auto* w = dynamic_cast<FormSub::wVentanaSubordinada*>(static_cast<IEnlace*>(enlace)->get_ventana());
    if (!w || w->handle_ventana == 0) return 0;
    return uint64_t(entero(Entrada::PanelDebil, w->handle_ventana));
  } catch (...) {
    return 0;
  }
}

BV_EXPORT void subformhost_libera_handle(uint64_t handle) {
  if (handle != 0) entero(Entrada::Libera, intptr_t(handle));
}

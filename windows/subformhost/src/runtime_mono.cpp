// Embedding of the managed runtime (runtime_mono.h). The runtime can start
// only once per process, so its outcome is kept: a failed start is not tried
// again. Our assembly, subformhost.dll, lies beside this library, with the
// stand-ins of the suite's assemblies; its DllImports of "subformhost" are
// mapped to this library's own path.
#include "runtime_mono.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>

namespace subformhost {
namespace {

struct Runtime {
  MonoDomain* dominio = nullptr;
  MonoMethod* entradas[int(Entrada::Cuantas)] = {};
  bool listo = false;
};

struct NombreEntrada {
  const char* nombre;
  int argumentos;
};

constexpr NombreEntrada kEntradas[] = {
    {"Carga", 1},     {"Version", 1}, {"TipoPanel", 2}, {"CreaFormulario", 5},
    {"Formulario", 1}, {"Ventana", 1}, {"EsRedimensionable", 1}, {"TamannoMinimo", 1},
    {"PanelDebil", 1}, {"Libera", 1}, {"Termina", 1},     {"Entrega", 4},
};
static_assert(sizeof kEntradas / sizeof kEntradas[0] == size_t(Entrada::Cuantas));

// The folder of this library, with its trailing '/'.
std::string carpeta_propia() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&carpeta_propia), &info) || !info.dli_fname) return {};
  std::string ruta = info.dli_fname;
  const size_t barra = ruta.rfind('/');
  return barra == std::string::npos ? std::string("./") : ruta.substr(0, barra + 1);
}

// The start's outcome, told once: by the forms' thread when it takes invokes,
// or by the start itself when it fails on the way.
struct Arranque {
  std::promise<bool> promesa;
  std::atomic<bool> dicho{false};
  void di(bool bien) {
    if (!dicho.exchange(true)) promesa.set_value(bien);
  }
};

// Runs on the forms' thread: the runtime starts here (so the thread that
// owns it lives as long as the process), then the thread becomes the forms'
// thread (HiloFormularios.Corre) and never returns.
void hilo_formularios(Runtime& r, const std::string& carpeta, Arranque& arranque) {
  if (MonoDomain* ya = mono_get_root_domain()) {
    r.dominio = ya;  // the process runs a managed runtime already: join it
    mono_thread_attach(ya);
  } else {
    // Host threads attached to the runtime spend their time in native code
    // (our platform layer's loops); the runtime's default cooperative
    // handshake with such threads deadlocked against the forms' thread, so
    // threads are stopped by signal wherever they are.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    mono_config_parse(nullptr);
    r.dominio = mono_jit_init_version("subformhost", "v4.0.30319");
  }
  if (!r.dominio) return arranque.di(false);
  const std::string biblioteca = carpeta + "libsubformhost.so";
  mono_dllmap_insert(nullptr, "subformhost", nullptr, biblioteca.c_str(), nullptr);
  // The toolkit reads the desktop's colours through GTK 2 when it can load
  // it; our platform layer's display back end is GTK 3, and GTK aborts the
  // process when both are loaded. Mapped to no library, the toolkit keeps
  // its own colours (HiloFormularios.Corre silences its note about it).
  for (const char* gtk2 : {"libgtk-x11-2.0", "libgdk-x11-2.0"})
    mono_dllmap_insert(nullptr, gtk2, nullptr, "libsubformhost-sin-gtk2.so", nullptr);
  const std::string ensamblado = carpeta + "subformhost.dll";
  MonoAssembly* a = mono_domain_assembly_open(r.dominio, ensamblado.c_str());
  if (!a) return arranque.di(false);
  MonoImage* imagen = mono_assembly_get_image(a);
  MonoClass* clase = mono_class_from_name(imagen, "FormSub", "Anfitrion");
  MonoClass* hilo = mono_class_from_name(imagen, "FormSub", "HiloFormularios");
  if (!clase || !hilo) return arranque.di(false);
  for (int i = 0; i < int(Entrada::Cuantas); ++i) {
    r.entradas[i] = mono_class_get_method_from_name(clase, kEntradas[i].nombre, kEntradas[i].argumentos);
    if (!r.entradas[i]) return arranque.di(false);
  }
  MonoMethod* inicia = mono_class_get_method_from_name(clase, "Inicia", 1);
  MonoMethod* corre = mono_class_get_method_from_name(hilo, "Corre", 1);
  if (!inicia || !corre) return arranque.di(false);
  void* args[1] = {mono_string_new(r.dominio, carpeta.c_str())};
  MonoObject* excepcion = nullptr;
  mono_runtime_invoke(inicia, nullptr, args, &excepcion);
  if (excepcion) return arranque.di(false);
  void* aviso = &arranque;
  void* args_corre[1] = {&aviso};
  mono_runtime_invoke(corre, nullptr, args_corre, &excepcion);
  arranque.di(false);  // Corre returns only when it failed before taking invokes
}

void arranca(Runtime& r) {
  const std::string carpeta = carpeta_propia();
  if (carpeta.empty()) return;
  // The forms share the toolkit's one display connection, and its drawing
  // library writes to it outside the toolkit's own lock: the connection must
  // lock itself (a no-op when done already).
  XInitThreads();
  auto* arranque = new Arranque;  // the forms' thread keeps it for the life of the process
  std::future<bool> resultado = arranque->promesa.get_future();
  try {
    std::thread([&r, carpeta, arranque] { hilo_formularios(r, carpeta, *arranque); }).detach();
  } catch (...) {
    return;
  }
  r.listo = resultado.get();
}

}  // namespace

void hilo_listo(void* aviso) { static_cast<Arranque*>(aviso)->di(true); }

namespace {

Runtime& runtime() {
  static Runtime r;
  static std::once_flag una_vez;
  std::call_once(una_vez, [] { arranca(r); });
  return r;
}

// A host thread is attached once, and detached when it ends: the runtime
// requires it of threads it did not start, and a thread that ended attached
// would leave its state behind for the next thread to get the same identity.
struct Adjunto {
  MonoThread* hilo = nullptr;
  ~Adjunto() {
    if (hilo) mono_thread_detach(hilo);
  }
};
thread_local Adjunto t_adjunto;

}  // namespace

bool prepara_hilo() {
  Runtime& r = runtime();
  if (!r.listo) return false;
  if (!t_adjunto.hilo) t_adjunto.hilo = mono_thread_attach(r.dominio);
  return t_adjunto.hilo != nullptr;
}

MonoObject* invoca(Entrada e, void** argumentos, bool* bien) {
  *bien = false;
  if (!prepara_hilo()) return nullptr;
  MonoObject* excepcion = nullptr;
  MonoObject* r = mono_runtime_invoke(runtime().entradas[int(e)], nullptr, argumentos, &excepcion);
  if (excepcion) return nullptr;
  *bien = true;
  return r;
}

intptr_t invoca_entero(Entrada e, void** argumentos) {
  bool bien = false;
  MonoObject* r = invoca(e, argumentos, &bien);
  if (!bien || !r) return 0;
  MonoClass* k = mono_object_get_class(r);
  void* v = mono_object_unbox(r);
  if (k == mono_get_int32_class()) return *static_cast<int32_t*>(v);
  if (k == mono_get_int64_class()) return intptr_t(*static_cast<int64_t*>(v));
  if (k == mono_get_intptr_class()) return *static_cast<intptr_t*>(v);
  return 0;
}

MonoObject* cadena(const char16_t* texto) {
  if (!prepara_hilo()) return nullptr;
  int32_t n = 0;
  while (texto[n]) ++n;
  return reinterpret_cast<MonoObject*>(
      mono_string_new_utf16(runtime().dominio, reinterpret_cast<const mono_unichar2*>(texto), n));
}

const char16_t* unidades(MonoObject* c, int32_t* longitud) {
  MonoString* s = reinterpret_cast<MonoString*>(c);
  *longitud = mono_string_length(s);
  return reinterpret_cast<const char16_t*>(mono_string_chars(s));
}

}  // namespace subformhost

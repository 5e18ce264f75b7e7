// The embedded managed runtime of subformhost: started once per process (or
// joined, when the process already runs one), our managed assembly loaded from
// the folder of this library, and one call per managed entry of
// FormSub.Anfitrion. Every call attaches the calling thread first.
#pragma once
#include <cstdint>

struct _MonoObject;

namespace subformhost {

enum class Entrada {
  Carga,             // (string ruta) -> Assembly or null
  Version,           // (Assembly) -> string
  TipoPanel,         // (Assembly, string espacio) -> Type or null
  CreaFormulario,    // (Type, IntPtr initinfo, IntPtr argv, IntPtr enlaces, int hilo) -> IntPtr handle or 0
  Formulario,        // (IntPtr handle) -> FormSubBelvane or null
  Ventana,           // (IntPtr handle) -> IntPtr window or 0
  EsRedimensionable, // (IntPtr handle) -> int
  TamannoMinimo,     // (IntPtr handle) -> long (width | height << 32)
  PanelDebil,        // (IntPtr handle) -> IntPtr weak handle or 0
  Libera,            // (IntPtr handle)
  Termina,           // (int hilo): the closed forms of that host thread are disposed
  Entrega,           // (IntPtr registro, int mensaje, IntPtr w, IntPtr l) -> int
  Cuantas
};

// Starts or joins the runtime and attaches the calling thread; false when the
// runtime or our assembly cannot be had (then every export fails softly).
bool prepara_hilo();

// Invokes the entry with `argumentos` as the runtime expects them (value
// arguments by address, objects as they are). A managed exception counts as
// failure: *bien = false and NULL.
_MonoObject* invoca(Entrada e, void** argumentos, bool* bien);

// The same for entries that return an IntPtr, int or long: 0 on failure.
intptr_t invoca_entero(Entrada e, void** argumentos);

// Called once by the forms' thread when it takes invokes (`aviso` is the start's own).
void hilo_listo(void* aviso);

// A managed string from a UTF-16 text (NULL on failure).
_MonoObject* cadena(const char16_t* texto);
// The length in units of a managed string and its units (borrowed while the string lives).
const char16_t* unidades(_MonoObject* cadena, int32_t* longitud);

}  // namespace subformhost

// `belvane subform DIR MODULE NAMESPACE`: a subordinate window module shown as
// the suite's host shows one: an owner window of this thread receives the
// form's notices, CreateVentana builds the form, MessageLoop runs until the
// form closes. Ctrl-C is the owner's close request; when the panel leaves the
// decision to the owner, a second Ctrl-C closes without asking again, as
// SIGTERM does at once.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host_comandos.h"
#include "opciones.h"
#include "subformhost.h"

namespace host {
namespace {

// Posted to the owner window by the thread that waits for Ctrl-C.
constexpr UINT kMensajeCtrlC = WM_USER + 2;

struct Anfitrion {
  const Contexto* ctx = nullptr;
  HWND dueno = nullptr;
  HWND formulario = nullptr;  // known once CreateVentana has returned
  bool avisos = false;        // --notices: size and activation too
  bool decide = false;        // the panel left the close to us (0x555 received)
};

Anfitrion* g_anfitrion = nullptr;

void escribe(const std::string& linea) {
  std::fprintf(g_anfitrion->ctx->salida, "%s\n", linea.c_str());
  std::fflush(g_anfitrion->ctx->salida);
}

LRESULT procedimiento_dueno(HWND h, UINT m, WPARAM w, LPARAM l) {
  Anfitrion* a = g_anfitrion;
  if (!a) return DefWindowProcA(h, m, w, l);
  switch (m) {
    case SFH_CIERRE_RECHAZADO:
      escribe("the panel refused to close");
      return 0;
    case SFH_DECIDE_DUENNO: {
      a->decide = true;
      const char16_t* texto = reinterpret_cast<const char16_t*>(l);
      escribe("the panel leaves the close to the host: " + (texto ? utf8_de_utf16(texto) : std::string()) +
              " (Ctrl-C again closes it)");
      return 0;
    }
    case SFH_TAMANO:
      if (a->avisos) escribe("size changed");
      return 0;
    case SFH_ACTIVACION:
      if (a->avisos) escribe(l ? "activated" : "deactivated");
      return 0;
    case kMensajeCtrlC:
      if (!a->formulario) return 0;
      // SIGTERM, or Ctrl-C once the panel has left the close to us: closed without asking.
      PostMessageA(a->formulario, (w == WPARAM(SIGTERM) || a->decide) ? SFH_CIERRA : SFH_PIDE_CIERRE, 0, 0);
      return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// Waits for SIGINT and SIGTERM (blocked in every thread) and hands each to
// the owner window, where the window messages may be used.
struct EsperaSenales {
  HWND dueno;
  sigset_t senales;
  static void* corre(void* p) {
    auto* e = static_cast<EsperaSenales*>(p);
    for (;;) {
      int s = 0;
      if (sigwait(&e->senales, &s) != 0) continue;
      PostMessageA(e->dueno, kMensajeCtrlC, WPARAM(s), 0);
    }
    return nullptr;
  }
};

bool posicion_de(const std::string& t, int* x, int* y) {
  const size_t coma = t.find(',');
  if (coma == std::string::npos) return false;
  char* fin = nullptr;
  const long a = std::strtol(t.c_str(), &fin, 10);
  if (fin != t.c_str() + coma) return false;
  const long b = std::strtol(t.c_str() + coma + 1, &fin, 10);
  if (*fin || coma + 1 == t.size() || a < -16384 || a > 16384 || b < -16384 || b > 16384) return false;
  *x = int(a);
  *y = int(b);
  return true;
}

int ejecuta_subform(const Contexto& ctx, int argc, char** argv) {
  static const std::vector<OpcionConocida> conocidas = {
      {"--args", true}, {"--at", true}, {"--hidden", false}, {"--notices", false}};
  Argumentos a;
  std::string error;
  if (!analiza_argumentos(argc, argv, conocidas, false, a, error)) {
    std::fprintf(ctx.errores, "belvane subform: %s\n", error.c_str());
    return kSalidaUso;
  }
  if (a.posicionales.size() != 3) {
    std::fprintf(ctx.errores, "belvane subform: give the module's folder, its name and its namespace\n");
    return kSalidaUso;
  }
  int x = 100, y = 100;
  if (const std::string* t = a.valor("--at"); t && !posicion_de(*t, &x, &y)) {
    std::fprintf(ctx.errores, "belvane subform: --at takes X,Y\n");
    return kSalidaUso;
  }
  const char* pantalla = std::getenv("DISPLAY");
  if (!pantalla || !*pantalla) {
    std::fprintf(ctx.errores, "belvane subform: no display to show the window on (is DISPLAY set?)\n");
    return kSalidaNoDisponible;
  }
  // The module joins its name to the folder as it is: the folder ends with its separator.
  std::string carpeta = a.posicionales[0];
  if (!carpeta.empty() && carpeta.back() != '/') carpeta += '/';
  const std::u16string directorio = utf16_de_utf8(carpeta.c_str());
  const std::u16string modulo = utf16_de_utf8(a.posicionales[1].c_str());
  const std::u16string espacio = utf16_de_utf8(a.posicionales[2].c_str());
  const std::string* args = a.valor("--args");
  const std::u16string linea = args ? utf16_de_utf8(args->c_str()) : std::u16string();

  // Ctrl-C and SIGTERM go to a thread of their own before any other thread
  // starts, so that none of them takes the signal.
  EsperaSenales espera{};
  sigemptyset(&espera.senales);
  sigaddset(&espera.senales, SIGINT);
  sigaddset(&espera.senales, SIGTERM);
  sigset_t anteriores;
  pthread_sigmask(SIG_BLOCK, &espera.senales, &anteriores);

  Anfitrion anfitrion;
  anfitrion.ctx = &ctx;
  anfitrion.avisos = a.valor("--notices") != nullptr;
  g_anfitrion = &anfitrion;
  anfitrion.dueno = bv_crea_ventana(procedimiento_dueno, nullptr);
  auto termina = [&](int estado) {
    if (anfitrion.dueno) bv_destruye_ventana(anfitrion.dueno);
    g_anfitrion = nullptr;
    return estado;
  };
  if (!anfitrion.dueno) return termina(kSalidaNoDisponible);
  espera.dueno = anfitrion.dueno;
  pthread_t hilo;
  if (pthread_create(&hilo, nullptr, &EsperaSenales::corre, &espera) != 0) {
    pthread_sigmask(SIG_SETMASK, &anteriores, nullptr);
    return termina(kSalidaNoDisponible);
  }
  pthread_detach(hilo);

  InfoComienzo info{};
  info.directorio = directorio.c_str();
  info.modulo = modulo.c_str();
  info.espacio_nombres = espacio.c_str();
  info.linea_comandos = args ? linea.c_str() : nullptr;
  info.initinfo.modo = 0;
  info.initinfo.parent = anfitrion.dueno;
  info.initinfo.ThreadId = int32_t(GetCurrentThreadId());
  info.initinfo.idioma = uint32_t(ctx.idioma);
  info.initinfo.x = x;
  info.initinfo.y = y;
  info.initinfo.visible = a.valor("--hidden") ? 0 : 1;
  InfoRetrived resultado{};
  IVentanaModule* ventana = CreateVentana(&info, &resultado, nullptr);
  const std::string nombre = a.posicionales[1];
  if (resultado.version) {
    escribe("module " + nombre + " version " + utf8_de_utf16(resultado.version));
    delete[] resultado.version;
  }
  if (!ventana) {
    if (!resultado.cargado)
      std::fprintf(ctx.errores, "belvane subform: %s%s.dll cannot be loaded as a module (a missing or broken file, or the "
                   "managed runtime cannot start on this display)\n", carpeta.c_str(),
                   nombre.c_str());
    else
      std::fprintf(ctx.errores,
                   "belvane subform: %s gives no window (no %s.PrincipalSubordinadoInfo.getTypePanel, or its panel "
                   "cannot be built)\n",
                   nombre.c_str(), a.posicionales[2].c_str());
    return termina(2);
  }
  anfitrion.formulario = ventana->get_hwnd();
  escribe("window shown" + std::string(ventana->is_sizable() ? ", sizable" : "") + "; Ctrl-C closes it");
  MessageLoop(ventana);
  delete ventana;
  escribe("closed");
  return termina(kSalidaBien);
}

}  // namespace

const Comando kComandoSubform = {
    "subform",
    "a subordinate window module (a managed assembly) in its bordered form",
    "usage: belvane [--lang es|en|it] subform DIR MODULE NAMESPACE [--args TEXT] [--at X,Y] [--hidden] [--notices]\n"
    "\n"
    "Loads DIR/MODULE.dll, asks its class NAMESPACE.PrincipalSubordinadoInfo for\n"
    "its panel and shows the panel in its bordered form, owned by this program,\n"
    "until the form closes. Ctrl-C asks the panel to close; when the panel\n"
    "leaves the decision to the host, a second Ctrl-C closes it. Needs a display.\n"
    "\n"
    "options:\n"
    "  --args TEXT  the panel's command line\n"
    "  --at X,Y     the form's position on the screen (100,100)\n"
    "  --hidden     build the form without showing it\n"
    "  --notices    also print the form's size and activation notices\n",
    ejecuta_subform,
};

}  // namespace host

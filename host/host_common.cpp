// Shared helpers of the command-line host (conventions in host_common.h):
// text conversion, the progress window, the Ctrl-C capture, the outcome
// report and the job runner that the commands call.
#include "host_common.h"

#include <atomic>
#include <csignal>
#include <memory>

#include "bvcrt_cadenas.h"

namespace host {

int idioma_de_texto(const char* texto) {
  const std::string t = texto ? texto : "";
  if (t == "es") return kEspanol;
  if (t == "en") return kIngles;
  if (t == "it") return kItaliano;
  return -1;
}

std::u16string utf16_de_utf8(const char* texto) {
  if (!texto) return {};
  const size_t bytes = std::char_traits<char>::length(texto);
  std::u16string s(bytes + 1, u'\0');  // at most one unit per byte
  s.resize(ruta16___ruta8(s.data(), s.size(), texto, nullptr));  // lossless: arguments and job values may be file names
  return s;
}

std::string utf8_de_utf16(const char16_t* texto) {
  if (!texto) return {};
  const size_t unidades = strlen16(texto);
  std::string s(3 * unidades + 1, '\0');  // at most three bytes per unit
  s.resize(str8___str16(s.data(), s.size(), texto, nullptr));
  return s;
}

int estado_salida(int resultado) {
  if (resultado == 0) return kSalidaBien;
  if (resultado == 101) return 1;   // finished, but an output file could not be written
  if (resultado > 0) return 2;      // a data or input-file error
  if (resultado == -1) return kSalidaAbortoUsuario;
  if (resultado == -2) return 3;    // out of memory
  return 4;                         // unknown error (-10) and any other negative code
}

VentanaProgreso::VentanaProgreso(FILE* destino)
    : destino_(destino), inicio_(std::chrono::steady_clock::now()) {
  hwnd_ = bv_crea_ventana(&VentanaProgreso::procedimiento, this);
}

VentanaProgreso::~VentanaProgreso() {
  if (hwnd_) bv_destruye_ventana(hwnd_);
}

LRESULT VentanaProgreso::procedimiento(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  if (mensaje != kMensajeProgreso) return DefWindowProcA(hwnd, mensaje, wParam, lParam);
  auto* ventana = static_cast<VentanaProgreso*>(bv_datos_ventana(hwnd));
  const auto* texto = reinterpret_cast<const char16_t*>(lParam);
  if (!ventana || !texto || !ventana->destino_) return 0;
  const std::chrono::duration<double> transcurrido = std::chrono::steady_clock::now() - ventana->inicio_;
  // The host never changes the C locale, so %f writes a '.' point.
  std::fprintf(ventana->destino_, "[%8.2f s] %s\n", transcurrido.count(), utf8_de_utf16(texto).c_str());
  std::fflush(ventana->destino_);
  return 0;
}

namespace {

std::atomic<BVAvisoEscape*> g_aviso{nullptr};
std::atomic<int> g_pulsaciones{0};
struct sigaction g_anterior;

static_assert(std::atomic<BVAvisoEscape*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "used in a signal handler");

extern "C" void al_recibir_sigint(int) {
  if (g_pulsaciones.fetch_add(1) >= 1) {
    // The job is not pumping its queue: give Ctrl-C its default meaning back.
    struct sigaction por_defecto = {};
    por_defecto.sa_handler = SIG_DFL;
    sigemptyset(&por_defecto.sa_mask);
    sigaction(SIGINT, &por_defecto, nullptr);
    raise(SIGINT);
    return;
  }
  bv_aviso_escape_envia(g_aviso.load());
}

}  // namespace

CapturaCtrlC::CapturaCtrlC() {
  if (g_aviso.load()) return;
  BVAvisoEscape* aviso = bv_aviso_escape_crea(GetCurrentThreadId());
  if (!aviso) return;
  g_pulsaciones.store(0);
  g_aviso.store(aviso);
  struct sigaction accion = {};
  accion.sa_handler = al_recibir_sigint;
  sigemptyset(&accion.sa_mask);
  accion.sa_flags = SA_RESTART;
  if (sigaction(SIGINT, &accion, &g_anterior) != 0) {
    g_aviso.store(nullptr);
    bv_aviso_escape_destruye(aviso);
    return;
  }
  activa_ = true;
}

CapturaCtrlC::~CapturaCtrlC() {
  if (!activa_) return;
  sigaction(SIGINT, &g_anterior, nullptr);
  bv_aviso_escape_destruye(g_aviso.exchange(nullptr));
}

int informa_resultado(const Contexto& ctx, int resultado, const BufferMensaje& buffer) {
  // Read within the capacity even if an export forgot the terminator.
  std::u16string texto(buffer.texto, kCapacidadMensaje - 1);
  const std::u16string visible = texto.substr(0, texto.find(u'\0'));
  if (resultado == -1) {
    std::string linea = "Aborted by the user";
    // A user abort leaves the visible text empty and the stage name from the third unit on.
    if (visible.empty() && texto[1] == u'\0' && texto[2] != u'\0')
      linea += " during " + utf8_de_utf16(texto.substr(2, texto.find(u'\0', 2) - 2).c_str());
    std::fprintf(ctx.salida, "%s\n", linea.c_str());
    if (!visible.empty()) std::fprintf(ctx.salida, "%s\n", utf8_de_utf16(visible.c_str()).c_str());
  } else if (!visible.empty()) {
    std::fprintf(ctx.salida, "%s\n", utf8_de_utf16(visible.c_str()).c_str());
  }
  int estado = estado_salida(resultado);
  // The message on standard output is the job's result: a write that failed
  // there (a full device, a closed pipe) makes a success a failure.
  if (std::fflush(ctx.salida) != 0 || std::ferror(ctx.salida)) {
    std::fprintf(ctx.errores, "belvane: the message could not be written to standard output\n");
    if (estado == kSalidaBien) estado = kSalidaEscritura;
  }
  std::fprintf(ctx.errores, "belvane: result code %d (exit status %d)\n", resultado, estado);
  std::fflush(ctx.errores);
  return estado;
}

int ejecuta_trabajo(const Contexto& ctx,
                    const std::function<int(HWND ventana, UINT mensaje, char16_t* buffer)>& trabajo) {
  auto buffer = std::make_unique<BufferMensaje>();
  int resultado;
  {
    VentanaProgreso ventana(ctx.errores);
    CapturaCtrlC captura;
    resultado = trabajo(ventana.hwnd(), ventana.mensaje(), buffer->texto);
    // What the job left in the queue (a late Esc included) ends with it.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message != WM_QUIT) DispatchMessageA(&m);
  }
  return informa_resultado(ctx, resultado, *buffer);
}

}  // namespace host

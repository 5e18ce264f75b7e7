// Shared helpers of the command-line host: the command record, UTF-8/UTF-16
// conversion of arguments, the progress window, Ctrl-C as an Esc key-down,
// the message buffer and the mapping of result codes to exit statuses.
// Commands (cmd_*.cpp) use these; main.cpp dispatches. Guide: docs/host.md.
#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "buffer_mensaje.h"
#include "bv_ventanas.h"

namespace host {

// Exit statuses of the program (besides the ones derived from result codes).
inline constexpr int kSalidaBien = 0;
inline constexpr int kSalidaUso = 64;          // bad command line
inline constexpr int kSalidaNoDisponible = 69; // the command exists but is not built yet
inline constexpr int kSalidaAbortoUsuario = 130;
inline constexpr int kSalidaEscritura = 1;     // finished, but an output (a file, the log, standard output) could not be written

// What every command receives.
struct Contexto {
  int idioma = kEspanol;   // language index of the exports (0 es, 1 en, 2 it)
  FILE* salida = stdout;   // final message text
  FILE* errores = stderr;  // progress texts, result code, diagnostics
};

// One subcommand: name, one-line summary for `belvane --help`, full help text
// for `belvane help NAME`, and the function that runs it with the arguments
// after the command name (argv[0] is the first of them). Returns the exit status.
struct Comando {
  const char* nombre;
  const char* resumen;
  const char* ayuda;
  int (*ejecuta)(const Contexto& ctx, int argc, char** argv);
};

// Language index of "es", "en" or "it"; -1 for anything else.
int idioma_de_texto(const char* texto);

// UTF-8 (command-line arguments, job values) to UTF-16 and back, lossless for
// file names: a byte that is not UTF-8 travels as U+DC80..U+DCFF (BVcrt's
// ruta16___ruta8) and comes back as the same byte.
std::u16string utf16_de_utf8(const char* texto);
std::string utf8_de_utf16(const char16_t* texto);

// Exit status for a result code of an export (table in docs/host.md).
int estado_salida(int resultado);

// Window message number of the progress texts the host asks the exports to send.
inline constexpr UINT kMensajeProgreso = WM_USER + 1;

// The progress window: a window of the platform layer owned by the calling
// thread whose procedure writes each progress text (UTF-16 in lParam) to
// `destino` as "[   12.3 s] text\n", the time since the window was created.
class VentanaProgreso {
 public:
  explicit VentanaProgreso(FILE* destino);
  ~VentanaProgreso();
  VentanaProgreso(const VentanaProgreso&) = delete;
  VentanaProgreso& operator=(const VentanaProgreso&) = delete;
  HWND hwnd() const { return hwnd_; }  // NULL when the window could not be created
  UINT mensaje() const { return kMensajeProgreso; }

 private:
  static LRESULT procedimiento(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam);
  FILE* destino_;
  std::chrono::steady_clock::time_point inicio_;
  HWND hwnd_ = nullptr;
};

// While alive, SIGINT posts an Esc key-down to the creating thread's queue
// (the export's pump takes it as a user abort). A second SIGINT during the
// same capture ends the program at once (default action), for a job that is
// not pumping. Only one capture at a time.
class CapturaCtrlC {
 public:
  CapturaCtrlC();
  ~CapturaCtrlC();
  CapturaCtrlC(const CapturaCtrlC&) = delete;
  CapturaCtrlC& operator=(const CapturaCtrlC&) = delete;
  bool activa() const { return activa_; }

 private:
  bool activa_ = false;
};

// The caller-owned UTF-16 message buffer of an export, kCapacidadMensaje units, zeroed.
struct BufferMensaje {
  char16_t texto[kCapacidadMensaje] = {};
};

// Writes the outcome of a job: the message text to ctx.salida (for a user
// abort, "Aborted by the user" and the stage name that follows the two zero
// units), then "belvane: result code R (exit status S)" to ctx.errores.
// The buffer is read within its capacity even when it is not terminated.
// Returns the exit status.
int informa_resultado(const Contexto& ctx, int resultado, const BufferMensaje& buffer);

// Runs one export call the way the suite's host does: a progress window and
// the Ctrl-C capture for the duration of the call, a fresh message buffer,
// then informa_resultado. `trabajo` gets the window, its message number and
// the buffer, and returns the export's result code.
int ejecuta_trabajo(const Contexto& ctx,
                    const std::function<int(HWND ventana, UINT mensaje, char16_t* buffer)>& trabajo);

}  // namespace host

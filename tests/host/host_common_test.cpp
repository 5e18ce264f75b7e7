// Tests of the host helpers: result-code mapping, language names, UTF-8/UTF-16
// conversion, the progress window's output, the outcome report, and Ctrl-C
// reaching a running job as the Esc key-down its pump looks for.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_common.h"

namespace {

// Captures what a FILE* receives, as a string.
class Captura {
 public:
  // open_memstream keeps the addresses of datos_ and tam_, so a Captura must stay where it was
  // built. Both members are declared before f_ so that their initialisers run first and cannot
  // overwrite what the stream stores there.
  Captura() : f_(open_memstream(&datos_, &tam_)) {}
  ~Captura() {
    // Closing flushes and may still move the buffer, so it comes before the free. The memory of an
    // open_memstream buffer belongs to the caller.
    if (f_) std::fclose(f_);
    std::free(datos_);
  }
  FILE* f() const { return f_; }
  std::string texto() {
    // The stream brings datos_ and tam_ up to date only on a flush or close. Building the string
    // from the length keeps any zero bytes in the output.
    std::fflush(f_);
    return std::string(datos_, tam_);
  }

 private:
  char* datos_ = nullptr;
  size_t tam_ = 0;
  FILE* f_;
};

TEST(HostComun, EstadoDeSalida) {
  // 101 gives 1 although its neighbours 100 and 102 give 2, so positive codes cannot be mapped as
  // one range. Among the negative codes -1 and -2 have their own status, while -7 and -10 share 4.
  const struct {
    int resultado, estado;
  } casos[] = {{0, 0}, {101, 1}, {1, 2}, {12, 2}, {100, 2}, {102, 2}, {-1, 130}, {-2, 3}, {-10, 4}, {-7, 4}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.resultado);
    EXPECT_EQ(host::estado_salida(c.resultado), c.estado);
  }
}

TEST(HostComun, Idiomas) {
  // Names match exactly and in lower case: "EN" and "eng" are refused with -1, just like empty and
  // null text.
  const struct {
    const char* texto;
    int idioma;
  } casos[] = {{"es", 0}, {"en", 1}, {"it", 2}, {"EN", -1}, {"", -1}, {"eng", -1}, {nullptr, -1}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto ? c.texto : "(null)");
    EXPECT_EQ(host::idioma_de_texto(c.texto), c.idioma);
  }
}

TEST(HostComun, ConversionUtf) {
  // Literals of both encodings are written independently by the compiler.
  const struct {
    // The last row needs a surrogate pair: the four bytes F0 9D 84 9E are the two units D834 DD1E,
    // and both directions must agree on that.
    const char* utf8;
    const char16_t* utf16;
  } casos[] = {{"", u""},
               {"bloque.ini", u"bloque.ini"},
               {"/datos/año/cámara €.txt", u"/datos/año/cámara €.txt"},
               {"clave \xF0\x9D\x84\x9E", u"clave \U0001D11E"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(host::utf16_de_utf8(c.utf8), std::u16string(c.utf16));
    EXPECT_EQ(host::utf8_de_utf16(c.utf16), std::string(c.utf8));
  }
  // A byte that is not UTF-8 (a file name's) travels as U+DC80..U+DCFF and comes back as itself.
  EXPECT_EQ(host::utf16_de_utf8("a\xFF" "b"), (std::u16string{u'a', 0xDCFF, u'b'}));
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and b is one.
  EXPECT_EQ(host::utf8_de_utf16(host::utf16_de_utf8("a\xFF" "b").c_str()), "a\xFF" "b");
  // D800 is the first half of a pair with no second half, and lies outside the range that stands
  // for raw bytes. It becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
  const char16_t suelto[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(host::utf8_de_utf16(suelto), "x\xEF\xBF\xBDy");
}

TEST(HostComun, VentanaDeProgresoEscribeCadaTexto) {
  Captura errores;
  {
    // The inner block destroys the window before the text is read, while errores outlives it and
    // keeps the stream open.
    host::VentanaProgreso ventana(errores.f());
    ASSERT_NE(ventana.hwnd(), nullptr);
    SendMessageA(ventana.hwnd(), ventana.mensaje(), 0, reinterpret_cast<LPARAM>(u"Leyendo ficheros y organizando datos"));
    // Neither this message number nor the null text further down may produce a line.
    SendMessageA(ventana.hwnd(), WM_USER + 77, 0, reinterpret_cast<LPARAM>(u"otro mensaje"));
    SendMessageA(ventana.hwnd(), ventana.mensaje(), 0, reinterpret_cast<LPARAM>(u"Compensación: Passo 1"));
    SendMessageA(ventana.hwnd(), ventana.mensaje(), 0, 0);
  }
  const std::string t = errores.texto();
  const size_t primera = t.find('\n');
  ASSERT_NE(primera, std::string::npos) << t;
  // linea2 takes everything after the first newline, so an unwanted third line would break its
  // exact comparison below.
  const std::string linea1 = t.substr(0, primera + 1), linea2 = t.substr(primera + 1);
  for (const auto& [linea, texto] : {std::pair{linea1, std::string("Leyendo ficheros y organizando datos")},
                                     std::pair{linea2, std::string("Compensación: Passo 1")}}) {
    SCOPED_TRACE(linea);
    // "[    0.00 s] text\n": the elapsed seconds, right-aligned with two decimals.
    ASSERT_GE(linea.size(), 14u);
    // The seconds fill columns 1 to 8 with the point at 6, " s] " covers 9 to 12 and the text
    // starts at 13.
    EXPECT_EQ(linea[0], '[');
    EXPECT_EQ(linea.substr(9, 4), " s] ");
    EXPECT_EQ(linea[6], '.');
    EXPECT_GE(std::strtod(linea.c_str() + 1, nullptr), 0.0);
    EXPECT_EQ(linea.substr(13), texto + "\n");
  }
}

// The copy neither checks the length nor adds a terminator, so texto must fit and a new
// BufferMensaje must start out zeroed.
host::BufferMensaje buffer_con(const std::u16string& texto) {
  host::BufferMensaje b;
  std::copy(texto.begin(), texto.end(), b.texto);
  return b;
}

TEST(HostComun, InformeDelResultado) {
  const struct {
    const char* nombre;
    int resultado;
    // A zero first unit means no message, and a stage name then starts at index 2. That row gives
    // its length, 2 zeros plus 9 characters, because a plain literal would end at the first zero.
    std::u16string buffer;
    std::string salida, errores;
  } casos[] = {
      {"bien", 0, u"Cálculo terminado", "Cálculo terminado\n", "belvane: result code 0 (exit status 0)\n"},
      {"error de datos", 11, u"Error en el ajuste del bloque\n\nPruebe", "Error en el ajuste del bloque\n\nPruebe\n",
       "belvane: result code 11 (exit status 2)\n"},
      {"aborto con etapa", -1, std::u16string(u"\0\0aj_bloque", 11), "Aborted by the user during aj_bloque\n",
       "belvane: result code -1 (exit status 130)\n"},
      {"aborto sin etapa", -1, u"", "Aborted by the user\n", "belvane: result code -1 (exit status 130)\n"},
      {"aborto con texto", -1, u"parado", "Aborted by the user\nparado\n", "belvane: result code -1 (exit status 130)\n"},
      {"sin texto", -10, u"", "", "belvane: result code -10 (exit status 4)\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Captura salida, errores;
    const host::Contexto ctx{1, salida.f(), errores.f()};
    // The return value is compared with estado_salida itself; the actual numbers are pinned by the
    // expected error text.
    EXPECT_EQ(host::informa_resultado(ctx, c.resultado, buffer_con(c.buffer)), host::estado_salida(c.resultado));
    EXPECT_EQ(salida.texto(), c.salida);
    EXPECT_EQ(errores.texto(), c.errores);
  }
}

TEST(HostComun, BufferSinTerminadorSeLeeDentroDeSuCapacidad) {
  host::BufferMensaje b;
  // With no zero in the array, only the capacity can stop the read. The expected text is one
  // character shorter than kCapacidadMensaje.
  std::fill(std::begin(b.texto), std::end(b.texto), u'x');
  Captura salida, errores;
  host::informa_resultado(host::Contexto{0, salida.f(), errores.f()}, 0, b);
  EXPECT_EQ(salida.texto(), std::string(kCapacidadMensaje - 1, 'x') + "\n");
}

// The run's pump as the block adjustment has it: at most 4 messages; Esc
// key-down -> -1; WM_QUIT re-posted -> -1; others translated and dispatched.
int comprueba_cancelacion() {
  MSG m;
  // The limit keeps a busy queue from holding up the job. An Esc queued in fifth place is found on
  // the next call.
  for (int i = 0; i < 4; ++i) {
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) return 0;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return -1;
    if (m.message == WM_QUIT) {
      // PM_REMOVE has already taken the quit message off the queue, so it is put back with its
      // exit code for an outer loop to see.
      PostQuitMessage(int(m.wParam));
      return -1;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}

TEST(HostComun, CtrlCLlegaComoEscape) {
  {
    host::CapturaCtrlC captura;
    ASSERT_TRUE(captura.activa());
    // The refused capture stays alive beside the first, so the signal below also shows that it
    // does not disturb the active one.
    host::CapturaCtrlC segunda;
    EXPECT_FALSE(segunda.activa()) << "one capture at a time";
    EXPECT_EQ(comprueba_cancelacion(), 0);
    raise(SIGINT);
    MSG m;
    // PM_NOREMOVE leaves the key-down in the queue for the pump call below to consume.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    EXPECT_EQ(m.wParam, WPARAM(VK_ESCAPE));
    EXPECT_EQ(comprueba_cancelacion(), -1);
  }
  struct sigaction actual;
  // A null new action only reads the current one. It must run after the block, once the captures
  // are destroyed.
  sigaction(SIGINT, nullptr, &actual);
  EXPECT_EQ(actual.sa_handler, SIG_DFL) << "the handler goes with the capture";
}

TEST(HostComun, TrabajoAbortadoPorCtrlC) {
  Captura salida, errores;
  const host::Contexto ctx{0, salida.f(), errores.f()};
  int vueltas = 0;
  const int estado = host::ejecuta_trabajo(ctx, [&](HWND ventana, UINT mensaje, char16_t* buffer) {
    SendMessageA(ventana, mensaje, 0, reinterpret_cast<LPARAM>(u"Leyendo ficheros y organizando datos"));
    PostMessageA(ventana, WM_USER + 50, 0, 0);  // host traffic the pump dispatches
    // Rounds 0 to 2 find no Esc. Round 3 raises the signal, and the pump in that same round
    // returns -1; the break skips the increment, so vueltas stays 3.
    for (;; ++vueltas) {
      if (vueltas == 3) raise(SIGINT);
      if (comprueba_cancelacion() == -1) break;
    }
    std::u16string etapa = u"aj_bloque";
    // This is the layout of an abort without a message: zero first, stage from index 2. No
    // terminator follows the stage, so the rest of the buffer must already be zero.
    buffer[0] = buffer[1] = 0;
    std::copy(etapa.begin(), etapa.end(), buffer + 2);
    return -1;
  });
  EXPECT_EQ(estado, 130);
  EXPECT_EQ(vueltas, 3) << "the key-down is seen at the first pump after Ctrl-C";
  EXPECT_EQ(salida.texto(), "Aborted by the user during aj_bloque\n");
  const std::string e = errores.texto();
  EXPECT_NE(e.find(" s] Leyendo ficheros y organizando datos\n"), std::string::npos) << e;
  EXPECT_NE(e.find("belvane: result code -1 (exit status 130)\n"), std::string::npos) << e;
}

TEST(HostComunMuerte, SegundoCtrlCTerminaEnSeguida) {
  // The statement runs in a child process, so the signal does not end the test program. If the
  // second signal were swallowed, exit(0) would fail the predicate.
  EXPECT_EXIT(
      {
        host::CapturaCtrlC captura;
        raise(SIGINT);
        raise(SIGINT);
        std::exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace

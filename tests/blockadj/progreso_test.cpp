// Progress texts through the host window, the user-abort pump, the abort
// exit, and a second run started from a message while one is under way.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ajuste_prueba.h"
#include "bv_ventanas.h"
#include "ejecucion.h"
#include "progreso.h"
#include "salidas.h"

using namespace prueba;

namespace {

constexpr UINT kMensajeProgreso = 0x8000;

struct Anfitrion {
  std::vector<std::string> textos;
  std::vector<UINT> despachados;
  bool relanza = false;
  bool desde_otro_hilo = false;  // the second call comes from another thread
  bool mismo_buffer = false;     // ... and passes the running run's own buffer
  int32_t resultado_segundo = 0;
  std::string texto_segundo;
  bool buffer_intacto = false;   // the running run's buffer kept every unit
  BloqueMinimo* bloque = nullptr;
};

LRESULT procedimiento(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* a = static_cast<Anfitrion*>(bv_datos_ventana(h));
  if (a == nullptr) return DefWindowProcA(h, m, w, l);
  if (m == kMensajeProgreso) {
    a->textos.push_back(u8(reinterpret_cast<const char16_t*>(l)));
    if (a->relanza) {
      Ajuste otro;  // same files, its own buffer unless mismo_buffer
      otro.fotogramas = a->bloque->a.fotogramas;
      otro.aproximados = a->bloque->a.aproximados;
      Ajuste& primero = a->bloque->a;
      const std::u16string antes(primero.mensaje, kCapacidadMensaje);
      auto llama = [&] {
        char16_t* buffer = a->mismo_buffer ? primero.mensaje : otro.mensaje;
        a->resultado_segundo =
            mainabsoluta(nullptr, 0, nullptr, 0, 0, 0, 0, otro.fotogramas.c_str(), 0, otro.aproximados.c_str(), 0, 0,
                         nullptr, 0, nullptr, 0, 0, 1, 0, 1, 0, 0, nullptr, 0, 0, &otro.sigmas, otro.pesos,
                         &otro.estimador, &otro.niveles, 0, &otro.autocal, 0, &otro.sistema, 1, &otro.salida, nullptr,
                         otro.limites, 0, 0, nullptr, buffer, 1);
        if (!a->mismo_buffer) a->texto_segundo = otro.texto();
      };
      if (a->desde_otro_hilo) {
        std::thread t(llama);
        t.join();
      } else {
        llama();
      }
      a->buffer_intacto = antes == std::u16string(primero.mensaje, kCapacidadMensaje);
    }
    return 0;
  }
  if (m != WM_CREATE && m != WM_DESTROY) a->despachados.push_back(m);
  return 0;
}

void vacia_cola() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace

TEST(Progreso, RunTextsGoToTheHostWindow) {
  Anfitrion a;
  HWND h = bv_crea_ventana(procedimiento, &a);
  ASSERT_NE(h, nullptr);
  BloqueMinimo b("progreso");
  b.a.ventana = h;
  EXPECT_EQ(b.a.ejecuta(), kAjusteBien);
  EXPECT_EQ(a.textos, (std::vector<std::string>{"Reading the files and orginizing the data", "Split adjustment",
                                                "Adjustment: Step 0", "Computing precisions", "Last steps"}));
  EXPECT_EQ(u8(blockadj::texto_paso(1, 12)), "Adjustment: Step 12");
  bv_destruye_ventana(h);
}

TEST(Progreso, SecondRunDuringARunIsRefused) {
  // From a message the run's pump dispatches, and from another thread; with a
  // buffer of its own the second call gets its own text, with the running
  // run's buffer it writes nothing at all.
  struct Caso {
    bool otro_hilo, mismo_buffer;
  };
  for (const Caso c : {Caso{false, false}, Caso{true, false}, Caso{false, true}, Caso{true, true}}) {
    SCOPED_TRACE(std::to_string(c.otro_hilo) + std::to_string(c.mismo_buffer));
    Anfitrion a;
    HWND h = bv_crea_ventana(procedimiento, &a);
    BloqueMinimo b("reentrada");
    a.relanza = true;
    a.desde_otro_hilo = c.otro_hilo;
    a.mismo_buffer = c.mismo_buffer;
    a.bloque = &b;
    b.a.ventana = h;
    EXPECT_EQ(b.a.ejecuta(), kAjusteBien);  // the first run is not disturbed
    EXPECT_EQ(a.resultado_segundo, kAjusteDesconocido);
    EXPECT_TRUE(a.buffer_intacto);
    if (!c.mismo_buffer) {
      EXPECT_EQ(a.texto_segundo, "a block adjustment is already running");
    }
    bv_destruye_ventana(h);
  }
}

TEST(Bombeo, QueueScripts) {
  Anfitrion a;
  HWND h = bv_crea_ventana(procedimiento, &a);
  vacia_cola();
  EXPECT_EQ(blockadj::comprueba_cancelacion(), 0);  // empty queue

  PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(blockadj::comprueba_cancelacion(), -1);

  // Other keys are dispatched; Esc after them still ends the pump.
  PostMessageA(h, WM_KEYDOWN, VK_SHIFT, 0);
  PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0);
  a.despachados.clear();
  EXPECT_EQ(blockadj::comprueba_cancelacion(), -1);
  EXPECT_EQ(a.despachados, (std::vector<UINT>{WM_KEYDOWN}));
  vacia_cola();

  // At most four messages per pump.
  a.despachados.clear();
  for (int i = 0; i < 5; ++i) PostMessageA(h, WM_USER + i, 0, 0);
  EXPECT_EQ(blockadj::comprueba_cancelacion(), 0);
  EXPECT_EQ(a.despachados.size(), 4u);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));

  // WM_QUIT ends the pump and is posted again for the host's loop.
  PostQuitMessage(7);
  EXPECT_EQ(blockadj::comprueba_cancelacion(), -1);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  vacia_cola();
  bv_destruye_ventana(h);
}

TEST(Salidas, UserAbortLeavesAnEmptyTextAndTheStageName) {
  blockadj::EstadoAjuste e;
  char16_t buffer[kCapacidadMensaje];
  e.argumentos.mensaje = buffer;
  e.memoria = get_new_plist();
  ASSERT_NE(reserva(e, 100), nullptr);  // released by the exit
  FlujoSalida s{};
  SetupFormatter(&s);
  e.log = &s;
  e.marca_conjunto = &e.marca_conjunto;
  blockadj::pon_mensaje(e, blockadj::kMensajeErrorInterno);
  EXPECT_EQ(blockadj::termina(e, blockadj::aborto_usuario(e, u"aj_bloque")), kAjusteAbortado);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(u8(buffer + 2), "aj_bloque");
  EXPECT_EQ(std::string(formatter_text(&s, nullptr)), "\nPrograma 'blockadj' abortado por el usuario\n");
  EXPECT_EQ(e.memoria, kListaNinguna);
  toclose_generic(&s);
}

TEST(Salidas, OutOfMemoryAndUnknownErrorTexts) {
  // Regression: the placeholder of a run under way stood behind the
  // out-of-memory text; the message is that text alone.
  for (auto [fin, estado, texto] : {std::tuple{blockadj::Fin::kMemoria, kAjusteSinMemoria,
                                               "Not enough memory for the adjustment"},
                                    std::tuple{blockadj::Fin::kDesconocido, kAjusteDesconocido, "Unknown error"}}) {
    blockadj::EstadoAjuste e;
    char16_t buffer[kCapacidadMensaje];
    e.argumentos.mensaje = buffer;
    e.idioma = 1;
    e.memoria = get_new_plist();
    e.marca_conjunto = &e.marca_conjunto;
    blockadj::pon_mensaje(e, blockadj::kMensajeErrorInterno);
    EXPECT_EQ(blockadj::termina(e, fin), estado);
    EXPECT_EQ(u8(buffer), texto);
  }
}

TEST(Salidas, OutOfMemoryPrefixNeverOverrunsAFullBuffer) {
  blockadj::EstadoAjuste e;
  std::vector<char16_t> buffer(kCapacidadMensaje + 8, u'Z');
  e.argumentos.mensaje = buffer.data();
  e.idioma = 1;
  e.memoria = get_new_plist();
  e.marca_conjunto = &e.marca_conjunto;
  buffer[kCapacidadMensaje - 1] = 0;  // a full buffer: 4095 units of text
  blockadj::termina(e, blockadj::Fin::kMemoria);
  EXPECT_EQ(u8(buffer.data()).rfind("Not enough memory for the adjustment\n\nZZZ", 0), 0u);
  EXPECT_EQ(strlen16(buffer.data()), kCapacidadMensaje - 1);
  for (size_t i = kCapacidadMensaje; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], u'Z');
}

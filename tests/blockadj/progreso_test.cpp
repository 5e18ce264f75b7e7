// Progress texts through the host window, the user-abort pump, the abort
// exit, and a second run started from a message while one is under way.
#include <gtest/gtest.h>

#include <string>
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
  int32_t resultado_segundo = 0;
  std::string texto_segundo;
  BloqueMinimo* bloque = nullptr;
};

LRESULT procedimiento(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* a = static_cast<Anfitrion*>(bv_datos_ventana(h));
  if (a == nullptr) return DefWindowProcA(h, m, w, l);
  if (m == kMensajeProgreso) {
    a->textos.push_back(u8(reinterpret_cast<const char16_t*>(l)));
    if (a->relanza) {
      Ajuste otro;  // same files, its own buffer
      otro.fotogramas = a->bloque->a.fotogramas;
      otro.aproximados = a->bloque->a.aproximados;
      a->resultado_segundo = otro.ejecuta();
      a->texto_segundo = otro.texto();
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
  Anfitrion a;
  HWND h = bv_crea_ventana(procedimiento, &a);
  BloqueMinimo b("reentrada");
  a.relanza = true;
  a.bloque = &b;
  b.a.ventana = h;
  EXPECT_EQ(b.a.ejecuta(), kAjusteBien);  // the first run is not disturbed
  EXPECT_EQ(a.resultado_segundo, kAjusteDesconocido);
  EXPECT_EQ(a.texto_segundo, "Program internal error at the block adjustment");
  bv_destruye_ventana(h);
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
  blockadj::pon_mensaje(e, 0);
  EXPECT_EQ(blockadj::termina(e, blockadj::aborto_usuario(e, u"aj_bloque")), kAjusteAbortado);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(u8(buffer + 2), "aj_bloque");
  EXPECT_EQ(std::string(formatter_text(&s, nullptr)), "\nPrograma 'blockadj' abortado por el usuario\n");
  EXPECT_EQ(e.memoria, kListaNinguna);
  toclose_generic(&s);
}

TEST(Salidas, OutOfMemoryAndUnknownErrorTexts) {
  for (auto [fin, estado, texto] : {std::tuple{blockadj::Fin::kMemoria, kAjusteSinMemoria,
                                               "Not enough memory for the adjustment\n\nProgram internal error at the "
                                               "block adjustment"},
                                    std::tuple{blockadj::Fin::kDesconocido, kAjusteDesconocido, "Unknown error"}}) {
    blockadj::EstadoAjuste e;
    char16_t buffer[kCapacidadMensaje];
    e.argumentos.mensaje = buffer;
    e.idioma = 1;
    e.memoria = get_new_plist();
    e.marca_conjunto = &e.marca_conjunto;
    blockadj::pon_mensaje(e, 0);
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
  EXPECT_EQ(bvtexto::longitud16(buffer.data()), kCapacidadMensaje - 1);
  for (size_t i = kCapacidadMensaje; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], u'Z');
}

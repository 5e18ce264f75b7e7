// The element-type trees (filled from the configuration in force, their
// check boxes read back into its sets after the deferred click notification)
// and the drawing side of the selection.
#include <cstdlib>
#include <vector>

#include "panel.h"

using namespace plotpanel;

namespace {
// The two trees mirror the sets of the configuration in force: filling them reads the sets, and a
// click on a check box leads to reading the whole tree back and redrawing if something changed.
// The read-back cannot happen inside the click, because the tree has not toggled the box yet, so
// the click posts this private code to the panel and the work is done when it arrives. The
// remaining methods are what the selection logic calls to find elements and draw them again.
constexpr UINT kNotificacionDiferida = 0x9000;
}

void PanelGrafico::aplica_configuracion() {
  // Emptied before the checks, so that with no types or no memory the trees do not keep items of
  // an earlier configuration.
  for (HWND a : {arbol1, arbol2})
    if (a) SendMessageA(a, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  if (!tipos_presentes || !arbol1 || !arbol2) return;
  EntradaArbol* entradas = nullptr;
  uint32_t n = 0;
  if (entradas_arboles(grafico, tipos_presentes, idioma(), &entradas, &n) != 0) {
    mensaje(mensaje_panel(10, idioma()));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const EntradaArbol& e = entradas[i];
    for (int k = 0; k < 2; ++k) {
      HWND a = k == 0 ? arbol1 : arbol2;
      TVINSERTSTRUCTW is{};
      is.hParent = TVI_ROOT;
      is.hInsertAfter = TVI_LAST;
      is.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
      is.item.pszText = const_cast<char16_t*>(e.etiqueta ? e.etiqueta : u"");
      is.item.cChildren = 0;
      // The type travels in the item's parameter; actualiza_tipos_arbol gets it back from there.
      is.item.lParam = LPARAM(e.tipo);
      auto h = reinterpret_cast<HTREEITEM>(SendMessageA(a, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&is)));
      const bool marcado = k == 0 ? e.marcado1 : e.marcado2;
      TVITEMA it{};
      it.mask = TVIF_STATE;
      it.hItem = h;
      it.stateMask = TVIS_STATEIMAGEMASK;
      // State image 1 is the empty box and 2 the ticked one; the macro shifts the number to bits
      // 12 and up.
      it.state = INDEXTOSTATEIMAGEMASK(marcado ? 2 : 1);
      SendMessageA(a, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    }
  }
  std::free(entradas);
}

// Reads all root items, not just the clicked one, and lets actualiza_conjunto find the
// differences.
void PanelGrafico::actualiza_tipos_arbol(int arbol) {
  HWND a = arbol == 2 ? arbol2 : arbol1;
  if (!a) return;
  std::vector<EstadoItem> estados;
  for (auto h = reinterpret_cast<HTREEITEM>(SendMessageA(a, TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
       h = reinterpret_cast<HTREEITEM>(SendMessageA(a, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h)))) {
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_CHILDREN;
    it.hItem = h;
    SendMessageA(a, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    // The shift undoes INDEXTOSTATEIMAGEMASK, so 1 means unticked; another value counts as ticked.
    const UINT imagen = UINT(SendMessageA(a, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), TVIS_STATEIMAGEMASK)) >> 12;
    estados.push_back(EstadoItem{uint32_t(it.lParam), imagen != 1});
  }
  const int r = actualiza_conjunto(grafico, arbol == 2 ? 2 : 1, estados.data(), uint32_t(estados.size()));
  if (r == -2) {
    mensaje(mensaje_panel(10, idioma()));
    return;
  }
  // A result of 0 means the sets already agreed with the boxes, so the costly redraw is skipped.
  if (r == 1 && hay_grafico()) redibuja_todo(ajustada ? kModoAjustado : kModoCompleto);
}

bool PanelGrafico::notificacion(uint64_t w, int64_t l, int64_t* r) {
  const auto* n = reinterpret_cast<const NMHDR*>(l);
  if (!n) return false;
  // The address is compared as well as the code, so just the panel's own posted copy is taken; `w`
  // carries the tree number.
  if (n->code == kNotificacionDiferida && n == &copia_notificacion) {
    actualiza_tipos_arbol(w == 2 ? 2 : 1);
    *r = 1;
    return true;
  }
  if (n->code == NM_CLICK && (n->idFrom == 1 || n->idFrom == 2) && (n->hwndFrom == arbol1 || n->hwndFrom == arbol2)) {
    // The position is in screen coordinates, while the hit test wants them relative to the tree,
    // hence the subtraction of its window corner.
    const DWORD pos = GetMessagePos();
    RECT wr;
    GetWindowRect(n->hwndFrom, &wr);
    TVHITTESTINFO ht{{GET_X_LPARAM(pos) - wr.left, GET_Y_LPARAM(pos) - wr.top}, 0, nullptr};
    SendMessageA(n->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    // The copy is a member because the posted message is handled after this function has returned,
    // when a local would be gone.
    copia_notificacion = NMHDR{n->hwndFrom, n->idFrom, kNotificacionDiferida};
    // Read once the tree has toggled the box, after this click is done.
    if (ht.flags & TVHT_ONITEMSTATEICON)
      PostMessageA(hwnd, WM_NOTIFY, n->idFrom, reinterpret_cast<LPARAM>(&copia_notificacion));
  }
  return false;
}

// On success the array in `*ids` passes to the caller; Seleccion keeps it and frees it with
// bv_free.
bool PanelGrafico::candidatos(int32_t x, int32_t y, float tol, uint32_t** ids, uint32_t* n) {
  return obtiene_elementos_entorno(grafico, &vista, x, y, tol, ids, n, nullptr) == 0;
}

// `zona` lists the options of the element to draw again, `todas` those of the whole drawing.
void PanelGrafico::redibuja_zona(const strGra_LinkedOpcionE* zona, const strGra_LinkedOpcionE* todas) {
  if (!hay_grafico()) return;
  dibuja_zona_opciones(grafico, &vista, RectVentana{0, 0, alto_dibujo(), ancho_dibujo()}, banderas_dibujo, zona, todas);
  vuelca_todo();
}

// Seleccion removes its kind-0 nodes right after this call, so the drawing must be finished with
// `todas` on return.
void PanelGrafico::redibuja_todo_opciones(const strGra_LinkedOpcionE* todas) {
  if (!hay_grafico()) return;
  dibuja_nuevo(grafico, &vista, kModoOpciones, RectVentana{0, 0, alto_dibujo(), ancho_dibujo()}, banderas_dibujo,
               todas);
  vuelca_todo();
}

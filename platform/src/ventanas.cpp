// Windows of the message layer: bv_crea_ventana windows (a procedure and a
// user pointer), and windows with classes (CreateWindowExW): styles, ids,
// parents and owners, window-long slots, texts, showing, enabling,
// destruction, and the default procedures. Queues and the window table live
// in cola_mensajes.cpp; the display side in gtk_*.cpp.
#include <algorithm>
#include <mutex>

#include "fondo.h"

using namespace bvplataforma;

namespace bvplataforma {

// Takes the lock itself, and std::mutex is not recursive, so code already holding cerrojo() must
// call busca_ventana instead. The returned shared_ptr keeps the record alive even if the window
// leaves the table meanwhile.
std::shared_ptr<Ventana> ventana(HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  return busca_ventana(hwnd);
}

// Climbs the parent links to the first window that is not a child: a button in a panel in a frame
// gives the frame. The limit of 256 steps ends the climb if the links ever form a loop, and an
// unknown handle on the way gives null.
HWND superior_de(HWND hwnd) {
  for (int profundidad = 0; profundidad < 256; ++profundidad) {
    auto v = ventana(hwnd);
    if (!v) return nullptr;
    if (!(v->estilo & WS_CHILD) || !v->padre) return hwnd;
    hwnd = v->padre;
  }
  return nullptr;
}

std::string utf8(const char16_t* s, size_t n) {
  std::string r;
  r.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    // Joins a surrogate pair into one code point. D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600, which the last branch below writes as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    if (c < 0x80) {
      r += char(c);
    } else if (c < 0x800) {
      r += char(0xC0 | (c >> 6));
      r += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      r += char(0xE0 | (c >> 12));
      r += char(0x80 | ((c >> 6) & 0x3F));
      r += char(0x80 | (c & 0x3F));
    } else {
      r += char(0xF0 | (c >> 18));
      r += char(0x80 | ((c >> 12) & 0x3F));
      r += char(0x80 | ((c >> 6) & 0x3F));
      r += char(0x80 | (c & 0x3F));
    }
  }
  return r;
}

std::string utf8(const std::u16string& s) { return utf8(s.data(), s.size()); }

std::u16string utf16(const char* s) {
  std::u16string r;
  if (!s) return r;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t c = *p;
    int mas = 0;
    // The lead byte gives the first bits of the character and mas, the number of continuation
    // bytes to follow. A continuation byte with no lead becomes U+FFFD.
    if (c >= 0xF0 && c < 0xF8) { c &= 0x07; mas = 3; }
    else if (c >= 0xE0) { c &= 0x0F; mas = 2; }
    else if (c >= 0xC0) { c &= 0x1F; mas = 1; }
    else if (c >= 0x80) { c = 0xFFFD; }
    ++p;
    for (int k = 0; k < mas; ++k) {
      // The byte that breaks a sequence is not consumed, so it is read again as the start of the
      // next character: C3 41 gives U+FFFD and then 'A'. The terminating zero fails this test too,
      // which keeps a cut-off sequence from running past the end of the string.
      if ((*p & 0xC0) != 0x80) { c = 0xFFFD; break; }
      c = (c << 6) | (*p++ & 0x3F);
    }
    // Code points above FFFF need two units: 0x1F600 leaves 0xF600 after the subtraction and
    // becomes D83D DE00. Values past 10FFFF, such as F4 90 80 80, fall to the other branch and
    // become U+FFFD.
    if (c >= 0x10000 && c < 0x110000) {
      c -= 0x10000;
      r += char16_t(0xD800 + (c >> 10));
      r += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      r += char16_t(c >= 0x110000 ? 0xFFFD : c);
    }
  }
  return r;
}

}  // namespace bvplataforma

BV_EXPORT DWORD GetCurrentThreadId(void) {
  auto cola = cola_propia();
  return cola ? cola->id : 0;
}

// These windows have no clase, and that is how the rest of the file tells them apart: text,
// showing and enabling calls refuse them, and DestroyWindow takes a shorter path.
BV_EXPORT HWND bv_crea_ventana(WNDPROC procedimiento, void* usuario) {
  if (!procedimiento) return nullptr;
  auto cola = cola_propia();
  if (!cola) return nullptr;
  HWND hwnd = nullptr;
  try {
    auto v = std::make_shared<Ventana>();
    v->procedimiento = procedimiento;
    v->usuario = usuario;
    v->dueno = cola;
    std::lock_guard<std::mutex> l(cerrojo());
    hwnd = registra_ventana(v);
    v->propia = hwnd;
  } catch (...) {
    return nullptr;
  }
  // The procedure runs with the lock released, because it may call functions here that take it. An
  // answer of -1 vetoes the window, whose record is then dropped without a WM_DESTROY.
  if (procedimiento(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(usuario)) == -1) {
    std::lock_guard<std::mutex> l(cerrojo());
    borra_ventana(hwnd);
    return nullptr;
  }
  return hwnd;
}

BV_EXPORT BOOL bv_destruye_ventana(HWND hwnd) { return DestroyWindow(hwnd); }

BV_EXPORT void* bv_datos_ventana(HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  auto v = busca_ventana(hwnd);
  return v ? v->usuario : nullptr;
}

BV_EXPORT BOOL IsWindow(HWND hwnd) {
  std::lock_guard<std::mutex> l(cerrojo());
  return busca_ventana(hwnd) ? TRUE : FALSE;
}

// Windows with a class get the full default handling; for the others only WM_CLOSE has an effect.
BV_EXPORT LRESULT DefWindowProcA(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  auto v = ventana(hwnd);
  if (v && v->clase) return DefWindowProcW(hwnd, mensaje, wParam, lParam);
  if (mensaje == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

// ---- Windows with classes ------------------------------------------------------

BV_EXPORT HWND CreateWindowExW(DWORD estilo_ext, const char16_t* nombre_clase, const char16_t* texto, DWORD estilo,
                               int x, int y, int ancho, int alto, HWND padre, HMENU menu, HINSTANCE instancia,
                               void* parametro) {
  auto clase = busca_clase(nombre_clase);
  if (!clase) return nullptr;
  auto cola = cola_propia();
  if (!cola || !bv_inicia_interfaz() || !fondo_en_hilo_interfaz()) return nullptr;
  const bool hija = (estilo & WS_CHILD) != 0;
  std::shared_ptr<Ventana> vp;
  if (padre) {
    vp = ventana(padre);
    // Parent and owner windows must belong to the calling thread's queue and have a class. The
    // refusals up to here come before any record exists, so they have nothing to undo.
    if (!vp || vp->dueno != cola || !vp->clase) return nullptr;
  }
  if (hija && !vp) return nullptr;
  if (hija && vp->clase->tipo != TipoClase::general) return nullptr;  // controls hold no children
  // A default x discards the given y as well, and a default width likewise discards the given
  // height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (ancho == CW_USEDEFAULT) { ancho = 640; alto = 480; }
  HWND hwnd = nullptr;
  std::shared_ptr<Ventana> v;
  try {
    v = std::make_shared<Ventana>();
    v->procedimiento = clase->procedimiento;
    v->dueno = cola;
    v->clase = clase;
    // Visibility is kept in the record's visible flag instead of in estilo. The window starts
    // hidden and the ShowWindow call at the end shows it, so WM_SHOWWINDOW arrives after
    // WM_CREATE.
    v->estilo = estilo & ~WS_VISIBLE;
    v->estilo_ext = estilo_ext;
    v->activa = !(estilo & WS_DISABLED);
    v->texto = texto ? texto : u"";
    // The class asks for extra bytes, stored in 8-byte slots and rounded up: 12 bytes give (12 +
    // 7) / 8 = 2 slots, all zero at first.
    v->extra.assign(size_t(clase->extra + 7) / 8, 0);
    v->rect = RECT{x, y, x + std::max(ancho, 0), y + std::max(alto, 0)};
    if (hija) {
      v->padre = padre;
      // For a child the menu argument carries its control id, the one GetDlgItem searches for.
      v->id = reinterpret_cast<UINT_PTR>(menu);
    } else if (vp) {
      // An owner is always a top-level window, so naming a child as owner selects the window at
      // the top of its tree. This must run before the lock below, since superior_de takes it.
      v->dueno_ventana = superior_de(padre);
    }
    std::lock_guard<std::mutex> l(cerrojo());
    hwnd = registra_ventana(v);
    v->propia = hwnd;
    if (hija) vp->hijos.push_back(hwnd);
  } catch (...) {
    return nullptr;
  }
  // The back end is built outside the lock. If it fails, the record is taken out of the parent's
  // list and the table by hand; WM_CREATE has not been sent yet, so no WM_DESTROY is due.
  if (!fondo_crea(*v)) {
    std::lock_guard<std::mutex> l(cerrojo());
    if (vp) std::erase(vp->hijos, hwnd);
    borra_ventana(hwnd);
    return nullptr;
  }
  CREATESTRUCTW cs{parametro, instancia, menu, padre, std::max(alto, 0), std::max(ancho, 0), y, x, LONG(estilo),
                   texto, nombre_clase, estilo_ext};
  // From here the back end exists, so a veto goes through DestroyWindow, which also sends
  // WM_DESTROY and releases the display side.
  if (SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE without answering -1.
  if (!IsWindow(hwnd)) return nullptr;
  if (estilo & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

namespace {

// Sends WM_DESTROY down the tree (the window first, then its children), then
// takes every record of the subtree out of the table.
void destruye_arbol(const std::shared_ptr<Ventana>& v, std::vector<std::shared_ptr<Ventana>>& muertas) {
  v->procedimiento(v->propia, WM_DESTROY, 0, 0);
  std::vector<HWND> hijos;
  {
    // Works on a copy, because a WM_DESTROY handler may destroy children itself and change the
    // list during the walk. Children already gone, or already being destroyed further up the call
    // stack, are skipped below.
    std::lock_guard<std::mutex> l(cerrojo());
    hijos = v->hijos;
  }
  for (HWND h : hijos) {
    auto hv = ventana(h);
    if (!hv) continue;
    {
      std::lock_guard<std::mutex> l(cerrojo());
      if (hv->destruyendo) continue;
      hv->destruyendo = true;
    }
    destruye_arbol(hv, muertas);
  }
  // Only collects the record; DestroyWindow removes it from the table later, so handles still
  // resolve while the handlers run. Children come before their parent: A with children B and C
  // gives B, C, A.
  muertas.push_back(v);
}

}  // namespace

// Works only from the thread whose queue owns the window. Handlers and back end calls run
// unlocked, and the records leave the table in one locked step at the end.
BV_EXPORT BOOL DestroyWindow(HWND hwnd) {
  auto cola = cola_propia();
  std::shared_ptr<Ventana> v;
  std::vector<HWND> poseidas;
  {
    std::lock_guard<std::mutex> l(cerrojo());
    v = busca_ventana(hwnd);
    // A second destroy from inside WM_DESTROY must not recurse.
    if (!v || v->dueno != cola || v->destruyendo) return FALSE;
    v->destruyendo = true;
    if (v->clase && !(v->estilo & WS_CHILD))
      for (auto& o : ventanas_de(*cola))
        if (o->dueno_ventana == hwnd && !o->destruyendo) poseidas.push_back(o->propia);
  }
  // Runs on copied handles with the lock released, as each call takes it again. A handle that died
  // in the meantime just returns FALSE.
  for (HWND o : poseidas) DestroyWindow(o);  // owned windows go first
  // A window without a class has no back end and cannot be a parent, so one message and the
  // clearing of its timers and record are enough.
  if (!v->clase) {
    v->procedimiento(hwnd, WM_DESTROY, 0, 0);
    std::lock_guard<std::mutex> l(cerrojo());
    borra_temporizadores(*v->dueno, hwnd);
    borra_ventana(hwnd);
    return TRUE;
  }
  if (cola->captura && (cola->captura == hwnd || IsWindow(cola->captura))) {
    // Capture or focus held inside the subtree goes with it.
    HWND c = cola->captura;
    // Climbs from the capturing window to see whether hwnd is it or one of its ancestors. This has
    // to happen while the parent links can still be looked up in the table.
    for (HWND a = c; a; a = GetParent(a))
      if (a == hwnd) {
        ReleaseCapture();
        break;
      }
  }
  std::vector<std::shared_ptr<Ventana>> muertas;
  destruye_arbol(v, muertas);
  for (auto& m : muertas) {
    // Checked after the handlers have run, since they may have moved the focus. The pointers are
    // cleared directly, without sending a message to a window that has already had its WM_DESTROY.
    if (cola->foco == m->propia) cola->foco = nullptr;
    if (cola->bajo_puntero == m->propia) cola->bajo_puntero = nullptr;
  }
  // The back end goes from the top of the subtree (its widgets take their children with them).
  for (auto it = muertas.rbegin(); it != muertas.rend(); ++it) fondo_destruye(**it);
  std::lock_guard<std::mutex> l(cerrojo());
  if (v->padre)
    if (auto vp = busca_ventana(v->padre)) std::erase(vp->hijos, hwnd);
  for (auto& m : muertas) {
    // Timers and pending paints go together with the record, so the queue keeps no work for a dead
    // handle.
    borra_temporizadores(*cola, m->propia);
    std::erase(cola->por_pintar, m->propia);
    borra_ventana(m->propia);
  }
  return TRUE;
}

BV_EXPORT LRESULT CallWindowProcW(WNDPROC procedimiento, HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  return procedimiento ? procedimiento(hwnd, mensaje, wParam, lParam) : 0;
}

BV_EXPORT LONG_PTR GetWindowLongPtrW(HWND hwnd, int indice) {
  std::lock_guard<std::mutex> l(cerrojo());
  auto v = busca_ventana(hwnd);
  if (!v) return 0;
  switch (indice) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(v->procedimiento);
    case GWLP_HINSTANCE: return 0;
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>((v->estilo & WS_CHILD) ? v->padre : v->dueno_ventana);
    case GWL_ID: return LONG_PTR(v->id);
    // ShowWindow changes only the visible flag, so WS_VISIBLE has to be added back here.
    case GWL_STYLE: return LONG_PTR(v->estilo | (v->visible ? WS_VISIBLE : 0) | (v->activa ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return LONG_PTR(v->estilo_ext);
    case GWLP_USERDATA: return v->datos_usuario;
    default:
      // Offsets count bytes but must fall on a slot: with two slots, 0 and 8 are valid, while 4
      // and 16 give 0.
      if (indice < 0 || indice % 8 != 0 || size_t(indice / 8) >= v->extra.size()) return 0;
      return v->extra[size_t(indice / 8)];
  }
}

// Returns the previous value. A result of 0 is ambiguous: it can be a refused call or a previous
// value of 0.
BV_EXPORT LONG_PTR SetWindowLongPtrW(HWND hwnd, int indice, LONG_PTR valor) {
  std::lock_guard<std::mutex> l(cerrojo());
  auto v = busca_ventana(hwnd);
  if (!v) return 0;
  LONG_PTR antes = 0;
  switch (indice) {
    case GWLP_WNDPROC:
      // A null procedure is refused because destruye_arbol and DestroyWindow call it without a
      // check. The old one returned here can be passed to CallWindowProcW, so a replacement can
      // chain to it.
      if (!valor) return 0;
      antes = reinterpret_cast<LONG_PTR>(v->procedimiento);
      v->procedimiento = reinterpret_cast<WNDPROC>(valor);
      return antes;
    case GWLP_HWNDPARENT:
      if (v->estilo & WS_CHILD) return 0;
      antes = reinterpret_cast<LONG_PTR>(v->dueno_ventana);
      // Changes the owner, and with it whose destruction takes this window along. Children are
      // refused above because their link is padre.
      v->dueno_ventana = reinterpret_cast<HWND>(valor);
      return antes;
    case GWL_ID:
      antes = LONG_PTR(v->id);
      v->id = UINT_PTR(valor);
      return antes;
    case GWL_EXSTYLE:
      antes = LONG_PTR(v->estilo_ext);
      v->estilo_ext = DWORD(valor);
      return antes;
    case GWLP_USERDATA:
      antes = v->datos_usuario;
      v->datos_usuario = valor;
      return antes;
    default:
      if (indice < 0 || indice % 8 != 0 || size_t(indice / 8) >= v->extra.size()) return 0;
      antes = v->extra[size_t(indice / 8)];
      v->extra[size_t(indice / 8)] = valor;
      return antes;
  }
}

BV_EXPORT LONG GetWindowLongW(HWND hwnd, int indice) { return LONG(GetWindowLongPtrW(hwnd, indice)); }

// A top-level window gives null even when it has an owner; GetWindow with GW_OWNER returns that
// one.
BV_EXPORT HWND GetParent(HWND hwnd) {
  auto v = ventana(hwnd);
  return v && (v->estilo & WS_CHILD) ? v->padre : nullptr;
}

BV_EXPORT HWND GetWindow(HWND hwnd, UINT relacion) {
  auto v = ventana(hwnd);
  if (!v) return nullptr;
  if (relacion == GW_OWNER) return v->dueno_ventana;
  if (relacion == GW_CHILD) {
    std::lock_guard<std::mutex> l(cerrojo());
    return v->hijos.empty() ? nullptr : v->hijos.front();
  }
  return nullptr;
}

BV_EXPORT HWND GetDlgItem(HWND padre, int id) {
  auto v = ventana(padre);
  if (!v) return nullptr;
  std::lock_guard<std::mutex> l(cerrojo());
  // Looks at direct children only, in the order they were created, so the first wins when ids
  // repeat.
  for (HWND h : v->hijos)
    if (auto hv = busca_ventana(h); hv && hv->id == UINT_PTR(id)) return h;
  return nullptr;
}

BV_EXPORT int GetDlgCtrlID(HWND hwnd) {
  auto v = ventana(hwnd);
  return v && (v->estilo & WS_CHILD) ? int(v->id) : 0;
}

BV_EXPORT BOOL SetWindowTextW(HWND hwnd, const char16_t* texto) {
  auto v = ventana(hwnd);
  if (!v || !v->clase) return FALSE;
  // The text travels as a message so that the window's procedure can see or replace it;
  // DefWindowProcW is what stores it.
  SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(texto ? texto : u""));
  return TRUE;
}

namespace {

std::u16string texto_de(HWND hwnd) {
  auto v = ventana(hwnd);
  if (!v || !v->clase) return {};
  const LRESULT n = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return {};
  std::u16string t(size_t(n) + 1, u'\0');
  const LRESULT k = SendMessageA(hwnd, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()));
  // The procedure may answer anything, so the count is held between 0 and the announced length:
  // with n = 5, an answer of 9 is cut to 5 and a negative one to 0.
  t.resize(size_t(std::clamp<LRESULT>(k, 0, n)));
  return t;
}

}  // namespace

BV_EXPORT int GetWindowTextW(HWND hwnd, char16_t* buffer, int capacidad) {
  if (!buffer || capacidad <= 0) return 0;
  const std::u16string t = texto_de(hwnd);
  size_t k = std::min(t.size(), size_t(capacidad - 1));
  // With 'a' followed by a pair and a capacity of 3, k starts at 2, would keep half the pair, and
  // drops to 1.
  if (k > 0 && k < t.size() && t[k - 1] >= 0xD800 && t[k - 1] < 0xDC00) --k;  // never split a pair
  t.copy(buffer, k);
  buffer[k] = 0;
  return int(k);
}

BV_EXPORT int GetWindowTextA(HWND hwnd, char* buffer, int capacidad) {
  if (!buffer || capacidad <= 0) return 0;
  const std::string t = utf8(texto_de(hwnd));
  // Capacity counts UTF-8 bytes including the terminator. The loop backs up while the first byte
  // left out is a continuation byte: "año" is 61 C3 B1 6F, so a capacity of 3 starts at 2, sees B1
  // and keeps only "a".
  size_t k = std::min(t.size(), size_t(capacidad - 1));
  while (k > 0 && k < t.size() && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80) --k;
  t.copy(buffer, k);
  buffer[k] = 0;
  return int(k);
}

BV_EXPORT int GetWindowTextLengthW(HWND hwnd) { return int(texto_de(hwnd).size()); }

// The result is whether the window was visible before, not whether the call succeeded.
BV_EXPORT BOOL ShowWindow(HWND hwnd, int orden) {
  auto v = ventana(hwnd);
  if (!v || !v->clase) return FALSE;
  const bool antes = v->visible;
  if (orden == SW_MINIMIZE || orden == SW_SHOWMINIMIZED || orden == SW_RESTORE || orden == SW_MAXIMIZE) {
    if (!(v->estilo & WS_CHILD)) fondo_minimiza(*v, orden);
    // SW_MINIMIZE ends here and leaves visibility alone, while the other three go on and also show
    // a hidden window.
    if (orden == SW_MINIMIZE) return antes;
  }
  const bool ahora = orden != SW_HIDE;
  if (ahora != antes) {
    // Set before the message, so a handler that asks already sees the new state. Repeating an
    // order that changes nothing sends no message.
    v->visible = ahora;
    SendMessageA(hwnd, WM_SHOWWINDOW, ahora, 0);
    fondo_muestra(*v);
    if (!ahora) {
      auto cola = cola_propia();
      if (cola && cola->foco == hwnd) SetFocus(nullptr);
    }
  }
  return antes;
}

// A window counts as visible only if every parent up to its top-level window is too: a shown
// button in a hidden frame gives FALSE.
BV_EXPORT BOOL IsWindowVisible(HWND hwnd) {
  for (int n = 0; n < 256 && hwnd; ++n) {
    auto v = ventana(hwnd);
    if (!v || !v->clase || !v->visible) return FALSE;
    if (!(v->estilo & WS_CHILD)) return TRUE;
    hwnd = v->padre;
  }
  return FALSE;
}

// Returns whether the window was disabled before. When disabling, focus is given up before
// WM_ENABLE is sent.
BV_EXPORT BOOL EnableWindow(HWND hwnd, BOOL activar) {
  auto v = ventana(hwnd);
  if (!v || !v->clase) return FALSE;
  const bool antes_inactiva = !v->activa;
  if (v->activa != bool(activar)) {
    v->activa = activar;
    fondo_activa(*v);
    if (!activar) {
      auto cola = cola_propia();
      if (cola && cola->foco == hwnd) SetFocus(nullptr);
    }
    SendMessageA(hwnd, WM_ENABLE, activar ? 1 : 0, 0);
  }
  return antes_inactiva;
}

BV_EXPORT BOOL IsWindowEnabled(HWND hwnd) {
  auto v = ventana(hwnd);
  return v && v->clase && v->activa;
}

BV_EXPORT LRESULT DefWindowProcW(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam) {
  auto v = ventana(hwnd);
  if (!v) return 0;
  switch (mensaje) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      const auto* t = reinterpret_cast<const char16_t*>(lParam);
      // Stored first, because fondo_texto receives only the record and has to find the new text
      // there.
      v->texto = t ? t : u"";
      fondo_texto(*v);
      return TRUE;
    }
    case WM_GETTEXTLENGTH: {
      std::u16string t;
      // For a control that lee_texto_control can read, that text counts instead of the stored
      // copy.
      if (lee_texto_control(*v, &t)) return LRESULT(t.size());
      return LRESULT(v->texto.size());
    }
    case WM_GETTEXT: {
      auto* b = reinterpret_cast<char16_t*>(lParam);
      if (!b || wParam == 0) return 0;
      std::u16string t = v->texto;
      lee_texto_control(*v, &t);
      // wParam includes the terminator: "hola" with wParam 3 copies "ho" plus a zero and returns
      // 2.
      const size_t k = std::min(t.size(), size_t(wParam - 1));
      t.copy(b, k);
      b[k] = 0;
      return LRESULT(k);
    }
    case WM_PAINT: {
      // Nothing is drawn, but the BeginPaint and EndPaint pair marks the window as painted;
      // otherwise WM_PAINT would keep coming back.
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // Answering 0 says the background was not erased, as happens when the class has no brush.
      if (!v->clase || !v->clase->fondo) return 0;
      {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, v->clase->fondo);
      }
      return 1;
    case WM_SETCURSOR:
      // Parents are asked first, so the outermost one has the first say and a TRUE stops the
      // search. An ancestor's own default handling answers FALSE, because wParam names the child,
      // and the child's class cursor is then used.
      if (v->padre && (v->estilo & WS_CHILD) && SendMessageA(v->padre, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
        SetCursor(v->clase && v->clase->cursor ? v->clase->cursor : LoadCursorW(nullptr, IDC_ARROW));
        return TRUE;
      }
      return FALSE;
    case WM_MOUSEWHEEL:
      // The wheel climbs from child to parent until a procedure handles it, and is dropped at the
      // top-level window.
      if (v->padre && (v->estilo & WS_CHILD)) return SendMessageA(v->padre, mensaje, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

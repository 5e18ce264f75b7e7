// Window classes: RegisterClassExW, the lookup by name or atom, and the
// standard control classes, registered on first use with the procedures of
// controles_*.cpp.
#include <mutex>
#include <unordered_map>

#include "fondo.h"

using namespace bvplataforma;

namespace {

// Both maps point at the same Clase objects, and this mutex, separate from the layer's cerrojo(),
// guards every field.
struct TablaClases {
  std::mutex cerrojo;
  std::unordered_map<std::u16string, std::shared_ptr<Clase>> por_nombre;
  std::unordered_map<ATOM, std::shared_ptr<Clase>> por_atomo;
  ATOM siguiente = 0xC000;
  bool estandar = false;
};

TablaClases& tabla() {
  static TablaClases* t = new TablaClases;  // never destroyed: windows may outlive static destruction
  return *t;
}

// Call with t.cerrojo held. Returns 0 for a name already taken or once the counter reaches 0xFFFF,
// so `siguiente` never wraps round to 0, the failure value. The first class stored gets 0xC000,
// the next 0xC001.
ATOM registra(TablaClases& t, std::shared_ptr<Clase> c) {
  if (t.por_nombre.count(c->nombre) || t.siguiente == 0xFFFF) return 0;
  c->atomo = t.siguiente++;
  t.por_atomo.emplace(c->atomo, c);
  t.por_nombre.emplace(c->nombre, c);
  return c->atomo;
}

void registra_estandar(TablaClases& t) {
  if (t.estandar) return;
  t.estandar = true;
  struct {
    const char16_t* nombre;
    WNDPROC proc;
    TipoClase tipo;
  } const estandar[] = {
      {WC_BUTTONW, proc_boton, TipoClase::boton},       {WC_COMBOBOXW, proc_combo, TipoClase::combo},
      {WC_EDITW, proc_edicion, TipoClase::edicion},     {WC_STATICW, proc_estatico, TipoClase::estatico},
      {WC_TREEVIEWW, proc_arbol, TipoClase::arbol},     {BV_WC_BARRAMENUW, proc_barra_menu, TipoClase::barra_menu},
  };
  for (const auto& e : estandar) {
    auto c = std::make_shared<Clase>();
    c->nombre = e.nombre;
    c->procedimiento = e.proc;
    c->tipo = e.tipo;
    registra(t, std::move(c));
  }
}

// A pointer value up to 0xFFFF is an atom number, not an address, so callers test this before
// reading the name as a string.
bool es_atomo(const char16_t* nombre) { return reinterpret_cast<uintptr_t>(nombre) <= 0xFFFF; }

}  // namespace

std::shared_ptr<Clase> bvplataforma::busca_clase(const char16_t* nombre) {
  if (!nombre) return nullptr;
  auto& t = tabla();
  std::lock_guard<std::mutex> l(t.cerrojo);
  // Must come before the search, or a standard control would not be found until some class had
  // been registered.
  registra_estandar(t);
  if (es_atomo(nombre)) {
    auto it = t.por_atomo.find(static_cast<ATOM>(reinterpret_cast<uintptr_t>(nombre)));
    return it == t.por_atomo.end() ? nullptr : it->second;
  }
  auto it = t.por_nombre.find(nombre);
  return it == t.por_nombre.end() ? nullptr : it->second;
}

BV_EXPORT ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpfnWndProc || !wc->lpszClassName || es_atomo(wc->lpszClassName) || wc->cbWndExtra < 0)
    return 0;
  // Allocation failures end here as 0 instead of crossing the exported call; the lock guard
  // releases the mutex while unwinding.
  try {
    auto c = std::make_shared<Clase>();
    c->nombre = wc->lpszClassName;
    c->procedimiento = wc->lpfnWndProc;
    c->estilo = wc->style;
    c->extra = wc->cbWndExtra;
    c->cursor = wc->hCursor;
    c->fondo = wc->hbrBackground;
    auto& t = tabla();
    std::lock_guard<std::mutex> l(t.cerrojo);
    // Standard classes go in first, so a caller reusing one of their names gets 0 and cannot
    // replace them.
    registra_estandar(t);
    return registra(t, std::move(c));
  } catch (...) {
    return 0;
  }
}

BV_EXPORT int GetClassNameW(HWND hwnd, char16_t* buffer, int capacidad) {
  auto v = ventana(hwnd);
  if (!v || !v->clase || !buffer || capacidad <= 0) return 0;
  const std::u16string& n = v->clase->nombre;
  // `capacidad` includes the terminator: a 6-character name with capacity 4 copies 3 characters
  // and returns 3. copy() adds no terminator, hence the explicit zero.
  const size_t k = std::min(n.size(), size_t(capacidad - 1));
  n.copy(buffer, k);
  buffer[k] = 0;
  return int(k);
}

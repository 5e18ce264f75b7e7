// The registry of foreign windows (bv_ventanas_ajenas.h). A delivery runs
// without the layer's lock and without the registry's, holding only its own
// entry's, so that removing a window waits for a delivery to it in progress
// and for nothing else.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "bv_ventanas_ajenas.h"
#include "cola_mensajes.h"
#include "ventanas_ajenas_interno.h"

namespace {

struct Ajena {
  BVEntregaAjena entrega;
  void* datos;
  std::mutex en_uso;
  bool quitada = false;
};

struct Registro {
  std::mutex cerrojo;
  std::unordered_map<HWND, std::shared_ptr<Ajena>> ventanas;
};

Registro& registro() {
  static Registro* r = new Registro;  // never destroyed: deliveries may run during exit
  return *r;
}

}  // namespace

namespace bvplataforma {

bool entrega_ajena(HWND hwnd, UINT mensaje, WPARAM wParam, LPARAM lParam, BOOL* resultado) {
  std::shared_ptr<Ajena> a;
  {
    std::lock_guard<std::mutex> l(registro().cerrojo);
    if (registro().ventanas.empty()) return false;
    auto it = registro().ventanas.find(hwnd);
    if (it == registro().ventanas.end()) return false;
    a = it->second;
  }
  std::lock_guard<std::mutex> l(a->en_uso);
  *resultado = a->quitada ? FALSE : a->entrega(hwnd, mensaje, wParam, lParam, a->datos);
  return true;
}

}  // namespace bvplataforma

BV_EXPORT BOOL bv_registra_ventana_ajena(HWND hwnd, BVEntregaAjena entrega, void* datos) {
  if (!hwnd || !entrega) return FALSE;
  {
    std::lock_guard<std::mutex> l(bvplataforma::cerrojo());
    if (bvplataforma::busca_ventana(hwnd)) return FALSE;
  }
  try {
    auto a = std::make_shared<Ajena>();
    a->entrega = entrega;
    a->datos = datos;
    std::shared_ptr<Ajena> anterior;
    {
      std::lock_guard<std::mutex> l(registro().cerrojo);
      auto& sitio = registro().ventanas[hwnd];
      anterior = sitio;
      sitio = a;
    }
    if (anterior) {
      std::lock_guard<std::mutex> l(anterior->en_uso);
      anterior->quitada = true;
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

BV_EXPORT void bv_quita_ventana_ajena(HWND hwnd) {
  std::shared_ptr<Ajena> a;
  {
    std::lock_guard<std::mutex> l(registro().cerrojo);
    auto it = registro().ventanas.find(hwnd);
    if (it == registro().ventanas.end()) return;
    a = it->second;
    registro().ventanas.erase(it);
  }
  std::lock_guard<std::mutex> l(a->en_uso);
  a->quitada = true;
}

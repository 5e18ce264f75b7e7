// Count tables (see tabla_cuentas.h): insertion with chain growth and lookup.
// Called by the block model assembly and the solver's structure set-up.
#include "tabla_cuentas.h"

#include <cassert>
#include <cstring>

#include "memoria_comun.h"

namespace {

constexpr int32_t kClaveVacia = -1;

// The pair of `nodo` where `clave` is or would go: slot s, or slot s ^ 8 when
// slot s holds another key.
ParCuenta* par_de(NodoCuentas* nodo, int32_t clave) {
  const uint32_t s = static_cast<uint32_t>(clave) & 15u;
  ParCuenta* p = &nodo->pares[s];
  if (p->clave != clave && p->clave != kClaveVacia) p = &nodo->pares[s ^ 8u];
  return p;
}

// Grows the node array by half its capacity (one node when the half is 0).
bool crece(TablaCuentas* t) {
  const uint64_t mitad = t->capacidad / 2;
  const uint64_t nueva = static_cast<uint64_t>(t->capacidad) + (mitad == 0 ? 1 : mitad);
  if (nueva > UINT32_MAX) return false;
  void* bloque = bv_comun::rereserva(t->nodos, static_cast<size_t>(nueva) * sizeof(NodoCuentas));
  if (bloque == nullptr) return false;
  t->nodos = static_cast<NodoCuentas*>(bloque);
  t->capacidad = static_cast<uint32_t>(nueva);
  return true;
}

}  // namespace

extern "C" {

void inicia_nodo_cuentas(NodoCuentas* nodo) {
  nodo->enlace = 0;
  std::memset(nodo->pares, 0xFF, sizeof nodo->pares);
}

ParCuenta* incrementa_contador_clave(TablaCuentas* t, uint32_t propietario, int32_t clave) {
  assert(clave != kClaveVacia);
  assert(propietario < t->usados);
  uint32_t i = propietario;
  for (;;) {
    ParCuenta* p = par_de(&t->nodos[i], clave);
    if (p->clave == clave) {
      ++p->cuenta;
      return p;
    }
    if (p->clave == kClaveVacia) {
      p->clave = clave;
      p->cuenta = 1;
      return p;
    }
    if (t->nodos[i].enlace != 0) {
      i += t->nodos[i].enlace;
      continue;
    }
    if (t->usados == t->capacidad && !crece(t)) return nullptr;
    const uint32_t nuevo = t->usados++;
    t->nodos[i].enlace = nuevo - i;
    inicia_nodo_cuentas(&t->nodos[nuevo]);
    i = nuevo;
  }
}

ParCuenta* busca_contador_clave(NodoCuentas* nodos, uint32_t propietario, int32_t clave) {
  const uint32_t s = static_cast<uint32_t>(clave) & 15u;
  NodoCuentas* nodo = &nodos[propietario];
  for (;;) {
    ParCuenta* p = &nodo->pares[s];
    if (p->clave == clave) return p;
    if (p->clave == kClaveVacia) return nullptr;
    p = &nodo->pares[s ^ 8u];
    if (p->clave == clave) return p;
    if (p->clave == kClaveVacia) return nullptr;
    if (nodo->enlace == 0) return nullptr;
    nodo += nodo->enlace;
  }
}

}  // extern "C"

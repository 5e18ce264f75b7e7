// Growth of arrays and the per-call list of working blocks (see memoria.h).
#include "memoria.h"

namespace relorient {

bool asegura_capacidad(void** bloque, uint32_t* cap, uint32_t necesario, size_t tam, uint32_t inicial) {
  if (*bloque != nullptr && *cap >= necesario) return true;
  uint64_t nueva = *bloque != nullptr ? *cap : inicial;
  while (nueva < necesario) nueva = nueva + nueva / 2 + (nueva < 2 ? 1 : 0);
  if (nueva > 0xFFFFFFFFu) nueva = 0xFFFFFFFFu;
  if (nueva < necesario || nueva > SIZE_MAX / tam) return false;
  void* p = bv_realloc(*bloque, static_cast<size_t>(nueva) * tam);
  if (p == nullptr) return false;
  *bloque = p;
  *cap = static_cast<uint32_t>(nueva);
  return true;
}

Bloques::~Bloques() {
  if (lista_ != kListaNinguna) free_plist(lista_);
}

bool Bloques::registra(void* p) {
  if (lista_ == kListaNinguna) {
    lista_ = get_new_plist();
    if (lista_ == kListaNinguna) {
      bv_free(p);
      return false;
    }
  }
  int r = addto_delete(lista_, p);
  if (r == -10) bv_free(p);  // unknown list: the runtime left the block to us
  return r == 0;
}

void Bloques::suelta(void* p) {
  if (lista_ != kListaNinguna) remove_block_from_delete(lista_, p);
}

}  // namespace relorient

// Test helper: a memory stream whose text the test reads back.
#pragma once
#include <string>

#include "BVcrt.h"

namespace prueba {

struct FlujoMemoria {
  FlujoSalida s{};
  FlujoMemoria() { SetupFormatter(&s); }
  ~FlujoMemoria() { toclose_generic(&s); }
  FlujoMemoria(const FlujoMemoria&) = delete;
  FlujoMemoria& operator=(const FlujoMemoria&) = delete;
  FlujoSalida* operator&() { return &s; }
  std::string texto() {
    size_t n = 0;
    const char* t = formatter_text(&s, &n);
    return std::string(t, n);
  }
};

}  // namespace prueba

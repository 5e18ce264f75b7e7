// Inside BVcrt: the number formatter shared by the stream writers and
// str8___double. Writes into a buffer of kBvTextoNumeroMax bytes, no terminator.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bvcrt_numero.h"

namespace bvcrt {
size_t formatea_double(char* t, double v, uint32_t formato, uint32_t decimales, uint32_t cifras, uint8_t signo);
}

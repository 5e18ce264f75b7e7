// Identifier of a suite-runtime list of allocations released together.
#pragma once
#include <cstdint>

typedef uint32_t ListaPunteros;
inline constexpr ListaPunteros kListaNinguna = 0xFFFFFFFFu;  // what get_new_plist returns when it cannot make one

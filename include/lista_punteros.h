// Identifier of a suite-runtime list of allocations released together
// (BVcrt's get_new_plist / addto_delete / free_plist). The value is an index
// into the runtime's list table; kListaNinguna names no list.
#pragma once
#include <cstdint>

typedef uint32_t ListaPunteros;
inline constexpr ListaPunteros kListaNinguna = 0xFFFFFFFFu;  // what get_new_plist returns when it cannot make one

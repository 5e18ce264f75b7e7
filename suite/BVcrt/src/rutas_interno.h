// Inside BVcrt: path text helpers shared by the path functions and the
// directory search. They may throw std::bad_alloc; the exports catch it.
#pragma once
#include <string>

namespace bvcrt {
// The UTF-16 path with every '\\' turned into '/'.
std::u16string con_barras(const char16_t* p);
// The UTF-8 path handed to the system calls ('/' separators).
std::string ruta_disco(const char16_t* p);
}  // namespace bvcrt

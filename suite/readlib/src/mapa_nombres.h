// Name -> index map over the door, for the readers' first-appearance numbering.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "puerta.h"

namespace readlib {

using MapaNombres = std::unordered_map<std::string_view, uint32_t, std::hash<std::string_view>,
                                       std::equal_to<std::string_view>,
                                       AsignadorPuerta<std::pair<const std::string_view, uint32_t>>>;

}  // namespace readlib

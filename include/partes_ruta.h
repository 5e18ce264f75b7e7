// The one rule for the parts of a path that name its file, used by every
// message that names a file (readers, the run, the common file messages) and
// by every output named after an input (the run's file names, marked copies).
// Paths may use '/' or '\\' as separators.
#pragma once
#include <cstddef>
#include <string_view>

namespace bvruta {

// An extension is at most this many units, its dot included (".fot", ".gps");
// a longer tail after the last dot belongs to the stem ("bloque.fotos").
inline constexpr size_t kExtensionMaxima = 4;

struct PartesRuta {
  size_t nombre;     // first unit of the file name: after the last separator (0 without one)
  size_t extension;  // first unit of the extension (its dot), or the path's length without one
};

// A dot at the file name's first unit counts (".fot" is an extension with an empty stem).
constexpr PartesRuta partes_ruta(std::u16string_view ruta) {
  size_t nombre = ruta.find_last_of(u"/\\");
  nombre = nombre == std::u16string_view::npos ? 0 : nombre + 1;
  size_t extension = ruta.size();
  size_t punto = ruta.find_last_of(u'.');
  if (punto != std::u16string_view::npos && punto >= nombre && ruta.size() - punto <= kExtensionMaxima)
    extension = punto;
  return {nombre, extension};
}

// The part of a path after its last separator (the whole path without one).
constexpr std::u16string_view nombre_de_fichero(std::u16string_view ruta) {
  return ruta.substr(partes_ruta(ruta).nombre);
}

}  // namespace bvruta

// Names and folders of a run's result files. Every result file is the stem
// of the photographs path (the path up to its extension's dot, a dot inside
// a folder name never counting) followed by a suffix: ".inf" replaces the
// extension, "_dif.int" is written over the dot, both giving stem + suffix.
// Files of the exchange folders (A to D) are the folder + a record name +
// a suffix; a record name that would leave its folder is refused.
#pragma once
#include <cstddef>
#include <cstdint>

namespace blockadj {

struct EstadoAjuste;

// The output names of a run, derived once from the photographs path.
struct NombresSalida {
  const char16_t* carpeta = u"";  // the photographs folder, with its separator (the run's file names)
  uint32_t n_carpeta = 0;
  const char16_t* tallo = u"";    // the photographs file name without its extension
  uint32_t n_tallo = 0;
  char16_t* buffer = nullptr;     // a path under construction
  size_t capacidad = 0;           // units of buffer
};

// Longest suffix the run writes (units, without the terminator).
inline constexpr size_t kSufijoMaximo = 16;

// Fills *n from the run's file names, its buffer from the run's memory.
// False when the buffer cannot be allocated (out of memory).
bool prepara_nombres_salida(EstadoAjuste& e, NombresSalida* n);
// stem + suffix in n's buffer (a suffix longer than kSufijoMaximo is cut).
const char16_t* ruta_resultado(NombresSalida& n, const char16_t* sufijo);
// The work name: the stem's file-name part, into out (cut to capacidad).
void nombre_trabajo(const NombresSalida& n, char16_t* out, size_t capacidad);
// The photographs file's folder, ending with a separator ("" for a bare name).
void carpeta_fotogramas(const NombresSalida& n, char16_t* out, size_t capacidad);

// An output folder for the exchange files. texto: the host's text (null or
// empty: the photographs folder; "./" or ".\" the photographs folder; "../"
// or "..\" its parent; anything else made absolute against the photographs
// folder); the result always ends with '/' and its missing levels are
// created (a failure to create is not reported: the files written there
// fail and report through their words). Returns 0, or 1 when the path does
// not fit (out empty).
int resuelve_carpeta_salida(const char16_t* texto, const char16_t* carpeta_fotos, char16_t* out, size_t capacidad);
// Folder + name + suffix into out. A name holding a separator, or equal to
// "." or "..", is refused (it would leave the folder): returns 1 and out is
// empty; 2 when it does not fit; 0 done.
int ruta_en_carpeta(const char16_t* carpeta, const char* nombre, const char16_t* sufijo, char16_t* out,
                    size_t capacidad);

}  // namespace blockadj

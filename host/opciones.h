// Command-line option parsing of the host: "--name value", "--name=value",
// flags, "--" ending the options, positional arguments. Used by main.cpp for
// the global options and by the commands for their own.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace host {

struct OpcionConocida {
  const char* nombre;  // with its dashes: "--lang", "-h"
  bool con_valor;
};

struct Argumentos {
  std::vector<std::pair<std::string, std::string>> opciones;  // in order; flags have an empty value
  std::vector<std::string> posicionales;
  int consumidos = 0;  // argv entries taken (all of them unless parsing stopped at a positional)

  bool tiene(const std::string& nombre) const;
  // The value of the last occurrence, or nullptr.
  const std::string* valor(const std::string& nombre) const;
};

// Parses argv[0..argc-1]. With parar_en_posicional, parsing stops before the
// first positional argument (it is left for a subcommand and not stored).
// Returns false with an English message in `error` for an unknown option, a
// missing value, or a value given to a flag.
bool analiza_argumentos(int argc, char** argv, const std::vector<OpcionConocida>& conocidas,
                        bool parar_en_posicional, Argumentos& salida, std::string& error);

}  // namespace host

// Option parser of the command-line host (conventions in opciones.h).
#include "opciones.h"

#include <cstring>

namespace host {

// Turns command-line entries into an ordered list of option pairs and positionals, and answers
// lookups on it. analiza_argumentos resets its result, appends one pair per occurrence and gives
// up at the first error. valor searches that list from the back, so a repeated option yields its
// last value, and tiene is the same search reduced to a null test.
bool Argumentos::tiene(const std::string& nombre) const { return valor(nombre) != nullptr; }

const std::string* Argumentos::valor(const std::string& nombre) const {
  for (auto it = opciones.rbegin(); it != opciones.rend(); ++it)
    if (it->first == nombre) return &it->second;
  return nullptr;
}

bool analiza_argumentos(int argc, char** argv, const std::vector<OpcionConocida>& conocidas,
                        bool parar_en_posicional, Argumentos& salida, std::string& error) {
  salida = Argumentos{};
  bool solo_posicionales = false;
  int i = 0;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" or an empty entry fails this test and counts as positional.
    const bool es_opcion = !solo_posicionales && arg.size() > 1 && arg[0] == '-';
    if (!es_opcion) {
      if (parar_en_posicional) break;
      salida.posicionales.push_back(arg);
      continue;
    }
    if (arg == "--") {
      solo_posicionales = true;
      continue;
    }
    // The split is at the first '=': "--a=b=c" gives the name "--a" and the value "b=c".
    const size_t igual = arg.find('=');
    const std::string nombre = arg.substr(0, igual);
    const OpcionConocida* opcion = nullptr;
    for (const auto& c : conocidas)
      if (nombre == c.nombre) opcion = &c;
    if (!opcion) {
      error = "unknown option " + nombre;
      return false;
    }
    if (!opcion->con_valor) {
      if (igual != std::string::npos) {
        error = "option " + nombre + " takes no value";
        return false;
      }
      salida.opciones.emplace_back(nombre, "");
      continue;
    }
    if (igual != std::string::npos) {
      salida.opciones.emplace_back(nombre, arg.substr(igual + 1));
    } else if (i + 1 < argc) {
      // The next entry is taken even when it starts with a dash.
      salida.opciones.emplace_back(nombre, argv[++i]);
    } else {
      error = "option " + nombre + " needs a value";
      return false;
    }
  }
  salida.consumidos = i;
  return true;
}

}  // namespace host

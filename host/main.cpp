// belvane, the command-line host: global options, `--help`, `help COMMAND`,
// and the dispatch table of the subcommands (one cmd_*.cpp each). Exit
// statuses: docs/host.md.
#include <cstring>
#include <exception>
#include <string>

#include "host_comandos.h"
#include "opciones.h"
#include "salida_trabajo.h"

namespace {

using host::Comando;

// Picks a subcommand by name from this table and runs it with the remaining arguments; what it
// returns becomes the exit status. principal parses the global options, settles the language and
// then either prints help or hands over to the command. Entries under a macro exist only in builds
// that define it; elsewhere their names are reported as unknown. Exceptions that escape a command
// are turned into exit statuses in main.
const Comando* const kComandos[] = {
    &host::kComandoAdjust,
    &host::kComandoOrient,
    &host::kComandoTransform,
#ifdef BELVANE_CON_VISOR
    &host::kComandoView,
#endif
#ifdef BELVANE_CON_SUBFORM
    &host::kComandoSubform,
#endif
};

// The match is exact and case-sensitive. Null means no such command, which callers must test
// before using the result.
const Comando* busca_comando(const char* nombre) {
  for (const Comando* c : kComandos)
    if (std::strcmp(c->nombre, nombre) == 0) return c;
  return nullptr;
}

// Goes to stdout when help was asked for and to stderr when the command is missing.
void uso(FILE* f) {
  std::fprintf(f,
               "usage: belvane [--lang es|en|it] COMMAND [arguments]\n"
               "       belvane --help\n"
               "       belvane help COMMAND\n"
               "\n"
               "commands:\n");
  for (const Comando* c : kComandos) std::fprintf(f, "  %-10s %s\n", c->nombre, c->resumen);
  std::fprintf(f,
               "\n"
               "global options:\n"
               "  --lang es|en|it  language of the texts of the computing libraries (default: the locale's)\n"
               "  -h, --help       this text\n"
               "\n"
               "exit status:\n"
               "  0    done\n"
               "  1    done, but an output (a result file, the log, standard output) could not be written\n"
               "  2    a data or input-file error (the message says which)\n"
               "  3    out of memory\n"
               "  4    an unknown error\n"
               "  64   a bad command line or job file\n"
               "  130  aborted by the user (Ctrl-C)\n");
}

int error_de_uso(const std::string& mensaje) {
  std::fprintf(stderr, "belvane: %s\nTry 'belvane --help'.\n", mensaje.c_str());
  return host::kSalidaUso;
}

bool pide_ayuda(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    // What follows "--" is not searched, so a file named "-h" can still be given to a command.
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

int principal(int argc, char** argv) {
  host::Argumentos globales;
  std::string error;
  if (!host::analiza_argumentos(argc - 1, argv + 1, {{"--lang", true}, {"--help", false}, {"-h", false}}, true,
                                globales, error))
    return error_de_uso(error);

  host::Contexto ctx;
  // The environment gives the starting language and --lang replaces it. A wrong --lang is refused
  // even when --help is also present, because it is checked first.
  ctx.idioma = host::idioma_del_entorno();
  if (const std::string* idioma = globales.valor("--lang")) {
    ctx.idioma = host::idioma_de_texto(idioma->c_str());
    if (ctx.idioma < 0) return error_de_uso("unknown language '" + *idioma + "' (es, en or it)");
  }
  if (globales.tiene("--help") || globales.tiene("-h")) {
    uso(stdout);
    return host::kSalidaBien;
  }

  // The 1 stands for the program name. In "belvane --lang en view a.gra" two arguments are
  // consumed, so the command is argv[3] and one argument remains for it.
  const int primero = 1 + globales.consumidos;
  if (primero >= argc) {
    uso(stderr);
    return host::kSalidaUso;
  }
  const char* nombre = argv[primero];
  int resto = argc - primero - 1;
  char** argumentos = argv + primero + 1;

  // Tested before the table is searched, so an entry named "help" could never be reached.
  // Arguments after the first are ignored.
  if (std::strcmp(nombre, "help") == 0) {
    if (resto == 0) {
      uso(stdout);
      return host::kSalidaBien;
    }
    const Comando* c = busca_comando(argumentos[0]);
    if (!c) return error_de_uso(std::string("unknown command '") + argumentos[0] + "'");
    std::fputs(c->ayuda, stdout);
    return host::kSalidaBien;
  }

  const Comando* c = busca_comando(nombre);
  if (!c) return error_de_uso(std::string("unknown command '") + nombre + "'");
  // Looked for before the command parses anything, so its help appears even when its other
  // arguments are wrong.
  if (pide_ayuda(resto, argumentos)) {
    std::fputs(c->ayuda, stdout);
    return host::kSalidaBien;
  }
  return c->ejecuta(ctx, resto, argumentos);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return principal(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "belvane: out of memory\n");
    // -2 maps to status 3, the same as a job that reports running out of memory.
    return host::estado_salida(-2);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "belvane: %s\n", e.what());
    // -10 maps to status 4, the unknown error.
    return host::estado_salida(-10);
  }
}

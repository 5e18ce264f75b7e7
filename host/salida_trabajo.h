// The job keys of `belvane adjust` that choose the result files and their
// contents: which files (file bits), the sections of the reports and of the
// statistics file, the output folders of the exchange files, the unit texts,
// the TeX language and the decimal settings. docs/host.md lists them.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "blockadj.h"

namespace host {

// The folder texts that OpcionesSalida points to (they must outlive the run).
struct CarpetasSalida {
  std::u16string vexo, patb, imaster, imc;
};

// True when the key belongs here.
bool clave_de_salida(const std::string& clave);
// Fills `o` from the job's keys (absent keys keep their defaults: reports
// .inf, .html and .std with every section, units mm / mm / m, the TeX
// language of the run). Folder texts are relative to the photographs file's
// folder (the run resolves them). False with a message for a bad value.
bool lee_opciones_salida(const std::map<std::string, std::string>& claves, OpcionesSalida& o, CarpetasSalida& c,
                         std::string& error);

// The language of the user's locale: LC_ALL, else LC_MESSAGES, else LANG
// (the first that is set and not empty): "es..." Spanish (0), "it..." Italian
// (2), anything else English (1).
int idioma_del_entorno();

}  // namespace host

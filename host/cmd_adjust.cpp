// `belvane adjust`: the bundle block adjustment of the block a job file
// describes (examples/bloque/bloque.ini is one). Reads the job, fills the
// host records of mainabsoluta, runs it through ejecuta_trabajo (progress,
// Ctrl-C, message buffer) and reports its outcome.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "BVcrt.h"
#include "blockadj.h"
#include "host_comandos.h"
#include "opciones.h"
#include "salida_trabajo.h"

namespace host {
namespace {

// The job: key = value lines; '#' comments; paths relative to the job file.
struct Trabajo {
  std::map<std::string, std::string> claves;
  std::filesystem::path carpeta;
};

const char* const kClaves[] = {
    "fotogramas", "camara", "aproximados", "apoyo", "gps", "unidad_angular", "sigma_foto",
    "sigma_apoyo_planimetrico", "sigma_apoyo_altimetrico", "sigma_gps_planimetrico", "sigma_gps_altimetrico",
    "sigma_ins_omega_phi", "sigma_ins_kappa", "tipo_gps", "tipo_ins", "copias", "modo", "log", "detalle_log",
    "formato_fotogramas", "formato_aproximados", "formato_apoyo", "formato_gps", "tipo_camara", "opcion_gps",
};

bool clave_conocida(const std::string& k) {
  for (const char* c : kClaves)
    if (k == c) return true;
  return clave_de_salida(k);
}

std::string recorta(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool lee_trabajo(const std::string& ruta, Trabajo& t, std::string& error) {
  std::ifstream f(ruta);
  if (!f) {
    error = "cannot read the job file " + ruta;
    return false;
  }
  t.carpeta = std::filesystem::path(ruta).parent_path();
  std::string linea;
  int n = 0;
  while (std::getline(f, linea)) {
    ++n;
    size_t h = linea.find('#');
    if (h != std::string::npos) linea.resize(h);
    linea = recorta(linea);
    if (linea.empty()) continue;
    size_t igual = linea.find('=');
    std::string k = igual == std::string::npos ? linea : recorta(linea.substr(0, igual));
    if (igual == std::string::npos || !clave_conocida(k)) {
      error = ruta + ", line " + std::to_string(n) + ": unknown or malformed line";
      return false;
    }
    t.claves[k] = recorta(linea.substr(igual + 1));
  }
  return true;
}

struct Lectura {
  const Trabajo& t;
  std::string error;
  const std::string* valor(const char* k) const {
    auto it = t.claves.find(k);
    return it == t.claves.end() ? nullptr : &it->second;
  }
  std::u16string ruta(const char* k) const {
    const std::string* v = valor(k);
    if (v == nullptr || v->empty()) return u"";
    std::filesystem::path p(*v);
    if (p.is_relative()) p = t.carpeta / p;
    return utf16_de_utf8(p.string().c_str());
  }
  // A number; NAN when not given (the run takes its automatic value).
  float numero(const char* k) {
    const std::string* v = valor(k);
    if (v == nullptr) return NAN;
    const char* p = v->c_str();
    double d = vfdouble___str8(&p);
    if (*p != '\0' || std::isnan(d)) error = std::string("invalid number for ") + k + ": " + *v;
    return static_cast<float>(d);
  }
  int32_t entero(const char* k, int32_t defecto) {
    const std::string* v = valor(k);
    if (v == nullptr) return defecto;
    try {
      size_t usados = 0;
      long n = std::stol(*v, &usados);
      if (usados != v->size()) throw 0;
      return static_cast<int32_t>(n);
    } catch (...) {
      error = std::string("invalid integer for ") + k + ": " + *v;
      return defecto;
    }
  }
};

int ejecuta_adjust(const Contexto& ctx, int argc, char** argv) {
  Argumentos args;
  std::string error;
  if (!analiza_argumentos(argc, argv, {{"--log", true}, {"--copias", true}}, false, args, error) ||
      args.posicionales.size() != 1) {
    std::fprintf(ctx.errores, "belvane adjust: %s\n%s", error.empty() ? "one job file expected" : error.c_str(),
                 kComandoAdjust.ayuda);
    return kSalidaUso;
  }
  Trabajo t;
  if (!lee_trabajo(args.posicionales[0], t, error)) {
    std::fprintf(ctx.errores, "belvane adjust: %s\n", error.c_str());
    return kSalidaUso;
  }
  if (const std::string* v = args.valor("--log")) t.claves["log"] = *v;
  if (const std::string* v = args.valor("--copias")) t.claves["copias"] = *v;

  Lectura l{t, {}};
  std::u16string fotogramas = l.ruta("fotogramas"), aproximados = l.ruta("aproximados");
  std::u16string apoyo = l.ruta("apoyo"), gps = l.ruta("gps"), camara = l.ruta("camara");
  if (fotogramas.empty() || aproximados.empty()) {
    std::fprintf(ctx.errores, "belvane adjust: the job needs fotogramas and aproximados\n");
    return kSalidaUso;
  }
  int32_t unidad = 1;
  if (const std::string* u = l.valor("unidad_angular")) {
    unidad = *u == "rad" ? 0 : *u == "gon" ? 1 : (*u == "sex" || *u == "deg") ? 2 : -1;
    if (unidad < 0) l.error = "unidad_angular must be rad, gon or sex";
  }
  SigmasApriori sigmas{l.numero("sigma_foto"), l.numero("sigma_apoyo_planimetrico"),
                       l.numero("sigma_apoyo_altimetrico"), l.numero("sigma_gps_planimetrico"),
                       l.numero("sigma_gps_altimetrico"), l.numero("sigma_ins_omega_phi"),
                       l.numero("sigma_ins_kappa")};
  uint32_t copias = 0;
  if (const std::string* c = l.valor("copias")) {
    for (const char* n : {"prm", "pym", "gpn"})
      if (c->find(n) != std::string::npos) copias |= n[1] == 'r' ? 2u : n[1] == 'y' ? 4u : 8u;
  }
  int32_t formatos[4] = {l.entero("formato_fotogramas", 0), l.entero("formato_aproximados", 0),
                         l.entero("formato_apoyo", 0), l.entero("formato_gps", 0)};
  int32_t tipo_gps = l.entero("tipo_gps", 1), tipo_ins = l.entero("tipo_ins", 1), modo = l.entero("modo", 0);
  int32_t tipo_camara = l.entero("tipo_camara", 0), opcion_gps = l.entero("opcion_gps", 0);
  uint32_t detalle = static_cast<uint32_t>(l.entero("detalle_log", 0x1B));
  if (!l.error.empty()) {
    std::fprintf(ctx.errores, "belvane adjust: %s\n", l.error.c_str());
    return kSalidaUso;
  }

  uint8_t pesos[3] = {0, 0, 0};
  OpcionesEstimador estimador{};
  OpcionesNiveles niveles{};
  for (int i : {0, 3, 6}) niveles.niveles[i] = 0xFF;  // the run's own caps
  Sistema sistema{};
  OpcionesSalida salida{};
  CarpetasSalida carpetas;
  if (!lee_opciones_salida(t.claves, salida, carpetas, error)) {
    std::fprintf(ctx.errores, "belvane adjust: %s\n", error.c_str());
    return kSalidaUso;
  }
  const float limites[] = {1.0f, 2.0f, 3.0f, NAN};  // residual levels in sigmas

  FlujoSalida log{};
  std::u16string ruta_log = l.ruta("log");
  if (!ruta_log.empty() && toopen_mixed(&log, ruta_log.c_str()) != 0) {
    std::fprintf(ctx.errores, "belvane adjust: cannot write the log %s\n", utf8_de_utf16(ruta_log.c_str()).c_str());
    return kSalidaUso;
  }
  int estado = ejecuta_trabajo(ctx, [&](HWND ventana, UINT mensaje, char16_t* buffer) {
    return mainabsoluta(ventana, mensaje, ruta_log.empty() ? nullptr : &log, detalle, modo, 0, 0, fotogramas.c_str(),
                        formatos[0], aproximados.c_str(), formatos[1], 0, apoyo.empty() ? nullptr : apoyo.c_str(),
                        formatos[2], gps.empty() ? nullptr : gps.c_str(), formatos[3], opcion_gps, tipo_gps, 0,
                        tipo_ins, 0, 0, camara.empty() ? nullptr : camara.c_str(), tipo_camara, copias, &sigmas,
                        pesos, &estimador, &niveles, 0, nullptr, 0, &sistema, unidad, &salida, nullptr, limites, 0,
                        0, nullptr, buffer, ctx.idioma);
  });
  if (!ruta_log.empty()) toclose_generic(&log);
  return estado;
}

}  // namespace

const Comando kComandoAdjust = {
    "adjust",
    "bundle block adjustment of a block of aerial photographs",
    "usage: belvane [--lang es|en|it] adjust PROJECT [--log FILE] [--copias prm,pym,gpn]\n"
    "\n"
    "Runs the bundle block adjustment of the block that the job file PROJECT describes:\n"
    "\"key = value\" lines, paths relative to the job file:\n"
    "  fotogramas, aproximados (required), camara, apoyo, gps   input files (docs/formats/)\n"
    "  unidad_angular = rad|gon|sex (default gon)\n"
    "  sigma_foto, sigma_apoyo_planimetrico, sigma_apoyo_altimetrico, sigma_gps_planimetrico,\n"
    "  sigma_gps_altimetrico, sigma_ins_omega_phi, sigma_ins_kappa   a-priori values (default automatic)\n"
    "  tipo_gps, tipo_ins (default 1), copias (marked copies: prm, pym, gpn), log, detalle_log,\n"
    "  modo, formato_fotogramas, formato_aproximados, formato_apoyo, formato_gps, tipo_camara, opcion_gps\n"
    "  ficheros (result files: inf, html, std, ...; default inf, html, std),\n"
    "  contenido_informe, contenido_estadisticas (sections; default todo), unidad_foto, unidad_camara,\n"
    "  unidad_terreno, idioma_tex, decimales, carpeta_vexo, carpeta_patb, carpeta_imaster, carpeta_imc\n"
    "  (docs/host.md lists the names)\n"
    "Progress texts go to standard error, the final message to standard output.\n"
    "Ctrl-C aborts the adjustment at its next check (a second Ctrl-C ends at once).\n"
    "\n"
    "This build reads and checks every input file; the adjustment itself is not available yet.\n",
    ejecuta_adjust,
};

}  // namespace host

// `belvane adjust`: the bundle block adjustment of the block a job file
// describes (examples/bloque/bloque.ini is one; docs/formats/trabajo.md lists
// every key). Reads the job, fills the host records of mainabsoluta, runs it
// through ejecuta_trabajo (progress, Ctrl-C, message buffer) and reports its
// outcome.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "blockadj.h"
#include "host_comandos.h"
#include "opciones.h"
#include "partes_ruta.h"
#include "salida_trabajo.h"

namespace host {
namespace {

// The job: key = value lines; '#' comments; paths relative to the job file.
struct Trabajo {
  std::map<std::string, std::string> claves;
  std::filesystem::path carpeta;
  std::string ruta;
};

// Every key a job may hold. The values are checked where they are read
// (Lectura below); an unknown key is an error, so that a misspelt option
// never silently falls back to its default.
const char* const kClaves[] = {
    // input files and their reading
    "fotogramas", "camara", "aproximados", "apoyo", "gps", "unidad_angular", "copias", "log", "detalle_log",
    "formato_fotogramas", "formato_aproximados", "formato_apoyo", "formato_gps", "tipo_camara", "opcion_gps",
    // a-priori standard deviations
    "sigma_foto", "sigma_apoyo_planimetrico", "sigma_apoyo_altimetrico", "sigma_gps_planimetrico",
    "sigma_gps_altimetrico", "sigma_ins_omega_phi", "sigma_ins_kappa", "sigma_foto_automatica",
    // GPS/INS
    "tipo_gps", "tipo_ins", "gps_un_grupo", "ins_un_grupo", "giro_ejes", "epocas_navegacion", "epocas_residuos",
    // control and datum
    "apoyo_ponderado", "conserva_centros", "datum_libre",
    // estimator
    "estimador", "peso_comun_foto", "peso_comun_apoyo", "densidad_foto", "densidad_apoyo", "densidad_gps",
    "densidad_ins", "peso_foto", "peso_apoyo", "peso_gps", "peso_ins",
    // self-calibration
    "autocalibracion", "autocal_focal", "autocal_punto_principal", "autocal_radial", "autocal_terminos_radiales",
    "autocal_terminos_rotacionales", "autocal_forma_general", "autocal_terminos_a", "autocal_terminos_b",
    // solver and run
    "tope_niveles_estructura", "tope_niveles_factorizacion", "tope_niveles_inversa", "niveles_residuos", "modo",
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
  t.ruta = ruta;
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
    if (t.claves.count(k)) {
      error = ruta + ", line " + std::to_string(n) + ": " + k + " given twice";
      return false;
    }
    t.claves[k] = recorta(linea.substr(igual + 1));
  }
  return true;
}

// Lexically, without the file system: does the relative path `ruta`, taken
// from the folder `desde` (relative to the job's folder), stay inside the
// job's folder? An absolute path never does, nor one whose ".." climbs out.
bool queda_en_la_carpeta(const std::filesystem::path& desde, std::string ruta) {
  // The runtime takes '\\' for a separator too: so does this check.
  for (char& c : ruta)
    if (c == '\\') c = '/';
  const std::filesystem::path p(ruta);
  if (p.is_absolute() || desde.is_absolute()) return false;
  int profundidad = 0;
  for (const std::filesystem::path& c : desde / p) {
    if (c == "..") {
      if (--profundidad < 0) return false;
    } else if (c != "." && !c.empty()) {
      ++profundidad;
    }
  }
  return true;
}

// Reads the values of a job; the first invalid value leaves its message in
// `error` (the key, what it accepts and the job file), later ones are ignored.
struct Lectura {
  const Trabajo& t;
  std::string error;

  const std::string* valor(const char* k) const {
    auto it = t.claves.find(k);
    return it == t.claves.end() ? nullptr : &it->second;
  }
  // A rule between keys may name a key the job does not give: then it has no value to quote.
  void falla(const char* k, const std::string& acepta) {
    if (!error.empty()) return;
    const std::string* v = valor(k);
    error = t.ruta + ": " + k + (v != nullptr ? " = " + *v : std::string(" (not given)")) + ": " + acepta;
  }
  std::u16string ruta(const char* k) const {
    const std::string* v = valor(k);
    if (v == nullptr || v->empty()) return u"";
    std::filesystem::path p(*v);
    if (p.is_relative()) p = t.carpeta / p;
    return utf16_de_utf8(p.string().c_str());
  }
  bool real(const std::string& s, double& d) const {
    const char* p = s.c_str();
    d = vfdouble___str8(&p);
    return *p == '\0' && !s.empty() && std::isfinite(d);
  }
  // An a-priori standard deviation: a positive number, or "auto" (the run's
  // automatic value). Not given: automatic.
  float sigma(const char* k) {
    const std::string* v = valor(k);
    if (v == nullptr || *v == "auto") return -1.0f;
    double d;
    if (!real(*v, d) || !(d > 0) || d > 3.0e38) {
      falla(k, "a positive number or auto expected");
      return -1.0f;
    }
    return static_cast<float>(d);
  }
  int32_t entero(const char* k, int32_t defecto, int64_t minimo, int64_t maximo) {
    const std::string* v = valor(k);
    if (v == nullptr) return defecto;
    try {
      size_t usados = 0;
      long long n = std::stoll(*v, &usados);
      if (usados != v->size() || n < minimo || n > maximo) throw 0;
      return static_cast<int32_t>(n);
    } catch (...) {
      falla(k, "an integer from " + std::to_string(minimo) + " to " + std::to_string(maximo) + " expected");
      return defecto;
    }
  }
  // One word of a list; returns its index, or `defecto` when the key is absent.
  int palabra(const char* k, std::initializer_list<const char*> opciones, int defecto) {
    const std::string* v = valor(k);
    if (v == nullptr) return defecto;
    int i = 0;
    std::string lista;
    for (const char* o : opciones) {
      if (*v == o) return i;
      lista += (i++ ? ", " : "") + std::string(o);
    }
    falla(k, "one of " + lista + " expected");
    return defecto;
  }
  bool si_no(const char* k, bool defecto) { return palabra(k, {"no", "si"}, defecto ? 1 : 0) == 1; }
  // A comma-separated list of term numbers 1..n as a bit mask (bit k-1 = term k).
  uint32_t terminos(const char* k, int n) {
    const std::string* v = valor(k);
    if (v == nullptr) return 0;
    uint32_t m = 0;
    size_t i = 0;
    while (i <= v->size()) {
      size_t j = v->find(',', i);
      if (j == std::string::npos) j = v->size();
      std::string s = recorta(v->substr(i, j - i));
      char* fin = nullptr;
      long x = std::strtol(s.c_str(), &fin, 10);
      if (s.empty() || *fin != '\0' || x < 1 || x > n || (m >> (x - 1) & 1u)) {
        falla(k, "distinct term numbers from 1 to " + std::to_string(n) + ", separated by commas, expected");
        return 0;
      }
      m |= 1u << (x - 1);
      i = j + 1;
    }
    return m;
  }
  // A solver level cap: auto (the run's default) or 0..254 (0: no limit).
  uint8_t tope(const char* k) {
    const std::string* v = valor(k);
    if (v == nullptr || *v == "auto") return 0xFF;
    return static_cast<uint8_t>(entero(k, 0xFF, 0, 254));
  }
};

// The residual levels (ascending positive bounds, in sigmas), ended by NaN.
std::vector<float> niveles_residuos(Lectura& l) {
  std::vector<float> r;
  const std::string* v = l.valor("niveles_residuos");
  if (v == nullptr) return {1.0f, 2.0f, 3.0f, NAN};
  size_t i = 0;
  while (i <= v->size()) {
    size_t j = v->find(',', i);
    if (j == std::string::npos) j = v->size();
    double d;
    if (!l.real(recorta(v->substr(i, j - i)), d) || !(d > 0) || d > 1e30 || (!r.empty() && d <= r.back()) ||
        r.size() == 32) {
      l.falla("niveles_residuos", "up to 32 ascending positive numbers, separated by commas, expected");
      return {1.0f, 2.0f, 3.0f, NAN};
    }
    r.push_back(static_cast<float>(d));
    i = j + 1;
  }
  r.push_back(NAN);
  return r;
}

// The estimator: its type and, per observation group, the density and the
// weight function (the fitted density and the robust weight unless given).
void estimador(Lectura& l, OpcionesEstimador& e) {
  e.tipo = static_cast<uint8_t>(l.entero("estimador", 0, 0, 255));
  const char* densidades[4] = {"densidad_foto", "densidad_apoyo", "densidad_gps", "densidad_ins"};
  const char* pesos[4] = {"peso_foto", "peso_apoyo", "peso_gps", "peso_ins"};
  const uint8_t codigo_peso[3] = {4, 1, 0};  // robusto, unidad, ninguno
  for (int g = 0; g < 4; ++g) {
    e.grupos[g][0] = static_cast<uint8_t>(l.palabra(densidades[g], {"normal", "ajustada"}, 1));
    e.grupos[g][1] = codigo_peso[l.palabra(pesos[g], {"robusto", "unidad", "ninguno"}, 0)];
  }
}

void autocalibracion(Lectura& l, int32_t& activa, OpcionesAutocalibracion& o) {
  activa = l.si_no("autocalibracion", false) ? 1 : 0;
  o.focal = l.si_no("autocal_focal", false) ? 1 : 0;
  int pp = l.palabra("autocal_punto_principal", {"no", "x", "y", "xy"}, 0);
  o.punto_principal_x = (pp & 1) ? 1 : 0;
  o.punto_principal_y = (pp & 2) ? 1 : 0;
  o.tipo_radial = static_cast<uint8_t>(l.palabra("autocal_radial", {"no", "r2", "r"}, 0));
  o.forma_general = static_cast<uint8_t>(l.palabra("autocal_forma_general", {"no", "1", "2"}, 0));
  o.mascaras[0] = l.terminos("autocal_terminos_radiales", 5);
  o.mascaras[1] = l.terminos("autocal_terminos_rotacionales", 5);
  o.mascaras[2] = l.terminos("autocal_terminos_a", 12);
  o.mascaras[3] = l.terminos("autocal_terminos_b", 12);
  if (o.tipo_radial == 0 && (o.mascaras[0] | o.mascaras[1] | o.mascaras[2] | o.mascaras[3]))
    l.falla("autocal_radial", "r2 or r expected: distortion terms are chosen");
  if (o.forma_general == 0 && (o.mascaras[2] | o.mascaras[3]))
    l.falla("autocal_forma_general", "1 or 2 expected: general terms are chosen");
  if (!activa && (o.focal | o.punto_principal_x | o.punto_principal_y | o.tipo_radial))
    l.falla("autocalibracion", "si expected: self-calibration parameters are chosen");
}

// A file's identity and time, to tell whether a run wrote it.
struct Huella {
  bool existe = false;
  dev_t dispositivo = 0;
  ino_t nodo = 0;
  struct timespec modificado {};
};
Huella huella(const std::string& ruta) {
  struct stat st {};
  Huella h;
  if (::stat(ruta.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return h;
  return Huella{true, st.st_dev, st.st_ino, st.st_mtim};
}
bool escrito_desde(const Huella& antes, const Huella& despues) {
  // Written through a temporary file renamed into place: a new file; written
  // in place (no memory for the temporary's name): a new time.
  return despues.existe && (!antes.existe || antes.dispositivo != despues.dispositivo || antes.nodo != despues.nodo ||
                            antes.modificado.tv_sec != despues.modificado.tv_sec ||
                            antes.modificado.tv_nsec != despues.modificado.tv_nsec);
}

// The run's own result files in the order they are listed: file bit (none
// for the increment camera and the block graphic), suffix, the suffix whose
// file tells whether the run wrote it, and for a graphic its index in
// graficos_ultima_ejecucion (its outcome comes from the library).
struct FicheroPropio {
  int bit;
  const char* sufijo;
  const char* comprueba;
  int grafico = -1;
};
constexpr FicheroPropio kPropios[] = {
    {16, ".inf", ".inf"},         {17, ".html", ".html"},       {8, ".ajs", ".ajs"},
    {2, "_res.tex", "_res.tex"},  {3, ".std", ".std"},          {9, ".ori", ".ori"},
    {10, ".ori.xml", ".ori.xml"}, {12, ".eo, _imu.eo", ".eo"},  {19, ".tex", ".tex"},
    {18, ".bnf", ".bnf"},         {24, "_ajs.int", "_ajs.int"}, {25, "_int.tex", "_int.tex"},
    {27, "_int.ini", "_int.ini"}, {28, "_int.cmr", "_int.cmr"}, {29, "_int.cam", "_int.cam"},
    {-1, "_dif.int", "_dif.int"}, {5, "_res.gra", "_res.gra", 0}, {-1, ".gra", ".gra", 1}};
constexpr size_t kNumPropios = sizeof kPropios / sizeof kPropios[0];

// Each own result file as it was before the run (the run names them after the
// photographs file).
std::vector<Huella> huellas_antes(const std::string& base) {
  std::vector<Huella> h;
  for (const FicheroPropio& f : kPropios) h.push_back(huella(base + f.comprueba));
  return h;
}

// Where each result file went and its outcome (after the run's own message).
// A file with an outcome word is listed by it, unless the run left it
// untouched with nothing to report: some files are only made when there is
// something to put in them (the camera files need self-calibration unknowns,
// the compact ones a final camera of that form). The increment camera has no
// word: listed by what the run left; the graphics have none either: listed by
// the outcomes the library kept (graficos_ultima_ejecucion).
void lista_ficheros_resultado(const Contexto& ctx, const OpcionesSalida& o, const std::string& base_antes,
                              const std::vector<Huella>& antes) {
  RegistroEjecucion r{};
  char16_t base[kBvRutaMax] = {};
  if (ficheros_ultima_ejecucion(&r, base, kBvRutaMax) == 0) return;
  const std::string b = utf8_de_utf16(base);
  auto resultado = [](uint32_t w) -> std::string {
    switch (w) {
      case 0: return "written";
      case 1: return "not written: unknown error when opening";
      case 2: return "not written: invalid name or missing folder";
      case 3: return "not written: no more files can be opened";
      case 4: return "not written: writing not allowed (permissions, or it would replace an input or another result file of the run)";
      default: return "not written: error while writing (" + std::to_string(w) + ")";
    }
  };
  // The graphics have no word of the record: their outcomes from the library.
  int32_t graficos[2];
  graficos_ultima_ejecucion(graficos);
  auto grafico = [&](int32_t g) -> std::string {
    switch (g) {
      case -1: return "not written";
      case -2: return "not written: not enough memory";
      case 6: return "not written: error while writing";
      case 16:
      case 17: return "not written: an element the graphic format cannot hold (" + std::to_string(g) + ")";
      default: return resultado(static_cast<uint32_t>(g));
    }
  };
  std::fprintf(ctx.salida, "Result files:\n");
  for (size_t i = 0; i < kNumPropios; ++i) {
    const FicheroPropio& f = kPropios[i];
    if (std::strcmp(f.sufijo, "_dif.int") == 0) {  // the exchange families after the requested camera files
      if ((o.ficheros & kFicheroIntercambio) && o.bits_pares)
        std::fprintf(ctx.salida, "  photograph and pair files (PAT-B, Vexo): %s\n",
                     resultado(r.palabras[palabra_de_fichero(kFicheroIntercambio)]).c_str());
      if ((o.ficheros & kFicheroImageMaster) && o.bits_imaster)
        std::fprintf(ctx.salida, "  Image Master files: %s\n",
                     resultado(r.palabras[palabra_de_fichero(kFicheroImageMaster)]).c_str());
    }
    const uint32_t mascara = f.bit >= 0 ? 1u << f.bit : 0;
    const bool pedido = f.bit < 0 || (o.ficheros & mascara);
    if (!pedido) continue;
    if (f.grafico >= 0) {
      std::fprintf(ctx.salida, "  %s%s: %s\n", b.c_str(), f.sufijo, grafico(graficos[f.grafico]).c_str());
      continue;
    }
    const bool hecho = b == base_antes && i < antes.size() && escrito_desde(antes[i], huella(b + f.comprueba));
    const uint32_t w = f.bit >= 0 ? r.palabras[palabra_de_fichero(mascara)] : r.palabras[kPalabraCamaraIncremento];
    if (f.bit < 0 && w == 0 && !hecho) continue;  // the increment camera: no self-calibration
    const char* texto = nullptr;
    if (w == 0 && !hecho)
      texto = mascara >= kFicheroCamaraAjustada
                  ? "not written: not made by this run (no self-calibration unknowns, or no compact form of its camera)"
                  : "not written";
    std::fprintf(ctx.salida, "  %s%s: %s\n", b.c_str(), f.sufijo, texto != nullptr ? texto : resultado(w).c_str());
  }
  std::fflush(ctx.salida);
}

// The adjustment's figures after the run's message: sigma0 (photo units and
// over the a-priori photo sigma), redundancy, iterations; nothing when the
// run ended before its set-up.
void resumen_ajuste(const Contexto& ctx, const OpcionesSalida& o) {
  ResumenAjuste r{};
  if (resumen_ultima_ejecucion(&r) == 0) return;
  // The run's sigma0 is in the camera's units (those of the principal
  // distance), whatever unit the measurements were given in.
  char16_t unidad16[7] = {};
  std::memcpy(unidad16, o.unidad_medida, sizeof o.unidad_medida);
  const std::string unidad = utf8_de_utf16(unidad16);
  if (!r.estadisticas) {
    if (r.modo == 2)
      std::fprintf(ctx.salida, "Adjustment: none (run mode 2), so no statistics\n");
    else
      std::fprintf(ctx.salida, "Adjustment: ended after %u iterations, before its statistics\n", r.iteraciones);
  } else {
    // Run mode 4 solves once and keeps the values it started from.
    const std::string iteraciones = r.modo == 4 ? "one solution, not applied"
                                    : std::to_string(r.iteraciones) + (r.iteraciones == 1 ? " iteration" : " iterations");
    std::fprintf(ctx.salida, "Adjustment: sigma0 %.4g %s (%.3f of the a-priori photo sigma), redundancy %lld "
                             "(%u observations - %u unknowns), %s%s\n",
                 r.sigma0, unidad.c_str(), r.sigma_foto > 0 ? r.sigma0 / r.sigma_foto : 0.0,
                 static_cast<long long>(r.redundancia), r.observaciones, r.incognitas, iteraciones.c_str(),
                 r.al_maximo ? ", stopped at the iteration maximum" : "");
  }
  std::fflush(ctx.salida);
}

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
  // A job file is data that users pass around: the outputs it names stay
  // inside its folder. The command line may name any path.
  const std::string* log_linea = args.valor("--log");
  if (log_linea == nullptr) {
    if (auto it = t.claves.find("log"); it != t.claves.end() && !it->second.empty() &&
                                        !queda_en_la_carpeta({}, it->second)) {
      std::fprintf(ctx.errores,
                   "belvane adjust: %s: log = %s: an output named in a job file must stay inside the job's folder "
                   "(no absolute path, no '..' out of it)\n",
                   t.ruta.c_str(), it->second.c_str());
      return kSalidaUso;
    }
  }
  for (const char* k : {"carpeta_vexo", "carpeta_patb", "carpeta_imaster", "carpeta_imc"}) {
    auto it = t.claves.find(k);
    if (it == t.claves.end()) continue;
    auto fot = t.claves.find("fotogramas");
    // The exchange folders are taken from the photographs file's folder.
    const std::filesystem::path desde =
        fot == t.claves.end() ? std::filesystem::path() : std::filesystem::path(fot->second).parent_path();
    if (!queda_en_la_carpeta(desde, it->second)) {
      std::fprintf(ctx.errores,
                   "belvane adjust: %s: %s = %s: an output named in a job file must stay inside the job's folder "
                   "(no absolute path, no '..' out of it)\n",
                   t.ruta.c_str(), k, it->second.c_str());
      return kSalidaUso;
    }
  }
  if (const std::string* v = args.valor("--copias")) t.claves["copias"] = *v;

  Lectura l{t, {}};
  std::u16string fotogramas = l.ruta("fotogramas"), aproximados = l.ruta("aproximados");
  std::u16string apoyo = l.ruta("apoyo"), gps = l.ruta("gps"), camara = l.ruta("camara");
  if (fotogramas.empty() || aproximados.empty()) {
    std::fprintf(ctx.errores, "belvane adjust: the job needs fotogramas and aproximados\n");
    return kSalidaUso;
  }
  const int unidad_leida = l.palabra("unidad_angular", {"rad", "gon", "sex", "deg"}, 1);
  const int32_t unidad = unidad_leida == 3 ? 2 : unidad_leida;  // deg is sex
  SigmasApriori sigmas{l.sigma("sigma_foto"), l.sigma("sigma_apoyo_planimetrico"),
                       l.sigma("sigma_apoyo_altimetrico"), l.sigma("sigma_gps_planimetrico"),
                       l.sigma("sigma_gps_altimetrico"), l.sigma("sigma_ins_omega_phi"), l.sigma("sigma_ins_kappa")};
  const int32_t sigma_foto_04 = l.palabra("sigma_foto_automatica", {"1", "0.4"}, 0);
  uint32_t copias = 0;
  if (const std::string* c = l.valor("copias")) {
    for (const char* n : {"prm", "pym", "gpn"})
      if (c->find(n) != std::string::npos) copias |= n[1] == 'r' ? 2u : n[1] == 'y' ? 4u : 8u;
  }
  const int32_t i32max = 0x7FFFFFFF, i32min = -i32max - 1;
  int32_t formatos[4] = {l.entero("formato_fotogramas", 0, i32min, i32max),
                         l.entero("formato_aproximados", 0, i32min, i32max),
                         l.entero("formato_apoyo", 0, i32min, i32max), l.entero("formato_gps", 0, i32min, i32max)};
  const int32_t tipo_gps = l.entero("tipo_gps", 1, 0, 2), tipo_ins = l.entero("tipo_ins", 1, 0, 2);
  const int32_t gps_un_grupo = l.si_no("gps_un_grupo", false), ins_un_grupo = l.si_no("ins_un_grupo", false);
  const int32_t giro_ejes = l.si_no("giro_ejes", false);
  const int32_t epocas = l.palabra("epocas_navegacion", {"no", "entre", "todas"}, 0);
  const int32_t epocas_residuos = l.si_no("epocas_residuos", false);
  int32_t modo = l.entero("modo", 0, 0, 4);
  if (modo == 1) l.falla("modo", "0, 2, 3 or 4 expected");
  const int32_t tipo_camara = l.entero("tipo_camara", 0, i32min, i32max);
  const int32_t opcion_gps = l.entero("opcion_gps", 0, i32min, i32max);
  const uint32_t detalle = static_cast<uint32_t>(l.entero("detalle_log", 0x1B, 0, i32max));
  const uint32_t opciones = (l.si_no("apoyo_ponderado", false) ? 1u : 0u) |
                            (l.si_no("conserva_centros", false) ? 4u : 0u) | (l.si_no("datum_libre", false) ? 8u : 0u);

  uint8_t pesos[3] = {static_cast<uint8_t>(l.si_no("peso_comun_foto", false) ? 1 : 0), 0, 0};
  const int comun_apoyo = l.palabra("peso_comun_apoyo", {"no", "xy", "xyz"}, 0);
  pesos[1] = comun_apoyo >= 1 ? 1 : 0;
  pesos[2] = comun_apoyo == 2 ? 1 : 0;
  OpcionesEstimador est{};
  estimador(l, est);
  OpcionesNiveles niveles{};
  niveles.niveles[0] = l.tope("tope_niveles_estructura");
  niveles.niveles[3] = l.tope("tope_niveles_factorizacion");
  niveles.niveles[6] = l.tope("tope_niveles_inversa");
  int32_t autocal = 0;
  OpcionesAutocalibracion oautocal{};
  autocalibracion(l, autocal, oautocal);
  const std::vector<float> limites = niveles_residuos(l);
  if (!l.error.empty()) {
    std::fprintf(ctx.errores, "belvane adjust: %s\n", l.error.c_str());
    return kSalidaUso;
  }

  Sistema sistema{};
  OpcionesSalida salida{};
  CarpetasSalida carpetas;
  if (!lee_opciones_salida(t.claves, salida, carpetas, error)) {
    std::fprintf(ctx.errores, "belvane adjust: %s: %s\n", t.ruta.c_str(), error.c_str());
    return kSalidaUso;
  }

  FlujoSalida log{};
  // The command line's log is relative to the working folder, the job's to the job's folder.
  std::u16string ruta_log = log_linea != nullptr ? utf16_de_utf8(log_linea->c_str()) : l.ruta("log");
  // No output may be one of the run's inputs: a log named like the control
  // file or the job file itself would destroy it before it is read.
  if (!ruta_log.empty()) {
    std::error_code ec;
    const std::filesystem::path p_log(utf8_de_utf16(ruta_log.c_str()));
    std::vector<std::filesystem::path> entradas = {t.ruta};
    for (const std::u16string* r : {&fotogramas, &aproximados, &apoyo, &gps, &camara})
      if (!r->empty()) entradas.emplace_back(utf8_de_utf16(r->c_str()));
    for (const std::filesystem::path& e : entradas)
      if (std::filesystem::equivalent(p_log, e, ec)) {
        std::fprintf(ctx.errores, "belvane adjust: the log %s is the input file %s: nothing was written\n",
                     p_log.c_str(), e.c_str());
        return kSalidaUso;
      }
  }
  if (!ruta_log.empty() && toopen_mixed(&log, ruta_log.c_str()) != 0) {
    std::fprintf(ctx.errores, "belvane adjust: cannot write the log %s\n", utf8_de_utf16(ruta_log.c_str()).c_str());
    return kSalidaUso;
  }
  // The result set the run hands over: the host owns its list afterwards.
  ConjuntoResultados conjunto{};
  const std::string base_antes =
      utf8_de_utf16(fotogramas.substr(0, bvruta::partes_ruta(fotogramas).extension).c_str());
  const std::vector<Huella> antes = huellas_antes(base_antes);
  int estado = ejecuta_trabajo(ctx, [&](HWND ventana, UINT mensaje, char16_t* buffer) {
    return mainabsoluta(ventana, mensaje, ruta_log.empty() ? nullptr : &log, detalle, modo, 0, sigma_foto_04,
                        fotogramas.c_str(), formatos[0], aproximados.c_str(), formatos[1], 0,
                        apoyo.empty() ? nullptr : apoyo.c_str(), formatos[2], gps.empty() ? nullptr : gps.c_str(),
                        formatos[3], opcion_gps, tipo_gps, gps_un_grupo, tipo_ins, ins_un_grupo, giro_ejes,
                        camara.empty() ? nullptr : camara.c_str(), tipo_camara, copias, &sigmas, pesos, &est,
                        &niveles, autocal, &oautocal, opciones, &sistema, unidad, &salida, nullptr, limites.data(),
                        epocas, epocas_residuos, &conjunto, buffer, ctx.idioma);
  });
  if (!ruta_log.empty()) {
    // A log that could not be written (a full device, a failed close) is
    // reported, and the job is not a success; the computation itself ended.
    const int cierre = toclose_generic(&log);
    if (cierre != 0 || log.estado != kFlujoBien) {
      std::fprintf(ctx.errores, "belvane adjust: the log %s could not be written (stream status %u)\n",
                   utf8_de_utf16(ruta_log.c_str()).c_str(), log.estado);
      if (estado == kSalidaBien) estado = kSalidaEscritura;
    }
  }
  resumen_ajuste(ctx, salida);
  lista_ficheros_resultado(ctx, salida, base_antes, antes);
  if (conjunto.lista != kListaNinguna) free_plist(conjunto.lista);
  return estado;
}

}  // namespace

const Comando kComandoAdjust = {
    "adjust",
    "bundle block adjustment of a block of aerial photographs",
    "usage: belvane [--lang es|en|it] adjust PROJECT [--log FILE] [--copias prm,pym,gpn]\n"
    "\n"
    "Runs the bundle block adjustment of the block that the job file PROJECT describes:\n"
    "\"key = value\" lines, paths relative to the job file (every key: docs/formats/trabajo.md):\n"
    "  fotogramas, aproximados (required), camara, apoyo, gps   input files (docs/formats/)\n"
    "  unidad_angular = rad|gon|sex (default gon)\n"
    "  sigma_foto (measurement units), sigma_apoyo_planimetrico, sigma_apoyo_altimetrico,\n"
    "  sigma_gps_planimetrico, sigma_gps_altimetrico (terrain units), sigma_ins_omega_phi,\n"
    "  sigma_ins_kappa (angle unit)   a-priori values: a positive number or auto (default)\n"
    "  tipo_gps, tipo_ins = 0|1|2, gps_un_grupo, ins_un_grupo, giro_ejes, epocas_navegacion\n"
    "  apoyo_ponderado, conserva_centros, datum_libre = si|no\n"
    "  estimador = 0 (least squares) | 1, 2 | 3..., densidad_*, peso_*, peso_comun_foto, peso_comun_apoyo\n"
    "  autocalibracion = si|no, autocal_focal, autocal_punto_principal, autocal_radial,\n"
    "  autocal_terminos_radiales, autocal_terminos_rotacionales, autocal_forma_general, autocal_terminos_a/b\n"
    "  tope_niveles_estructura, tope_niveles_factorizacion, tope_niveles_inversa = auto|0..254\n"
    "  niveles_residuos, modo = 0|2|3|4, copias (marked copies: prm, pym, gpn), log, detalle_log,\n"
    "  formato_fotogramas, formato_aproximados, formato_apoyo, formato_gps, tipo_camara, opcion_gps\n"
    "  ficheros (result files: inf, html, std, ...; default inf, html, std),\n"
    "  contenido_informe, contenido_estadisticas (sections; default todo), unidad_foto, unidad_camara,\n"
    "  unidad_terreno, idioma_tex, decimales, carpeta_vexo, carpeta_patb, carpeta_imaster, carpeta_imc\n"
    "  pares (vexo_rel, vexo_abs, vexo_abs2, patb_mod, patb_f), imaster_ficheros (ext, pairlist, rel, imc),\n"
    "  clase_pares, orden_pares, minimo_puntos_par, rutas_relativas\n"
    "Progress texts go to standard error, the final message to standard output; after the run's\n"
    "message, the adjustment's sigma0 (photo units, and over the a-priori photo sigma), redundancy and\n"
    "iterations, then where each result file went and its outcome.\n"
    "Ctrl-C aborts the adjustment at its next check (a second Ctrl-C ends at once).\n",
    ejecuta_adjust,
};

}  // namespace host

// `belvane transform`: the 3-D similarity between two point files through the
// exports of ptransform (transforma_facil by default, transforma_completo with
// --weighted, transforma_terreno_a_local with --local); prints the message,
// then which output files were written. The stand-in for the suite's own caller.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_comandos.h"
#include "opciones.h"
#include "ptransform.h"
#include "readlib.h"

namespace host {
namespace {

// Turns a command line into one call to one of three ptransform exports and lists the files that
// call left behind. Option texts go through small parsers that return false on malformed input,
// and ejecuta_transform stops at the first failure with a usage message. An optional coordinate
// system is read from its own file before the job starts. The job runs inside ejecuta_trabajo,
// which supplies the message buffer and turns the result code into the exit status. Written files
// are recognised by comparing modification times, so these are taken once before the call and
// again after it.
bool lee_float(const std::string& t, float& v) {
  char* fin = nullptr;
  v = std::strtof(t.c_str(), &fin);
  // The whole text must be one number: "0.05x" stops at 'x' and an empty text leaves fin at its
  // start, so both fail. The finite test refuses "nan", "inf" and overflow such as "1e50". v is
  // overwritten even when the result is false.
  return fin != t.c_str() && *fin == 0 && std::isfinite(v);
}

// "a,b,c,d": the four a-priori sigmas (photographs plan, height; points plan, height).
bool lee_sigmas(const std::string& t, PrecisionesApriori& s) {
  float v[4];
  size_t inicio = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t fin = t.find(',', inicio);
    // A comma must follow each of the first three numbers and none may follow the fourth. "1,2,3"
    // fails at k = 2 because no comma is left, and "1,2,3,4,5" fails at k = 3 because one is.
    if ((k < 3) != (fin != std::string::npos)) return false;
    if (!lee_float(t.substr(inicio, fin == std::string::npos ? std::string::npos : fin - inicio), v[k])) return false;
    // After the fourth number fin is npos and this sum wraps to 0, which does no harm because the
    // loop ends there.
    inicio = fin + 1;
  }
  // Assigned only once all four numbers have parsed, so a refused text leaves the caller's sigmas
  // as they were.
  s = {v[0], v[1], v[2], v[3]};
  return true;
}

// A comma-separated list of words, each setting its bit.
bool lee_lista(const std::string& t, const std::vector<std::pair<std::string, uint32_t>>& palabras, uint32_t& bits) {
  // The list replaces the caller's default instead of adding to it. On failure bits may already
  // hold part of the list, so the caller must not go on with it.
  bits = 0;
  size_t inicio = 0;
  // The test is <= so that an empty last word is still examined: in "inf," the second round starts
  // at 4, the size of the text, and the empty word is refused. After a real last word inicio is
  // size + 1 and the loop ends.
  while (inicio <= t.size()) {
    size_t fin = t.find(',', inicio);
    if (fin == std::string::npos) fin = t.size();
    const std::string w = t.substr(inicio, fin - inicio);
    bool conocida = false;
    for (const auto& [nombre, bit] : palabras)
      if (w == nombre) {
        // Bits are combined with OR, so order and repeats do not matter: with the --outputs words,
        // "inf,xml" gives 2 | 4 = 6.
        bits |= bit;
        conocida = true;
      }
    // "none" counts only when it is the entire text, leaving bits at 0; "none,inf" is refused.
    if (!conocida && !(w == "none" && t == "none")) return false;
    inicio = fin + 1;
  }
  return true;
}

// Leaves tipo untouched when the word is unknown.
bool lee_tipo(const std::string& t, int& tipo) {
  if (t == "control") tipo = 0;
  else if (t == "approx") tipo = 1;
  else return false;
  return true;
}

// Modification time of a file, or -1 when there is none.
double instante(const std::string& ruta) {
  struct stat s;
  if (::stat(ruta.c_str(), &s) != 0) return -1;
  // The nanoseconds let a file rewritten within the same second show a different time.
  return double(s.st_mtim.tv_sec) + 1e-9 * double(s.st_mtim.tv_nsec);
}

// The output names as the library forms them from the reference path.
std::string nombre_ori(const std::string& ruta) {
  size_t corte = ruta.size();
  for (size_t i = ruta.size(); i > 0; --i) {
    const char c = ruta[i - 1];
    // A separator ends the search, so a dot in a folder name is never taken for the start of an
    // extension.
    if (c == '/' || c == '\\') break;
    if (c == '.') {
      // Only an extension of at most three characters is cut. "red.apr" has its dot at index 3 and
      // three characters after it, giving "red.ori.xml"; "red.text" has four and becomes
      // "red.text.ori.xml".
      if (ruta.size() - i <= 3) corte = i - 1;
      break;
    }
  }
  return ruta.substr(0, corte) + ".ori.xml";
}

// Returns the usage status so that a caller can report and leave in one statement.
int uso(const Contexto& ctx, const std::string& error) {
  std::fprintf(ctx.errores, "belvane transform: %s\n", error.c_str());
  return kSalidaUso;
}

int ejecuta_transform(const Contexto& ctx, int argc, char** argv) {
  static const std::vector<OpcionConocida> conocidas = {
      {"--weighted", false},   {"--local", false},        {"--ref-kind", true},     {"--trf-kind", true},
      {"--fixed", false},      {"--same-precisions", false}, {"--no-scale", false},  {"--large-rotations", false},
      {"--forced", false},     {"--sigmas-ref", true},    {"--sigmas-trf", true},   {"--outputs", true},
      {"--ajs", true},         {"--sections", true},      {"--percent", true},      {"--system", true},
      {"-h", false},           {"--help", false}};
  Argumentos a;
  std::string error;
  if (!analiza_argumentos(argc, argv, conocidas, false, a, error)) return uso(ctx, error);
  if (a.posicionales.size() != 2)
    return uso(ctx, "expected two files: REFERENCE TO_TRANSFORM (see 'belvane help transform')");
  const bool ponderada = a.tiene("--weighted"), local = a.tiene("--local");
  if (ponderada && local) return uso(ctx, "--weighted and --local exclude each other");
  // Both kinds start as 1, which is what lee_tipo gives for "approx". In the checks below, valor
  // gives null for an absent option, so the parser is skipped and the default stands.
  int tipo_ref = 1, tipo_trf = 1;
  if (const std::string* v = a.valor("--ref-kind"); v && !lee_tipo(*v, tipo_ref))
    return uso(ctx, "--ref-kind is control or approx");
  if (const std::string* v = a.valor("--trf-kind"); v && !lee_tipo(*v, tipo_trf))
    return uso(ctx, "--trf-kind is control or approx");
  PrecisionesApriori sig_ref{0.05f, 0.05f, 0.05f, 0.05f}, sig_trf{0.05f, 0.05f, 0.05f, 0.05f};
  if (const std::string* v = a.valor("--sigmas-ref"); v && !lee_sigmas(*v, sig_ref))
    return uso(ctx, "--sigmas-ref needs four numbers: centres plan,height,points plan,height");
  if (const std::string* v = a.valor("--sigmas-trf"); v && !lee_sigmas(*v, sig_trf))
    return uso(ctx, "--sigmas-trf needs four numbers: centres plan,height,points plan,height");
  // The first two defaults are bit sets in the coding of the lists below: outputs 3 is ajs and inf
  // (1 | 2) without xml (4), and contents 3 is centres and points (1 | 2).
  OpcionesSemejanza op{3, 3, 0xC000F, 10.0f};
  if (const std::string* v = a.valor("--outputs");
      v && !lee_lista(*v, {{"ajs", 1}, {"inf", 2}, {"xml", 4}}, op.salidas))
    return uso(ctx, "--outputs is a list of inf, ajs, xml (or none)");
  if (const std::string* v = a.valor("--ajs"); v && !lee_lista(*v, {{"centres", 1}, {"points", 2}}, op.contenido_ajs))
    return uso(ctx, "--ajs is a list of centres, points (or none)");
  if (const std::string* v = a.valor("--sections")) {
    char* fin = nullptr;
    // Base 0 takes the radix from the prefix: "0xF" and "15" are the same value, while "010" is
    // octal 8.
    const unsigned long s = std::strtoul(v->c_str(), &fin, 0);
    if (fin == v->c_str() || *fin != 0 || s > 0xFFFFFFFFul) return uso(ctx, "--sections needs a number (bits)");
    op.secciones_informe = uint32_t(s);
  }
  // The order of the && matters: the range is tested only after lee_float has stored a number. The
  // value goes straight into op, which is acceptable because a refusal ends the command.
  if (const std::string* v = a.valor("--percent"); v && !(lee_float(*v, op.porcentaje) && op.porcentaje >= 0 && op.porcentaje <= 100))
    return uso(ctx, "--percent needs a number from 0 to 100");

  // The coordinate system: the "-sistema" block of an approximate-values file.
  Sistema sistema{};
  bool con_sistema = false;
  if (const std::string* v = a.valor("--system")) {
    BufferMensaje lector;
    // The reader's message goes to a buffer local to this block, which is why the library is given
    // a null buffer again right after the read, before the block can end.
    readlib_set_globals(ctx.idioma, lector.texto, 0);
    int32_t formato = kFormatoDetectar;
    uint32_t hay = 0;
    const std::u16string r = utf16_de_utf8(v->c_str());
    // The format, the presence flag and the system are the only destinations passed; the other
    // pointers are null because nothing else in the file is wanted here.
    const int32_t res = lee_ficheroapr_all(r.c_str(), &formato, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &hay, &sistema,
                                           nullptr, nullptr, nullptr, kModoSistema, nullptr, nullptr, -1, -1, -1, -1,
                                           -1, -1);
    readlib_set_globals(ctx.idioma, nullptr, 0);
    // Positive codes are folded into 2 because estado_salida reads 101 as an output that could not
    // be written, which would be wrong for an input file. Negative codes pass unchanged, so an
    // abort still exits with 130.
    if (res != 0) return informa_resultado(ctx, res > 0 ? 2 : res, lector);
    if (!hay) return uso(ctx, "the --system file has no -sistema block");
    con_sistema = true;
  }

  const std::string ref8 = a.posicionales[0], trf8 = a.posicionales[1];
  const std::u16string ref = utf16_de_utf8(ref8.c_str()), trf = utf16_de_utf8(trf8.c_str());
  // The report and the coordinates append to the full reference name, while the orientation file
  // replaces a short extension: "red.apr" gives "red.apr.inf", "red.apr.ajs" and "red.ori.xml".
  const std::vector<std::pair<std::string, std::string>> salidas = {
      {"report", ref8 + ".inf"}, {"transformed coordinates", ref8 + ".ajs"}, {"orientation file", nombre_ori(ref8)}};
  // Must be filled before the job runs; a file that does not exist yet is recorded as -1. The
  // order matches salidas, as the final loop compares by index.
  std::vector<double> antes;
  for (const auto& s : salidas) antes.push_back(instante(s.second));

  Sistema* sis = con_sistema ? &sistema : nullptr;
  // The window and message number stay unnamed because none of the three exports takes them.
  // Capturing by reference is sound since ejecuta_trabajo makes the call before it returns.
  const int estado = ejecuta_trabajo(ctx, [&](HWND, UINT, char16_t* buffer) {
    // This export receives only the kinds, the system and the scale choice. Options such as
    // --fixed or --outputs are still checked above but have no effect with --local.
    if (local) return transforma_terreno_a_local(ref.c_str(), tipo_ref, sis, trf.c_str(), tipo_trf,
                                                 !a.tiene("--no-scale"), buffer, ctx.idioma);
    // The sigmas, --same-precisions and --forced reach only this export; without --weighted they
    // are parsed and then not used.
    if (ponderada)
      return transforma_completo(ref.c_str(), tipo_ref, sis, trf.c_str(), tipo_trf, nullptr, a.tiene("--fixed"),
                                 &sig_ref, a.tiene("--same-precisions"), &sig_trf, !a.tiene("--no-scale"),
                                 a.tiene("--forced"), a.tiene("--large-rotations"), &op, buffer, ctx.idioma);
    return transforma_facil(ref.c_str(), tipo_ref, sis, trf.c_str(), tipo_trf, nullptr, a.tiene("--fixed"),
                            !a.tiene("--no-scale"), a.tiene("--large-rotations"), &op, buffer, ctx.idioma);
  });
  for (size_t k = 0; k < salidas.size(); ++k) {
    const double t = instante(salidas[k].second);
    // A new file differs from its earlier -1, and one left over from a previous run keeps its time
    // and is not listed. This also runs after a failed job, so files written before the failure
    // are still named.
    if (t >= 0 && t != antes[k]) std::fprintf(ctx.salida, "%s: %s\n", salidas[k].first.c_str(), salidas[k].second.c_str());
  }
  std::fflush(ctx.salida);
  return estado;
}

}  // namespace

// A const object at namespace scope would be private to this file; the extern declaration in
// host_comandos.h is what lets the dispatch table link to it.
const Comando kComandoTransform = {
    "transform",
    "3-D similarity between a reference file and a file to transform",
    "usage: belvane [--lang es|en|it] transform REFERENCE TO_TRANSFORM [options]\n"
    "\n"
    "Pairs the points and projection centres of both files by name and estimates\n"
    "X1 = CG1 + l R (X2 - CG2) carrying the file to transform (system 2) into the\n"
    "reference (system 1). Writes next to the reference: REFERENCE.inf (report),\n"
    "REFERENCE.ajs (transformed coordinates, approximate-values form) and, for the\n"
    "unweighted transformation, the XML orientation file (the reference's name with\n"
    ".ori.xml in place of its extension). Prints the message and each file written.\n"
    "\n"
    "options:\n"
    "  --weighted            weight by the a-priori sigmas (default: every element alike)\n"
    "  --local               the reference fixed, report and orientation file only\n"
    "  --ref-kind K          control (control-point file) or approx (approximate values, default)\n"
    "  --trf-kind K          the same for the file to transform\n"
    "  --fixed               the reference coordinates are errorless (not moved)\n"
    "  --same-precisions     --weighted: the file to transform has the reference's precisions\n"
    "  --no-scale            scale fixed to 1\n"
    "  --large-rotations     omega and phi may be large\n"
    "  --forced              --weighted: precisions from the a-priori variances\n"
    "  --sigmas-ref a,b,c,d  a-priori sigmas: centres plan, height; points plan, height (0.05 each)\n"
    "  --sigmas-trf a,b,c,d  the same for the file to transform\n"
    "  --outputs LIST        inf, ajs, xml, comma-separated, or none (inf,ajs)\n"
    "  --ajs LIST            centres, points: what the .ajs file holds (centres,points)\n"
    "  --sections BITS       report sections (0xC000F: residuals in both systems, highest\n"
    "                        residuals, excluded elements, precisions, transformed points)\n"
    "  --percent P           share of the used elements listed as highest residuals (10)\n"
    "  --system FILE         the reference's coordinate system: the -sistema block of an\n"
    "                        approximate-values file; a map projection makes the unweighted\n"
    "                        transformation work in its local tangent system\n",
    ejecuta_transform,
};

}  // namespace host

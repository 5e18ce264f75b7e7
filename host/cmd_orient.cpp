// `belvane orient`: builds a model from the photographs of a photographs file
// (our format, docs/formats/fotogramas.md): the first two photographs with
// fotfot, every further one added with modfot; prints each model's status,
// sigma0 and worst point. The stand-in for the suite's own caller of relorient.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BVcrt.h"
#include "host_comandos.h"
#include "opciones.h"
#include "readlib.h"
#include "relorient.h"

namespace host {
namespace {

// The reader's results that come without a text of their own.
constexpr const char* kFicheroGrande[3] = {"El fichero '%s' es demasiado grande para la memoria",
                                           "The file '%s' is too big for memory",
                                           "Il file '%s' è troppo grande per la memoria"};
constexpr const char* kSinMemoria[3] = {"No hay memoria suficiente para leer el fichero '%s'",
                                        "Not enough memory to read the file '%s'",
                                        "Memoria insufficiente per leggere il file '%s'"};

// Writes the text of a reader's result 5 or -2 into the buffer.
void texto_del_lector(const Contexto& ctx, int32_t r, const std::string& ruta, BufferMensaje& buffer) {
  const int i = ctx.idioma == kIngles ? 1 : ctx.idioma == kItaliano ? 2 : 0;
  const char* plantilla = r == kReadlibGrande ? kFicheroGrande[i] : kSinMemoria[i];
  char texto[kCapacidadMensaje];
  std::snprintf(texto, sizeof texto, plantilla, ruta.c_str());
  const std::u16string t = utf16_de_utf8(texto);
  std::copy(t.begin(), t.begin() + std::min(t.size(), kCapacidadMensaje - 1), buffer.texto);
}

// The photographs as relorient reads them: only measurements of kind 3 (both
// coordinates) are passed, in copies the command owns.
struct FotoOrient {
  Fotograma f{};
  std::vector<ObservacionImagen> obs;
  std::string nombre;
};

void libera_modelo(Modelo& m) {
  std::free(m.fotos);
  std::free(m.puntos);
  std::free(m.indice.entradas);
  std::free(m.rayos_simples);
  std::free(m.rechazados);
  m = Modelo{};
}

int ejecuta_orient(const Contexto& ctx, int argc, char** argv) {
  static const std::vector<OpcionConocida> conocidas = {
      {"--sigma", true}, {"--method", true}, {"--global", true}, {"-h", false}, {"--help", false}};
  Argumentos a;
  std::string error;
  if (!analiza_argumentos(argc, argv, conocidas, false, a, error)) {
    std::fprintf(ctx.errores, "belvane orient: %s\n", error.c_str());
    return kSalidaUso;
  }
  if (a.posicionales.size() != 1) {
    std::fprintf(ctx.errores, "usage: belvane orient PHOTOGRAPHS [--sigma S] [--method auto|iterative|direct] "
                              "[--global N]\n");
    return kSalidaUso;
  }
  float sigma = 0.005f;  // photo units
  int32_t metodo = 0;
  uint32_t global = 1000;
  if (const std::string* v = a.valor("--sigma")) {
    char* fin = nullptr;
    sigma = std::strtof(v->c_str(), &fin);
    if (fin == v->c_str() || *fin != 0 || !(sigma > 0) || !std::isfinite(sigma)) {
      std::fprintf(ctx.errores, "belvane orient: --sigma needs a positive number\n");
      return kSalidaUso;
    }
  }
  if (const std::string* v = a.valor("--method")) {
    if (*v == "auto") metodo = 0;
    else if (*v == "iterative") metodo = 1;
    else if (*v == "direct") metodo = 2;
    else {
      std::fprintf(ctx.errores, "belvane orient: unknown method '%s'\n", v->c_str());
      return kSalidaUso;
    }
  }
  if (const std::string* v = a.valor("--global")) {
    char* fin = nullptr;
    unsigned long g = std::strtoul(v->c_str(), &fin, 10);
    if (fin == v->c_str() || *fin != 0 || g > 0xFFFFFFFFul) {
      std::fprintf(ctx.errores, "belvane orient: --global needs a photograph count\n");
      return kSalidaUso;
    }
    global = static_cast<uint32_t>(g);
  }

  BufferMensaje buffer;
  readlib_set_globals(ctx.idioma, buffer.texto, 0);
  std::u16string ruta = utf16_de_utf8(a.posicionales[0].c_str());
  int32_t formato = kFormatoDetectar;
  ListaFotogramas lista{};
  ListaFactores factores{};
  char *pool_fotos = nullptr, *pool_puntos = nullptr;
  uint32_t* offsets = nullptr;
  uint32_t n_puntos = 0;
  int32_t r = lee_ficherof(ruta.data(), &formato, nullptr, 0, &lista, &pool_fotos, &factores, &pool_puntos, &offsets,
                           &n_puntos, sigma);
  readlib_set_globals(ctx.idioma, nullptr, 0);  // the buffer is this function's: never leave the readers pointed at it
  if (r == kReadlibGrande || r == kReadlibSinMemoria) texto_del_lector(ctx, r, a.posicionales[0], buffer);
  if (r != 0) return informa_resultado(ctx, r, buffer);

  std::vector<FotoOrient> fotos(lista.n);
  for (uint32_t i = 0; i < lista.n; ++i) {
    const Fotograma& g = lista.datos[i];
    FotoOrient& f = fotos[i];
    f.nombre = pool_fotos + g.nombre.offset();
    for (uint32_t k = 0; k < g.n_observaciones; ++k)
      if (g.observaciones[k].tipo == kObservacionXY) f.obs.push_back(g.observaciones[k]);
    f.f.distancia_principal = g.distancia_principal;
    f.f.activo = g.activo;
    f.f.observaciones = f.obs.data();
    f.f.n_observaciones = static_cast<uint32_t>(f.obs.size());
  }
  auto nombre_punto = [&](uint32_t id) -> std::string {
    return id < n_puntos ? std::string(pool_puntos + offsets[id]) : std::to_string(id);
  };
  for (uint32_t i = 0; i < lista.n; ++i) bv_free(lista.datos[i].observaciones);
  bv_free(lista.datos);
  bv_free(factores.datos);
  bv_free(pool_fotos);

  int estado_final = kSalidaBien;
  std::string repetida;
  for (size_t i = 0; i < fotos.size() && repetida.empty(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (fotos[j].nombre == fotos[i].nombre) {
        repetida = fotos[i].nombre;
        break;
      }
  if (!repetida.empty()) {
    // The same photograph twice would be oriented relative to itself.
    std::fprintf(ctx.errores, "belvane orient: the photograph %s appears twice in %s\n", repetida.c_str(),
                 a.posicionales[0].c_str());
    estado_final = estado_salida(kRelEntradaInvalida);
  } else if (fotos.size() < 2) {
    std::fprintf(ctx.errores, "belvane orient: the file holds fewer than two photographs\n");
    estado_final = kSalidaUso;
  } else {
    Modelo m{};
    EstadoAjuste e{};
    // fotfot reports in units of the first photograph's principal distance,
    // modfot in photo units: both are printed in photo units.
    auto informa = [&](const char* que, const std::string& nombre, double factor) {
      std::fprintf(ctx.salida, "%s %s: code %d (%s), photographs %u, points %u, iterations %d, sigma0 %.6g",
                   que, nombre.c_str(), e.codigo, relorient_mensaje_estado(&e), m.n_fotos, m.n_puntos,
                   e.iteraciones, e.sigma0 * factor);
      if (e.codigo == 0 || e.codigo >= 10)
        std::fprintf(ctx.salida, ", worst point %s (%.6g)", nombre_punto(e.punto_peor).c_str(),
                     e.residuo_maximo * factor);
      std::fprintf(ctx.salida, "\n");
    };
    fotfot(&m, &e, &fotos[0].f, &fotos[1].f, metodo, 5, sigma, 0);
    informa("pair", fotos[0].nombre + " " + fotos[1].nombre, fotos[0].f.distancia_principal);
    if (e.codigo != 0) {
      estado_final = estado_salida(e.codigo);
    } else {
      for (size_t i = 2; i < fotos.size(); ++i) {
        modfot(&e, &m, &fotos[i].f, global, 0, nullptr, sigma);
        informa("add", fotos[i].nombre, 1.0);
      }
    }
    libera_modelo(m);  // a failed fotfot leaves null arrays, which free() accepts
  }
  bv_free(pool_puntos);
  bv_free(offsets);
  // Standard output is this command's result: a write that failed there (a
  // full device, a closed pipe) is a failure, not a success.
  if (std::fflush(ctx.salida) != 0 || std::ferror(ctx.salida)) {
    std::fprintf(ctx.errores, "belvane orient: the results could not be written to standard output\n");
    if (estado_final == kSalidaBien) estado_final = kSalidaEscritura;
  }
  return estado_final;
}

}  // namespace

const Comando kComandoOrient = {
    "orient",
    "pairwise orientations: a model from the photographs of a file",
    "usage: belvane [--lang es|en|it] orient PHOTOGRAPHS [options]\n"
    "\n"
    "Orients the first two photographs of the photographs file relative to\n"
    "each other and adds every further photograph to the model, in file order.\n"
    "Prints, per call, the status code, sigma0 (photo units) and the worst point.\n"
    "Only measurements with both coordinates are used.\n"
    "\n"
    "options:\n"
    "  --sigma S        a-priori standard deviation of a photo coordinate (0.005)\n"
    "  --method M       pair orientation: auto, iterative or direct (auto)\n"
    "  --global N       adjust the whole model while it has fewer than N\n"
    "                   photographs, else only around the new one (1000)\n",
    ejecuta_orient,
};

}  // namespace host

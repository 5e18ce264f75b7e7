// Orientation, exchange and pair files of the result-file stage (ficheros_intercambio.h).
#include "ficheros_intercambio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "BVcrt.h"
#include "BVsistemas.h"
#include "ejecucion.h"
#include "escritores_intercambio.h"
#include "escritores_sistema.h"
#include "escritores_xml.h"
#include "escritores_xml_bloque.h"
#include "ficheros_resultado.h"
#include "pares/modelo_par.h"
#include "pares/pares_estereo.h"
#include "readlib.h"
#include "resultados/etapa_resultados.h"
#include "resultados/nombres_salida.h"

namespace blockadj {
namespace {

constexpr int kPalabraOri = palabra_de_fichero(kFicheroOrientaciones);
constexpr int kPalabraXml = palabra_de_fichero(kFicheroOrientacionesXml);
constexpr int kPalabraPares = palabra_de_fichero(kFicheroIntercambio);
constexpr int kPalabraEo = palabra_de_fichero(kFicheroListaOrientaciones);
constexpr int kPalabraImaster = palabra_de_fichero(kFicheroImageMaster);
constexpr int kPalabraTex = palabra_de_fichero(kFicheroFuentePdf);
// Photograph and pair file bits (+0x40) and Image Master bits (+0x60).
constexpr uint8_t kVexoRel = 1, kVexoAbs = 2, kVexoAbs2 = 4, kPatbMod = 8, kPatbFoto = 16;
constexpr uint8_t kImExt = 1, kImLista = 2, kImRel = 4, kImImc = 8;
// Indexed by clase_par after clamping it to 3, and compared with the low seven bits of a
// candidate's kind. With clase_par 2 the limit is 4, so a pair of kind 5 gets no Vexo or PAT-B
// file but can still get its Image Master ones.
constexpr uint32_t kLimitesClase[4] = {1, 2, 4, 5};  // highest pair kind with Vexo and PAT-B files
// 64 + 64 bytes of names, one for the dash and one for the terminator: 130.
constexpr size_t kNombrePar = 2 * 64 + 2;           // "L-R" of two names of at most 64 bytes

// listas_de_pares reinterprets the run's arrays as the writers' types. This check catches a change
// of size but not a reordering of fields, so both definitions must be edited together.
static_assert(sizeof(ParLista) == sizeof(ParCandidato) && sizeof(PasadaLista) == sizeof(EntradaPasada));

// ORed and not assigned, because many files report into the same word: a later success (0) must
// not wipe out an earlier failure.
void registra(EstadoAjuste& e, int palabra, uint32_t estado) { e.registro.palabras[palabra] |= estado; }

void log_fichero(EstadoAjuste& e, const char* linea) {
  if (log_detalle(e, kLogFicheros)) log_texto(e, linea);
}

// A file of the run's own on a stream: not over an input, written whole or not at all.
template <class F>
void en_flujo(EstadoAjuste& e, const char16_t* ruta, int palabra, F&& escribe) {
  // Tested before the open, so that a path naming an input is left untouched. The refusal is
  // recorded and the caller goes on with its next file.
  if (es_fichero_de_entrada(e, ruta)) {
    registra(e, palabra, kFlujoEscrituraProhibida);
    return;
  }
  SalidaSegura s;
  toopen_safe(&s, ruta);
  // The writer returns nothing. What went wrong on the stream comes out as the result of the
  // close, which is why that result is what gets recorded.
  escribe(&s.flujo);
  registra(e, palabra, static_cast<uint32_t>(toclose_safe(&s)));
}

// A file whose writer opens it: not over an input.
template <class F>
void por_ruta(EstadoAjuste& e, const char16_t* ruta, int palabra, F&& escribe) {
  if (es_fichero_de_entrada(e, ruta)) {
    registra(e, palabra, kFlujoEscrituraProhibida);
    return;
  }
  // Here the writer's own return value is the outcome, so each lambda passed in must return 0 on
  // success.
  registra(e, palabra, static_cast<uint32_t>(escribe(ruta)));
}

// A centre without a photograph yields an empty name instead of a null pointer. nombre_par refuses
// empty names, so such a centre produces no pair files.
const char* nombre_foto(const RegistroCentro& c) { return c.nombre.foto != nullptr ? c.nombre.foto->nombre.nombre : ""; }

// A centre record whose name field holds the name (the writers that take one record).
RegistroCentro con_nombre(const RegistroCentro& c) {
  // The copy leaves the run's record with its photograph link intact. It holds a pointer to the
  // photograph's own text, not a duplicate, so it must not outlive the photograph.
  RegistroCentro r = c;
  r.nombre.nombre = nombre_foto(c);
  return r;
}

// The four exchange folders and the run's names.
struct Etapa {
  // Both references are borrowed: the run and the report context must outlive this object, which
  // lives for one call of escribe_orientaciones_e_intercambio.
  EstadoAjuste& e;
  const ContextoInforme& c;
  NombresSalida n;
  char16_t carpeta_fotos[kBvRutaMax] = {};
  char trabajo8[4 * kBvRutaMax] = {};
  char16_t carpeta[4][kBvRutaMax] = {};  // A Vexo, B PAT-B, C Image Master, D Image Master photo coordinates
  bool hay[4] = {false, false, false, false};
  // Scratch space shared by all folders: each successful en_carpeta overwrites it, so a path
  // needed for longer has to be copied out first.
  char16_t ruta[kBvRutaMax] = {};
  Etapa(EstadoAjuste& x, const ContextoInforme& y) : e(x), c(y) {}

  const OpcionesSalida& o() const { return *e.argumentos.salida; }
  // The system chosen by the internal-system step takes precedence; the one given in the arguments
  // is the fallback.
  const Sistema* sistema() const {
    const Sistema* s = e.modelo.sistema_interno.sistema_en_uso;
    return s != nullptr ? s : e.argumentos.sistema;
  }

  // carpeta_fotos must be filled before this is called. A folder that is never resolved keeps
  // hay[k] false, and en_carpeta then refuses names for it.
  void resuelve(int k, const char16_t* texto) {
    hay[k] = resuelve_carpeta_salida(texto, carpeta_fotos, carpeta[k], kBvRutaMax) == 0;
  }
  // Folder k + name + suffix into `ruta`; a name that would leave the folder
  // or does not fit marks the file's word and is not written.
  bool en_carpeta(int k, const char* nombre, const char16_t* sufijo, int palabra) {
    // hay is tested first, so the text of an unresolved folder is never used. A negative `palabra`
    // makes this a silent probe, as when looking for a .mod file that need not exist.
    if (!hay[k] || ruta_en_carpeta(carpeta[k], nombre, sufijo, ruta, kBvRutaMax) != 0) {
      if (palabra >= 0) registra(e, palabra, kFlujoNombreInvalido);
      return false;
    }
    return true;
  }
};

// ---- .ori, .ori.xml, .eo, _imu.eo ---------------------------------------------

// Per computed centre, then per epoch: the mean of the computed points its
// photograph observes, or (no observation, and every epoch) its own X, Y with
// the height of the first computed point.
double* puntos_modelo_xml(EstadoAjuste& e) {
  // The result has three doubles per entry, the centres first in their order and the epochs after
  // them. The XML writer gets its epoch count from the report values, so that count and order must
  // agree with the epochs used here.
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosSistemaInterno& si = e.modelo.sistema_interno;
  uint32_t ne = si.epocas != nullptr ? si.n_epocas : 0;
  auto* x = static_cast<double*>(reserva(e, 3 * (size_t{m.n_centros} + ne + 1) * sizeof(double)));
  if (x == nullptr) return nullptr;
  // Stays 0 when no point was computed.
  double z0 = 0;
  for (uint32_t p = 0; p < m.n_puntos; ++p)
    if (m.puntos[p].tipo != 0) {
      z0 = m.puntos[p].Z;
      break;
    }
  for (uint32_t i = 0; i < m.n_centros; ++i) {
    double s[3] = {0, 0, 0};
    uint32_t k = 0;
    // Acumulado_CentrosProy[i] is the end of centre i's observations, exclusive, so they begin
    // where the previous centre's end. With {4, 9}, centre 0 has observations 0 to 3 and centre 1
    // has 4 to 8.
    uint32_t desde = i == 0 ? 0 : d.Acumulado_CentrosProy[i - 1];
    for (uint32_t o = desde; d.observaciones != nullptr && o < d.Acumulado_CentrosProy[i]; ++o) {
      const RegistroPunto& p = m.puntos[d.observaciones[o].punto];
      // Points that were not computed are left out of both the sum and the count, so they do not
      // pull the mean.
      if (p.tipo == 0) continue;
      s[0] += p.X, s[1] += p.Y, s[2] += p.Z;
      ++k;
    }
    double* v = x + 3 * size_t{i};
    if (k > 0) {
      for (int a = 0; a < 3; ++a) v[a] = s[a] / k;
    } else {
      v[0] = m.centros[i].X, v[1] = m.centros[i].Y, v[2] = z0;
    }
  }
  // Epoch k goes in slot n_centros + k: with 10 centres, epoch 0 starts at x[30].
  for (uint32_t k = 0; k < ne; ++k) {
    double* v = x + 3 * (size_t{m.n_centros} + k);
    v[0] = si.epocas[k].X, v[1] = si.epocas[k].Y, v[2] = z0;
  }
  return x;
}

// False means only that the memory for the XML model points ran out. A file that cannot be written
// marks its word and the next one is still tried.
bool orientaciones(Etapa& t) {
  EstadoAjuste& e = t.e;
  const ValoresInforme& v = *t.c.v;
  const DatosModelo& m = e.modelo.bloque;
  const RegistroCentro* epocas = v.centros_navegacion;
  const uint32_t ne = epocas != nullptr ? v.n_centros_navegacion : 0;
  const uint32_t ficheros = t.o().ficheros;
  if (ficheros & kFicheroOrientaciones) {
    log_fichero(e, "\tEscribiendo el fichero ori\n");
    por_ruta(e, ruta_resultado(t.n, u".ori"), kPalabraOri, [&](const char16_t* r) {
      return escribe_fichero_ori(r, m.centros, m.n_centros, epocas, ne, 1, v.decimales_xy_centros,
                                 v.decimales_z_centros, v.decimales_matrices, e.texto_lector, kCapacidadMensaje,
                                 e.idioma);
    });
  }
  if (ficheros & kFicheroOrientacionesXml) {
    log_fichero(e, "\tEscribiendo el fichero de valores ajustados en formato xml\n");
    double* modelo = puntos_modelo_xml(e);
    // Leaving here also skips the .eo lists and, through the caller, all the exchange files.
    if (modelo == nullptr) return false;
    char camara[4 * kBvRutaMax] = {};
    if (t.c.ruta_camara_incremento != nullptr) {
      // The file name alone, without its folder.
      const char16_t* r = t.c.ruta_camara_incremento;
      // Moves past each separator of either kind, so it ends after the last one: "a/b\c_dif.int"
      // gives "c_dif.int". A path with no separator is kept whole.
      const char16_t* nombre = r;
      for (const char16_t* q = r; *q; ++q)
        if (*q == u'/' || *q == u'\\') nombre = q + 1;
      int truncado = 0;
      str8___str16(camara, sizeof camara, nombre, &truncado);
    }
    en_flujo(e, ruta_resultado(t.n, u".ori.xml"), kPalabraXml, [&](FlujoSalida* s) {
      // The file is ASCII (names escaped, characters beyond it as references): the declaration is true.
      towrite8_string(s, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<BelvanePointFile version=\"0.9\">\n"
                         "<Quality type='2' description='adjusted'/>\n");
      xml_sistema(s, t.sistema(), v.decimales_gpsins);
      xml_ficheros(s, camara);
      xml_centros(s, m.centros, m.n_centros, epocas, ne, v.decimales_xy_centros, v.decimales_z_centros,
                  v.decimales_matrices, modelo);
      xml_puntos(s, m.puntos, m.n_puntos, m.orden_puntos, v.decimales_xy_puntos, v.decimales_z_puntos);
      if (v.con_gpsins)
        xml_par_grupos(s, v.conjuntos_gpsins, v.n_conjuntos, v.fin_observaciones, v.observaciones_gpsins,
                       v.decimales_gpsins);
      // The strip table is handed over as plain 32-bit words, so the writer depends on the exact
      // field layout of its entries.
      const DatosPasadas& p = e.pares.pasadas;
      xml_pasadas(s, p.lista, reinterpret_cast<const uint32_t*>(p.tabla), p.familia_principal, t.o().clase_par,
                  m.centros, m.n_centros);
      towrite8_string(s, "<Topology>\n");
      xml_centros_puntos(s, m.centros, m.n_centros, epocas, ne, e.fotogramas.pool_puntos, e.fotogramas.offsets_puntos);
      towrite8_string(s, "</Topology>\n</BelvanePointFile>\n");
    });
  }
  if (ficheros & kFicheroListaOrientaciones) {
    // With a listing order, the row count must be the length of that order. Without one, the null
    // order goes with the count of all centres.
    const int32_t* orden = v.orden_listado;
    uint32_t filas = v.orden_listado != nullptr ? v.n_listado : m.n_centros;
    // The same rows are written twice: convention 0 gives .eo and convention 2 gives _imu.eo.
    for (int convencion : {0, 2}) {
      log_fichero(e, convencion == 0 ? "\tEscribiendo el fichero .eo\n"
                                     : "\tEscribiendo el fichero .eo con valores de navegación\n");
      // Both files OR their outcomes into one word: a failure of either stays visible.
      en_flujo(e, ruta_resultado(t.n, convencion == 0 ? u".eo" : u"_imu.eo"), kPalabraEo, [&](FlujoSalida* s) {
        escribe_eo(s, m.centros, epocas, filas, orden, convencion, v.decimales_xy_centros, v.decimales_z_centros,
                   t.c.factor_angulo, v.decimales_angulos);
      });
    }
  }
  return true;
}

// ---- Per-photograph files and pair lists ------------------------------------

void por_foto(Etapa& t) {
  EstadoAjuste& e = t.e;
  const OpcionesSalida& o = t.o();
  const DatosFotogramas& f = e.fotogramas;
  if (o.bits_pares & kPatbFoto) {
    log_fichero(e, "\tEscribiendo los ficheros .f de cada foto\n");
    for (uint32_t i = 0; i < f.n_fotos; ++i) {
      // The measurements as read, before any camera correction.
      Fotograma copia = f.fotos[i];
      if (e.camara.originales != nullptr) {
        copia.observaciones = e.camara.originales[i].copia;
        copia.n_observaciones = e.camara.originales[i].n;
      }
      // An unusable name marks the word and costs this photograph its file; the others are still
      // written.
      if (!t.en_carpeta(1, copia.nombre.nombre, u".f", kPalabraPares)) continue;
      por_ruta(e, t.ruta, kPalabraPares,
               [&](const char16_t* r) { return escribe_fpatb(r, &copia, f.pool_puntos, f.offsets_puntos); });
    }
  }
  if (o.bits_imaster & kImImc) {
    log_fichero(e, "\tEscribiendo los ficheros .imc de cada foto\n");
    const float* area = e.modelo.bloque.area;
    for (uint32_t i = 0; i < f.n_fotos; ++i) {
      Fotograma copia = f.fotos[i];
      if (e.camara.originales != nullptr) {
        copia.observaciones = e.camara.originales[i].copia;
        copia.n_observaciones = e.camara.originales[i].n;
      }
      // The .imc files have their own folder (3), apart from the folder (2) that takes the .ext,
      // .pairlist and .rel files.
      if (!t.en_carpeta(3, copia.nombre.nombre, u".imc", kPalabraImaster)) continue;
      por_ruta(e, t.ruta, kPalabraImaster, [&](const char16_t* r) {
        return escribe_fimaster(r, &copia, f.pool_puntos, f.offsets_puntos, area[1], area[3]);
      });
    }
  }
  const DatosModelo& m = e.modelo.bloque;
  if (o.bits_imaster & kImExt) {
    log_fichero(e, "\tEscribiendo los ficheros .ext de cada foto\n");
    for (uint32_t i = 0; i < m.n_centros; ++i) {
      // A centre with no marks set gets no .ext file, and nothing is recorded for it.
      if (m.centros[i].marcas == 0) continue;
      RegistroCentro c = con_nombre(m.centros[i]);
      if (!t.en_carpeta(2, c.nombre.nombre, u".ext", kPalabraImaster)) continue;
      por_ruta(e, t.ruta, kPalabraImaster, [&](const char16_t* r) { return escribe_imaster_ext(r, &c); });
    }
  }
}

// Compares unit by unit, with no folding of case or separators: "C:/a" and "C:/A" count as
// different paths.
bool mismo_texto16(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Our pair lists begin with one of these lines: a file that does not was not written by a run.
bool es_lista_de_pares(const char16_t* ruta) {
  char r8[4 * kBvRutaMax];
  int truncado = 0;
  str8___str16(r8, sizeof r8, ruta, &truncado);
  // A truncated path could name some other file, so the answer is no, and the caller leaves the
  // existing file alone. A file that cannot be opened gets the same answer.
  if (truncado) return false;
  FILE* f = std::fopen(r8, "rb");
  if (f == nullptr) return false;
  // Zeroed and filled with at most 15 bytes, so the text is terminated whatever the file holds.
  char b[16] = {};
  size_t n = std::fread(b, 1, sizeof b - 1, f);
  std::fclose(f);
  return (n >= 8 && std::strncmp(b, "-pasadas", 8) == 0) || (n >= 6 && std::strncmp(b, "-pares", 6) == 0);
}

// The pair list copied onto the name of the first Image Master project
// (in sorted order) of the folder, "imm" replaced by "pairlist": never onto
// itself, never over a file of that name that is not a pair list.
void copia_a_proyecto(Etapa& t, const char16_t* lista) {
  char16_t patron[kBvRutaMax];
  int truncado = 0;
  strbuild16(patron, kBvRutaMax, &truncado, t.carpeta[2], u"*.imm", nullptr);
  if (truncado) return;
  BusquedaFicheros* b = findnextfile_start16(patron);
  char16_t nombre[kBvRutaMax];
  int r = 0;
  // A result of -1 means keep searching, so the empty body just asks again. Of the results that
  // end the loop, only 1 means `nombre` holds a file.
  while ((r = findnextfile16(b, nombre, kBvRutaMax)) == -1) {
  }
  // Closed before the result is examined, so the search is released whether or not a project was
  // found.
  findnextfile_end16(b);
  if (r != 1) return;
  size_t n = strlen16(nombre);
  if (n < 4) return;
  // Cuts the three letters but keeps the dot: "bloque.imm" becomes "bloque.", and adding
  // "pairlist" gives "bloque.pairlist". The length test above keeps the index in range.
  nombre[n - 3] = 0;  // "imm"
  char16_t destino[kBvRutaMax];
  strbuild16(destino, kBvRutaMax, &truncado, t.carpeta[2], nombre, u"pairlist", nullptr);
  // The project may have the same name as the job; the list just written is then already the
  // destination, and copying it onto itself is avoided.
  if (truncado || mismo_texto16(destino, lista) || es_fichero_de_entrada(t.e, destino)) return;
  if (fileclass16(destino) != 0 && !es_lista_de_pares(destino)) return;
  BVCopyFile16(lista, destino);  // its result is not looked at
}

void listas_de_pares(Etapa& t) {
  EstadoAjuste& e = t.e;
  const OpcionesSalida& o = t.o();
  if (!(o.bits_imaster & kImLista)) return;
  log_fichero(e, "\tEscribiendo el fichero .pairlist\n");
  const DatosPasadas& p = e.pares.pasadas;
  const DatosModelo& m = e.modelo.bloque;
  // The first pass writes .pairlist with the class limit of the options. The second writes
  // _todos.pairlist with limit 3 and the last flag set, whatever the options say.
  for (int todos = 0; todos < 2; ++todos) {
    if (!t.en_carpeta(2, t.trabajo8, todos ? u"_todos.pairlist" : u".pairlist", kPalabraImaster)) continue;
    char16_t lista[kBvRutaMax];
    // The path is used again after the write, for the copy to the project, while t.ruta is scratch
    // space.
    std::memcpy(lista, t.ruta, sizeof lista);
    por_ruta(e, lista, kPalabraImaster, [&](const char16_t* r) {
      return escribe_imaster_pairlist(r, m.centros, m.n_centros, reinterpret_cast<const ParLista*>(p.candidatos),
                                      p.inicio_candidatos, p.familia_principal, p.lista,
                                      reinterpret_cast<const PasadaLista*>(p.tabla), 2, todos ? 3 : o.clase_par,
                                      todos ? 1 : 0);
    });
    if (!todos) copia_a_proyecto(t, lista);
  }
}

// ---- The pair loop ----------------------------------------------------------

// "L-R" of the two names; false when a name is missing.
bool nombre_par(const char* l, const char* r, char out[kNombrePar]) {
  // Checks the size before writing anything: both lengths plus the dash and the terminator must
  // fit. "12" and "7" give "12-7", and the last copy takes b + 1 bytes to bring the terminator
  // along.
  size_t a = std::strlen(l), b = std::strlen(r);
  if (a == 0 || b == 0 || a + b + 2 > kNombrePar) return false;
  std::memcpy(out, l, a);
  out[a] = '-';
  std::memcpy(out + a + 1, r, b + 1);
  return true;
}


// For each candidate pair the model is formed in `mp`, the Image Master files are written, the
// scale is set, and the Vexo and PAT-B files follow from the scaled model. Every way out of a
// round releases `mp`. False means the run should stop for lack of memory; pairs already written
// stay on disk.
bool bucle_de_pares(Etapa& t) {
  EstadoAjuste& e = t.e;
  const OpcionesSalida& o = t.o();
  // kPatbFoto is masked out because por_foto has already written the .f files; on its own it must
  // not start the loop.
  const uint8_t pares = o.bits_pares & (kVexoRel | kVexoAbs | kVexoAbs2 | kPatbMod);
  const uint8_t imaster = o.bits_imaster & (kImLista | kImRel);
  if (!pares && !imaster) return true;
  log_fichero(e, imaster == 0 ? "\tEscribiendo los ficheros de Vexo de los pares\n"
                 : pares != 0 ? "\tEscribiendo los ficheros de Vexo e Image Master de los pares\n"
                              : "\tEscribiendo los ficheros de Image Master de los pares\n");
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosPasadas& p = e.pares.pasadas;
  const ValoresInforme& v = *t.c.v;
  if (p.candidatos == nullptr) return true;
  // The photo coordinates the adjustment used, per centre.
  auto* foto = static_cast<const ObservacionImagen**>(reserva(e, (size_t{m.n_centros} + 1) * sizeof(void*)));
  if (foto == nullptr) return false;
  // Indexed by centre, so mp.izquierda and mp.derecha select a photograph's measurements directly.
  for (uint32_t i = 0; i < m.n_centros; ++i) foto[i] = m.centros[i].nombre.foto->observaciones;
  const DatosParesModelo dm{m.centros, m.puntos, d.observaciones, d.Acumulado_CentrosProy, foto, t.sistema()};
  // Clamping keeps the index inside the table: a class of 7 is read as 3 and gives limit 5.
  const uint32_t limite = kLimitesClase[o.clase_par > 3 ? 3 : o.clase_par];
  // The writers take one number of decimals for all three coordinates, so the finer one is used: 3
  // for X, Y and 2 for Z gives 3.
  const uint32_t dec = v.decimales_xy_puntos > v.decimales_z_puntos ? v.decimales_xy_puntos : v.decimales_z_puntos;
  // The Vexo relative orientation and the Image Master pair file share a
  // name: in one folder the later would replace the earlier. The Vexo file
  // is then not written and the clash recorded.
  const bool choque = (pares & kVexoRel) && (o.bits_imaster & kImRel) && t.hay[0] && t.hay[2] &&
                      mismo_texto16(t.carpeta[0], t.carpeta[2]);
  if (choque) {
    registra(e, kPalabraPares, kFlujoEscrituraProhibida);
    log_fichero(e, "\tLos ficheros .rel de Vexo e Image Master irían a la misma carpeta: no se escriben los de Vexo\n");
  }
  // An existing .mod is read only when absolute orientations are wanted and neither .rel nor .mod
  // is being written. The condition that resolves folder 1 in escribe_orientaciones_e_intercambio
  // has to cover this case too.
  const bool lee_mod = (pares & (kVexoAbs | kVexoAbs2)) && !(pares & (kVexoRel | kPatbMod));
  ModeloPar mp;
  for (uint32_t i = 0; i < m.n_centros; ++i) {
    // The candidates of a centre carry no count: they run from its start index to the kFinPasada
    // entry, so each list, even an empty one, needs that end mark.
    for (uint32_t q = p.inicio_candidatos[i]; p.candidatos[q].pareja != kFinPasada; ++q) {
      const uint32_t j = p.candidatos[q].pareja, tipo = p.candidatos[q].tipo;
      const bool orden = (tipo & kBitOrdenPar) != 0;
      if (!forma_modelo_par(dm, i, j, orden, &mp)) {
        libera_modelo_par(&mp);
        return false;
      }
      // Left and right come from the formed model and not from i and j, since the order flag can
      // affect which is which. File names, cameras and observations below must all follow L and R.
      const RegistroCentro& L = m.centros[mp.izquierda];
      const RegistroCentro& R = m.centros[mp.derecha];
      const char* nl = nombre_foto(L);
      const char* nr = nombre_foto(R);
      char lr[kNombrePar], rl[kNombrePar];
      // A pair with a missing or overlong name is passed over without marking any word.
      if (!nombre_par(nl, nr, lr) || !nombre_par(nr, nl, rl)) {
        libera_modelo_par(&mp);
        continue;
      }
      // Image Master pair files, every candidate pair.
      if (o.bits_imaster & kImRel) {
        double ejes[9];
        // When no stereo axes can be computed the pair gets no Image Master files, but the Vexo
        // and PAT-B part below still runs.
        if (calcula_ejes_modelo_estereo(mp.centro_izq, mp.centro_der, ejes) == 0) {
          // The axes placed at each centre, back in the job's system.
          double el[12], er[12];
          // Each array is a position (3 values) followed by the axes (9 values), the layout
          // converted in place below. Both centres get the same axes, and the centres in `mp` stay
          // unconverted for the writer.
          std::memcpy(el, mp.centro_izq, 3 * sizeof(double));
          std::memcpy(er, mp.centro_der, 3 * sizeof(double));
          std::memcpy(el + 3, ejes, sizeof ejes);
          std::memcpy(er + 3, ejes, sizeof ejes);
          proy_a_XYZlocal_1(el, sizeof el, 1, &mp.sistema);
          proy_a_XYZlocal_1(er, sizeof er, 1, &mp.sistema);
          double nel[12], ner[12];
          std::memcpy(nel, el, sizeof el);
          std::memcpy(ner, er, sizeof er);
          // For the reversed pair the base points the other way. Negating the first two axes
          // (entries 3 to 8) and keeping the third is a half turn about the third axis, so the set
          // does not become mirrored.
          for (int a = 3; a < 9; ++a) nel[a] = -nel[a], ner[a] = -ner[a];
          if (t.en_carpeta(2, rl, u".rel", kPalabraImaster))
            por_ruta(e, t.ruta, kPalabraImaster, [&](const char16_t* r) {
              return escribe_imaster_rel(r, nr, nl, mp.centro_der, ner, mp.centro_izq, nel);
            });
          if (t.en_carpeta(2, lr, u".rel", kPalabraImaster))
            por_ruta(e, t.ruta, kPalabraImaster, [&](const char16_t* r) {
              return escribe_imaster_rel(r, nl, nr, mp.centro_izq, el, mp.centro_der, er);
            });
        }
      }
      // The mask drops the flag bits above the kind, so a raw value of 130 is compared as kind 2.
      if (pares && (tipo & 0x7F) <= limite) {
        // An existing PAT-B model of the pair gives the scale (a run with absolute orientations only).
        double c1[3], c2[3];
        ListaPuntos fichero{};
        char* pool = nullptr;
        bool con_fichero = false;
        // The word is -1 because having no earlier model is normal and must not be recorded as a
        // failure.
        if (lee_mod && t.en_carpeta(1, lr, u".mod", -1) && fileclass16(t.ruta) == 1)
          con_fichero = lee_ficheromod(t.ruta, c1, c2, &fichero, &pool) == 0;
        int32_t k = escala_modelo_par(&mp, L.nombre.foto->distancia_principal, con_fichero ? c1 : nullptr,
                                      con_fichero ? c2 : nullptr, con_fichero ? fichero.datos : nullptr, pool,
                                      fichero.n);
        // Released as soon as the scale is set, whether or not the read succeeded; nothing below
        // uses the file's points.
        bv_free(fichero.datos);
        bv_free(pool);
        // -2 is handled as lack of memory and ends the whole loop; another non-zero value costs
        // this pair its files only.
        if (k == -2) {
          libera_modelo_par(&mp);
          return false;
        }
        if (k != 0) {
          // No finite model scale: the pair gets no Vexo and PAT-B files, and that is recorded.
          registra(e, kPalabraPares, kFlujoErrorDesconocido);
        } else {
          const RegistroCentro cl = con_nombre(L), cr = con_nombre(R);
          char fichero_nombre[kNombrePar + 8];
          if ((pares & kVexoRel) && !choque && t.en_carpeta(0, lr, u".rel", kPalabraPares)) {
            // One entry more than the points, so a pair without common points does not ask for
            // zero bytes. The entries point into mp.puntos, so the array is of no use once `mp` is
            // released.
            const char** nombres = static_cast<const char**>(bv_malloc((size_t{mp.n} + 1) * sizeof(char*)));
            if (nombres == nullptr) {
              libera_modelo_par(&mp);
              return false;
            }
            for (uint32_t k2 = 0; k2 < mp.n; ++k2) nombres[k2] = mp.puntos[k2].nombre.nombre;
            // Start of each photograph's observations, from the same running totals as in
            // puntos_modelo_xml: the end of the centre before, or 0 for the first.
            uint32_t dl = mp.izquierda == 0 ? 0 : d.Acumulado_CentrosProy[mp.izquierda - 1];
            uint32_t dr = mp.derecha == 0 ? 0 : d.Acumulado_CentrosProy[mp.derecha - 1];
            std::snprintf(fichero_nombre, sizeof fichero_nombre, "%s.rel", lr);
            por_ruta(e, t.ruta, kPalabraPares, [&](const char16_t* r) {
              return escribe_vexo_rel(r, mp.foto_izq, mp.foto_der, L.nombre.foto->distancia_principal, mp.modelo,
                                      mp.n, foto[mp.izquierda], foto[mp.derecha],
                                      reinterpret_cast<const uint32_t*>(d.observaciones + dl),
                                      reinterpret_cast<const uint32_t*>(d.observaciones + dr), mp.pares, 3,
                                      t.c.factor_angulo, v.decimales_angulos, o.vexo_rel[0], o.vexo_rel[1],
                                      fichero_nombre, nombres);
            });
            bv_free(nombres);
          }
          if ((pares & kVexoAbs) && t.en_carpeta(0, lr, u".abs", kPalabraPares)) {
            std::snprintf(fichero_nombre, sizeof fichero_nombre, "%s.abs", lr);
            por_ruta(e, t.ruta, kPalabraPares, [&](const char16_t* r) {
              return escribe_vexo_abs(r, &cl, &cr, mp.escala, mp.modelo, mp.puntos, mp.n, dec, 3,
                                      v.decimales_matrices, t.c.factor_angulo, v.decimales_angulos, fichero_nombre);
            });
          }
          if ((pares & kVexoAbs2) && t.en_carpeta(0, lr, u".abs2", kPalabraPares)) {
            std::snprintf(fichero_nombre, sizeof fichero_nombre, "%s.abs2", lr);
            por_ruta(e, t.ruta, kPalabraPares, [&](const char16_t* r) {
              return escribe_Vexo_abs2(r, &mp.sistema, mp.pose, mp.escala, mp.modelo, mp.puntos_par, mp.puntos,
                                       mp.n, dec, 3, t.c.factor_angulo, fichero_nombre);
            });
          }
          if ((pares & kPatbMod) && t.en_carpeta(1, lr, u".mod", kPalabraPares)) {
            // PAT-B models are in thousandths: positions, base and points times 1000.
            double izq[12], der[12];
            std::memcpy(izq, mp.foto_izq, sizeof izq);
            std::memcpy(der, mp.foto_der, sizeof der);
            // Only the position is scaled; the nine values after it stay as they are. A coordinate
            // of 0.1532 becomes 153.2. Working on copies leaves the poses in `mp` unscaled.
            for (int a = 0; a < 3; ++a) izq[a] *= 1000, der[a] *= 1000;
            // Overwrites the pair's points with model coordinates, so this block must stay after
            // the .abs2 file, which reads their previous values.
            for (uint32_t k2 = 0; k2 < mp.n; ++k2) {
              mp.puntos_par[k2].X = 1000 * mp.modelo[3 * size_t{k2}];
              mp.puntos_par[k2].Y = 1000 * mp.modelo[3 * size_t{k2} + 1];
              mp.puntos_par[k2].Z = 1000 * mp.modelo[3 * size_t{k2} + 2];
            }
            por_ruta(e, t.ruta, kPalabraPares, [&](const char16_t* r) {
              return escribe_patb_mod(r, izq, der, nl, nr, mp.puntos_par, mp.n, 1);
            });
          }
        }
      }
      libera_modelo_par(&mp);
    }
  }
  return true;
}

}  // namespace

// The order matters: the names come first, then the photograph folder that relative folders are
// resolved against and the job name used for the pair lists, then the folders, and last the files
// that go in them.
bool escribe_orientaciones_e_intercambio(EstadoAjuste& e, const ContextoInforme& c) {
  Etapa t(e, c);
  if (!prepara_nombres_salida(e, &t.n)) return false;
  carpeta_fotogramas(t.n, t.carpeta_fotos, kBvRutaMax);
  char16_t trabajo[kBvRutaMax];
  nombre_trabajo(t.n, trabajo, kBvRutaMax);
  int truncado = 0;
  // en_carpeta takes 8-bit names, so the job name is converted once here for both pair lists.
  str8___str16(t.trabajo8, sizeof t.trabajo8, trabajo, &truncado);
  if (!orientaciones(t)) return false;
  // The exchange folders, each when a file needs it.
  const OpcionesSalida& o = t.o();
  const uint8_t bp = o.bits_pares, bi = o.bits_imaster;
  if (bp & (kVexoRel | kVexoAbs | kVexoAbs2)) t.resuelve(0, o.dir_vexo);
  // Folder 1 is also needed without any PAT-B output: absolute orientations without .rel look
  // there for an existing .mod to take the scale from.
  if ((bp & (kPatbMod | kPatbFoto)) || ((bp & (kVexoAbs | kVexoAbs2)) && !(bp & kVexoRel))) t.resuelve(1, o.dir_patb);
  if (bi & (kImExt | kImLista | kImRel)) t.resuelve(2, o.dir_imaster);
  if (bi & kImImc) t.resuelve(3, o.dir_imc);
  // The photograph files and pair lists come before the loop, so they are already written if the
  // loop runs out of memory.
  por_foto(t);
  listas_de_pares(t);
  return bucle_de_pares(t);
}

// Prepares its own names because it is called separately from the exchange files. Having no return
// value, it reports the outcome of the write through the file's word alone.
void escribe_fuente_pdf(EstadoAjuste& e, const ContextoInforme& c) {
  if (!(e.argumentos.salida->ficheros & kFicheroFuentePdf)) return;
  NombresSalida n;
  if (!prepara_nombres_salida(e, &n)) return;
  log_fichero(e, "\tEscribiendo el fichero de generación del informe pdf\n");
  en_flujo(e, ruta_resultado(n, u".tex"), kPalabraTex, [&](FlujoSalida* s) { escribe_fuente_informe(s, c); });
}

}  // namespace blockadj

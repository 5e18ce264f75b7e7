// The result-file stage (etapa_resultados.h).
#include "etapa_resultados.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "calibrep.h"
#include "distorsion.h"
#include "ejecucion.h"
#include "camara_compacta.h"
#include "nombres_salida.h"
#include "ordenaciones.h"
#include "servicios_informes.h"
#include "ficheros_resultado.h"
#include "resultados/ficheros_intercambio.h"
#include "resultados/graficos.h"

namespace blockadj {
namespace {

// Null until pon_reloj_informe sets a function; prepara_contexto_informe then takes the report's
// time from it, and from std::time while it stays null.
RelojInforme g_reloj = nullptr;

// Passed to ordena_indices_umbral, which picks the points of the high-residual list. A point whose
// largest component is 3.5 is in it; one with 3.0 is not.
constexpr float kUmbralElevado = 3.08f;  // a normalised residual at or above it counts as high

void escribe_inf(FlujoSalida* s, const ContextoInforme& c) { escribe_informe_texto(s, c); }
void escribe_html(FlujoSalida* s, const ContextoInforme& c) { escribe_informe_html(s, c); }
void escribe_std(FlujoSalida* s, const ContextoInforme& c) { escribe_informe_estadisticas(s, c); }

// The output writers below ask this before they open a path, so a result whose name equals an
// input file's is refused instead of overwriting that input.
bool es_entrada(const EstadoAjuste& e, const char16_t* ruta) { return entrada_de_la_salida(e, ruta) != nullptr; }

// Filled by escribe_ficheros_informe and read by escribe_fichero_resultado, so the latter must not
// be called before the former has prepared the names. Code outside that pair builds its own local
// NombresSalida.
NombresSalida g_nombres;  // the stage's names (a run serves one call at a time)

}  // namespace

bool es_fichero_de_entrada(const EstadoAjuste& e, const char16_t* ruta) { return es_entrada(e, ruta); }

// The rows are written in this order. The text report stays ahead of the TeX row because the loop
// in escribe_ficheros_informe settles idioma_tex right after it. Each row ties the option bit to
// the record word that takes the outcome, the name suffix, the log line and the writer.
const FicheroResultado kFicherosInforme[] = {
    {kFicheroInformeTexto, palabra_de_fichero(kFicheroInformeTexto), u".inf",
     "\tEscribiendo el fichero de información, texto (.inf)...\n", escribe_inf},
    {kFicheroInformeHtml, palabra_de_fichero(kFicheroInformeHtml), u".html",
     "\tEscribiendo el fichero de información, html (.html)...\n", escribe_html},
    {kFicheroValoresAjustados, palabra_de_fichero(kFicheroValoresAjustados), u".ajs",
     "\tEscribiendo el fichero de valores ajustados\n", escribe_valores_ajustados},
    {kFicheroResiduosTex, palabra_de_fichero(kFicheroResiduosTex), u"_res.tex",
     "\tEscribiendo el fichero de generación del pdf de residuos elevados\n", escribe_fuente_residuos},
    {kFicheroEstadisticas, palabra_de_fichero(kFicheroEstadisticas), u".std",
     "\tEscribiendo el fichero de estadísticas\n", escribe_std},
};
const uint32_t kNumFicherosInforme = sizeof(kFicherosInforme) / sizeof(kFicherosInforme[0]);

void pon_reloj_informe(RelojInforme reloj) { g_reloj = reloj; }

namespace {
// A value the adjustment phases did not set already.
template <class T, class U>
void llena(T& campo, const U& valor) {
  // "Not set" means equal to the type's zero value, so a count an earlier phase left at 0 is
  // filled from the model, while a nonzero value or non-null pointer is kept.
  if (campo == T{}) campo = static_cast<T>(valor);
}
}  // namespace

// Must run before prepara_estadisticas_informe and construye_camara_incremento, which read the
// counts and arrays bound here. Values the adjustment left in e.informe win over the model's. The
// arrays are bound by pointer, not duplicated, so the model's storage has to outlive the reports.
void vincula_valores_modelo(EstadoAjuste& e) {
  ValoresInforme& v = e.informe;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  const DatosNavegacion& nav = e.modelo.navegacion;
  llena(v.centros_ajustados, m.centros);
  llena(v.n_centros_ajustados, m.n_centros);
  llena(v.orden_centros, m.orden_centros);
  if (v.orden_listado == nullptr) v.n_listado = m.n_centros;  // the photographs in index order
  // Pointer and count are taken together under one test; filling them separately could pair one
  // array with the length of another.
  if (e.modelo.sistema_interno.epocas != nullptr && v.centros_navegacion == nullptr) {
    v.centros_navegacion = e.modelo.sistema_interno.epocas;
    v.n_centros_navegacion = e.modelo.sistema_interno.n_epocas;
  }
  // The pixel size of the camera in photo-coordinate units: its measurement unit, 1 without a relation.
  if (v.tamano_pixel == 1.0f && (e.camara.camara.marcas & kCamaraMedida) && e.camara.unidad_medida > 0)
    v.tamano_pixel = e.camara.unidad_medida;
  llena(v.puntos_ajustados, m.puntos);
  llena(v.n_puntos_ajustados, m.n_puntos);
  llena(v.orden_puntos, m.orden_puntos);
  llena(v.puntos_apoyo, e.apoyo.puntos.datos);
  llena(v.n_apoyo, e.apoyo.puntos.n);
  // May stay null when the datum has no such index; prepara_estadisticas_informe then supplies a
  // table of its own.
  llena(v.indice_apoyo, d.PuntosM_a_puntosA);
  llena(v.puntos_control, e.apoyo.control);
  llena(v.n_control, e.apoyo.n_control);
  llena(v.indice_control, d.puntosC_a_PuntosM);
  llena(v.con_apoyo, d.cuentas.apoyo != 0);
  llena(v.apoyo_variable, (e.opciones & kOpcionApoyoPesado) != 0);
  llena(v.datum_libre, (e.opciones & kOpcionDatumLibre) != 0);
  llena(v.n_obs_imagen, d.n_observaciones);
  llena(v.observaciones_imagen, d.observaciones);
  llena(v.incidencia_fotos, d.Acumulado_CentrosProy);
  llena(v.prefijo_rayos, d.Ppios_PuntoM_en_CP);
  llena(v.observaciones_punto, d.PuntoM_en_CentroProy);
  // The window counts as unset when its first two values are both 0, and then the whole extent is
  // copied, not only those two.
  if (v.ventana_fotocoordenadas[0] == 0 && v.ventana_fotocoordenadas[1] == 0)
    std::memcpy(v.ventana_fotocoordenadas, m.extension, sizeof m.extension);
  llena(v.codigos_ejes, nav.codigoEjes);
  llena(v.gps_de_foto, nav.gps_de_centro);
  if (v.conjuntos_gpsins == nullptr) v.conjuntos_gpsins = nav.grupos;
  llena(v.n_conjuntos, nav.n_grupos);
  llena(v.con_gpsins, nav.n_grupos != 0);
  llena(v.observaciones_gpsins, nav.gpss);
  llena(v.numero_conjunto, nav.calc_a_orig);
  llena(v.fin_observaciones, nav.acumulado);
  llena(v.grupo_gps, nav.grupoGPS);
  llena(v.grupo_ins, nav.grupoINS);
  llena(v.obs_gps_conjunto, nav.obs_con_gps);
  llena(v.obs_ins_conjunto, nav.obs_con_ins);
  llena(v.total_obs_grupo_gps, nav.obs_grupo_gps);
  llena(v.total_obs_grupo_ins, nav.obs_grupo_ins);
  llena(v.n_grupos_gps, nav.n_grupos_gps);
  llena(v.n_grupos_ins, nav.n_grupos_ins);
  // Without corrections the count is forced to 0, even if an earlier phase set one, so later code
  // can test the count alone before it sizes or indexes anything by it.
  v.n_parametros_autocal = v.correcciones_autocal != nullptr ? v.n_parametros_autocal : 0;
  // The result set's counts of the adjustment: its observation components, and
  // sigma0 over the a-priori photo sigma (both in photo units).
  llena(v.n_componentes, e.ajuste.nObservaciones);
  // The guard avoids a division by zero; without a positive photo sigma the ratio stays 0. A
  // sigma0 of 0.006 over a photo sigma of 0.004 gives 1.5.
  if (v.sigma0_relativa == 0 && e.ajuste.sigmaFoto > 0) v.sigma0_relativa = e.ajuste.sigma0 / e.ajuste.sigmaFoto;
  // The photo count stands for the whole structure: 0 there means that none of the counts was
  // filled, and all are replaced at once.
  if (v.cuentas_calculadas.fotos == 0) v.cuentas_calculadas = d.cuentas;
  CuentasAjuste& t = v.cuentas_totales;
  // This leaves the function, so a binding added below it would be skipped whenever the totals
  // already exist. New bindings belong above.
  if (t.fotos != 0) return;  // counted by the adjustment phases
  t.fotos = e.fotogramas.n_fotos;
  t.puntos = e.fotogramas.n_puntos;
  t.apoyo = e.apoyo.puntos.n;
  t.grupos_gps = e.gps_ins.sets_gps;
  t.obs_gps = e.gps_ins.obs_gps;
  t.grupos_ins = e.gps_ins.sets_ins;
  t.obs_ins = e.gps_ins.obs_ins;
}

// Derives what the report writers need but the adjustment did not leave: four independent steps,
// each skipped when its input arrays are missing. False means only that memory ran out. The blocks
// come from reserva and are not released here.
bool prepara_estadisticas_informe(EstadoAjuste& e) {
  ValoresInforme& v = e.informe;
  const OpcionesSalida* o = e.argumentos.salida;
  uint32_t ficheros = o->ficheros;
  bool informe = (ficheros & (kFicheroInformeTexto | kFicheroInformeHtml)) != 0;
  uint32_t n = v.n_puntos_ajustados;
  // a. Largest normalised residual per point and the high-residual list.
  if (((informe && (o->contenido_informe & kInfElevados)) || (ficheros & kFicheroResiduosTex)) &&
      v.residuos_fotos_norm != nullptr && v.observaciones_imagen != nullptr) {
    // One entry more than the points: in lista_elevados it holds the result of the sort, and it
    // keeps the request above zero bytes when there are no points. Widening n first keeps the sum
    // from wrapping in 32 bits.
    v.maximo_residuo_norm = static_cast<float*>(reserva(e, (size_t{n} + 1) * sizeof(float)));
    v.lista_elevados = static_cast<uint32_t*>(reserva(e, (size_t{n} + 1) * sizeof(uint32_t)));
    if (v.maximo_residuo_norm == nullptr || v.lista_elevados == nullptr) return false;
    for (uint32_t p = 0; p < n; ++p) v.maximo_residuo_norm[p] = 0;
    for (uint32_t k = 0; k < v.n_obs_imagen; ++k) {
      uint32_t p = v.observaciones_imagen[k].punto;
      // An observation whose point index is outside the adjusted points is passed over, as it
      // would write beyond the array.
      if (p >= n) continue;
      // Residuals lie in pairs, at 2k and 2k+1, and the larger magnitude counts: -3.5 and 1.2 give
      // 3.5. fmax returns the other operand when one is NaN, and if both are NaN the comparison
      // below fails and the point keeps its maximum.
      float a = std::fmax(std::fabs(v.residuos_fotos_norm[2 * size_t{k}]),
                          std::fabs(v.residuos_fotos_norm[2 * size_t{k} + 1]));
      if (a > v.maximo_residuo_norm[p]) v.maximo_residuo_norm[p] = a;
    }
    // The function's result goes to entry n, behind the places for the n point indices, so a
    // reader of the list must know n to find it.
    v.lista_elevados[n] = ordena_indices_umbral(v.maximo_residuo_norm, v.lista_elevados, n, kUmbralElevado);
  }
  // b. Zone means.
  bool zonas = (informe && (o->contenido_informe & kInfNivelesZonas)) ||
               ((ficheros & kFicheroEstadisticas) && (o->contenido_estadisticas & kStdNivelesZonas));
  if (zonas && v.residuos_fotos != nullptr && v.observaciones_imagen != nullptr) {
    // The navigation arrays are handed over only when the photographs are marked as rotated;
    // otherwise three null pointers go in their place.
    bool girar = v.fotos_giradas != 0;
    calcula_residuos_zonas(residuos_fotos_listados(v), v.n_obs_imagen, v.observaciones_imagen, v.centros_ajustados,
                           v.ventana_fotocoordenadas, &v.residuos_zonas, girar ? v.gps_de_foto : nullptr,
                           girar ? v.observaciones_gpsins : nullptr, girar ? v.codigos_ejes : nullptr);
    // Set only after the zone residuals have been computed, so it tells whether residuos_zonas
    // holds values.
    v.con_zonas = 1;
  }
  // c. Median precisions, always (when the precisions exist).
  if (v.cofactores_puntos != nullptr && v.orden_puntos != nullptr && v.prefijo_rayos != nullptr) {
    // Size of each of the three work arrays that calcula_precisiones_medianas receives, one float
    // per point plus one.
    size_t bytes = (size_t{n} + 1) * sizeof(float);
    float* t1 = static_cast<float*>(reserva(e, bytes));
    float* t2 = static_cast<float*>(reserva(e, bytes));
    float* t3 = static_cast<float*>(reserva(e, bytes));
    if (t1 == nullptr || t2 == nullptr || t3 == nullptr) return false;
    static const uint32_t kSinApoyo = 0xFFFFFFFFu;
    const uint32_t* indice = v.indice_apoyo;
    uint32_t* ninguno = nullptr;
    // With no ground control index, a table is built in which every point has the "no control"
    // value, so the call below gets a valid index for each of the n points.
    if (indice == nullptr) {
      ninguno = static_cast<uint32_t*>(reserva(e, (size_t{n} + 1) * sizeof(uint32_t)));
      if (ninguno == nullptr) return false;
      for (uint32_t p = 0; p < n; ++p) ninguno[p] = kSinApoyo;
      indice = ninguno;
    }
    calcula_precisiones_medianas(v.orden_puntos, n, indice, v.puntos_apoyo, static_cast<int32_t>(v.apoyo_variable),
                                 v.cofactores_puntos, v.sigma0_final, v.prefijo_rayos, &v.precisiones_medianas, t1,
                                 t2, t3);
  }
  // d. The self-calibration cofactors in float, when there are distortion terms.
  uint32_t np = v.n_parametros_autocal;
  // The matrix has np rows and np columns, so 10 parameters take 100 floats. The product is made
  // in size_t to avoid a 32-bit overflow. A float copy that already exists is kept.
  if (np != 0 && v.cofactores_autocal != nullptr && v.cofactores_autocal_fl == nullptr) {
    v.cofactores_autocal_fl = static_cast<float*>(reserva(e, size_t{np} * np * sizeof(float)));
    if (v.cofactores_autocal_fl == nullptr) return false;
    for (size_t i = 0; i < size_t{np} * np; ++i) v.cofactores_autocal_fl[i] = static_cast<float>(v.cofactores_autocal[i]);
  }
  return true;
}

// Turns the flat list of self-calibration corrections into a camera. Without self-calibration it
// returns true with an empty camera, whose marcas of 0 fase_ficheros_resultado reads as "no
// increment"; false means only that memory ran out.
bool construye_camara_incremento(EstadoAjuste& e, Camara* camara) {
  *camara = Camara{};
  const ValoresInforme& v = e.informe;
  const OpcionesAutocalibracion* o = e.argumentos.opciones_autocal;
  if (v.n_parametros_autocal == 0 || v.correcciones_autocal == nullptr || o == nullptr) return true;
  // Four entries numbered 1 to 4 carry the photo-coordinate window, and a fifth, empty one follows
  // them.
  auto* area = static_cast<EntradaAreaCamara*>(reserva(e, 5 * sizeof(EntradaAreaCamara)));
  if (area == nullptr) return false;
  for (int i = 0; i < 4; ++i) area[i] = EntradaAreaCamara{static_cast<uint64_t>(i + 1), v.ventana_fotocoordenadas[i], {}};
  area[4] = EntradaAreaCamara{};
  camara->area = area;
  camara->marcas = kCamaraArea;
  // The principal distance comes from the first centre that has marks and a photograph; if there
  // is none, c keeps its initial value.
  for (uint32_t i = 0; i < v.n_centros_ajustados; ++i) {
    const RegistroCentro& r = v.centros_ajustados[i];
    if (r.marcas != 0 && r.nombre.foto != nullptr) {
      camara->c = r.nombre.foto->distancia_principal;
      break;
    }
  }
  // Position of the next unread correction. Parameters must be taken in the order of the unknowns:
  // focal, xp, yp, then the set bits of the four masks. With the first three on and a first mask
  // of binary 101, correction 0 is skipped, 1 and 2 go to xp and yp, 3 to term 0 and 4 to term 2.
  uint32_t k = 0;
  // Nothing is stored, but the position must still advance, or xp would receive the focal
  // correction.
  if (o->focal && k < v.n_parametros_autocal) ++k;  // carried by the adjusted principal distance
  if (o->punto_principal_x || o->punto_principal_y) camara->marcas |= kCamaraPuntoAjustado;
  if (o->punto_principal_x && k < v.n_parametros_autocal) camara->xp = v.correcciones_autocal[k++];
  if (o->punto_principal_y && k < v.n_parametros_autocal) camara->yp = v.correcciones_autocal[k++];
  // The options from radio onwards are copied as raw bytes, so both structures must keep the same
  // fields in the same order. The assertion compares sizes only; a reordering would compile
  // unnoticed.
  static_assert(sizeof(DescripcionAutocalibracion) == sizeof(OpcionesAutocalibracion) - 4);
  std::memcpy(&camara->autocalibracion, &o->radio, sizeof(DescripcionAutocalibracion));
  for (int m = 0; m < 4; ++m) {
    uint32_t mascara = o->mascaras[m];
    if (mascara == 0) continue;
    auto* t = static_cast<float*>(reserva(e, kTerminosPorArray * sizeof(float)));
    if (t == nullptr) return false;
    // A term whose bit is clear becomes 0 and uses up no correction, so an array always has
    // kTerminosPorArray entries and a term's position equals its bit number.
    for (uint32_t b = 0; b < kTerminosPorArray; ++b)
      t[b] = (mascara & (1u << b)) && k < v.n_parametros_autocal ? v.correcciones_autocal[k++] : 0.0f;
    camara->terminos[m] = t;
    // Marks 8, 16, 32 and 64 tell which of the four term arrays are present; an array whose mask
    // is 0 stays without its mark.
    camara->marcas |= 8u << m;
  }
  return true;
}

// Chooses how many decimals the final camera is written with. A photo sigma of 0.004 gives
// 0.00057, whose logarithm is about -3.24; the floor is -4, hence 4 decimals. Without a camera
// file the given number is returned as it is.
uint32_t decimales_camara_final(float sigma_foto, bool con_fichero, uint32_t decimales_camara) {
  if (!con_fichero) return decimales_camara;
  // One figure below a seventh of the photo sigma; 0 to 15 whatever the sigma (0, tiny, not finite).
  float a = std::fabs(sigma_foto) / 7.0f;
  // Tested before the logarithm: a NaN would fail both range comparisons below and reach the
  // integer conversion, which is undefined for it.
  if (!std::isfinite(a) || a <= 0) return decimales_camara;
  double d = -std::floor(std::log10(a));
  return d <= 0 ? 0u : d >= 15 ? 15u : static_cast<uint32_t>(d);
}

// Called only when there is an increment. False means that the names, the combination or the
// memory list failed and the run must stop; a camera file that cannot be written only marks its
// word in the record. On success final_ is filled whether or not its file was asked for, since
// later writers use it.
bool escribe_camaras(EstadoAjuste& e, const Camara& incremento, Camara* final_) {
  const ValoresInforme& v = e.informe;
  uint32_t ficheros = e.argumentos.salida->ficheros;
  bool detalle = log_detalle(e, kLogFicheros);
  // The increment camera (no file bit: written whenever the self-calibration has unknowns).
  if (detalle) log_texto(e, "\tEscribiendo el fichero de cámara incremental del ajuste\n");
  NombresSalida n;
  if (!prepara_nombres_salida(e, &n)) return false;
  // A camera writer's failure text goes to the run's own text, not to the host's
  // buffer, which only the run's exits write (the outcome is in the record, and
  // the run's end reports it).
  const char16_t* ruta = ruta_resultado(n, u"_dif.int");
  // The outcome is OR-ed into the word, so marks already there survive. The writer is not called
  // at all when the path is an input.
  e.registro.palabras[kPalabraCamaraIncremento] |=
      es_entrada(e, ruta) ? kFlujoEscrituraProhibida
                          : static_cast<uint32_t>(escribe_ficheroint(ruta, &incremento, v.decimales_camara,
                                                                     v.decimales_camara, e.texto_lector, e.idioma));
  // Emptied at once, so that no message of this writer is left in the run's text.
  e.texto_lector[0] = 0;
  // The final camera: the camera file's combined with the increment, or the increment itself.
  bool con_fichero = e.modelo.bloque.calibracionUtil != 0;
  // With a camera file the result has arrays of its own. Without one the plain copy shares the
  // increment's area and term arrays, so changing one camera's arrays would change the other's.
  if (con_fichero) {
    int32_t r = combina_internas(&e.camara.camara, &incremento, final_);
    if (r == -2) return false;
    // The arrays made by the combination are not yet in the run's memory list; each has to be
    // entered there to be released with the rest at the end.
    if (!registra(e, final_->area)) return false;
    // Taken by reference so that a term that could not be registered is cleared in final_ itself,
    // not in a copy of the pointer.
    for (float*& t : final_->terminos)
      if (t != nullptr && !registra(e, t)) {
        t = nullptr;
        return false;
      }
  } else {
    *final_ = incremento;
  }
  // The photo sigma is in the measurements' unit (pixels with a relation): in
  // photo units it decides the decimals of the camera values.
  float sigma = e.argumentos.sigmas->foto;
  // A sigma of 0.5 with a unit of 0.007 becomes 0.0035 and gives 4 decimals; left unconverted, 0.5
  // would give only 2.
  if ((e.camara.camara.marcas & kCamaraMedida) && e.camara.unidad_medida > 0) sigma *= e.camara.unidad_medida;
  uint32_t D = decimales_camara_final(sigma, con_fichero, v.decimales_camara);
  if (detalle) log_texto(e, "\tEscribiendo el fichero de cámara final del ajuste\n");
  if (ficheros & kFicheroCamaraAjustada) {
    ruta = ruta_resultado(n, u"_ajs.int");
    e.registro.palabras[palabra_de_fichero(kFicheroCamaraAjustada)] |=
        es_entrada(e, ruta) ? kFlujoEscrituraProhibida
                            : static_cast<uint32_t>(escribe_ficheroint(ruta, final_, D, v.decimales_camara,
                                                                       e.texto_lector, e.idioma));
    e.texto_lector[0] = 0;
  }
  CamaraCompacta compacta;
  // Its result is looked at only after the calibration report, which is made from the full camera
  // and must be written even when no compact one exists.
  int32_t kpb = interna_kpb___Belvane(final_, &compacta, 0);
  if (ficheros & kFicheroInformeCalibracion) {
    if (detalle) log_texto(e, "\tEscribiendo el fichero de generación del informe pdf de la calibración\n");
    char16_t trabajo[kBvRutaMax];
    nombre_trabajo(n, trabajo, kBvRutaMax);
    ruta = ruta_resultado(n, u"_int.tex");
    const OpcionesSalida* o = e.argumentos.salida;
    e.registro.palabras[palabra_de_fichero(kFicheroInformeCalibracion)] |=
        es_entrada(e, ruta) ? kFlujoEscrituraProhibida
                            : static_cast<uint32_t>(escribe_informe_calibracion(
                                  ruta, e.idioma, final_, trabajo, o->unidad_foto, o->unidad_medida, D,
                                  v.decimales_camara, v.n_observaciones, v.sigma0_final * v.sigma0_final));
  }
  if (kpb >= kSinCompacta) return true;  // no compact camera: its three files are not written
  double angulos[3];
  // The code and angles are used only by the .ini writer; they are obtained once, before the loop.
  int32_t codigo = codigo_orientacion_ins(e, angulos);
  const struct { uint32_t bit; const char16_t* sufijo; } compactos[] = {
      {kFicheroCamaraIni, u"_int.ini"}, {kFicheroCamaraCmr, u"_int.cmr"}, {kFicheroCamaraCam, u"_int.cam"}};
  for (const auto& f : compactos) {
    if (!(ficheros & f.bit)) continue;
    ruta = ruta_resultado(n, f.sufijo);
    // The three writers return signed codes, so the "forbidden" value is cast to match and
    // converted back when it is OR-ed into the record.
    int32_t r = es_entrada(e, ruta)              ? static_cast<int32_t>(kFlujoEscrituraProhibida)
                : f.bit == kFicheroCamaraIni     ? escribe_int_ini(ruta, compacta, final_->marcas, codigo, angulos)
                : f.bit == kFicheroCamaraCmr     ? escribe_ficheroint_cmr(ruta, &compacta, 0, 0)
                                                 : escribe_ficheroint_Vexo(ruta, &compacta, 0, 0);
    e.registro.palabras[palabra_de_fichero(f.bit)] |= static_cast<uint32_t>(r);
  }
  return true;
}

// Gathers what the writers read. It needs sigmas, sistema and salida from the host, the first two
// being dereferenced without a test. c->v points to the live values, but the record is a copy of
// this moment: outcomes marked later go to e.registro.
void prepara_contexto_informe(EstadoAjuste& e, ContextoInforme* c) {
  const ArgumentosAjuste& a = e.argumentos;
  c->v = &e.informe;
  c->salida = a.salida;
  c->registro = e.registro;
  c->idioma = e.idioma;
  c->t = &textos_informe(e.idioma);
  EntradasInforme& x = c->entradas;
  x.fotogramas = a.fotogramas;
  x.aproximados = a.aproximados;
  x.apoyo = a.apoyo;
  x.gps = a.gps;
  x.camara = a.camara;
  x.tipo_gps = static_cast<uint32_t>(a.tipo_gps);
  x.gps_offset = a.gps_unico;
  x.tipo_ins = static_cast<uint32_t>(a.tipo_ins);
  x.ins_offset = a.ins_unico;
  x.tipo_estimador = a.estimador != nullptr ? a.estimador->tipo : 0;
  if (a.pesos_ligados != nullptr) std::memcpy(x.robusto, a.pesos_ligados, 3);
  // Both the switch and the options are required, because the three flags below are read through
  // the options pointer.
  x.autocalibracion = a.autocalibracion != 0 && a.opciones_autocal != nullptr;
  if (x.autocalibracion) {
    x.autocal_focal = a.opciones_autocal->focal;
    x.autocal_xp = a.opciones_autocal->punto_principal_x;
    x.autocal_yp = a.opciones_autocal->punto_principal_y;
  }
  x.sigmas = *a.sigmas;
  x.sistema = *a.sistema;
  c->niveles = a.limites_niveles;
  c->n_niveles = niveles_finitos(a.limites_niveles);
  c->unidad_angulo = a.unidad_angular;
  c->factor_angulo = e.factor_angular;
  c->factor_angulo_fl = e.factor_angular_fl;
  // Unit 0 is radians and 1 is gon; other values take their name from the language's text table,
  // so c->t must be set before this line. Only unit 2 also gets the degree sign.
  c->nombre_unidad_angulo = a.unidad_angular == 0 ? "rad" : a.unidad_angular == 1 ? "gon" : (*c->t)[244];
  c->marca_angulo = a.unidad_angular == 2 ? "\u00B0" : nullptr;
  c->instante = g_reloj != nullptr ? g_reloj() : std::time(nullptr);
}

// Writes one row of the table. The writer itself returns nothing, so its failures reach the record
// through the result of toclose_safe. A refused path is marked and leaves before anything is
// opened.
void escribe_fichero_resultado(EstadoAjuste& e, const FicheroResultado& f, const ContextoInforme& c) {
  const char16_t* ruta = ruta_resultado(g_nombres, f.sufijo);
  if (es_entrada(e, ruta)) {
    e.registro.palabras[f.palabra] |= kFlujoEscrituraProhibida;
    return;
  }
  // Written beside its name and renamed into place: a failure leaves the
  // previous file as it was and no half file.
  SalidaSegura s;
  toopen_safe(&s, ruta);
  if (log_detalle(e, kLogFicheros)) log_texto(e, f.linea_log);
  f.escribe(&s.flujo, c);
  e.registro.palabras[f.palabra] |= static_cast<uint32_t>(toclose_safe(&s));
}

// The short .inf for a run that ended in an adjustment error. It prepares its own names, as
// g_nombres may not have been filled by then, and gives up silently if that fails or the path is
// an input.
void escribe_informe_fallido(EstadoAjuste& e) {
  NombresSalida n;
  if (!prepara_nombres_salida(e, &n)) return;
  const char16_t* ruta = ruta_resultado(n, u".inf");
  if (es_entrada(e, ruta)) return;
  // Its outcome is not looked at: the run already ends with its adjustment error.
  SalidaSegura s;
  toopen_safe(&s, ruta);
  // The writer gets the address of this copy, so whatever it does with it leaves the run's record
  // unchanged.
  RegistroEjecucion copia = e.registro;
  escribe_informe_error(&s.flujo, textos_informe(e.idioma), &copia, e.modelo.sistema_interno.niveles_apoyo,
                        e.apoyo.puntos.n, e.apoyo.puntos.datos);
  toclose_safe(&s);
}

// Binds the values first, then derives the statistics, then builds the context and cameras, and
// only then writes the reports and the files that use them. Memory failures end the run with
// kMemoria; a file that fails does not stop the rest.
Fin fase_ficheros_resultado(EstadoAjuste& e) {
  e.etapa_resultados = 1;
  {
    int truncado = 0;
    strbuild16(e.base_resultados, sizeof e.base_resultados / sizeof e.base_resultados[0], &truncado,
               e.nombres.carpeta, e.nombres.tallo, nullptr);
  }
  if (e.log != nullptr) log_texto(e, "Escribiendo ficheros de resultados\n");
  vincula_valores_modelo(e);
  if (!prepara_estadisticas_informe(e)) return Fin::kMemoria;
  ContextoInforme c;
  prepara_contexto_informe(e, &c);
  // Being static, they still hold the previous run's contents on entry. The increment is reset by
  // construye_camara_incremento, and final_ is used only after escribe_camaras has filled it.
  static Camara incremento, final_;  // live until the run's end (their blocks are the run's)
  if (!construye_camara_incremento(e, &incremento)) return Fin::kMemoria;
  c.camara_incremento = incremento.marcas != 0 ? &incremento : nullptr;
  if (c.camara_incremento != nullptr && !escribe_camaras(e, incremento, &final_)) return Fin::kMemoria;
  // What the orientation, exchange and TeX files read besides the reports.
  NombresSalida n;
  if (!prepara_nombres_salida(e, &n)) return Fin::kMemoria;
  // The path gets a buffer of this function because the context keeps only a pointer to it, and
  // the writers called below read it from there.
  char16_t dif[kBvRutaMax];
  int truncado = 0;
  strbuild16(dif, kBvRutaMax, &truncado, ruta_resultado(n, u"_dif.int"), nullptr);
  c.ruta_camara_incremento = c.camara_incremento != nullptr ? dif : nullptr;
  // With an increment the adjusted camera is used; otherwise the camera file's, if it has a usable
  // calibration; otherwise none, and the pointer is null.
  c.camara_final = c.camara_incremento != nullptr ? &final_ : e.modelo.bloque.calibracionUtil != 0 ? &e.camara.camara : nullptr;
  c.sistema_en_uso = e.modelo.sistema_interno.sistema_en_uso;
  if (!escribe_ficheros_informe(e, c)) return Fin::kMemoria;
  char16_t trabajo[kBvRutaMax];
  nombre_trabajo(n, trabajo, kBvRutaMax);
  // Set again here because escribe_ficheros_informe points it at its own buffer and clears it
  // before returning.
  c.nombre_trabajo = trabajo;
  if (!escribe_orientaciones_e_intercambio(e, c)) return Fin::kMemoria;
  escribe_fuente_pdf(e, c);
  escribe_grafico_residuos(e, c);
  // The joint adjustment's work storage is not released before the block
  // graphic: the graphic and the result set read arrays the adjustment made
  // after its mark (residuals of the check points and the others), so every
  // block stays until the run's end.
  bool bien = escribe_grafico_bloque(e, c);
  c.nombre_trabajo = nullptr;
  return bien ? Fin::kSigue : Fin::kMemoria;
}

// Runs the table of report files, writing the rows whose bit is set. False means that the names
// could not be prepared; the outcome of each file is only in the record.
bool escribe_ficheros_informe(EstadoAjuste& e, ContextoInforme& c) {
  g_nombres = NombresSalida{};
  if (!prepara_nombres_salida(e, &g_nombres)) return false;
  char16_t trabajo[kBvRutaMax];
  nombre_trabajo(g_nombres, trabajo, kBvRutaMax);
  c.nombre_trabajo = trabajo;
  for (uint32_t i = 0; i < kNumFicherosInforme; ++i) {
    const FicheroResultado& f = kFicherosInforme[i];
    if (e.argumentos.salida->ficheros & f.bit) escribe_fichero_resultado(e, f, c);
    if (f.bit == kFicheroInformeTexto) {
      // After the text report, written or not, the TeX sources' language.
      if (e.argumentos.salida->idioma_tex == 0xFF) e.argumentos.salida->idioma_tex = static_cast<uint8_t>(e.idioma);
    }
  }
  // The buffer it points to ends with this function; leaving the pointer set would hand the caller
  // a dangling one.
  c.nombre_trabajo = nullptr;
  return true;
}

}  // namespace blockadj

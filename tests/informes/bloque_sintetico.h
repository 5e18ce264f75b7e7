// Test helper: a small synthetic block as the run leaves it before its
// result files (3 photographs, 7 points with control and check points, one
// GPS/INS set with a quarter-turned mounting, self-calibration with one
// radial term), filled into the run values and the frames' context, so that
// every report can be written and read back without a run. Names carry
// characters that HTML must escape.
#pragma once
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "contexto_informe.h"
#include "estado_modelo.h"
#include "ordenaciones.h"
#include "servicios_informes.h"

namespace prueba {

using namespace blockadj;

// Writes nine doubles to R. With w = p = 0 and k = pi/2 the rows are (0, -1, 0), (1, 0, 0), (0, 0,
// 1), so the x axis goes to y.
inline void rotacion(double w, double p, double k, double R[9]) {
  // R = Rz(k) Ry(p) Rx(w), row-major.
  double cw = std::cos(w), sw = std::sin(w), cp = std::cos(p), sp = std::sin(p), ck = std::cos(k), sk = std::sin(k);
  double r[9] = {ck * cp, ck * sp * sw - sk * cw, ck * sp * cw + sk * sw,
                 sk * cp, sk * sp * sw + ck * cw, sk * sp * cw - ck * sw,
                 -sp,     cp * sw,                cp * cw};
  // The size is taken from the local array, 72 bytes; R is a pointer here, and its sizeof would be
  // that of a pointer.
  std::memcpy(R, r, sizeof r);
}

// Owns the storage of the whole block, while the records, v and c hold raw pointers into it. The
// constructor fills the records first, then derives the observation tables, residuals and level
// counts, and takes the addresses for v and c last. An instance must therefore outlive its users
// and stay where it is: a copy would still point into the source object, and growing one of the
// vectors later could invalidate the pointers in v.
struct BloqueSintetico {
  static constexpr uint32_t kFotos = 3, kPuntos = 7;
  // The records keep c_str() pointers into these name vectors, so the names must not change once
  // the constructor has run.
  std::vector<std::string> nombres_fotos{"F01", "F<2>&", "F03"};
  std::vector<std::string> nombres_puntos{"P1", "P2", "A1", "A&2", "P5", "C1", "P7"};
  std::vector<std::string> nombres_apoyo{"A1", "A&2"};
  std::vector<std::string> nombres_control{"C1"};
  std::vector<std::string> nombres_gps{"F01", "F<2>&", "F03"};
  Fotograma fotos[kFotos]{};
  std::vector<ObservacionImagen> medidas[kFotos];
  RegistroCentro centros[kFotos]{};
  RegistroCentro epocas[1]{};
  std::string nombre_epoca = "T100.5";
  // Four entries for three centres and one navigation epoch: 0, 1 and 2 index the centres, and ~0
  // is -1, the complement of epoch index 0, told apart by its sign.
  int32_t listado[4] = {0, ~0, 1, 2};
  uint32_t orden_centros[kFotos] = {0, 1, 2};
  RegistroPunto puntos[kPuntos]{};
  uint32_t orden_puntos[kPuntos] = {0, 1, 2, 3, 4, 5, 6};
  RegistroPunto apoyo[2]{};
  // Has no initial value; the constructor sets each entry to 0xFFFFFFFF, meaning no control point,
  // and then enters the two control points. It is the inverse of ajustado_de_apoyo: entry 2 holds
  // 0 and entry 3 holds 1, so the two must be changed together.
  uint32_t indice_apoyo[kPuntos];
  uint32_t ajustado_de_apoyo[2] = {2, 3};
  RegistroPunto control[1]{};
  uint32_t indice_control[1] = {5};
  uint32_t puntuacion[2] = {3, 12};
  std::vector<ObservacionTabla> tabla;
  std::vector<uint32_t> incidencia, prefijo;
  std::vector<IncidenciaPunto> obs_punto;
  std::vector<float> res, res_norm;
  // Three components per control point. The zeros at positions 3 and 4 are X and Y of the second
  // point, whose type 4 marks just its height as known.
  float res_apoyo[6] = {0.012f, -0.008f, 0.021f, 0, 0, -0.031f};
  float res_apoyo_norm[6] = {1.2f, -0.8f, 1.05f, 0, 0, -1.55f};
  float res_control[3] = {0.044f, -0.051f, 0.067f};
  float res_control_norm[3] = {0.9f, -1.1f, 1.4f};
  float alturas[kFotos] = {1523.25f, 1519.5f, 3.402823466e+38f};  // the third: no observations
  GrupoNAV sets[1]{};
  std::string nombre_set = "S1";
  ObservacionGPS gps[3]{};
  uint32_t numero[1] = {0}, fin[1] = {3}, grupo_gps[1] = {0}, grupo_ins[1] = {0};
  uint32_t obs_gps_set[1] = {3}, obs_ins_set[1] = {3};
  // Runs with the GPS records, three values each, including records without GPS; the last three
  // are zero because record 2 has con_gps unset.
  float res_gps[9] = {0.02f, -0.03f, 0.05f, 0.11f, 0.0f, -0.07f, 0.0f, 0.0f, 0.0f};
  float res_gps_norm[9] = {0.4f, -0.6f, 1.0f, 2.2f, 0.0f, -1.4f, 0, 0, 0};
  float res_ins[9] = {1e-4f, -2e-4f, 3e-4f, 5e-5f, 0, -1e-4f, 2e-4f, 1e-4f, 0};
  float res_ins_norm[9] = {0.5f, -1.0f, 1.5f, 0.25f, 0, -0.5f, 3.5f, 0.5f, 0};
  double var_despl[3] = {0.0004, 0.0009, 0.0016};
  double var_deriva[3] = {1e-8, 4e-8, 9e-8};
  double cof_ins_0[36]{};
  const double* cof_ins[1] = {cof_ins_0};
  std::vector<double> cof_centros, cof_puntos;
  // The last value is the radial term and appears again as terminos0[0]; keep both equal so that
  // the corrections and the incremental camera describe the same result.
  float correcciones[4] = {0.0123f, -0.0041f, 0.0027f, -2.1e-5f};
  double cof_autocal[16]{};
  float cof_autocal_fl[16]{};
  float terminos0[16]{};
  Camara camara_incremento{};
  // The NAN ends the list. Three finite levels make four bins, which is why the count vectors for
  // control, GPS and INS have four entries.
  float niveles[4] = {1.0f, 2.0f, 3.0f, NAN};
  std::vector<uint32_t> cuentas_fotos, cuentas_apoyo, cuentas_gps, cuentas_ins;
  uint32_t lista_ins[3] = {0, 1, 2};
  std::vector<float> maximo;
  std::vector<uint32_t> elevados;
  std::vector<float> trabajo[3];
  OpcionesSalida salida{};
  ValoresInforme v{};
  ContextoInforme c{};

  // The order of the steps matters: the table copies indice_apoyo, the counts need the normalized
  // residuals, and rellena_valores takes data() pointers, so it has to follow the last change of
  // size of the vectors.
  BloqueSintetico(int idioma = 0) {
    for (uint32_t i = 0; i < kFotos; ++i) {
      fotos[i].nombre.nombre = nombres_fotos[i].c_str();
      fotos[i].distancia_principal = 153.124;
      fotos[i].activo = 1;
      // A centre gets its name through its photograph, whereas the navigation epoch below carries
      // a string of its own.
      centros[i].nombre.foto = &fotos[i];
      centros[i].X = 440120.5 + 610.25 * i;
      centros[i].Y = 4471230.75 - 3.5 * i;
      centros[i].Z = 1650.125 + 0.5 * i;
      rotacion(0.0123 * (i + 1), -0.0087 * (i + 1), 1.5708 - 0.002 * i, centros[i].R);
      centros[i].marcas = 1;
    }
    epocas[0].nombre.nombre = nombre_epoca.c_str();
    epocas[0].X = 440425.0;
    epocas[0].Y = 4471229.0;
    epocas[0].Z = 1650.4;
    rotacion(0.02, -0.01, 1.57, epocas[0].R);
    epocas[0].estado = 2;  // extrapolated
    for (uint32_t p = 0; p < kPuntos; ++p) {
      puntos[p].nombre.nombre = nombres_puntos[p].c_str();
      puntos[p].X = 440100.0 + 123.4567 * p;
      puntos[p].Y = 4471000.0 + 77.125 * p;
      puntos[p].Z = 120.5 + 3.25 * p;
      puntos[p].tipo = 1;
      indice_apoyo[p] = 0xFFFFFFFFu;
    }
    indice_apoyo[2] = 0;
    indice_apoyo[3] = 1;
    apoyo[0].nombre.nombre = nombres_apoyo[0].c_str();
    apoyo[0].tipo = 7;
    apoyo[1].nombre.nombre = nombres_apoyo[1].c_str();
    // Type bits 1, 2 and 4 stand for X, Y and Z, so this point is height control, while type 7
    // above has all three components.
    apoyo[1].tipo = 4;
    control[0].nombre.nombre = nombres_control[0].c_str();
    control[0].tipo = 7;
    // Observations: photograph 0 sees points 0-5, photograph 1 sees 0-4 and 6, photograph 2 none but 4, 6.
    const std::vector<uint32_t> ve[kFotos] = {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 6}, {4, 6}};
    for (uint32_t f = 0; f < kFotos; ++f) {
      for (uint32_t k = 0; k < ve[f].size(); ++k) {
        ObservacionImagen m{};
        m.punto = ve[f][k];
        // Keeps x within the window of -90 to 90: photograph 0 runs from -90 to 85 and photograph
        // 1 from -87 to 88.
        m.x = -90.0 + 35.0 * k + 3.0 * f;
        // The remainder spreads y over six steps from -60 to 60. For photograph 1 and k = 2 it is
        // 15 % 6 = 3, which gives y = 12.
        m.y = -60.0 + 24.0 * ((k * 7 + f) % 6);
        m.tipo = 3;
        medidas[f].push_back(m);
        // The row holds the point, its control index or 0xFFFFFFFF, the photograph, and the
        // position of the measurement within that photograph's own list.
        tabla.push_back({ve[f][k], indice_apoyo[ve[f][k]], f, k});
      }
      // Running end of each photograph's rows, without a leading zero: 6, 12, 14. Photograph f
      // starts where f - 1 ends.
      incidencia.push_back(static_cast<uint32_t>(tabla.size()));
    }
    for (uint32_t f = 0; f < kFotos; ++f) {
      // The address is taken when the list is complete, since a later push_back could move the
      // measurements.
      fotos[f].observaciones = medidas[f].data();
      fotos[f].n_observaciones = static_cast<uint32_t>(medidas[f].size());
    }
    prefijo.push_back(0);
    for (uint32_t p = 0; p < kPuntos; ++p) {
      uint32_t rayos = 0;
      for (uint32_t k = 0; k < tabla.size(); ++k)
        if (tabla[k].punto == p) {
          obs_punto.push_back({k, tabla[k].centro});
          ++rayos;
        }
      // A pair of 0xFFFFFFFF closes each point's list, so a reader can walk it without knowing its
      // length.
      obs_punto.push_back({0xFFFFFFFFu, 0xFFFFFFFFu});
      // The extra 1 counts the closing pair. With 2, 2, 2, 2, 3, 1 and 2 rays the offsets are 0,
      // 3, 6, 9, 12, 16, 18, 21, and the rays of a point are the difference of two neighbours less
      // 1.
      prefijo.push_back(prefijo.back() + rayos + 1);
    }
    for (uint32_t k = 0; k < tabla.size(); ++k) {
      // The remainders give scattered values that are the same in each run. For k = 0 they are
      // -0.0071 and -0.0054, or about -3.38 and -2.57 once divided by 0.0021.
      float a = 0.0013f * ((k * 37) % 11) - 0.0071f, b = 0.0009f * ((k * 53) % 13) - 0.0054f;
      res.push_back(a);
      res.push_back(b);
      res_norm.push_back(a / 0.0021f);
      res_norm.push_back(b / 0.0021f);
    }
    // Entry 5 is the y residual of observation 2, which belongs to point 2, A1. Its other values
    // are smaller, so the maximum of that point sits on the threshold itself, while points 0 and 6
    // exceed it with 3.38.
    res_norm[5] = 3.08f;  // exactly at the high-residual threshold
    // GPS/INS.
    sets[0].nombre.nombre = nombre_set.c_str();
    sets[0].tipo_gps = 2;
    sets[0].tipo_ins = 2;
    const double antena[3] = {0.125, -0.25, 1.5}, despl[3] = {0.31, -0.22, 0.05}, deriva[3] = {1.2e-4, -3e-5, 8e-6};
    std::memcpy(sets[0].antena, antena, sizeof antena);
    std::memcpy(sets[0].desplazamiento, despl, sizeof despl);
    std::memcpy(sets[0].deriva, deriva, sizeof deriva);
    rotacion(0.0031, -0.0022, 1.5712, sets[0].montaje);
    const double dins[3] = {2e-7, -1e-7, 5e-8};
    std::memcpy(sets[0].deriva_ins, dins, sizeof dins);
    sets[0].n_observaciones = 3;
    sets[0].con_gps = 1;
    sets[0].con_ins = 1;
    for (int k = 0; k < 3; ++k) {
      gps[k].nombre.nombre = nombres_gps[k].c_str();
      gps[k].tiempo = 100.0 + 12.5 * k;
      // Leaves the third record with INS alone, so the GPS count takes six values and the INS
      // count nine.
      gps[k].con_gps = k != 2;
      gps[k].con_ins = 1;
    }
    // In a 6 x 6 matrix stored by rows, 7 * i is the diagonal element i.
    for (int i = 0; i < 6; ++i) cof_ins_0[7 * i] = 1e-8 * (i + 1);
    // Cofactors.
    for (uint32_t i = 0; i < kFotos; ++i) {
      double q[36]{};
      for (int k = 0; k < 6; ++k) q[7 * k] = k < 3 ? 0.01 * (k + 1 + i) : 1e-9 * (k + i);
      // Sets the X-Y cofactor on both sides of the diagonal to keep the matrix symmetric; it is
      // small against the diagonal (0.003 squared is below 0.01 * 0.02), so the block stays
      // positive definite.
      q[1] = q[6] = 0.003;
      cof_centros.insert(cof_centros.end(), q, q + 36);
    }
    for (uint32_t p = 0; p < kPuntos; ++p) {
      double q[9] = {0.02 + 0.001 * p, 0.004, 0, 0.004, 0.03 + 0.002 * p, 0, 0, 0, 0.09 + 0.01 * p};
      cof_puntos.insert(cof_puntos.end(), q, q + 9);
    }
    // The diagonal of a 4 x 4 matrix, one row per self-calibration parameter; the size must agree
    // with n_parametros_autocal.
    for (int i = 0; i < 4; ++i) cof_autocal[5 * i] = 1e-4 * (i + 1);
    for (int i = 0; i < 16; ++i) cof_autocal_fl[i] = static_cast<float>(cof_autocal[i]);
    terminos0[0] = -2.1e-5f;
    camara_incremento.autocalibracion.mascaras[0] = 1;
    camara_incremento.terminos[0] = terminos0;
    // Level counts and report statistics, with the reports' own functions.
    cuentas_fotos.assign(longitud_cuentas_fotocoordenadas(niveles), 0);
    cuenta_niveles_fotocoordenadas(cuentas_fotos.data(), res_norm.data(), static_cast<uint32_t>(tabla.size()), niveles);
    // Turns bin counts into the number of values at or above each level: 3, 1, 1, 1 would become
    // 6, 3, 2, 1.
    a_sumas_acumuladas(cuentas_fotos.data(), 3);
    cuentas_apoyo.assign(4, 0);
    const uint32_t usados[2] = {1, 1};
    // The types limit what is counted: three components of A1 and the height of A&2 give bins 1,
    // 3, 0, 0, which accumulate to 4, 3, 0, 0.
    cuenta_niveles_apoyo(cuentas_apoyo.data(), res_apoyo_norm, 2, niveles, apoyo, usados);
    a_sumas_acumuladas(cuentas_apoyo.data(), 3);
    cuentas_gps.assign(4, 0);
    cuenta_niveles_gps(cuentas_gps.data(), res_gps_norm, 3, niveles, gps);
    a_sumas_acumuladas(cuentas_gps.data(), 3);
    cuentas_ins.assign(4, 0);
    // The nine values fall into bins 6, 2, 0, 1, the last one being 3.5, and accumulate to 9, 3,
    // 1, 1.
    cuenta_niveles_ins(cuentas_ins.data(), res_ins_norm, 3, niveles, gps, lista_ins);
    a_sumas_acumuladas(cuentas_ins.data(), 3);
    maximo.assign(kPuntos, 0);
    for (uint32_t k = 0; k < tabla.size(); ++k) {
      // Takes the larger of the x and y residuals by magnitude, so that each point ends up with
      // its worst single component over its rays.
      float a = std::fmax(std::fabs(res_norm[2 * k]), std::fabs(res_norm[2 * k + 1]));
      if (a > maximo[tabla[k].punto]) maximo[tabla[k].punto] = a;
    }
    elevados.assign(kPuntos + 1, 0);
    // The extra last entry stores the number of indices the function returns, so the list carries
    // its own length.
    elevados[kPuntos] = ordena_indices_umbral(maximo.data(), elevados.data(), kPuntos, 3.08f);
    rellena_valores();
    rellena_contexto(idioma);
  }

  void rellena_valores() {
    v.centros_ajustados = centros;
    v.orden_centros = orden_centros;
    v.n_centros_ajustados = kFotos;
    v.centros_navegacion = epocas;
    v.n_centros_navegacion = 1;
    v.orden_listado = listado;
    v.n_listado = 4;
    v.alturas_medias = alturas;
    v.tamano_pixel = 0.009f;
    v.puntos_ajustados = puntos;
    v.orden_puntos = orden_puntos;
    v.n_puntos_ajustados = kPuntos;
    v.puntos_apoyo = apoyo;
    v.n_apoyo = 2;
    v.indice_apoyo = indice_apoyo;
    v.ajustado_de_apoyo = ajustado_de_apoyo;
    v.puntos_control = control;
    v.n_control = 1;
    v.indice_control = indice_control;
    v.con_apoyo = 1;
    v.apoyo_variable = 1;
    v.datum_libre = 0;
    v.puntuacion_apoyo = puntuacion;
    v.n_obs_imagen = static_cast<uint32_t>(tabla.size());
    v.observaciones_imagen = tabla.data();
    v.incidencia_fotos = incidencia.data();
    v.prefijo_rayos = prefijo.data();
    v.observaciones_punto = obs_punto.data();
    // A local array is enough, because its values are copied into v and no pointer to it is kept.
    const float ventana[4] = {-90, 90, -60, 60};
    std::memcpy(v.ventana_fotocoordenadas, ventana, sizeof ventana);
    v.residuos_fotos = res.data();
    v.residuos_fotos_norm = res_norm.data();
    v.residuos_apoyo = res_apoyo;
    v.residuos_apoyo_norm = res_apoyo_norm;
    v.residuos_control = res_control;
    v.residuos_control_norm = res_control_norm;
    v.residuos_gps = res_gps;
    v.residuos_gps_norm = res_gps_norm;
    v.residuos_ins = res_ins;
    v.residuos_ins_norm = res_ins_norm;
    v.conjuntos_gpsins = sets;
    v.n_conjuntos = 1;
    v.con_gpsins = 1;
    v.observaciones_gpsins = gps;
    v.numero_conjunto = numero;
    v.fin_observaciones = fin;
    v.grupo_gps = grupo_gps;
    v.grupo_ins = grupo_ins;
    v.obs_gps_conjunto = obs_gps_set;
    v.obs_ins_conjunto = obs_ins_set;
    v.n_grupos_gps = 1;
    v.n_grupos_ins = 1;
    v.varianzas_gps_despl = var_despl;
    v.varianzas_gps_deriva = var_deriva;
    v.cofactores_ins = cof_ins;
    v.sigma0_final = 1.0731f;
    v.n_observaciones = 34;
    v.n_parametros = 49;
    const float dp[7] = {0.0023f, 0.0124f, 0.0211f, 0.052f, 0.061f, 0.00031f, 0.00052f};
    std::memcpy(v.desviaciones_posteriori, dp, sizeof dp);
    const float rp[4] = {0.77f, 1.24f, 1.04f, 0.98f};
    std::memcpy(v.razones_posteriori, rp, sizeof rp);
    const double rg[4] = {21.5, 2.2, 3.1, 4.4};
    std::memcpy(v.redundancias_grupo, rg, sizeof rg);
    v.cofactores_centros = cof_centros.data();
    v.cofactores_puntos = cof_puntos.data();
    v.n_parametros_autocal = 4;
    v.correcciones_autocal = correcciones;
    v.cofactores_autocal = cof_autocal;
    v.cofactores_autocal_fl = cof_autocal_fl;
    // One pointer per observation group, in the order photographs, control, GPS, INS; the vectors
    // must already hold the accumulated counts.
    v.niveles = {cuentas_fotos.data(), cuentas_apoyo.data(), cuentas_gps.data(), cuentas_ins.data()};
    v.decimales_xy_centros = 3;
    v.decimales_z_centros = 3;
    v.decimales_xy_puntos = 3;
    v.decimales_z_puntos = 3;
    v.decimales_angulos = 4;
    v.decimales_matrices = 6;
    v.decimales_gpsins = 3;
    v.decimales_camara = 4;
    v.precision_res_fotos = -4;
    v.precision_res_apoyo = -3;
    v.precision_res_gps = -3;
    v.precision_res_ins = -127;
    v.cuentas_totales = {3, 9, 3, 1, 3, 1, 3, 0, 0, 0, 0};
    v.cuentas_calculadas = {3, 7, 2, 1, 2, 1, 3, 0, 0, 0, 0};
    v.maximo_residuo_norm = maximo.data();
    v.lista_elevados = elevados.data();
    // Reads n_obs_imagen and the window from v, so both must be set above. The null pointers leave
    // out the turning of coordinates by an orientation code.
    calcula_residuos_zonas(res.data(), v.n_obs_imagen, tabla.data(), centros, v.ventana_fotocoordenadas,
                           &v.residuos_zonas, nullptr, nullptr, nullptr);
    v.con_zonas = 1;
    // The median function needs three work lists, each with one entry more than there are points.
    for (auto& t : trabajo) t.assign(kPuntos + 1, 0);
    // Uses sigma0_final, set above. Points 0, 1 and 6 form the two-ray class, point 4 the
    // three-ray class, and point 5 with one ray the remaining class; points 2 and 3 count as
    // control.
    calcula_precisiones_medianas(orden_puntos, kPuntos, indice_apoyo, apoyo, 1, cof_puntos.data(), v.sigma0_final,
                                 prefijo.data(), &v.precisiones_medianas, trabajo[0].data(), trabajo[1].data(),
                                 trabajo[2].data());
  }

  void rellena_contexto(int idioma) {
    const char16_t mm[] = u"mm", m[] = u"m";
    // Copies two characters of two bytes each without the terminator, which the zeroed salida
    // already supplies.
    std::memcpy(salida.unidad_foto, mm, 4);
    std::memcpy(salida.unidad_medida, mm, 4);
    std::memcpy(salida.unidad_terreno, m, 2);
    salida.ficheros = (1u << 3) | (1u << 16) | (1u << 17);
    salida.contenido_informe = 0x7F003F;
    salida.contenido_estadisticas = 0x7F0001;
    salida.idioma_tex = 0xFF;
    c.v = &v;
    c.salida = &salida;
    // 6 and 1 select the camera warning with both of its detail lines and the iteration warning,
    // so the reports contain both kinds.
    c.registro.palabras[0] = 6;
    c.registro.palabras[1] = 1;
    EntradasInforme& e = c.entradas;
    // The paths and the job name contain a space, & and angle brackets, so they test escaping in
    // the same way as the point names do.
    e.fotogramas = u"/datos/bloque & <norte>/bloque.fot";
    e.aproximados = u"/datos/bloque & <norte>/bloque.apr";
    e.apoyo = u"/datos/bloque & <norte>/bloque.apy";
    e.gps = u"/datos/bloque & <norte>/bloque.gps";
    e.camara = u"/datos/bloque & <norte>/bloque.int";
    e.tipo_gps = 2;
    e.tipo_ins = 2;
    e.tipo_estimador = 2;
    e.robusto[0] = 1;
    e.autocalibracion = 1;
    e.autocal_focal = e.autocal_xp = e.autocal_yp = 1;
    e.sigmas = {0.003f, 0.01f, 0.02f, -0.05f, 0.05f, 0.0003f, -1.0f};
    Sistema& s = e.sistema;
    std::strcpy(s.elipsoide, "WGS84");
    s.a = 6378137.0;
    s.e2 = 0.00669437999014;
    s.ondulacion = 51.25;
    s.tipo = kSistemaUTM;
    s.zona = 30;
    s.factor_escala = 0.9996;
    s.falso_este = 500000.0;
    c.t = &textos_informe(idioma);
    c.idioma = idioma;
    c.nombre_trabajo = u"bloque & <norte>";
    c.niveles = niveles;
    c.n_niveles = 3;
    c.unidad_angulo = 1;
    // 200 / pi, from radians to gon: a quarter turn of pi / 2 becomes 100.
    c.factor_angulo = 63.6619772368;
    c.factor_angulo_fl = static_cast<float>(c.factor_angulo);
    c.nombre_unidad_angulo = "gon";
    c.marca_angulo = nullptr;
    // A fixed instant instead of the clock keeps the written date the same in each run.
    c.instante = 1782900000;  // 2026-07-01 10:00:00 UTC
    c.camara_incremento = &camara_incremento;
  }
};

}  // namespace prueba

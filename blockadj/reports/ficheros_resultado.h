// The result files of a block adjustment beside its reports: the
// exterior-orientation lists (.eo, _imu.eo) and the orientation file (.ori),
// the adjusted-values file (.ajs) with its GPS/INS block, and the TeX sources
// of the residual report (_res.tex) and of the PDF report (.tex) with their
// number writers. Frames on an open stream take the report context; the
// .ori writer opens its own file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "contexto_informe.h"
#include "escritores_numero.h"

namespace blockadj {

// ---- Exterior-orientation lists and the orientation file --------------------

// One row per order entry (photographs not computed left out, epochs always):
// "    ", name (width 9), X, Y (width 13, dec_xy), Z (width 13, dec_z), the
// three angles (width 11, dec_ang) by the angle convention (0: omega, phi,
// kappa of R times -factor; 2: the axis order of the inertial unit, times
// |factor|).
void escribe_eo(FlujoSalida* s, const RegistroCentro* fotos, const RegistroCentro* epocas, uint32_t filas,
                const int32_t* orden, int32_t convencion, uint32_t dec_xy, uint32_t dec_z, double factor,
                uint32_t dec_ang);

// The .ori file: the computed photographs in array order, then every epoch;
// per orientation the name (width 10), the layout mark, X (width 12), Y, Z
// (width 13), then the nine matrix elements (width 10, dec_matriz), five on
// one line and four on the next. Layout 1: R0..R8; layout 0: the transpose
// with its first two columns negated. Written beside its path and renamed
// into place. Returns 0, the open code (the file is not written) or the
// stream's status; on a failure `mensaje` (capacity `capacidad` units,
// terminator included; null for none) receives the text of the failure in
// the language (0 Spanish, 1 English, 2 Italian).
int32_t escribe_fichero_ori(const char16_t* ruta, const RegistroCentro* fotos, uint32_t n_fotos,
                            const RegistroCentro* epocas, uint32_t n_epocas, uint32_t disposicion, uint32_t dec_xy,
                            uint32_t dec_z, uint32_t dec_matriz, char16_t* mensaje, size_t capacidad,
                            int32_t idioma);

// The open-failure and write-failure texts of an output file, bounded:
// "El fichero " + path + " no se pudo abrir para escribir:\n" + reason (the
// open codes 1 to 4), or for any other code "Hubo un error al escribir el
// fichero " + path + ". El fichero generado no es correcto".
// `ruta` is the path or the file name the caller wants in the text.
void mensaje_fichero_salida(char16_t* mensaje, size_t capacidad, int32_t idioma, const char16_t* ruta,
                            int32_t codigo);

// ---- Adjusted-values file ------------------------------------------------

// The GPS/INS block "    -gruposgi" with one line per set with GPS or INS
// data (the reader's keys); drifts in their shortest exact form, so they
// read back as the same doubles.
void escribe_gruposgi(FlujoSalida* s, const GrupoNAV* sets, uint32_t n, const uint32_t* obs_gps,
                      const uint32_t* obs_ins, const uint32_t* grupo_gps, const uint32_t* grupo_ins,
                      const uint32_t* total_gps, const uint32_t* total_ins, const uint8_t (*giro)[4],
                      const uint32_t* offset_j, const uint32_t* fines, const ObservacionGPS* obs,
                      uint32_t decimales, double factor);

// The adjusted-values file (.ajs), whole: it reads back through the
// approximate-values reader as the approximations of a new run.
void escribe_valores_ajustados(FlujoSalida* s, const ContextoInforme& c);

// ---- TeX sources ---------------------------------------------------------

// One number in TeX form (Part of the PDF report): with format flag bit 2,
// significant figures, "\diez{m}{e}" outside 1e-3 .. 10^(k+2); without it
// the stream's decimals; "\string$" for a value that is not finite.
void escribe_numero_tex(FlujoSalida* s, float v);
// A value with significant figures and `marca` in place of the decimal point
// (math mode), or "$\diez{m}{e}$ unit" in exponent form.
void escribe_cifras_tex(FlujoSalida* s, float v, const char* marca, const char* unidad);
// A value with its angle forms (see the PDF report).
void escribe_valor_angulo_tex(FlujoSalida* s, float v, const char* marca, const char* unidad, EscritorAngulo escritor,
                              int32_t solo_angulo);
// Degrees as sexagesimal with the marks ' and ^^11.
void escribe_angulo_tex(FlujoSalida* s, double grados);
// A text from outside (names, paths) as TeX that typesets it whatever it
// holds: the ten TeX specials and control bytes as "\char<code>\relax",
// everything else (UTF-8 included) as it is.
void escribe_texto_tex(FlujoSalida* s, const char* texto);
void escribe_texto16_tex(FlujoSalida* s, const char16_t* texto);
// Rows "\\{name}{X}{Y}{Z}" ("-" for a component the flag byte lacks).
// Control rows: the first min(count, 20) control points of `orden` (a
// negative count gives none; never more rows than the order holds).
void escribe_tex_res_apoyo(FlujoSalida* s, const RegistroPunto* apoyo, const float* residuos, const uint32_t* orden,
                           int32_t n);
void escribe_tex_res_control(FlujoSalida* s, const RegistroPunto* control, uint32_t n, const uint32_t* a_modelo,
                             const float* residuos);
// The body of the residual report: the high-residual points in bands.
void escribe_tex_residuos_elevados(FlujoSalida* s, const ContextoInforme& c);

// The residual report source (_res.tex), whole.
void escribe_fuente_residuos(FlujoSalida* s, const ContextoInforme& c);
// The PDF report source (.tex), whole.
void escribe_fuente_informe(FlujoSalida* s, const ContextoInforme& c);

}  // namespace blockadj

// The transformation report (informe.h). Every word comes from the text
// table of the call's language (textos_informe.cpp); every number goes
// through the stream's number format with a decimal count that follows from
// the precision of the quantity (decimales.cpp), kept within 0 to 15.
#include "informe.h"

#include <cmath>

#include "BVcrt.h"
#include "decimales.h"
#include "precision_transformados.h"
#include "textos_informe.h"

namespace ptransform {
namespace {

// Degrees in a radian as a float. It reaches escribe_precision_parametros as factor_angulo, so the
// rotation sigmas are held in radians and printed in degrees.
constexpr float kRadianesAGrados = 57.29578f;
// Picks the angle unit's text in the header: 19 + 2 = entry 21.
constexpr uint32_t kUnidadGrados = 2;

// Clears kFormatoCifras so that the count of decimals applies instead of the count of figures.
// Both settings stay on the stream after the return, so a later section that needs another format
// must set its own.
void modo_decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~kFormatoCifras;
  s->decimales = d;
}

// Writes one row of n values with single spaces between them and ends the line. The decimals are
// those the caller has already left on the stream.
void numeros(FlujoSalida* s, const double* v, int n, uint32_t ancho) {
  for (int k = 0; k < n; ++k) {
    if (k) towrite8_string(s, " ");
    towrite8_aligned_double(s, v[k], ancho);
  }
  towrite8_string(s, "\n");
}

// Leaves the line open, because the residual tables end it with a newline while the list of
// highest residuals first adds a mark for the kind of element.
void fila_residuo(FlujoSalida* s, const char* nombre, const float* r) {
  towrite8_string(s, "    ");
  towrite8_aligned_string(s, nombre, 9);
  for (int k = 0; k < 3; ++k) {
    towrite8_string(s, " ");
    towrite8_aligned_double(s, r[k], 10);
  }
}

}  // namespace

// The unweighted case prints texts only and never reads sig_ref or sig_trf. Otherwise both arrays
// must hold four values in the order of labels 8 to 11.
void escribe_cabecera_informe(FlujoSalida* s, int idioma, const char16_t* ref, const char16_t* trf, bool ref_fijo,
                              bool mismas, bool no_ponderada, const float sig_ref[4], const float sig_trf[4],
                              uint32_t unidad_angulo, bool escala, bool giros, bool forzada) {
  auto t = [&](int e) { towrite8_string(s, texto_informe(idioma, e)); };
  t(0);
  towrite8_string16_utf8(s, ref);
  t(1);
  towrite8_string16_utf8(s, trf);
  t(2);
  if (no_ponderada) {
    if (ref_fijo) {
      t(3);
      t(4);
    } else {
      t(5);
    }
  } else {
    // Trailing zeros are dropped just for the a priori sigmas. The flag is cleared at the end of
    // this branch, since it would otherwise carry over into the aligned columns of the later
    // sections.
    s->formato |= kFormatoSinCerosFinales;
    auto cuatro = [&](const float* v) {
      for (int k = 0; k < 4; ++k) {
        t(8 + k);
        towrite8_double(s, v[k]);
      }
    };
    if (ref_fijo) {
      t(6);
    } else {
      t(7);
      cuatro(sig_ref);
    }
    towrite8_string(s, "\n");
    // When both files share their sigmas, text 12 stands in for a second list of the same four
    // values.
    if (mismas) {
      t(12);
    } else {
      t(13);
      cuatro(sig_trf);
    }
    towrite8_string(s, "\n");
    s->formato &= ~kFormatoSinCerosFinales;
  }
  towrite8_string(s, "\n\n");
  t(escala ? 14 : 15);
  if (giros) t(16);
  if (forzada) t(17);
  t(18);
  // Units above 2 are held at 2, so the index stays within entries 19 to 21; a value of 5 also
  // gives 21.
  t(19 + int(unidad_angulo > 2 ? 2 : unidad_angulo));
  towrite8_string(s, "\n\n\n");
}

void escribe_numero_elementos(FlujoSalida* s, int idioma, uint32_t centros1, uint32_t puntos1, uint32_t centros2,
                              uint32_t puntos2, uint32_t centros_comunes, uint32_t puntos_comunes) {
  // Regroups the arguments to follow labels 22 to 27: the three centre counts (first file, second
  // file, common) and then the three point counts.
  const uint32_t v[6] = {centros1, centros2, centros_comunes, puntos1, puntos2, puntos_comunes};
  for (int k = 0; k < 6; ++k) {
    towrite8_string(s, texto_informe(idioma, 22 + k));
    towrite8_aligned_uint(s, v[k], 5);
    towrite8_string(s, "\n");
  }
}

void escribe_nota_sistema_local(FlujoSalida* s, int idioma, const Sistema* s1, const Sistema* s2, uint32_t dec1,
                                uint32_t dec2) {
  const Sistema* sis[2] = {s1, s2};
  const uint32_t dec[2] = {dec1, dec2};
  for (int k = 0; k < 2; ++k) {
    // A null system or one of the local kind has no origin to report. The index k still picks
    // entry 68 for the first system and 69 for the second, so skipping one does not shift the
    // other's label.
    if (!sis[k] || sis[k]->tipo == kSistemaLocal) continue;
    modo_decimales(s, dec[k]);
    towrite8_string(s, texto_informe(idioma, 68 + k));
    towrite8_string(s, texto_informe(idioma, 70));
    towrite8_string(s, "(");
    towrite8_double(s, sis[k]->X0);
    towrite8_string(s, ",");
    towrite8_double(s, sis[k]->Y0);
    towrite8_string(s, ",0)\n");
    towrite8_string(s, texto_informe(idioma, 71));
  }
}

// Prints the equation that defines the parameters and then their values, so the numbers are to be
// read with the centroids CG1 and CG2 already subtracted. Without scale, the factor l is left out
// of the equation, its explanation and the values.
void escribe_parametros_semejanza(FlujoSalida* s, int idioma, const Transformacion& T, const DecimalesInforme& dec,
                                  bool escala) {
  auto t = [&](int e) { towrite8_string(s, texto_informe(idioma, e)); };
  s->formato &= ~kFormatoCifras;
  t(28);
  t(29);
  towrite8_string(s, "\n                (X1-CG1)=");
  if (escala) towrite8_string(s, "l*");
  towrite8_string(s, "R*(X2-CG2)\n\n");
  for (int e = 30; e <= 34; ++e) t(e);
  if (escala) t(35);
  modo_decimales(s, dec.d[0]);
  towrite8_string(s, "\n\n           CG1: ");
  numeros(s, T.cg1, 3, 14);
  modo_decimales(s, dec.d[1]);
  towrite8_string(s, "           CG2: ");
  numeros(s, T.cg2, 3, 14);
  t(36);
  modo_decimales(s, dec.d[0]);
  // The difference is taken in double before rounding for print, so it can differ in the last
  // decimal from subtracting the two printed centroids.
  const double dif[3] = {T.cg1[0] - T.cg2[0], T.cg1[1] - T.cg2[1], T.cg1[2] - T.cg2[2]};
  numeros(s, dif, 3, 14);
  if (escala) {
    modo_decimales(s, dec.d[2]);
    towrite8_string(s, "\n             l: ");
    numeros(s, &T.l, 1, 14);
  }
  t(37);
  // Rotation terms get at least six decimals: a d[3] of 4 prints 6, a d[3] of 8 prints 8.
  modo_decimales(s, dec.d[3] > 6 ? dec.d[3] : 6);
  // R is stored by rows, so each group of three consecutive values is one printed line.
  numeros(s, T.R, 3, 10);
  t(38);
  numeros(s, T.R + 3, 3, 10);
  t(38);
  numeros(s, T.R + 6, 3, 10);
}

// Names and residuals share one index: centres first, points straight after, three floats per
// element. A group with no elements gets neither heading nor rows.
void escribe_tabla_residuos(FlujoSalida* s, int idioma, const char* const* nombres, const float* res,
                            uint32_t centros, uint32_t puntos, uint32_t dec_c, uint32_t dec_p) {
  s->formato &= ~kFormatoCifras;
  if (centros) {
    towrite8_string(s, texto_informe(idioma, 39));
    modo_decimales(s, dec_c);
    for (uint32_t i = 0; i < centros; ++i) {
      fila_residuo(s, nombres[i], res + 3 * size_t(i));
      towrite8_string(s, "\n");
    }
  }
  if (puntos) {
    if (centros) towrite8_string(s, "\n");
    towrite8_string(s, texto_informe(idioma, 40));
    modo_decimales(s, dec_p);
    // The index goes on from the centres instead of restarting: with 2 centres and 5 points, the
    // points are entries 2 to 6 and their residuals start at float 6.
    for (uint32_t i = centros; i < centros + puntos; ++i) {
      fila_residuo(s, nombres[i], res + 3 * size_t(i));
      towrite8_string(s, "\n");
    }
  }
}

void escribe_residuos(FlujoSalida* s, int idioma, uint32_t& secciones, const char* const* usados,
                      const char* const* excluidos, const float* res1, const float* res2, uint32_t nc, uint32_t np,
                      uint32_t xc, uint32_t xp, const DecimalesInforme& dec) {
  auto t = [&](int e) { towrite8_string(s, texto_informe(idioma, e)); };
  const bool hay_excluidos = xc + xp > 0;
  // Done before the test below, so that a request for the excluded elements alone prints no
  // heading when there are none.
  if (!hay_excluidos) secciones &= ~8u;
  // The low 16 bits choose residual sections; bits 18 and 19 choose the precision sections and do
  // not bring up this heading by themselves.
  if (secciones & 0xFFFFu) {
    t(57);
    t(58);
    if (secciones & 1u) {
      t(54);
      escribe_tabla_residuos(s, idioma, usados, res1, nc, np, dec.d[8], dec.d[9]);
    }
    if (secciones & 2u) {
      t(55);
      escribe_tabla_residuos(s, idioma, usados, res2, nc, np, dec.d[10], dec.d[11]);
    }
  }
  if (hay_excluidos && (secciones & 8u)) {
    // Residuals of excluded elements follow those of the used ones in the same arrays, while their
    // names have an array of their own that starts at 0. With nc = 2 and np = 5 the residuals
    // start at float 21.
    const size_t desde = 3 * (size_t(nc) + np);
    t(53);
    t(54);
    escribe_tabla_residuos(s, idioma, excluidos, res1 + desde, xc, xp, dec.d[8], dec.d[9]);
    t(55);
    escribe_tabla_residuos(s, idioma, excluidos, res2 + desde, xc, xp, dec.d[10], dec.d[11]);
  }
}

// The K indices point into the used elements, centres before points, so comparing with nc tells
// the kind. Rows keep the order of the indices, and the decimals are set again for each row
// because the kinds may be mixed.
void escribe_mayores_residuos(FlujoSalida* s, const char* const* usados, const float* res, uint32_t nc,
                              uint32_t dec_c, uint32_t dec_p, const uint32_t* indices, uint32_t K) {
  s->formato &= ~kFormatoCifras;
  for (uint32_t k = 0; k < K; ++k) {
    const uint32_t i = indices[k];
    s->decimales = i < nc ? dec_c : dec_p;
    fila_residuo(s, usados[i], res + 3 * size_t(i));
    towrite8_string(s, i < nc ? "   c.p.\n" : "   p.\n");
  }
}

void escribe_precision_parametros(FlujoSalida* s, int idioma, PrecisionParametros p, bool escala, bool tres,
                                  float factor_angulo) {
  auto t = [&](int e) { towrite8_string(s, texto_informe(idioma, e)); };
  // The decimals follow the size of a seventh of the value, not of the value itself: 0.02 enters
  // decada as about 0.00286.
  auto dec = [](float x) { return acota_decimales(-decada(x * 0.14285715f)); };
  s->formato &= ~kFormatoCifras;
  t(44);
  const uint32_t d1 = dec(minimo3(p.t1[0], p.t1[1], p.t1[2]));
  const uint32_t d2 = dec(minimo3(p.t2[0], p.t2[1], p.t2[2]));
  // The conversion comes before d3 is worked out, so the decimals suit the printed unit. The
  // record was passed by value and the caller's radians are untouched.
  for (float& g : p.giros) g *= factor_angulo;
  const uint32_t d3 = dec(minimo3(p.giros[0], p.giros[1], p.giros[2]));
  t(tres ? 46 : 45);
  auto valor = [&](float v) {
    towrite8_aligned_double(s, v, 9);
    towrite8_string(s, " ");
  };
  s->decimales = d1;
  towrite8_string(s, "\n               ");
  valor(p.t1[0]);
  // With tres false only the first and third components are printed, although all three took part
  // in choosing the decimals.
  if (tres) valor(p.t1[1]);
  valor(p.t1[2]);
  if (escala || tres) {
    t(47);
    towrite8_string(s, "               ");
    s->decimales = d2;
    valor(p.t2[0]);
    if (tres) valor(p.t2[1]);
    valor(p.t2[2]);
    t(48);
  }
  t(49);
  towrite8_string(s, "             W        PHI        K\n");
  towrite8_string(s, "\n        ");
  s->decimales = d3;
  for (int k = 0; k < 3; ++k) {
    if (k) towrite8_string(s, " ");
    towrite8_aligned_double(s, p.giros[k], 9);
  }
  towrite8_string(s, "\n");
  if (escala) {
    t(50);
    t(51);
    const int e = decada(p.escala * 0.14285715f);
    s->decimales = acota_decimales(-e);
    towrite8_double(s, p.escala);
    // The second figure is the same sigma in parts per million, a million times larger, so it
    // needs six decimals fewer. If e is -7, the sigma gets 7 decimals and the ppm value 1.
    s->decimales = acota_decimales(-e - 6);
    t(52);
    towrite8_double(s, p.escala * 1000000.0f);
    towrite8_string(s, "\n");
  }
}

void escribe_informe(FlujoSalida* s, Contexto& c) {
  const int idioma = c.idioma;
  auto t = [&](int e) { towrite8_string(s, texto_informe(idioma, e)); };
  s->formato |= kFormatoSalida;
  t(56);
  // The header reads four consecutive floats from this address, so the member must stay the first
  // of four adjacent floats in the record.
  const float* sr = &c.sig_ref_informe.fotos_planimetria;
  const float* st = &c.sig_trf_informe.fotos_planimetria;
  const bool facil = c.camino == Camino::kFacil;
  const bool grandes = c.camino == Camino::kGirosGrandes;
  // The large-rotation path reports neither a fixed reference nor shared sigmas, and its rotations
  // as estimated, whatever the flags in the context say. The easy path never reports c.forzada.
  escribe_cabecera_informe(s, idioma, c.fichero_ref, c.fichero_trf, grandes ? false : c.fijo,
                           grandes ? false : c.mismas, facil, sr, st, kUnidadGrados, c.escala,
                           grandes ? true : c.giros, facil ? false : c.forzada);
  escribe_numero_elementos(s, idioma, c.centros_ref_leidos, c.puntos_ref_leidos, c.trf.centros.n, c.trf.puntos.n,
                           c.e.nc, c.e.np);
  towrite8_string(s, "\n\n");
  // Only a system the coordinates were actually moved into gets the note.
  if (c.convertido) escribe_nota_sistema_local(s, idioma, &c.sistema_ref, nullptr, c.dec.d[0], c.dec.d[1]);
  escribe_parametros_semejanza(s, idioma, c.T, c.dec, c.escala);
  // A local copy, because escribe_residuos may clear bit 3 and the call's options should keep the
  // original request.
  uint32_t secciones = c.op.secciones_informe;
  escribe_residuos(s, idioma, secciones, c.nombres_usados, c.nombres_excluidos, c.res1, c.res2, c.e.nc, c.e.np,
                   c.e.xc, c.e.xp, c.dec);

  // The standard deviation is written with two significant figures. The sections that follow clear
  // this flag themselves before writing their columns.
  s->formato |= kFormatoCifras;
  s->cifras = 2;
  if (facil) {
    t(59);
    // With both files adjustable, the error is split evenly through the square root of one half.
    // Dividing by l takes it to the scale of the second file. For s0 = 0.10 and l = 2, a fixed
    // reference prints 0.05; otherwise the two values are 0.071 and 0.035.
    const float mitad = std::sqrt(0.5f);
    const float inv_l = 1.0f / float(c.T.l);
    if (c.fijo) {
      t(64);
      towrite8_double(s, c.s0 * inv_l);
    } else {
      t(65);
      towrite8_double(s, c.s0 * mitad);
      towrite8_string(s, "\n");
      t(66);
      towrite8_double(s, c.s0 * mitad * inv_l);
    }
    towrite8_string(s, "\n");
  } else {
    t(60);
    towrite8_double(s, c.s0);
    towrite8_string(s, "\n");
    if (c.forzada) t(61);
  }

  if (c.K != 0 && (secciones & 4u)) {
    t(62);
    t(54);
    escribe_mayores_residuos(s, c.nombres_usados, c.res1, c.e.nc, c.dec.d[8], c.dec.d[9], c.indices_mayores, c.K);
    t(55);
    escribe_mayores_residuos(s, c.nombres_usados, c.res2, c.e.nc, c.dec.d[10], c.dec.d[11], c.indices_mayores,
                             c.K);
  }
  if (secciones & ((1u << 18) | (1u << 19))) {
    t(63);
    if (secciones & (1u << 18)) {
      towrite8_string(s, "\n\n");
      // Three columns are forced on for large rotations and off for the easy path; in the
      // remaining case they depend on c.giros.
      escribe_precision_parametros(s, idioma, c.prec, c.escala, grandes ? true : (facil ? false : c.giros),
                                   kRadianesAGrados);
    }
    if (secciones & (1u << 19)) {
      towrite8_string(s, "\n\n");
      if (grandes)
        escribe_precision_transformados_giros_grandes(s, idioma, c.T1, c.T2, c.C1, c.C2, c.escala, true);
      else
        escribe_precision_transformados(s, idioma, c.T1, c.T2, c.var_escala, c.C, c.M, c.escala, true);
    }
  }
}

}  // namespace ptransform

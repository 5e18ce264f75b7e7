// TeX sources of the residual report (_res.tex) and the PDF report (.tex),
// and the TeX number writers (ficheros_resultado.h). The macro files they
// input are blockadj/reports/tex/.
#include <cmath>
#include <cstring>
#include <ctime>

#include "BVcrt.h"
#include "ficheros_resultado.h"
#include "modelo/ensambla_modelo.h"
#include "ordenaciones.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

// Writes two TeX sources on a stream the caller has opened: a list of points with high residuals,
// grouped in bands, and a set of macro definitions that a layout file loaded at the end turns into
// the full report. Both take their data from the report context and send outside text through an
// escaping or literal step. The number writers read the figures and flags left on the stream, so a
// caller sets the format first; the writers of plain and marked values put back what they change.
constexpr uint32_t kFilasApoyo = 20;  // control rows of the PDF report at most
constexpr float kUmbralApoyo = 1.8f;

// Band bounds of the residual report: [10, 1e15), [5, 10), [4, 5), [3.08, 4).
const float kBandas[5] = {1e15f, 10.0f, 5.0f, 4.0f, 3.08f};

// A band heading is built as entre, lower bound, y, upper bound and a fixed ending, whereas
// superior and vacio are complete headings.
struct TextosResiduos {
  const char* sufijo;  // of the language macro file
  const char* vacio;
  const char* superior;
  const char* entre;
  const char* y;
};
// Spanish, English, Italian, Portuguese.
const TextosResiduos kTextosResiduos[4] = {
    {"esp", "\\section{No hay puntos con residuo elevado}\n",
     "\\section{Puntos con residuo mayor que $10.0\\sigma$}\n", "\n\\section{Puntos con residuo entre $",
     "\\sigma$ y $"},
    {"eng", "\\section{There aren't points with a high residual}\n",
     "\\section{Points with a residual greater than $10.0\\sigma$}\n", "\n\\section{Points with a residual between $",
     "\\sigma$ and $"},
    {"it", "\\section{Non ci sono punti con residui elevati}\n",
     "\\section{Punti con residuo maggiore di $10.0\\sigma$}\n", "\n\\section{Punti con residuo fra $",
     "\\sigma$ e $"},
    {"bra", "\\section{Não há pontos con resíduo elevado}\n",
     "\\section{Pontos con resíduo maior que $10.0\\sigma$}\n", "\n\\section{Pontos con resíduo entre $",
     "\\sigma$ e $"},
};

// Missing output options or an unknown code give Spanish, so the result is a valid index into the
// four texts.
int indice_idioma_tex(const ContextoInforme& c) {
  uint8_t b = c.salida != nullptr ? c.salida->idioma_tex : 0;
  return b == 1 ? 1 : b == 2 ? 2 : b == 3 ? 3 : 0;
}

// The cleared flags stay cleared; a caller that still needs significant figures must restore them.
void fijo(FlujoSalida* s, uint32_t d) {
  s->formato &= ~(kFormatoCifras | kFormatoSinCerosFinales);
  s->decimales = d;
}

// Number format of a precision code: below 1, minus the decimals; else significant figures.
void formato_precision(FlujoSalida* s, int32_t codigo) {
  // Code -3 gives three decimals, 0 gives none, and 2 gives two significant figures.
  if (codigo < 1) {
    fijo(s, static_cast<uint32_t>(-codigo));
  } else {
    s->formato |= kFormatoCifras;
    s->cifras = static_cast<uint32_t>(codigo);
  }
}

// Zero has no decade; exponent 0 sends it down the plain path, where two figures print it with one
// decimal.
int exponente(float a) { return a == 0.0f ? 0 : exponente_decimal(a); }

// |v| x 10^-e in single precision, by powers of 10^8 and then of 10.
float mantisa(float a, int e) {
  // k counts the powers of ten still to apply. For 2.5e9 with e = 9, one step of 1e-8 gives 25 and
  // one of 0.1 gives 2.5.
  int k = -e;
  while (k >= 8) a *= 1e8f, k -= 8;
  while (k > 0) a *= 10.0f, --k;
  while (k <= -8) a *= 1e-8f, k += 8;
  while (k < 0) a *= 0.1f, ++k;
  return a;
}

// Expects an absolute value, since the caller writes the sign, and leaves the stream in fixed
// decimals. With k = 2, 250000 becomes \diez{2.5}{5}.
void diez(FlujoSalida* s, float a, int e, uint32_t k) {
  float m = mantisa(a, e);
  fijo(s, k > 0 ? k - 1 : 0);
  towrite8_string(s, "\\diez{");
  towrite8_double(s, m);
  towrite8_string(s, "}{");
  if (e < 0) towrite8_string(s, "-");
  towrite8_uint(s, static_cast<uint32_t>(e < 0 ? -e : e));
  towrite8_string(s, "}");
}

// Level class of a normalised residual: the leading finite levels at or below it.
void clase_nivel(FlujoSalida* s, float v, const float* niveles, uint32_t n_niveles) {
  // Expects an absolute value. One below the first level, or not a number, prints a dot; one that
  // reaches all n_niveles levels prints an asterisk; otherwise the number of levels reached is
  // printed.
  uint32_t c = 0;
  while (niveles != nullptr && c < n_niveles && std::isfinite(niveles[c]) && niveles[c] <= v) ++c;
  if (c == 0) towrite8_string(s, "$\\cdot$");
  else if (c >= n_niveles) towrite8_string(s, "*");
  else towrite8_uint(s, c);
}

// One UTF-16 text as UTF-8 into a buffer (cut at a character when long).
void a_utf8(const char16_t* t, char* out, size_t capacidad) {
  int truncado = 0;
  str8___str16(out, capacidad, t != nullptr ? t : u"", &truncado);
}

// A text inside a \literal group where it goes through \detokenize: the
// specials are already literal there, but a backslash or a brace would break
// the group, so they are written as '/', '(' and ')'.
void texto_literal(FlujoSalida* s, const char16_t* t) {
  char b[4 * kBvRutaMax];
  a_utf8(t, b, sizeof b);
  // Replacing single bytes cannot damage UTF-8, whose multibyte characters hold no byte below
  // 0x80.
  for (char* p = b; *p; ++p)
    if (*p == '\\') *p = '/';
    else if (*p == '{') *p = '(';
    else if (*p == '}') *p = ')';
  towrite8_string(s, b);
}

const char* nombre_foto(const RegistroCentro& c) {
  return c.nombre.foto != nullptr ? c.nombre.foto->nombre.nombre : nullptr;
}

}  // namespace

void escribe_texto_tex(FlujoSalida* s, const char* texto) {
  if (texto == nullptr) return;
  char b[2] = {0, 0};
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(texto); *p; ++p) {
    unsigned char c = *p;
    // The byte must be unsigned, or UTF-8 bytes would compare below 0x20 and be escaped. "a_b"
    // becomes "a\char95\relax b": \relax ends the number, and TeX swallows the blank after it.
    if (std::strchr("\\{}$&#^_%~", c) != nullptr || c < 0x20 || c == 0x7F) {
      towrite8_string(s, "\\char");
      towrite8_uint(s, c);
      towrite8_string(s, "\\relax ");
    } else {
      b[0] = static_cast<char>(c);
      towrite8_string(s, b);
    }
  }
}

void escribe_texto16_tex(FlujoSalida* s, const char16_t* texto) {
  // A UTF-16 unit needs at most three bytes in UTF-8, so a path of kBvRutaMax units fits with its
  // terminator.
  char b[4 * kBvRutaMax];
  a_utf8(texto, b, sizeof b);
  escribe_texto_tex(s, b);
}

void escribe_numero_tex(FlujoSalida* s, float v) {
  if (!std::isfinite(v)) {
    towrite8_string(s, "\\string$");
    return;
  }
  const uint32_t formato = s->formato, decimales = s->decimales;
  if (!(formato & kFormatoCifras)) {
    towrite8_double(s, v);
    return;
  }
  const uint32_t k = s->cifras;
  float a = std::fabs(v);
  int e = exponente(a);
  s->formato &= ~kFormatoCifras;
  if (v < 0) towrite8_string(s, "-");
  // With two figures, 0.01234 has e = -2 and d = 3 and prints 0.012; 12345 has d = -3 and is
  // rounded to 12000; 250000 has e = 5, fails the test and goes to exponent form.
  if (e - static_cast<int>(k) < 3 && e >= -3) {
    int d = static_cast<int>(k) - e - 1;
    if (d < 0) {
      // More integer digits than figures: round to the figures, no decimals.
      double p = std::pow(10.0, -d);
      fijo(s, 0);
      towrite8_double(s, std::round(a / p) * p);
    } else {
      fijo(s, static_cast<uint32_t>(d));
      towrite8_double(s, a);
    }
  } else {
    diez(s, a, e, k);
  }
  s->formato = formato;
  s->decimales = decimales;
}

void escribe_cifras_tex(FlujoSalida* s, float v, const char* marca, const char* unidad) {
  // A value that is not finite has no decade (the scaling would never end).
  if (!std::isfinite(v)) {
    towrite8_string(s, "$\\string$$");
    return;
  }
  const uint32_t formato = s->formato, decimales = s->decimales;
  const int k = static_cast<int>(s->cifras);
  float a = std::fabs(v);
  int e = exponente(a);
  if (v < 0) towrite8_string(s, "-");
  // Exponent form starts one decade later than in escribe_numero_tex: with two figures 250000 is
  // still written out here. The unit text is added in exponent form alone; otherwise the mark
  // stands for it.
  if (e - k >= 4 || e < -3) {
    s->formato &= ~kFormatoCifras;
    towrite8_string(s, "$");
    diez(s, a, e, static_cast<uint32_t>(k));
    towrite8_string(s, "$");
    if (unidad != nullptr) towrite8_many_strings(s, " ", unidad, nullptr);
  } else {
    int d = k - e - 1;
    s->formato &= ~kFormatoCifras;
    fijo(s, 0);
    // No decimals are left, so the value is rounded to a whole number, not to its figures: 123.4
    // with two figures gives 123 and then the mark.
    if (d <= 0) {
      towrite8_string(s, "$");
      towrite8_uint(s, static_cast<uint32_t>(std::trunc(a + 0.5f)));
      towrite8_many_strings(s, marca != nullptr ? marca : ".", "$", nullptr);
    } else {
      float medio = 0.5f * potencia_diez(-d);
      float x = a;
      float resto = x - std::trunc(x);
      // A fraction that may round up to 1 needs the half unit added before the split, so that the
      // carry reaches the integer part: 0.996 with d = 2 becomes 1.001, hence 1 and 00. Below 0.9
      // with two or more decimals no carry is possible, and the half is added to the scaled
      // fraction: 0.456 gives 46.
      bool sumado = d == 1 || resto >= 0.9f;
      if (sumado) x += medio;
      float i = std::trunc(x);
      float f = (x - i) * potencia_diez(d);
      uint64_t fr = static_cast<uint64_t>(sumado ? f : f + 0.5f);
      towrite8_string(s, "$");
      towrite8_uint(s, static_cast<uint32_t>(i));
      towrite8_string(s, marca != nullptr ? marca : ".");
      // Tested on the saved flags, because fijo has already cleared them on the stream. 50 with d
      // = 2 shrinks to 5 with d = 1.
      if (formato & kFormatoSinCerosFinales) {
        while (d > 0 && fr % 10 == 0 && fr != 0) fr /= 10, --d;
        if (fr == 0) d = 0;
      }
      if (d > 0) {
        char b[24];
        int n = 0;
        // Zeros first, then digits from the right, so 7 with d = 3 gives 007. Here d is at most k
        // + 2, and the buffer takes 22 digits, a blank and the terminator.
        for (int j = 0; j < d; ++j) b[n++] = '0';
        for (int j = d - 1; j >= 0 && fr > 0; --j, fr /= 10) b[j] = static_cast<char>('0' + fr % 10);
        b[n++] = ' ';
        b[n] = 0;
        towrite8_string(s, b);
      }
      towrite8_string(s, "$");
    }
  }
  s->formato = formato;
  s->decimales = decimales;
}

void escribe_angulo_tex(FlujoSalida* s, double grados) { escribe_angulo_sexagesimal(s, grados, 0x27, 0x11); }

namespace {
// Fits the EscritorAngulo signature; the marks passed in are ignored because the TeX ones are
// fixed.
void angulo_tex(FlujoSalida* s, double grados, uint16_t, uint16_t) { escribe_angulo_tex(s, grados); }
}  // namespace

void escribe_valor_angulo_tex(FlujoSalida* s, float v, const char* marca, const char* unidad, EscritorAngulo escritor,
                              int32_t solo_angulo) {
  // solo_angulo counts only when there is an angle writer. Without one the value is printed with
  // its mark, or as a plain number with its unit when there is no mark.
  if (escritor != nullptr && solo_angulo) {
    towrite8_string(s, "$");
    escritor(s, v, 0x27, 0x11);
    towrite8_string(s, "$");
    return;
  }
  if (marca == nullptr) {
    towrite8_string(s, "$");
    escribe_numero_tex(s, v);
    towrite8_many_strings(s, "$", " ", unidad != nullptr ? unidad : "", nullptr);
  } else {
    escribe_cifras_tex(s, v, marca, unidad);
  }
  if (escritor != nullptr) {
    towrite8_string(s, " $=$ $");
    escritor(s, v, 0x27, 0x11);
    towrite8_string(s, "$");
  }
}

namespace {

void fila_residuo(FlujoSalida* s, const RegistroPunto& p, uint8_t marcas, const float* r) {
  towrite8_string(s, "\\\\{");
  escribe_texto_tex(s, p.nombre.nombre);
  for (int k = 0; k < 3; ++k) {
    towrite8_string(s, "}{");
    // A residual is read only if its component is flagged, so unflagged slots may hold anything.
    if (marcas & (1u << k)) escribe_numero_tex(s, r[k]);
    else towrite8_string(s, "-");
  }
  towrite8_string(s, "}");
}

}  // namespace

void escribe_tex_res_apoyo(FlujoSalida* s, const RegistroPunto* apoyo, const float* residuos, const uint32_t* orden,
                           int32_t n) {
  // Never more rows than the order holds (a count below 0 or above 19 is no licence to read past it).
  uint32_t filas = n < 0 ? 0 : static_cast<uint32_t>(n) < kFilasApoyo ? static_cast<uint32_t>(n) : kFilasApoyo;
  for (uint32_t k = 0; k < filas && orden != nullptr; ++k) {
    uint32_t i = orden[k];
    fila_residuo(s, apoyo[i], apoyo[i].tipo, residuos + 3 * size_t{i});
  }
}

void escribe_tex_res_control(FlujoSalida* s, const RegistroPunto* control, uint32_t n, const uint32_t* a_modelo,
                             const float* residuos) {
  for (uint32_t k = 0; k < n; ++k) {
    // A check point without a counterpart in the model keeps its row, with three dashes. Residuals
    // follow the check list, not the model index.
    uint8_t marcas = a_modelo != nullptr && a_modelo[k] != kNinguno ? control[k].tipo : 0;
    fila_residuo(s, control[k], marcas, residuos + 3 * size_t{k});
  }
}

void escribe_tex_residuos_elevados(FlujoSalida* s, const ContextoInforme& c) {
  const ValoresInforme& v = *c.v;
  const TextosResiduos& t = kTextosResiduos[indice_idioma_tex(c)];
  // The list carries its own count in the slot after the last possible point, so it has
  // n_puntos_ajustados + 1 entries.
  uint32_t n = v.lista_elevados != nullptr ? v.lista_elevados[v.n_puntos_ajustados] : 0;
  if (n > v.n_puntos_ajustados) n = v.n_puntos_ajustados;
  if (n == 0 || v.maximo_residuo_norm == nullptr || v.residuos_fotos == nullptr) {
    towrite8_string(s, t.vacio);
    return;
  }
  int banda = 1;
  if (v.maximo_residuo_norm[v.lista_elevados[0]] >= kBandas[1]) towrite8_string(s, t.superior);
  formato_precision(s, v.precision_res_fotos);
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t p = v.lista_elevados[k];
    float m = v.maximo_residuo_norm[p];
    // The band only moves forward, so the list must run from the largest residual down. With 12
    // followed by 4.5 the index jumps from 1 to 3 and the empty band from 5 to 10 gets no heading.
    if (m < kBandas[banda] && banda < 4) {
      // The bands end at the last one, whatever the value (below 3.08 or not a number).
      while (banda < 4 && m < kBandas[banda]) ++banda;
      fijo(s, 2);
      towrite8_string(s, t.entre);
      towrite8_double(s, kBandas[banda]);
      towrite8_string(s, t.y);
      towrite8_double(s, kBandas[banda - 1]);
      towrite8_string(s, "\\sigma$}\n");
      // The heading switched the stream to two fixed decimals; the residuals need their own format
      // back.
      formato_precision(s, v.precision_res_fotos);
    }
    const RegistroPunto& punto = v.puntos_ajustados[p];
    towrite8_string(s, "\n\\punto{");
    escribe_texto_tex(s, punto.nombre.nombre);
    towrite8_string(s, "}{{");
    uint32_t a = v.indice_apoyo != nullptr ? v.indice_apoyo[p] : kNinguno;
    uint8_t marcas = a != kNinguno && v.puntos_apoyo != nullptr ? v.puntos_apoyo[a].tipo & 7 : 0;
    if (a != kNinguno) {
      const char* l[3] = {"X", "Y", "Z"};
      const char* f[3] = {"\\phantom{X}", "\\phantom{Y}", "\\phantom{Z}"};
      for (int b = 0; b < 3; ++b) towrite8_string(s, (marcas & (1 << b)) ? l[b] : f[b]);
    }
    uint32_t rayos = v.prefijo_rayos != nullptr ? v.prefijo_rayos[p + 1] - v.prefijo_rayos[p] - 1 : 0;
    // True when at most one coordinate is known from control. Such a point with two rays gets one
    // exclamation mark; a point with a single ray gets two, whatever its control.
    bool una = marcas == 0 || marcas == 1 || marcas == 2 || marcas == 4;
    towrite8_string(s, rayos == 2 && una ? "}{!}}\n" : rayos == 1 ? "}{!!}}\n" : "}{}}\n");
    const IncidenciaPunto* l = v.observaciones_punto != nullptr ? v.observaciones_punto + v.prefijo_rayos[p] : nullptr;
    for (; l != nullptr && l->observacion != kNinguno; ++l) {
      size_t o = l->observacion;
      towrite8_string(s, "\\respunto{");
      escribe_texto_tex(s, l->centro < v.n_centros_ajustados ? nombre_foto(v.centros_ajustados[l->centro]) : nullptr);
      towrite8_string(s, "}{{");
      escribe_numero_tex(s, residuos_fotos_listados(v)[2 * o]);
      towrite8_string(s, "}{");
      escribe_numero_tex(s, residuos_fotos_listados(v)[2 * o + 1]);
      towrite8_string(s, "}{");
      // Without normalised residuals 0 is used, which prints as a dot when the first level is
      // above 0.
      float nx = v.residuos_fotos_norm != nullptr ? std::fabs(v.residuos_fotos_norm[2 * o]) : 0.0f;
      float ny = v.residuos_fotos_norm != nullptr ? std::fabs(v.residuos_fotos_norm[2 * o + 1]) : 0.0f;
      clase_nivel(s, nx, c.niveles, c.n_niveles);
      towrite8_string(s, "}{");
      clase_nivel(s, ny, c.niveles, c.n_niveles);
      towrite8_string(s, "}}\n");
    }
    towrite8_string(s, "\\enddata\n");
  }
}

void escribe_fuente_residuos(FlujoSalida* s, const ContextoInforme& c) {
  const TextosResiduos& t = kTextosResiduos[indice_idioma_tex(c)];
  towrite8_many_strings(s, "\\input Belvane_", t.sufijo, ".tex\n\\input Belvane_residuos.tex\n\\literal\n",
                        "\\newtoks\\nombretrabajo \\nombretrabajo={", nullptr);
  texto_literal(s, c.nombre_trabajo);
  towrite8_string(s, "}\n\\restorecatcodes\n\\centerline{\\ftitle\\detokenize\\expandafter{\\the\\nombretrabajo}}\n"
                     "\\vskip6pt\n\\centerline{\\fecha: ");
  char fecha[64] = "";
  std::tm tm{};
  std::time_t instante = c.instante;
  // If the local time cannot be obtained, the buffer stays empty and the date label stands alone.
  if (localtime_r(&instante, &tm) != nullptr) std::strftime(fecha, sizeof fecha, "%d/%m/%y %H:%M:%S\n", &tm);
  towrite8_string(s, fecha);
  towrite8_string(s, "}\n\\vskip 25pt plus 10pt minus 6pt\n\n");
  escribe_tex_residuos_elevados(s, c);
  towrite8_string(s, "\n\\theend\n");
}

void escribe_fuente_informe(FlujoSalida* s, const ContextoInforme& c) {
  const ValoresInforme& v = *c.v;
  const TextosResiduos& lt = kTextosResiduos[indice_idioma_tex(c)];
  // Must precede the number writers, which take their two figures from the stream; the percentages
  // further down use the same setting.
  s->formato |= kFormatoCifras;
  s->cifras = 2;
  towrite8_string(s, "\\input InformeBelvanepre\n");
  if (v.cuentas_calculadas.apoyo != 0) towrite8_string(s, "\\let\\ifapoyo\\iftrue\n");
  if (v.n_control != 0) towrite8_string(s, "\\let\\ifcontrol\\iftrue\n");
  if (v.cuentas_calculadas.obs_gps != 0) towrite8_string(s, "\\let\\ifgps\\iftrue\n");
  if (v.cuentas_calculadas.obs_ins != 0) towrite8_string(s, "\\let\\ifins\\iftrue\n");
  towrite8_string(s, "\\literal\n\\newtoks\\nombrelicencia \\nombrelicencia={Belvane}\n"
                     "\\newtoks\\nombretrabajo \\nombretrabajo={");
  texto_literal(s, c.nombre_trabajo);
  towrite8_string(s, "}\n\\restorecatcodes\n\n\\def\\unif{");
  // Unit texts as UTF-8 (6 units at most, not always terminated).
  char16_t unidad[7] = {};
  if (c.salida != nullptr) std::memcpy(unidad, c.salida->unidad_foto, sizeof c.salida->unidad_foto);
  escribe_texto16_tex(s, unidad);
  towrite8_string(s, "}\\def\\unit{");
  std::memset(unidad, 0, sizeof unidad);
  if (c.salida != nullptr) std::memcpy(unidad, c.salida->unidad_terreno, sizeof c.salida->unidad_terreno);
  escribe_texto16_tex(s, unidad);
  towrite8_string(s, "}\n\\def\\unig{");
  escribe_texto_tex(s, c.nombre_unidad_angulo);
  towrite8_string(s, "}\n\\def\\nfotogramas{");
  towrite8_uint(s, v.cuentas_calculadas.fotos);
  towrite8_string(s, "}\n\\def\\napoyo{");
  towrite8_uint(s, v.cuentas_calculadas.apoyo);
  towrite8_string(s, "}\n\\def\\npuntos{");
  towrite8_uint(s, v.cuentas_calculadas.puntos);
  towrite8_string(s, "}\n\\def\\desvfoto{$");
  // d holds one value per component and r one ratio per group: control uses d[1], d[2] and r[1],
  // GPS d[3], d[4] and r[2], INS d[5], d[6] and r[3].
  const float* d = v.desviaciones_posteriori;
  const float* r = v.razones_posteriori;
  escribe_numero_tex(s, d[0]);
  towrite8_string(s, "$ \\unif{} ($");
  escribe_numero_tex(s, r[0]);
  towrite8_string(s, "$)}\n");
  if (v.redundancias_grupo[1] > 0) {
    // With fixed control the macros are still defined, with a no-data mark as their value.
    if (v.apoyo_variable) {
      towrite8_string(s, "\\def\\desvapoyoplan{$");
      escribe_numero_tex(s, d[1]);
      towrite8_string(s, "$ \\unit{} ($");
      escribe_numero_tex(s, r[1]);
      towrite8_string(s, "$)}\n\\def\\desvapoyoalt{$");
      escribe_numero_tex(s, d[2]);
      towrite8_string(s, "$ \\unit}\n");
    } else {
      towrite8_string(s, "\\def\\desvapoyoplan{\\qnodata}\n\\def\\desvapoyoalt{\\qnodata}\n");
    }
  }
  if (v.redundancias_grupo[2] > 0) {
    towrite8_string(s, "\\def\\desvgpsplan{$");
    escribe_numero_tex(s, d[3]);
    towrite8_string(s, "$ \\unit{} ($");
    escribe_numero_tex(s, r[2]);
    towrite8_string(s, "$)}\n\\def\\desvgpsalt{$");
    escribe_numero_tex(s, d[4]);
    towrite8_string(s, "$ \\unit}\n");
  }
  if (v.redundancias_grupo[3] > 0) {
    // The gon mark of this file only (the other files keep the run's).
    const char* marca = c.unidad_angulo == 1 ? "^g" : c.marca_angulo;
    EscritorAngulo escritor = c.unidad_angulo == 2 ? angulo_tex : nullptr;
    towrite8_string(s, "\\def\\desvinswphi{");
    escribe_valor_angulo_tex(s, static_cast<float>(d[5] * c.factor_angulo), marca, "\\unig{}", escritor, 1);
    towrite8_string(s, " ($");
    escribe_numero_tex(s, r[3]);
    towrite8_string(s, "$)}\n\\def\\desvinsk{");
    escribe_valor_angulo_tex(s, static_cast<float>(d[6] * c.factor_angulo), marca, "\\unig{}", escritor, 1);
    towrite8_string(s, "}\n");
  }
  // Residual classes of the normalised image residuals, in an array of their
  // own (the run's level counts stay as they are); no residual gives 0 %.
  uint32_t clases[8] = {};
  if (v.residuos_fotos_norm != nullptr) cuenta_clases(clases, v.residuos_fotos_norm, v.n_obs_imagen, clase_residuo);
  // Each class now also counts the higher ones, so clases[0] is the total. The percentages use
  // classes 3 to 7, which start at 1.8, 2.0, 2.5, 3.2 and 4.0: with 200 values, 10 of them from
  // 1.8 up, the first is 5.
  for (int k = 6; k >= 0; --k) clases[k] += clases[k + 1];
  float p = clases[0] > 0 ? 100.0f / static_cast<float>(clases[0]) : 0.0f;
  const char* niveles[5] = {"\\def\\niveluno{", "}\n\\def\\niveldos{", "}\n\\def\\niveltres{", "}\n\\def\\nivelcuatro{",
                            "}\n\\def\\nivelcinco{"};
  for (int k = 0; k < 5; ++k) {
    towrite8_string(s, niveles[k]);
    towrite8_double(s, static_cast<float>(clases[k + 3]) * p);
  }
  towrite8_string(s, "}\n\n");
  // Residual rows: every check point, else the control points from 1.8 up, largest first.
  if (v.n_control == 0 && !v.con_apoyo) {
    towrite8_string(s, "\\residuos={}\n");
  } else {
    towrite8_string(s, "\\literal\n\\residuos={");
    if (v.n_control != 0) {
      // Without residuals no rows are written, but the group is still closed below.
      if (v.residuos_control != nullptr) escribe_tex_res_control(s, v.puntos_control, v.n_control, v.indice_control, v.residuos_control);
    } else if (v.n_apoyo != 0 && v.residuos_apoyo != nullptr && v.residuos_apoyo_norm != nullptr) {
      // Sized for all control points, since the threshold may keep every one; the row writer then
      // stops at 20.
      auto* orden = static_cast<uint32_t*>(bv_malloc(size_t{v.n_apoyo} * sizeof(uint32_t)));
      if (orden == nullptr) {
        // The list cannot be ordered: the file is marked as not written.
        if (s->estado == 0) s->estado = kFlujoSinMemoria;
      } else {
        const float umbral[3] = {kUmbralApoyo, 0, 0};
        uint32_t kept = ordena_indices_maxabs(reinterpret_cast<const float(*)[3]>(v.residuos_apoyo_norm), orden,
                                              v.n_apoyo, umbral);
        escribe_tex_res_apoyo(s, v.puntos_apoyo, v.residuos_apoyo, orden, static_cast<int32_t>(kept));
        bv_free(orden);
      }
    }
    towrite8_string(s, "\\enddata}\n\\restorecatcodes\n");
  }
  const PrecisionesMedianas& m = v.precisiones_medianas;
  // Each opening text closes the previous definition, so the order of the entries matters and the
  // last brace comes with the final write.
  struct {
    const char* p;
    const char* a;
    uint32_t n;
    float vp, va;
  } medianas[3] = {{"\\def\\precdosp{", "}\n\\def\\precdosa{", m.dos_n, m.dos_planimetrico, m.dos_altimetrico},
                   {"}\n\\def\\prectresp{", "}\n\\def\\prectresa{", m.tres_n, m.tres_planimetrico, m.tres_altimetrico},
                   {"}\n\\def\\precmasp{", "}\n\\def\\precmasa{", m.otros_n, m.otros_planimetrico, m.otros_altimetrico}};
  for (auto& x : medianas) {
    towrite8_string(s, x.p);
    // A class without points has no median; a dash keeps it from reading as a precision of zero.
    if (x.n == 0) towrite8_string(s, "-");
    else escribe_numero_tex(s, x.vp);
    towrite8_string(s, x.a);
    if (x.n == 0) towrite8_string(s, "-");
    else escribe_numero_tex(s, x.va);
  }
  // The layout is loaded last because it uses the definitions written above.
  towrite8_many_strings(s, "}\n\n\\input Belvane_", lt.sufijo, ".tex\n\\input InformeBelvane\n", nullptr);
}

}  // namespace blockadj

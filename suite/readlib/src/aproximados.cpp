// Reader of the approximate-values file (docs/formats/aproximados.md):
// projection centres, points, GPS/INS set parameters, the file's coordinate
// system and key values. lee_ficheroapr_all serves the input phase of the
// block adjustment run; lee_ficheroapr, the point-set transformation's form,
// returns the centres and points with their individual precisions.
#include <cmath>
#include <cstring>
#include <numbers>

#include "bvcrt_cadenas.h"
#include "entrega.h"
#include "lector.h"
#include "rotacion.h"
#include "texto_acotado.h"

namespace readlib {
namespace {

// A power of two, held exactly in a double, so it can be tested for equality.
constexpr double kNoDado = 65536.0;  // approximate set value the file does not give

// The section that the last marker opened; it decides how `analiza` reads the lines that follow.
enum class Seccion { kNinguna, kCentros, kPuntos, kGrupos, kClaves, kSistema };

// Everything gathered from one file. Each name vector runs parallel to its record vector, and
// `ejes` and `tabla` run parallel to `grupos`, so a line must append to all of its vectors or to
// none. Names and `camara` are views into the file's text, which must therefore outlive this
// object.
struct Lectura {
  bool marcado = true;
  // Factor from the file's angular unit to radians.
  double a_radianes = 0;  // 0 until "-uni"
  VectorPuerta<RegistroCentro> centros;
  VectorPuerta<std::string_view> nombres_centros;
  VectorPuerta<RegistroPunto> puntos;
  VectorPuerta<std::string_view> nombres_puntos;
  VectorPuerta<GrupoNAV> grupos;
  VectorPuerta<std::string_view> nombres_grupos;
  VectorPuerta<uint32_t> ejes;
  VectorPuerta<EntradaGrupoNAV> tabla;
  uint32_t dec_angulos = 0, dec_coordenadas = 0;
  uint32_t marcas = 0;
  bool con_sistema = false;
  Sistema sistema{};
  float sigma = 0;
  std::string_view camara;
  // Individual precisions (lee_ficheroapr only): factor tables with entry 0
  // the group values, and the a-priori sigmas the factors are taken over
  // (centres X Y, Z, omega phi, kappa; points X Y, Z).
  bool con_precisiones = false;
  // With these left at 0, as in lee_ficheroapr_all, the factors of an "s" group are still worked
  // out but are thrown away, so its tokens are checked all the same.
  float ap_centros[4] = {0, 0, 0, 0};
  float ap_puntos[2] = {0, 0};
  VectorPuerta<float> prec_centros;
  VectorPuerta<float> prec_puntos;

  // Reads a length and keeps the largest decimal count seen so far. The offsets of the GPS sets
  // pass through here too, so they also count towards that maximum.
  double coordenada(const Linea& l, std::string_view t) {
    double v = numero(l, t);
    uint32_t d = decimales_de(t);
    if (d > dec_coordenadas) dec_coordenadas = d;
    return v;
  }
  double angulo(const Linea& l, std::string_view t) {
    // Without this test an angle read before "-uni" would be multiplied by 0 and silently become
    // zero.
    if (a_radianes == 0) falla(l, Motivo::kSinUnidad);
    double v = numero(l, t);
    uint32_t d = decimales_de(t);
    if (d > dec_angulos) dec_angulos = d;
    // The decimals were counted on the text as written, in the file's unit; only the value
    // returned is in radians.
    return v * a_radianes;
  }

  // Reads a centre line: name, X Y Z, three angles, then in marked files an optional use code and
  // an optional "s" with six precisions. The index `i` walks over the optional parts, and whatever
  // is left after them is an error.
  void centro(const Linea& l) {
    const auto& t = l.tokens;
    if (t.size() < 7) falla(l, Motivo::kFaltanValores);
    if (!nombre_foto_valido(t[0])) falla(l, Motivo::kNombreInvalido, t[0]);
    // The count is checked before the record is added, because it goes out as a 32-bit number.
    cuenta_cabe(l, centros.size());
    RegistroCentro c{};
    c.X = coordenada(l, t[1]);
    c.Y = coordenada(l, t[2]);
    c.Z = coordenada(l, t[3]);
    double w = angulo(l, t[4]), f = angulo(l, t[5]), k = angulo(l, t[6]);
    matriz_wfk(w, f, k, c.R);
    // A centre without a code is usable in all three coordinates: 7 is 1 + 2 + 4 for X, Y and Z.
    c.marcas = 1;
    c.del_lector0 = 7;
    size_t i = 7;
    if (marcado && i < t.size() && t[i] != "s") {
      std::string_view cod = t[i++];
      // "1" says the same as no code, so the defaults stand.
      if (cod == "1") {
      } else if (cod == "0") {
        c.marcas = 0;
        c.del_lector0 = 0;
      } else if (cod == "x") {
        // The defaults of `marcas` and `del_lector0` stay; the exclusion is carried by `estado`
        // alone.
        c.estado = 7;  // excluded
      } else {
        uint8_t m = 0;
        for (char ch : cod) {
          uint8_t b = ch == 'X' ? 1 : ch == 'Y' ? 2 : ch == 'Z' ? 4 : 0;
          // The code "XZ" gives 1 + 4 = 5. A letter given twice is refused, as is a lower-case
          // one; "x" has a meaning only when it is the whole code.
          if (b == 0 || (m & b)) falla(l, Motivo::kCodigoInvalido, cod);
          m |= b;
        }
        c.del_lector0 = m;
      }
    }
    if (marcado && i < t.size() && t[i] == "s") {
      // "s" and its six values take seven tokens and must end the line, so one comparison finds
      // both a missing value and an extra one.
      if (i + 7 != t.size()) falla(l, i + 7 > t.size() ? Motivo::kFaltanValores : Motivo::kSobranValores);
      // In this block `f` is the array of factors and hides the angle `f` above, which has already
      // gone into the matrix.
      float f[6];
      for (size_t k2 = 0; k2 < 6; ++k2) {
        // A value marked as not given keeps factor 1, which means the group's precision applies
        // unchanged.
        f[k2] = 1.0f;
        if (no_dado(t[i + 1 + k2])) continue;
        // The member `sigma` hides the function of the same name here, hence the namespace prefix.
        double v = readlib::sigma(l, t[i + 1 + k2]);  // checked; the run takes no centre precisions
        if (k2 >= 3) {
          if (a_radianes == 0) falla(l, Motivo::kSinUnidad);
          // The last three are angles and must be turned into radians before the division, since
          // their a-priori sigmas are in radians: 0.01 gon becomes about 0.000157.
          v *= a_radianes;
        }
        // Maps the six values to the four a-priori sigmas: X and Y share entry 0, Z takes 1, omega
        // and phi share 2, kappa takes 3. The order must match the one in which lee_ficheroapr
        // fills `ap_centros`.
        static constexpr int kApriori[6] = {0, 0, 1, 2, 2, 3};
        f[k2] = factor_sigma(v, ap_centros[kApriori[k2]]);
      }
      if (con_precisiones) {
        cuenta_cabe(l, prec_centros.size() / 6);
        // The index is taken before the six factors are appended. With entry 0 already in the
        // table, the first centre with its own values gets 6 / 6 = 1; a centre without them keeps
        // 0.
        c.del_lector1 = static_cast<uint32_t>(prec_centros.size() / 6);
        prec_centros.insert(prec_centros.end(), f, f + 6);
      }
      i += 7;
    }
    if (i < t.size()) falla(l, Motivo::kSobranValores, t[i]);
    centros.push_back(c);
    nombres_centros.push_back(t[0]);
  }

  // Same layout as a centre line but without angles, so it needs no "-uni" before it. The code may
  // also hold the lower-case letters of check points.
  void punto(const Linea& l) {
    const auto& t = l.tokens;
    if (t.size() < 4) falla(l, Motivo::kFaltanValores);
    if (!nombre_valido(t[0])) falla(l, Motivo::kNombreInvalido, t[0]);
    cuenta_cabe(l, puntos.size());
    RegistroPunto p{};
    p.X = coordenada(l, t[1]);
    p.Y = coordenada(l, t[2]);
    p.Z = coordenada(l, t[3]);
    // Without a code the point is control in X, Y and Z.
    p.tipo = 7;
    size_t i = 4;
    if (marcado && i < t.size() && t[i] != "s") {
      std::string_view cod = t[i++];
      if (cod == "1") {
      } else if (cod == "0") {
        p.tipo = 0;
      } else {
        uint8_t m = 0;
        for (char ch : cod) {
          uint8_t b = ch == 'X' ? 1 : ch == 'Y' ? 2 : ch == 'Z' ? 4 : ch == 'x' ? 8 : ch == 'y' ? 16 : ch == 'z' ? 32 : 0;
          // Each letter sets its own bit, so "XYz" gives 1 + 2 + 32 = 35, and a repeated letter is
          // refused.
          if (b == 0 || (m & b)) falla(l, Motivo::kCodigoInvalido, cod);
          m |= b;
        }
        p.tipo = m;
      }
    }
    if (marcado && i < t.size() && t[i] == "s") {
      // "s" and its three values take four tokens and must close the line.
      if (i + 4 != t.size()) falla(l, i + 4 > t.size() ? Motivo::kFaltanValores : Motivo::kSobranValores);
      float f[3];
      for (size_t k = 0; k < 3; ++k)
        f[k] = no_dado(t[i + 1 + k]) ? 1.0f : factor_sigma(readlib::sigma(l, t[i + 1 + k]), ap_puntos[k < 2 ? 0 : 1]);
      if (con_precisiones) {
        cuenta_cabe(l, prec_puntos.size() / 3);
        // Entry 0 takes three floats, so the first point with its own values gets index 1.
        p.precision = static_cast<uint32_t>(prec_puntos.size() / 3);
        prec_puntos.insert(prec_puntos.end(), f, f + 3);
      }
      i += 4;
    }
    if (i < t.size()) falla(l, Motivo::kSobranValores, t[i]);
    puntos.push_back(p);
    nombres_puntos.push_back(t[0]);
  }

  // Reads the three values after the keyword at `i` and moves `i` past all four tokens. The size
  // is tested first, so a short line fails before any value is read.
  void tres(const Linea& l, size_t& i, double v[3], bool angulos) {
    const auto& t = l.tokens;
    if (t.size() < i + 4) falla(l, Motivo::kFaltanValores);
    for (int k = 0; k < 3; ++k) v[k] = angulos ? angulo(l, t[i + 1 + k]) : coordenada(l, t[i + 1 + k]);
    i += 4;
  }

  // Reads one set from a line of keywords, each followed by its values, in any order. The flags
  // note which keywords came up; the types are worked out only at the end, so the order does not
  // matter.
  void grupo(const Linea& l) {
    const auto& t = l.tokens;
    cuenta_cabe(l, grupos.size());
    GrupoNAV g{};
    std::string_view nombre;
    // Both group numbers start at -1, none, and keep it if their keyword is missing.
    EntradaGrupoNAV e{-1, -1, 0, 0};
    // This value stays if the line has no "situacion".
    uint32_t eje = 0xFFFFFFFFu;
    // Zero is a valid offset or drift, so values the line does not give are filled with a number
    // that stands for their absence.
    g.t0 = kNoDado;
    for (double* v : {g.antena, g.desplazamiento, g.deriva, g.deriva_ins})
      for (int k = 0; k < 3; ++k) v[k] = kNoDado;
    // Marking the first element is enough: an element of a rotation matrix lies between -1 and 1,
    // so it cannot be mistaken for a real one.
    g.montaje[0] = kNoDado;
    bool gps = false, ins = false, deriva = false, despl = false, insderiva = false, insdespl = false;
    size_t i = 0;
    while (i < t.size()) {
      std::string_view k = t[i];
      // Returns the value after the current keyword and moves past both. A keyword that ends the
      // line is an error, not a read beyond the tokens.
      auto uno = [&]() -> std::string_view {
        if (i + 1 >= t.size()) falla(l, Motivo::kFaltanValores);
        std::string_view r = t[i + 1];
        i += 2;
        return r;
      };
      if (k == "f") {
        nombre = uno();
        if (!nombre_foto_valido(nombre)) falla(l, Motivo::kNombreInvalido, nombre);
      } else if (k == "grupogps" || k == "grupoins") {
        std::string_view v = uno();
        int64_t id = 0;
        // The upper limit is the largest int32_t, so the cast below loses nothing. Negative
        // numbers are refused, which keeps -1 for a set without a group.
        if (!lee_entero(v, id) || id < 0 || id > 0x7FFFFFFF) falla(l, Motivo::kCodigoInvalido, v);
        (k == "grupogps" ? e.grupo_gps : e.grupo_ins) = static_cast<int32_t>(id);
      } else if (k == "param") {
        std::string_view v = uno();
        int64_t m = 0;
        // The field is a single byte, so the range is tested before the value is narrowed.
        if (!lee_entero(v, m) || m < 0 || m > 255) falla(l, Motivo::kCodigoInvalido, v);
        g.longitud_camino = static_cast<uint8_t>(m);
      } else if (k == "t0") {
        g.t0 = numero(l, uno());
      } else if (k == "gpsoffset" || k == "gpsoffsetJ") {
        if (k == "gpsoffsetJ") e.forzado_gps = 1;
        tres(l, i, g.antena, false);
        gps = true;
      } else if (k == "gpsdespl") {
        tres(l, i, g.desplazamiento, false);
        gps = despl = true;
      } else if (k == "gpsderiva") {
        tres(l, i, g.deriva, false);
        gps = deriva = true;
      } else if (k == "insdespl") {
        double a[3];
        tres(l, i, a, true);
        // Replaces the mark in the first element with the real matrix. The angles are already in
        // radians, which is why "-uni" must come earlier in the file.
        matriz_wfk(a[0], a[1], a[2], g.montaje);
        ins = insdespl = true;
      } else if (k == "insderiva") {
        tres(l, i, g.deriva_ins, true);
        ins = insderiva = true;
      } else if (k == "situacion") {
        std::string_view v = uno();
        if (v.size() != 4) falla(l, Motivo::kCodigoInvalido, v);
        // Must be cleared first: the bytes are joined with OR, which would leave the initial
        // all-ones value unchanged.
        eje = 0;
        for (int b = 0; b < 4; ++b) {
          // '+' becomes 1, '-' becomes 0xFF (-1 as a signed byte) and '0' becomes 0; 0x100 lies
          // outside a byte and so can mark a wrong character. The first character goes into the
          // lowest byte: "+-0+" gives 0x0100FF01.
          uint32_t byte = v[b] == '+' ? 1u : v[b] == '-' ? 0xFFu : v[b] == '0' ? 0u : 0x100u;
          if (byte == 0x100u) falla(l, Motivo::kCodigoInvalido, v);
          eje |= byte << (8 * b);
        }
        ins = true;
      } else {
        falla(l, Motivo::kClaveDesconocida, k);
      }
    }
    // Any keyword may be left out except "f", since a set has to carry a name.
    if (nombre.empty()) falla(l, Motivo::kFaltanValores, "f");
    // The highest term present decides: a drift gives 2 even with a shift on the same line, a
    // shift alone gives 1, and an offset alone gives 0. The INS type follows the same rule, with
    // "situacion" alone giving 0.
    g.tipo_gps = deriva ? 2 : despl ? 1 : gps ? 0 : kTipoNavNinguno;
    g.tipo_ins = insderiva ? 2 : insdespl ? 1 : ins ? 0 : kTipoNavNinguno;
    g.con_gps = gps ? 1 : 0;
    g.con_ins = ins ? 1 : 0;
    // The four vectors grow together, so one index serves them all.
    grupos.push_back(g);
    nombres_grupos.push_back(nombre);
    ejes.push_back(eje);
    tabla.push_back(e);
  }

  // Reads one "-keyvals" line. The camera path is cut straight from the file's text, from the
  // start of the second token to the end of the last, which works because the tokens of a line
  // point into the same buffer. A key given twice keeps its last value.
  void clave(const Linea& l) {
    const auto& t = l.tokens;
    if (t.size() < 2) falla(l, Motivo::kFaltanValores);
    if (t[0] == "sigma") {
      if (t.size() > 2) falla(l, Motivo::kSobranValores, t[2]);
      sigma = static_cast<float>(numero(l, t[1]));
    } else if (t[0] == "camara") {
      // A path may hold blanks: the rest of the line, blanks between tokens kept as one.
      camara = std::string_view(t[1].data(), static_cast<size_t>(t.back().data() + t.back().size() - t[1].data()));
    } else if (t[0] == "tipo" || t[0] == "vv") {
      // Written by the adjusted-values file for the reader's information only.
    } else {
      falla(l, Motivo::kClaveDesconocida, t[0]);
    }
  }

  // Each line sets one field of `sistema`. Fields whose key does not appear keep what the caller
  // put there, so the file may give just the values that differ.
  void sistema_clave(const Linea& l) {
    const auto& t = l.tokens;
    if (t.size() < 2) falla(l, Motivo::kFaltanValores);
    std::string_view k = t[0];
    con_sistema = true;
    if (k == "tipo") {
      static constexpr std::pair<std::string_view, uint8_t> kTipos[] = {
          {"local", kSistemaLocal}, {"conforme", kSistemaConforme}, {"lambert", kSistemaLambert},
          {"mercator", kSistemaMercator}, {"estereografica", kSistemaEstereografica}, {"utm", kSistemaUTM},
          {"polar", kSistemaPolar}, {"geograficas", kSistemaGeografico}};
      bool ok = false;
      for (auto& [n, v] : kTipos)
        if (t[1] == n) {
          sistema.tipo = v;
          ok = true;
        }
      if (!ok) falla(l, Motivo::kCodigoInvalido, t[1]);
    } else if (k == "elipsoide") {
      // A name as long as the field is refused too, because the last byte must stay zero to end
      // the string.
      if (t[1].size() >= sizeof(sistema.elipsoide)) falla(l, Motivo::kNombreInvalido, t[1]);
      // Clears the previous name first, so that a shorter one leaves no old letters behind it.
      std::memset(sistema.elipsoide, 0, sizeof(sistema.elipsoide));
      std::memcpy(sistema.elipsoide, t[1].data(), t[1].size());
    } else if (k == "a") {
      sistema.a = numero(l, t[1]);
    } else if (k == "f") {
      double inv = numero(l, t[1]);
      // The value is the inverse flattening. Above 1 it keeps the flattening below 1 and the
      // division valid; written with the negation, the test also refuses a NaN.
      if (!(inv > 1)) falla(l, Motivo::kValorInvalido, t[1]);
      double f = 1.0 / inv;
      // Squared eccentricity from the flattening: an inverse of 300 gives f = 0.003333 and e2 =
      // 0.006656. The key "e2" writes the same field, so the later of the two lines counts.
      sistema.e2 = f * (2.0 - f);
    } else if (k == "huso") {
      int64_t z = 0;
      if (!lee_entero(t[1], z) || z < 1 || z > 60) falla(l, Motivo::kValorInvalido, t[1]);
      sistema.zona = static_cast<uint8_t>(z);
      if (t.size() > 2) {
        if (t[2] == "S") sistema.hemisferio_sur = 1;
        else if (t[2] != "N") falla(l, Motivo::kValorInvalido, t[2]);
      }
    } else if (k == "e2") {
      double e2 = numero(l, t[1]);
      // Zero, a sphere, is accepted; 1 or more would not be an ellipsoid.
      if (!(e2 >= 0 && e2 < 1)) falla(l, Motivo::kValorInvalido, t[1]);
      sistema.e2 = e2;
    } else if (k == "convergencia") {
      sistema.parametro.convergencia = numero(l, t[1]);  // degrees
    } else if (k == "N") {
      sistema.N = numero(l, t[1]);
    } else if (k == "rho") {
      sistema.rho = numero(l, t[1]);
    } else if (k == "latitud") {
      sistema.parametro.latitud = numero(l, t[1]);  // degrees, as the record keeps them
    } else if (k == "orden_ejes") {
      int64_t o = 0;
      if (!lee_entero(t[1], o) || o < 0 || o > 1) falla(l, Motivo::kValorInvalido, t[1]);
      sistema.parametro.orden_ejes = static_cast<uint8_t>(o);
    } else if (k == "meridiano") {
      sistema.meridiano_central = numero(l, t[1]);
    } else if (k == "k0") {
      sistema.factor_escala = numero(l, t[1]);
    } else if (k == "falso_este") {
      sistema.falso_este = numero(l, t[1]);
    } else if (k == "falso_norte") {
      sistema.falso_norte = numero(l, t[1]);
    } else if (k == "ondulacion") {
      sistema.ondulacion = numero(l, t[1]);
    } else {
      falla(l, Motivo::kClaveDesconocida, k);
    }
  }
};

// Only the three data markers decide. "-uni", "-keyvals" and "-sistema" are accepted in both
// forms, so they say nothing about which one the file has.
bool detecta_marcado(const VectorPuerta<Linea>& lineas) {
  for (const Linea& l : lineas)
    if (l.tokens[0] == "-ccpp" || l.tokens[0] == "-pp" || l.tokens[0] == "-gruposgi") return true;
  return false;
}

// Reads and parses the whole file into `lec` (whose options and system the
// caller has set); 0 or the reader's result (text written, or thrown).
int32_t analiza(const char16_t* ruta, int32_t* formato, CadenaPuerta& contenido, Lectura& lec) {
  // The format is checked before the file is opened. It is only read in this function; the callers
  // write back the form found once their copies are ready.
  comprueba_formato(formato);
  VectorPuerta<Linea> lineas;
  if (int32_t r = prepara_lineas(ruta, contenido, lineas)) return r;
  lec.marcado = *formato == kFormatoMarcado || (*formato == kFormatoDetectar && detecta_marcado(lineas));
  Seccion sec = Seccion::kNinguna;
  for (const Linea& l : lineas) {
    const auto& t = l.tokens;
    if (es_marca(t[0])) {
      std::string_view m = t[0];
      if (m == "-uni") {
        if (t.size() < 2) falla(l, Motivo::kFaltanValores);
        if (!unidad_angular(t[1], lec.a_radianes)) falla(l, Motivo::kUnidadInvalida, t[1]);
        // The unit line also closes the open section. In a marked file the lines after it are free
        // text until the next marker; in a plain file this is how column data can resume after key
        // values or a system.
        sec = Seccion::kNinguna;
        continue;
      }
      if (t.size() > 1) falla(l, Motivo::kSobranValores, t[1]);
      if (m == "-ccpp" && lec.marcado) {
        sec = Seccion::kCentros;
        lec.marcas |= kMarcaCentros;
      } else if (m == "-pp" && lec.marcado) {
        sec = Seccion::kPuntos;
        lec.marcas |= kMarcaPuntos;
      } else if (m == "-gruposgi" && lec.marcado) {
        sec = Seccion::kGrupos;
      } else if (m == "-keyvals") {
        sec = Seccion::kClaves;
      } else if (m == "-sistema") {
        sec = Seccion::kSistema;
      } else {
        // A file read as plain columns by request also ends here if it holds "-ccpp", "-pp" or
        // "-gruposgi".
        falla(l, Motivo::kMarcaDesconocida, m);
      }
      continue;
    }
    if (!lec.marcado) {
      if (sec == Seccion::kClaves) {
        lec.clave(l);
      } else if (sec == Seccion::kSistema) {
        // Without data markers the token count tells the records apart: 7 is a centre (name, three
        // coordinates, three angles), 4 a point. Five or six tokens are reported as too many, not
        // as an incomplete centre.
        lec.sistema_clave(l);
      } else if (t.size() == 7) {
        lec.centro(l);
      } else if (t.size() == 4) {
        lec.punto(l);
      } else {
        falla(l, t.size() < 4 ? Motivo::kFaltanValores : Motivo::kSobranValores);
      }
      continue;
    }
    switch (sec) {
      case Seccion::kCentros: lec.centro(l); break;
      case Seccion::kPuntos: lec.punto(l); break;
      case Seccion::kGrupos: lec.grupo(l); break;
      case Seccion::kClaves: lec.clave(l); break;
      case Seccion::kSistema: lec.sistema_clave(l); break;
      case Seccion::kNinguna: break;  // free text: titles and column headings
    }
  }
  // Plain files have no section markers to report, so both bits are set whatever the file holds.
  if (!lec.marcado) lec.marcas = kMarcaCentros | kMarcaPuntos;
  return 0;
}

}  // namespace
}  // namespace readlib

using namespace readlib;

BV_EXPORT int32_t lee_ficheroapr_all(
    const char16_t* ruta, int32_t* formato, void*, ListaCentros* centros, char** pool_centros, void*,
    ListaPuntos* puntos, char** pool_puntos, void*, ListaGrupos* grupos, uint32_t** codigos_ejes,
    EntradaGrupoNAV** tabla_grupos, char** pool_grupos, float* sigma, uint32_t* con_sistema, Sistema* sistema,
    char16_t** camara, uint32_t* marcas, uint32_t*, uint32_t modo, uint32_t* decimales1, uint32_t* decimales2,
    float, float, float, float, float, float) {
  // Lists and pointers are emptied before the lambda runs, so an early failure does not leave the
  // caller with old addresses.
  if (centros) *centros = ListaCentros{};
  if (puntos) *puntos = ListaPuntos{};
  if (grupos) *grupos = ListaGrupos{};
  for (char** p : {pool_centros, pool_puntos, pool_grupos})
    if (p) *p = nullptr;
  if (codigos_ejes) *codigos_ejes = nullptr;
  if (tabla_grupos) *tabla_grupos = nullptr;
  if (camara) *camara = nullptr;
  if (marcas) *marcas = 0;
  return ejecuta_lector(ruta, [&]() -> int32_t {
    // Declared before `lec` so that it is destroyed after it: the names and the camera path in
    // `lec` point into this text.
    CadenaPuerta contenido;
    Lectura lec;
    // Starts from the caller's system, so the keys missing from the file keep its values.
    if (sistema) lec.sistema = *sistema;
    if (int32_t r = analiza(ruta, formato, contenido, lec)) return r;

    Entrega e;
    PoolNombres pc, pp, pg;
    // The names have stayed apart until now; each record receives its offset before the records
    // are copied out.
    for (size_t i = 0; i < lec.centros.size(); ++i) lec.centros[i].nombre.set_offset(pc.agrega(lec.nombres_centros[i]));
    for (size_t i = 0; i < lec.puntos.size(); ++i) lec.puntos[i].nombre.set_offset(pp.agrega(lec.nombres_puntos[i]));
    for (size_t i = 0; i < lec.grupos.size(); ++i) lec.grupos[i].nombre.set_offset(pg.agrega(lec.nombres_grupos[i]));
    // A list goes out only if its mode bit is set and there is somewhere to put both records and
    // names; a mode of 0x06 gives centres and points. The whole file has been parsed by then, so
    // an error in a section not asked for still fails the read.
    bool con_c = (modo & kModoCentros) && centros && pool_centros;
    bool con_p = (modo & kModoPuntos) && puntos && pool_puntos;
    bool con_g = (modo & kModoGrupos) && grupos && pool_grupos;
    RegistroCentro* ac = con_c ? e.copia(lec.centros) : nullptr;
    char* plc = con_c ? e.pool(pc) : nullptr;
    RegistroPunto* ap = con_p ? e.copia(lec.puntos) : nullptr;
    char* plp = con_p ? e.pool(pp) : nullptr;
    GrupoNAV* ag = con_g ? e.copia(lec.grupos) : nullptr;
    char* plg = con_g ? e.pool(pg) : nullptr;
    uint32_t* ej = con_g && codigos_ejes ? e.copia(lec.ejes) : nullptr;
    EntradaGrupoNAV* tg = con_g && tabla_grupos ? e.copia(lec.tabla) : nullptr;
    char16_t* cam = nullptr;
    if ((modo & kModoClaves) && camara && !lec.camara.empty()) {
      // A file name: decoded losslessly (bytes that are not UTF-8 as U+DC80..U+DCFF).
      CadenaPuerta c8(lec.camara.data(), lec.camara.size());
      // One unit per byte plus the closing zero is enough, since UTF-8 never needs fewer bytes
      // than UTF-16 needs units. The copy in `c8` supplies the zero at the end that a view into
      // the file's text lacks.
      cam = static_cast<char16_t*>(e.bloque((c8.size() + 1) * sizeof(char16_t)));
      ruta16___ruta8(cam, c8.size() + 1, c8.c_str(), nullptr);
    }
    // Everything that allocates is done by this point; what follows only assigns, so the outputs
    // are filled together.
    e.confirma();
    *formato = lec.marcado ? kFormatoMarcado : kFormatoColumnas;
    if (con_c) {
      *centros = ListaCentros{ac, static_cast<uint32_t>(lec.centros.size()), static_cast<uint32_t>(lec.centros.size())};
      *pool_centros = plc;
    }
    if (con_p) {
      *puntos = ListaPuntos{ap, static_cast<uint32_t>(lec.puntos.size()), static_cast<uint32_t>(lec.puntos.size())};
      *pool_puntos = plp;
    }
    if (con_g) {
      *grupos = ListaGrupos{ag, static_cast<uint32_t>(lec.grupos.size()), static_cast<uint32_t>(lec.grupos.size())};
      *pool_grupos = plg;
      if (codigos_ejes) *codigos_ejes = ej;
      if (tabla_grupos) *tabla_grupos = tg;
    }
    if (camara) *camara = cam;
    if (marcas) *marcas = lec.marcas;
    // If the key values are asked for but the file gives no "sigma", this writes 0.
    if ((modo & kModoClaves) && sigma) *sigma = lec.sigma;
    // The caller's system is replaced only if the file had at least one system line.
    if ((modo & kModoSistema) && sistema && lec.con_sistema) *sistema = lec.sistema;
    if (con_sistema) *con_sistema = (modo & kModoSistema) && lec.con_sistema ? 1u : 0u;
    if (decimales1) *decimales1 = lec.dec_angulos;
    if (decimales2) *decimales2 = lec.dec_coordenadas;
    return 0;
  });
}

BV_EXPORT int32_t lee_ficheroapr(const char16_t* ruta, int32_t* formato, int32_t /*constante*/,
                                 ListaCentros* centros, char** pool_centros, ListaSextetos* precisiones_centros,
                                 ListaPuntos* puntos, char** pool_puntos, ListaTriples* precisiones_puntos,
                                 uint32_t* decimales1, uint32_t* decimales2, float sigma_fotos_pl,
                                 float sigma_fotos_alt, float sigma_puntos_pl, float sigma_puntos_alt,
                                 float sigma_giros_wf, float sigma_giros_k) {
  if (centros) *centros = ListaCentros{};
  if (puntos) *puntos = ListaPuntos{};
  if (pool_centros) *pool_centros = nullptr;
  if (pool_puntos) *pool_puntos = nullptr;
  if (precisiones_centros) *precisiones_centros = ListaSextetos{};
  if (precisiones_puntos) *precisiones_puntos = ListaTriples{};
  return ejecuta_lector(ruta, [&]() -> int32_t {
    // Lists, pools and tables are all required here, as there is no mode mask to leave any out;
    // the two decimal counts are optional.
    if (!centros || !pool_centros || !precisiones_centros || !puntos || !pool_puntos || !precisiones_puntos)
      throw FalloArgumento{-1};
    CadenaPuerta contenido;
    Lectura lec;
    lec.con_precisiones = true;
    // The order must match `kApriori` in `centro`: X Y, Z, omega phi, kappa.
    const float ap[4] = {sigma_fotos_pl, sigma_fotos_alt, sigma_giros_wf, sigma_giros_k};
    for (int k = 0; k < 4; ++k) lec.ap_centros[k] = ap[k];
    lec.ap_puntos[0] = sigma_puntos_pl;
    lec.ap_puntos[1] = sigma_puntos_alt;
    // Entry 0 of each table: the group values (factors 1).
    lec.prec_centros.assign(6, 1.0f);
    // Both tables need their entry 0 before the parsing starts, because `centro` and `punto` take
    // each record's index from the table's current size. Without it the first record with its own
    // values would get 0, which stands for the group values.
    lec.prec_puntos.assign(3, 1.0f);
    if (int32_t r = analiza(ruta, formato, contenido, lec)) return r;

    Entrega e;
    PoolNombres pc, pp;
    for (size_t i = 0; i < lec.centros.size(); ++i) lec.centros[i].nombre.set_offset(pc.agrega(lec.nombres_centros[i]));
    for (size_t i = 0; i < lec.puntos.size(); ++i) lec.puntos[i].nombre.set_offset(pp.agrega(lec.nombres_puntos[i]));
    RegistroCentro* ac = e.copia(lec.centros);
    char* plc = e.pool(pc);
    float* tc = e.copia(lec.prec_centros);
    RegistroPunto* ap2 = e.copia(lec.puntos);
    char* plp = e.pool(pp);
    float* tp = e.copia(lec.prec_puntos);
    e.confirma();
    *formato = lec.marcado ? kFormatoMarcado : kFormatoColumnas;
    const auto nc = static_cast<uint32_t>(lec.centros.size()), np = static_cast<uint32_t>(lec.puntos.size());
    // The counts are in entries, not floats, and include entry 0: three centres, two of them with
    // "s", give 18 floats and a count of 3. A file without individual precisions gives 1.
    const auto ntc = static_cast<uint32_t>(lec.prec_centros.size() / 6);
    const auto ntp = static_cast<uint32_t>(lec.prec_puntos.size() / 3);
    *centros = ListaCentros{ac, nc, nc};
    *pool_centros = plc;
    *precisiones_centros = ListaSextetos{tc, ntc, ntc};
    *puntos = ListaPuntos{ap2, np, np};
    *pool_puntos = plp;
    *precisiones_puntos = ListaTriples{tp, ntp, ntp};
    if (decimales1) *decimales1 = lec.dec_angulos;
    if (decimales2) *decimales2 = lec.dec_coordenadas;
    return 0;
  });
}

// Observation equations of the block (ecuaciones_observacion.h).
#include "ecuaciones/ecuaciones_observacion.h"

#include <cstring>

#include "autocalibracion/modelo_autocalibracion.h"
#include "ecuaciones/fila_imagen.h"
#include "estimador_robusto.h"
#include "gpsins/modelo_gpsins.h"

namespace blockadj {
namespace {

// Fills the misclosure and partial arrays of DatosAjuste from the current block values, sums the
// weighted squares of the four observation groups, and scales rows by their weights. Image rows
// come first, then the fixed columns are zeroed in them, then control and navigation misclosures
// are added. calcula_objetivo applies the weights itself, so it needs raw misclosures and must not
// follow a pondera_filas call that scaled them. pondera_filas works in place, so each evaluation
// may be weighted just once.
bool apoyo_fijo(const EstadoAjuste& e) { return (e.opciones & kOpcionApoyoPesado) == 0; }

// Zeroes column `col` (0..5 centre/rotation, or point 0..2) of both rows of observation o.
void anula_eo(DatosAjuste& a, size_t o, int col) { a.der_eo[12 * o + col] = a.der_eo[12 * o + 6 + col] = 0.0f; }
// Each observation holds six point partials, the x row and then the y row. For o = 2 and col = 1
// the entries zeroed are 13 and 16.
void anula_pt(DatosAjuste& a, size_t o, int col) { a.der_pt[6 * o + col] = a.der_pt[6 * o + 3 + col] = 0.0f; }

}  // namespace

uint32_t bits_apoyo(const EstadoAjuste& e, uint32_t p) {
  // p must be a valid model point index, since the map is read without a range check. The mask
  // drops the other bits of tipo, so callers can test X, Y and Z directly.
  uint32_t ia = e.modelo.datum.PuntosM_a_puntosA[p];
  return ia == kNinguno ? 0u : e.apoyo.puntos.datos[ia].tipo & 7u;
}

void evalua_ecuaciones_observacion(EstadoAjuste& e, bool autocal_activa) {
  evalua_filas_imagen(e, autocal_activa);
  // This has to follow the image rows, which write every partial afresh and would overwrite the
  // zeros.
  anula_columnas_fijas(e);
  evalua_filas_apoyo(e);
  // calcula_objetivo and pondera_filas test the same flag, so navigation arrays left unfilled here
  // are not read there either.
  if (!e.modelo.datum.filas_navegacion) return;
  evalua_filas_gps(e);
  evalua_filas_ins(e);
}

void evalua_filas_imagen(EstadoAjuste& e, bool autocal_activa) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
    const ModeloAutocalibracion* ma = static_cast<const ModeloAutocalibracion*>(m.autocal);
  bool autocal = autocal_activa && a.k > 0 && ma != nullptr;
  // Image rows.
  uint32_t o = 0;
  for (uint32_t c = 0; c < a.n; ++c) {
    const RegistroCentro& ct = m.centros[c];
    const Fotograma* f = ct.nombre.foto;
    const double X0[3] = {ct.X, ct.Y, ct.Z};
    bool girada = a.conj.girada != nullptr && a.conj.girada[c] != 0;
    // o is not reset between centres: the entries lie in centre order and the accumulated value is
    // the end of each range. With ends 3 and 5, centre 0 takes entries 0 to 2 and centre 1 takes 3
    // and 4; a centre whose end equals the previous one is passed over.
    for (; o < d.Acumulado_CentrosProy[c]; ++o) {
      const ObservacionTabla& ob = d.observaciones[o];
      const RegistroPunto& p = m.puntos[ob.punto];
      // ob.medida indexes the photograph's own measurements, while ob.punto indexes the points of
      // the model.
      const ObservacionImagen& medida = f->observaciones[ob.medida];
      const double P[3] = {p.X, p.Y, p.Z};
      GeometriaImagen g;
      float* vv = a.v_foto + 2 * size_t{o};
      fila_imagen(ct.R, X0, f->distancia_principal, P, medida.x, medida.y, vv, a.der_eo + 12 * size_t{o},
                  a.der_pt + 6 * size_t{o}, &g);
      if (autocal) {
        // Each observation has 2k columns, k for x and then k for y. With k = 3 and o = 2 the x
        // row starts at 12 and the y row at 15.
        float* fx = a.der_autocal + 2 * size_t{a.k} * o;
        float correccion[2];
        columnas_autocalibracion(*ma, m.valores_autocal, g.x, g.y, g.u_w, g.v_w, girada, fx, fx + a.k, correccion);
        // The correction counts as part of the computed coordinate, so it is subtracted from
        // observed minus computed.
        vv[0] -= correccion[0];
        vv[1] -= correccion[1];
      }
    }
  }
}

void anula_columnas_fijas(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosDatum& d = e.modelo.datum;
  bool fijo = apoyo_fijo(e);
  for (uint32_t o2 = 0; o2 < a.no; ++o2) {
    uint32_t p = d.observaciones[o2].punto;
    if (fijo) {
      // A zero column keeps the normal equations from moving a known component. Bits 5 (binary
      // 101) zero X and Z and leave Y free. Weighted control skips this, because its misclosures
      // enter as rows of their own.
      uint32_t b = bits_apoyo(e, p);
      for (int col = 0; col < 3; ++col)
        if (b & (1u << col)) anula_pt(a, o2, col);
    }
  }
  for (const ElementoDatum& el : a.datum) {
    if (el.mascara == 0) continue;
    if (el.elemento >= 0) {
      uint32_t c = static_cast<uint32_t>(el.elemento);
      // Centre 0 has no predecessor whose end could serve as its start. Just the three position
      // columns are masked; the rotation columns 3 to 5 stay.
      for (uint32_t o2 = c == 0 ? 0 : d.Acumulado_CentrosProy[c - 1]; o2 < d.Acumulado_CentrosProy[c]; ++o2)
        for (int col = 0; col < 3; ++col)
          if (el.mascara & (1u << col)) anula_eo(a, o2, col);
    } else {
      // Points are stored as the complement of their index, so that point 0 can be told from
      // centre 0: -1 means point 0 and -4 means point 3.
      uint32_t p = ~static_cast<uint32_t>(el.elemento);
      // The third element fixes only its first masked component; the others all of theirs.
      uint32_t mascara = el.mascara;
      // A mask ANDed with its two's complement keeps its lowest set bit: 6 (Y and Z) becomes 2
      // (Y). The test compares addresses, so the position in a.datum matters and the loop must go
      // by reference.
      if (&el == &a.datum[2]) mascara &= (~mascara + 1);
      // The point's entries are consecutive and end at one whose observacion is kNinguno.
      for (uint32_t r = d.Ppios_PuntoM_en_CP[p]; d.PuntoM_en_CentroProy[r].observacion != kNinguno; ++r)
        for (int col = 0; col < 3; ++col)
          if (mascara & (1u << col)) anula_pt(a, d.PuntoM_en_CentroProy[r].observacion, col);
    }
  }
}

void evalua_filas_apoyo(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosDatum& d = e.modelo.datum;
  bool fijo = apoyo_fijo(e);
  if (a.nc > 0) {
    // Clearing first gives zero misclosure to unlinked records, to components without their type
    // bit and, with fixed control, to the whole array.
    std::memset(a.v_apoyo, 0, 3 * size_t{a.nc} * sizeof(float));
    if (!fijo)
      for (uint32_t i = 0; i < a.nc; ++i) {
        const EnlaceApoyo& en = d.enlace_apoyo[i];
        if (en.punto == kNinguno) continue;
        const RegistroPunto& ap = e.apoyo.puntos.datos[i];
        const RegistroPunto& p = m.puntos[en.punto];
        // Subtracting in double before narrowing keeps the small difference exact enough; large
        // ground coordinates would lose digits in single precision.
        const double dif[3] = {ap.X - p.X, ap.Y - p.Y, ap.Z - p.Z};
        for (int c = 0; c < 3; ++c)
          if (ap.tipo & (1u << c)) a.v_apoyo[3 * size_t{i} + c] = static_cast<float>(dif[c]);
      }
  }
}

void evalua_filas_gps(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosNavegacion& v = e.modelo.navegacion;
  for (uint32_t k = 0; k < a.ng; ++k) {
    const ObservacionGPS& ob = v.gpss[k];
    float* vv = a.v_gps + 3 * size_t{k};
    if (!ob.con_gps) {
      // A zero misclosure keeps a record without GPS out of the objective, whatever its weight.
      vv[0] = vv[1] = vv[2] = 0.0f;
      continue;
    }
    const GrupoNAV& g = v.grupos[ob.conjunto];
    const RegistroCentro& ct = m.centros[v.centroGps[k]];
    const double X0[3] = {ct.X, ct.Y, ct.Z};
    // A points into a.antena, so the computed antenna position stays stored there after the
    // misclosure is formed.
    double* A = a.antena + 3 * size_t{k};
    antena_gps(X0, ct.R, g.antena, g, g.tipo_gps, ob.tiempo, A);
    for (int c = 0; c < 3; ++c) vv[c] = static_cast<float>(ob.posicion[c] - A[c]);
  }
}

void evalua_filas_ins(EstadoAjuste& e) {
  DatosAjuste& a = e.ajuste;
  const DatosModelo& m = e.modelo.bloque;
  const DatosNavegacion& v = e.modelo.navegacion;
  if (a.ni > 0)
    calcula_derivadas_actitud_ins(reinterpret_cast<float (*)[27]>(a.der_ins), v.grupos, v.n_grupos, v.gpss, m.centros,
                                  v.acumulado, v.centroGps, reinterpret_cast<float (*)[3]>(a.v_ins));
}

float calcula_objetivo(const EstadoAjuste& e, bool con_estimador, float sumas[4]) {
  const DatosAjuste& a = e.ajuste;
  auto suma = [](const float* v, const float* w, size_t n) {
    double s = 0;
    for (size_t i = 0; i < n; ++i) {
      // The weight multiplies the misclosure before squaring, so it acts as a square-root weight:
      // v = 0.5 with w = 4 adds 4, not 1.
      double x = double{w[i]} * double{v[i]};
      s += x * x;
    }
    return s;
  };
  bool nav = e.modelo.datum.filas_navegacion != 0;
  double s[4] = {suma(a.v_foto, a.w_foto, 2 * size_t{a.no}),
                 (e.opciones & kOpcionApoyoPesado) ? suma(a.v_apoyo, a.w_apoyo, 3 * size_t{a.nc}) : 0.0,
                 nav ? suma(a.v_gps, a.w_gps, 3 * size_t{a.ng}) : 0.0,
                 nav ? suma(a.v_ins, a.w_ins, 3 * size_t{a.ni}) : 0.0};
  double total = 0;
  for (int g = 0; g < 4; ++g) {
    if (con_estimador) s[g] *= reinterpret_cast<const GrupoEstimador*>(a.estimador.grupos[g])->factor;
    sumas[g] = static_cast<float>(s[g]);
    // The total adds the double values, so it can differ slightly from the sum of the rounded
    // entries in sumas.
    total += s[g];
  }
  return static_cast<float>(total);
}

void pondera_filas(EstadoAjuste& e, bool autocal_activa, bool discrepancias) {
  DatosAjuste& a = e.ajuste;
  const DatosDatum& d = e.modelo.datum;
  bool refuerzo = apoyo_fijo(e) && a.conocidas.total >= 9;
  // With self-calibration inactive k is 0 and its columns stay unscaled, but the row offset below
  // still uses a.k because the array layout does not change.
  size_t k = autocal_activa ? a.k : 0;
  for (size_t o = 0; o < a.no; ++o) {
    float doble = 1.0f;
    // The mask 3 selects X and Y; a point known only in Z keeps the factor 1.
    if (refuerzo && (bits_apoyo(e, d.observaciones[o].punto) & 3u)) doble = 2.0f;
    for (int fila = 0; fila < 2; ++fila) {
      float w = a.w_foto[2 * o + fila] * doble;
      for (int j = 0; j < 6; ++j) a.der_eo[12 * o + 6 * fila + j] *= w;
      for (int j = 0; j < 3; ++j) a.der_pt[6 * o + 3 * fila + j] *= w;
      for (size_t j = 0; j < k; ++j) a.der_autocal[2 * a.k * o + a.k * fila + j] *= w;
      if (discrepancias) a.v_foto[2 * o + fila] *= w;
    }
  }
  // Only INS rows are scaled from here on; the GPS misclosures keep their raw values even when
  // discrepancias is true.
  if (!d.filas_navegacion) return;
  for (size_t j = 0; j < a.ni; ++j)
    for (int c = 0; c < 3; ++c) {
      float w = a.w_ins[3 * j + c];
      // The partials of the three components are interleaved, so component 1 owns entries 1, 4, 7
      // up to 25, nine in all.
      for (int i = c; i < 27; i += 3) a.der_ins[27 * j + i] *= w;
      if (discrepancias) a.v_ins[3 * j + c] *= w;
    }
}

}  // namespace blockadj

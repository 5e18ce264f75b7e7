// A-priori variances (varianzas.h).
#include "varianzas.h"

namespace ptransform {
namespace {

// Turns one table of precision factors into variances in place, or fills the default triple when
// there is no table. Value 1 is overwritten without being read, and any columns past the third
// stay as they are. With var_pl = 0.01 a factor of 2 becomes 0.04. A second run over the same
// table would square the variances, so each table must pass through here once.
void prepara_tabla(const TablaVarianzas& t, float var_pl, float var_alt, float defecto[3]) {
  if (!t.datos) {
    defecto[0] = var_pl;
    defecto[1] = var_pl;
    defecto[2] = var_alt;
    return;
  }
  for (int k = 0; k < 3; ++k) t.datos[k] = 1.0f;
  for (uint32_t j = 0; j < t.n; ++j) {
    // The stride is ancho, so one loop serves six-value and three-value entries. Both factors are
    // copied out first because e[0] and e[2] are overwritten below.
    float* e = t.datos + size_t(j) * t.ancho;
    const float f = e[0], g = e[2];
    e[0] = f * f * var_pl;
    e[1] = f * f * var_pl;
    e[2] = g * g * var_alt;
  }
}

}  // namespace

TablaVarianzas tabla_de(const ListaSextetos& t) {
  return t.n ? TablaVarianzas{t.datos, t.n, 6} : TablaVarianzas{nullptr, 0, 6};
}
TablaVarianzas tabla_de(const ListaTriples& t) {
  return t.n ? TablaVarianzas{t.datos, t.n, 3} : TablaVarianzas{nullptr, 0, 3};
}

const float* entrada_varianza(const TablaVarianzas& t, uint32_t indice, const float defecto[3], uint32_t* usado) {
  if (!t.datos) {
    if (usado) *usado = 0;
    return defecto;
  }
  // With n = 5, index 7 falls back to entry 0, and usado reports that 0, not the 7 asked for.
  const uint32_t i = indice < t.n ? indice : 0;
  if (usado) *usado = i;
  return t.datos + size_t(i) * t.ancho;
}

void prepara_varianzas(const TablaVarianzas& centros, const TablaVarianzas& puntos, const float var[4],
                       float def_centros[3], float def_puntos[3]) {
  prepara_tabla(centros, var[0], var[1], def_centros);
  prepara_tabla(puntos, var[2], var[3], def_puntos);
}

bool prepara_punteros(Contexto& c, bool ambos) {
  const Emparejado& e = c.e;
  c.varA = static_cast<const float**>(reserva(c, size_t(e.n) * sizeof(float*)));
  // B is built only where both files contribute their own variances; in the other cases varB stays
  // null.
  const bool con_B = ambos || (!c.fijo && !c.mismas);
  c.varB = con_B ? static_cast<const float**>(reserva(c, size_t(e.n) * sizeof(float*))) : nullptr;
  c.marca = ambos ? nullptr : static_cast<uint32_t*>(reserva(c, size_t(e.n) * sizeof(uint32_t)));
  if (!c.varA || (con_B && !c.varB) || (!ambos && !c.marca)) return false;
  const TablaVarianzas rc = tabla_de(c.ref.prec_centros), rp = tabla_de(c.ref.prec_puntos);
  const TablaVarianzas tc = tabla_de(c.trf.prec_centros), tp = tabla_de(c.trf.prec_puntos);
  const bool A_de_ref = ambos || !c.fijo;
  for (uint32_t k = 0; k < e.n; ++k) {
    const bool centro = k < e.nc;
    // Elements run centres first, then points: with nc = 3, k = 3 reads point pair 0. Each pair
    // holds the index to transform, then the reference index.
    const uint32_t* par = centro ? e.pares_centros.datos + 2 * size_t(k) : e.pares_puntos.datos + 2 * size_t(k - e.nc);
    const uint32_t i_trf = par[0], i_ref = par[1];
    uint32_t ia = 0, ib = 0;
    if (centro) {
      c.varA[k] = A_de_ref ? entrada_varianza(rc, c.ref.centros.datos[i_ref].del_lector1, c.def_centros_ref, &ia)
                           : entrada_varianza(tc, c.trf.centros.datos[i_trf].del_lector1, c.def_centros_trf, &ia);
      if (con_B) c.varB[k] = entrada_varianza(tc, c.trf.centros.datos[i_trf].del_lector1, c.def_centros_trf, &ib);
    } else {
      c.varA[k] = A_de_ref ? entrada_varianza(rp, c.ref.puntos.datos[i_ref].precision, c.def_puntos_ref, &ia)
                           : entrada_varianza(tp, c.trf.puntos.datos[i_trf].precision, c.def_puntos_trf, &ia);
      if (con_B) c.varB[k] = entrada_varianza(tp, c.trf.puntos.datos[i_trf].precision, c.def_puntos_trf, &ib);
    }
    // Marks elements that use an entry other than 0 on either side; without B, ib stays 0 and A
    // alone decides.
    if (c.marca) c.marca[k] = (ia != 0 || ib != 0) ? 1u : 0u;
  }
  return true;
}

}  // namespace ptransform

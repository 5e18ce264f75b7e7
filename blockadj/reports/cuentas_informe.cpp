// Counts of the reports (cuentas_informe.h).
#include "cuentas_informe.h"

#include "escritura_informe.h"

namespace blockadj {

// Turns the computed and total adjustment counts into eight statistics lines with their
// shortfalls, and a ray prefix array into a histogram of points by photographs. Both functions
// fill a result struct from their arguments and share no state.
LineasCuentas lineas_cuentas(const CuentasAjuste* k, uint32_t obs_imagen, const CuentasAjuste* t) {
  LineasCuentas l{};
  const uint32_t valores[8] = {k->fotos, k->puntos, k->apoyo, obs_imagen, k->grupos_gps, k->obs_gps,
                               k->grupos_ins, k->obs_ins};
  // The lines for GPS and INS sets depend on the total observations, not on the set counts.
  const bool presentes[8] = {true, true, t->apoyo != 0, true, t->obs_gps != 0, t->obs_gps != 0,
                             t->obs_ins != 0, t->obs_ins != 0};
  for (int i = 0; i < 8; ++i) {
    l.valor[i] = valores[i];
    l.presente[i] = presentes[i];
  }
  const uint32_t calc[7] = {k->fotos, k->puntos, k->apoyo, k->grupos_gps, k->obs_gps, k->grupos_ins, k->obs_ins};
  const uint32_t tot[7] = {t->fotos, t->puntos, t->apoyo, t->grupos_gps, t->obs_gps, t->grupos_ins, t->obs_ins};
  for (int i = 0; i < 7; ++i) {
    l.difiere[i] = calc[i] != tot[i];
    l.faltan[i] = resta_sin_vuelta(tot[i], calc[i]);
    l.alguna_difiere = l.alguna_difiere || l.difiere[i];
  }
  return l;
}

Multiplicidad multiplicidad(const uint32_t* prefijo, uint32_t n) {
  Multiplicidad m{};
  for (uint32_t p = 0; p < n; ++p) {
    // A point's list ends in a marker entry, hence the minus one: prefixes 4 and 7 mean 2 rays.
    uint32_t k = prefijo[p + 1] - prefijo[p] - 1;
    ++m.bins[k < 20 ? k : 20];
  }
  m.ultima = 19;
  if (m.bins[20] == 0)
    while (m.ultima > 0 && m.bins[m.ultima] == 0) --m.ultima;
  return m;
}

}  // namespace blockadj

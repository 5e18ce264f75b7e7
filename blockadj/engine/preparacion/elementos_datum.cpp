// Datum elements (elementos_datum.h).
#include "preparacion/elementos_datum.h"

#include "estado_modelo.h"

namespace blockadj {
namespace {

// Raises the counts Z, X, Y in that order as the rule says; returns the mask.
uint32_t rellena(ConteoDatum& c) {
  // Counts 2, 2, 2 add up to 6, and the loop below raises only counts of 0 or 1, so the seventh
  // component is taken in Z here.
  if (c.X == 2 && c.Y == 2 && c.Z == 2) {
    c.Z = 3;
    ++c.total;
    return 4;
  }
  uint32_t mascara = 0;
  uint32_t* cuentas[3] = {&c.Z, &c.X, &c.Y};
  const uint32_t bits[3] = {4, 1, 2};
  for (int i = 0; i < 3; ++i) {
    uint32_t& v = *cuentas[i];
    // Read afresh on each pass, so they include the raises of the earlier passes. From 0, 0, 0 a
    // first call gives 1, 1, 1 with mask 7, and a second gives 2, 2, 2 with total 6.
    uint32_t o1 = *cuentas[(i + 1) % 3], o2 = *cuentas[(i + 2) % 3];
    if (v == 0 || (v == 1 && !(o1 >= 2 && o2 >= 2 && c.total >= 7))) {
      ++v;
      ++c.total;
      mascara |= bits[i];
    }
  }
  return mascara;
}

uint32_t bits(uint32_t m) { return (m & 1) + ((m >> 1) & 1) + ((m >> 2) & 1); }

// The complement keeps point 0 apart from photograph 0: it becomes -1, and a second complement
// gives the index back.
int32_t punto(uint32_t i) { return static_cast<int32_t>(~i); }

}  // namespace

bool datum_completo(const ConteoDatum& c) {
  uint32_t dos = (c.X >= 2) + (c.Y >= 2) + (c.Z >= 2);
  return c.X > 0 && c.Y > 0 && c.Z > 0 && c.total >= 7 && dos >= 2;
}

void elige_elementos_datum(ConteoDatum& c, const CandidatosDatum& k, ElementoDatum e[3], uint32_t* fijas_fotos,
                           uint32_t* fijas_puntos) {
  for (int i = 0; i < 3; ++i) e[i] = ElementoDatum{};
  if (datum_completo(c)) return;
  // With GPS/INS sets in the block, a photograph whose GPS observation has type 0 is no candidate,
  // since its position already counts as known.
  auto apta = [&](uint32_t i) { return k.foto_computada[i] && (!k.con_conjuntos || k.foto_libre[i]); };
  auto aplica = [&](ElementoDatum& el) {
    el.mascara = rellena(c);
    if (el.elemento >= 0)
      *fijas_fotos += bits(el.mascara);
    else
      *fijas_puntos += bits(el.mascara);
  };
  auto primer_punto = [&](uint32_t desde) {
    for (uint32_t i = desde; i < k.n_puntos; ++i)
      if (k.punto_libre[i]) return i;
    return kNinguno;
  };
  auto ultimo_punto = [&]() {
    for (uint32_t i = k.n_puntos; i-- > 0;)
      if (k.punto_libre[i]) return i;
    return kNinguno;
  };
  // a, b. First element.
  uint32_t f1 = kNinguno;
  for (uint32_t i = 0; i < k.n_fotos && f1 == kNinguno; ++i)
    if (apta(i)) f1 = i;
  if (f1 != kNinguno) {
    e[0].elemento = static_cast<int32_t>(f1);
  } else {
    uint32_t p = primer_punto(0);
    if (p == kNinguno) return;  // nothing qualifies: no element
    e[0].elemento = punto(p);
  }
  aplica(e[0]);
  // c. Second element.
  if (!datum_completo(c)) {
    uint32_t f2 = kNinguno;
    if (!k.con_conjuntos) {
      // Only the last computed photograph is tried. If it is the first element itself, f2 stays
      // empty and a point is taken instead.
      for (uint32_t i = k.n_fotos; i-- > 0;)
        if (k.foto_computada[i]) {
          if (i != f1) f2 = i;
          break;
        }
    } else if (f1 != kNinguno) {
      for (uint32_t i = f1 + 1; i < k.n_fotos && f2 == kNinguno; ++i)
        if (apta(i)) f2 = i;
    }
    if (f2 != kNinguno) {
      e[1].elemento = static_cast<int32_t>(f2);
      aplica(e[1]);
    } else {
      uint32_t p = ultimo_punto();
      if (p != kNinguno) {
        e[1].elemento = punto(p);
        aplica(e[1]);
      }
    }
  }
  // d. Third element: one point component.
  if (c.total < 7) {
    // When the first element is a point, the search starts just after it.
    uint32_t desde = e[0].elemento >= 0 ? 0 : ~static_cast<uint32_t>(e[0].elemento) + 1;
    uint32_t p = primer_punto(desde);
    if (p != kNinguno) {
      e[2].elemento = punto(p);
      // Z is preferred until its count reaches 3, then X, then Y: counts 2, 2, 2 give mask 4.
      e[2].mascara = c.Z < 3 ? 4u : c.X < 3 ? 1u : 2u;
      *fijas_puntos += 1;
    }
  }
}

}  // namespace blockadj

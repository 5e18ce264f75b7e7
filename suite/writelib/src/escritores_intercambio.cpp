// Exchange files for stereo plotting (escritores_intercambio.h; formats:
// docs/formats/intercambio.md).
#include "escritores_intercambio.h"

#include <charconv>

#include "BV2D3D.h"
#include "BVcrt.h"

namespace {

// Ends the index lists, the strip table and the pair lists alike; no lengths are passed for them.
constexpr uint32_t kFinLista = 0xFFFFFFFFu;
// Top bit of a pair's tipo; the low seven bits hold the kind.
constexpr uint32_t kBitOrden = 0x80;
constexpr uint32_t kLimites[4] = {1, 2, 4, 5};  // highest kind written per class limit index


// Sets the whole number mode on each call, so the result does not depend on what was written to
// the stream before.
void fijo(FlujoSalida* s, double v, uint32_t decimales) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = decimales;
  towrite8_double(s, v);
}

// The "?" keeps the field present when the name is null, so the later columns of a row do not
// shift. An empty name is written as it is.
void texto(FlujoSalida* s, const char* t) { towrite8_string(s, t != nullptr ? t : "?"); }

// Blanks go only between the values. The caller writes whatever separates the group from its
// neighbours.
void exactos(FlujoSalida* s, const double* v, int n) {
  for (int k = 0; k < n; ++k) {
    if (k) towrite8_string(s, " ");
    towrite8_double_exact(s, v[k]);
  }
}

void fijos(FlujoSalida* s, const double* v, int n, uint32_t decimales) {
  for (int k = 0; k < n; ++k) {
    if (k) towrite8_string(s, " ");
    fijo(s, v[k], decimales);
  }
}

// X, Y, Z, then the three rows of the matrix, each on its line.
void centro_exacto(FlujoSalida* s, const double c[12]) {
  for (int f = 0; f < 4; ++f) {
    // The twelve values lie in one run: the centre at offset 0 and the matrix rows at 3, 6 and 9.
    exactos(s, c + 3 * f, 3);
    towrite8_string(s, "\n");
  }
}

// omega, phi, kappa of R (ground to image) times the factor.
void angulos(FlujoSalida* s, const double R[9], double factor, uint32_t decimales) {
  double a[3];
  Gmatriz_ωφκ_seg(a, R);
  // The scaling works on the local array, so the caller's matrix is left alone.
  for (double& v : a) v *= factor;
  fijos(s, a, 3, decimales);
}

// Takes the name through the centre's photo, unlike escribe_imaster_ext and escribe_vexo_abs,
// which read nombre.nombre directly. The centres of the pair list must therefore have foto set to
// a photo or to null; null ends up as "?".
const char* nombre_foto(const RegistroCentro& c) {
  return c.nombre.foto != nullptr ? c.nombre.foto->nombre.nombre : nullptr;
}

}  // namespace

BV_EXPORT int32_t escribe_imaster_ext(const char16_t* ruta, const RegistroCentro* centro) {
  SalidaSegura s;
  // toclose_safe is called after a failed open too, and its return value is the result in both
  // cases. The other writers of exchange files follow the same pattern.
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  if (centro != nullptr) {
    texto(&s.flujo, centro->nombre.nombre);
    towrite8_string(&s.flujo, "\n");
    // Reads twelve doubles starting at X, so it depends on X, Y, Z and R lying one after the other
    // in RegistroCentro. A field put between them would break the output.
    centro_exacto(&s.flujo, &centro->X);
  }
  return toclose_safe(&s);
}

// Writes the strips of one or two families, then the pairs. Strips and pairs hold indices into
// centros, and the names are looked up only while writing. A null table leaves out its rows, but
// the "-pares" heading is written in any case.
BV_EXPORT int32_t escribe_imaster_pairlist(const char16_t* ruta, const RegistroCentro* centros, uint32_t n,
                                           const ParLista* pares, const uint32_t* inicios,
                                           uint32_t familia_principal, const uint32_t* lista,
                                           const PasadaLista* pasadas, uint32_t familias, uint32_t limite,
                                           uint32_t con_tipos) {
  SalidaSegura s;
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  // An index above 3 is taken as 3, so a limit of 9 allows kinds up to 5 and does not read past
  // the table.
  const uint32_t maximo = kLimites[limite > 3 ? 3 : limite];
  for (uint32_t familia = 0; familia < (familias >= 2 ? 2u : 1u) && pasadas != nullptr && lista != nullptr;
       ++familia) {
    // The secondary family runs along the other axis: with familia_principal 0 the main strips get
    // "x" and the secondary ones "y". The subtraction needs familia_principal to be 0 or 1.
    uint32_t eje = familia == 0 ? familia_principal : 1 - familia_principal;
    towrite8_many_strings(f, familia == 0 ? "-pasadas " : "-pasadas_secundarias ", eje == 0 ? "x" : "y", "\n",
                          nullptr);
    for (const PasadaLista* p = pasadas; p->inicio != kFinLista; ++p) {
      // The table is walked once per family, which groups the strips under their heading whatever
      // their order in the table.
      if ((p->familia & 1) != familia) continue;
      // A strip stores only its start; its end is found by running to the next kFinLista in lista.
      uint32_t fin = p->inicio;
      while (lista[fin] != kFinLista) ++fin;
      for (uint32_t k = 0; k < fin - p->inicio; ++k) {
        // A reversed strip is read from its end. With inicio 4 and fin 7 the entries 6, 5, 4 are
        // written in that order.
        uint32_t i = p->invertida ? lista[fin - 1 - k] : lista[p->inicio + k];
        if (k) towrite8_string(f, " ");
        // An index outside centros still takes its place in the strip as "?".
        texto(f, i < n ? nombre_foto(centros[i]) : nullptr);
      }
      towrite8_string(f, "\n");
    }
  }
  towrite8_string(f, "-pares\n");
  for (uint32_t i = 0; i < n && pares != nullptr && inicios != nullptr; ++i) {
    // inicios[i] is where the partners of photo i begin in pares, and the run ends at an entry
    // whose pareja is kFinLista. A photo without partners needs such an entry as well.
    for (uint32_t k = inicios[i]; pares[k].pareja != kFinLista; ++k) {
      // For example 0x82 is kind 2 with the order bit set.
      uint32_t j = pares[k].pareja, tipo = pares[k].tipo & 0x7F;
      // Pairs with an unknown partner or a kind above the limit are dropped whole, not written
      // with "?" as in the strips.
      if (j >= n || tipo > maximo) continue;
      bool cambia = (pares[k].tipo & kBitOrden) != 0;
      // With the order bit set the partner j goes first, otherwise photo i does.
      texto(f, nombre_foto(centros[cambia ? j : i]));
      towrite8_string(f, " ");
      texto(f, nombre_foto(centros[cambia ? i : j]));
      if (con_tipos) {
        towrite8_string(f, " ");
        // The kind goes out without the order bit, which the order of the two names already
        // expresses.
        towrite8_uint(f, tipo);
      }
      towrite8_string(f, "\n");
    }
  }
  return toclose_safe(&s);
}

BV_EXPORT int32_t escribe_imaster_rel(const char16_t* ruta, const char* nombre1, const char* nombre2,
                                      const double centro1[12], const double ejes1[12], const double centro2[12],
                                      const double ejes2[12]) {
  SalidaSegura s;
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  const char* nombres[2] = {nombre1, nombre2};
  const double* c[2] = {centro1, centro2};
  const double* e[2] = {ejes1, ejes2};
  // Each photo takes nine lines: its name, then four for centroN and four for ejesN, both as a
  // point followed by a matrix.
  for (int k = 0; k < 2; ++k) {
    texto(f, nombres[k]);
    towrite8_string(f, "\n");
    centro_exacto(f, c[k]);
    centro_exacto(f, e[k]);
  }
  return toclose_safe(&s);
}

// Writes the left and right orientation and, for each point, its image coordinates in both photos
// and its model coordinates. All of the arrays must cover n points: pares holds two entries per
// point, modelo three. A null nombres is allowed and gives "?" on each row.
BV_EXPORT int32_t escribe_vexo_rel(const char16_t* ruta, const double izquierda[12], const double derecha[12],
                                   double c_izquierda, const double* modelo, uint32_t n,
                                   const ObservacionImagen* obs_izq, const ObservacionImagen* obs_der,
                                   const uint32_t* tabla_izq, const uint32_t* tabla_der, const uint32_t* pares,
                                   uint32_t, double factor_angulo, uint32_t decimales_angulo, float valor1,
                                   float valor2, const char* nombre_fichero, const char* const* nombres) {
  SalidaSegura s;
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  // From here each section starts with its own line break, which ends the values of the section
  // before it.
  towrite8_many_strings(f, "# ", nombre_fichero != nullptr ? nombre_fichero : "", "\n-c ", nullptr);
  towrite8_double_exact(f, c_izquierda);
  const double* fotos[2] = {izquierda, derecha};
  for (int k = 0; k < 2; ++k) {
    towrite8_string(f, k == 0 ? "\n-izquierda " : "\n-derecha ");
    exactos(f, fotos[k], 3);
    towrite8_string(f, " ");
    // The matrix begins after the three coordinates of the centre.
    angulos(f, fotos[k] + 3, factor_angulo, decimales_angulo);
  }
  towrite8_string(f, "\n-valores ");
  towrite8_float_exact(f, valor1);
  towrite8_string(f, " ");
  towrite8_float_exact(f, valor2);
  towrite8_string(f, "\n-puntos ");
  towrite8_uint(f, n);
  towrite8_string(f, "\n");
  for (uint32_t k = 0; k < n; ++k) {
    // Two steps lead to the observation: the pares entry selects a row of four in the table, and
    // the fourth column of that row is the index in the observations. An entry of 5 reads
    // tabla_izq[23]. The size_t keeps the product from wrapping at 32 bits.
    const ObservacionImagen& a = obs_izq[tabla_izq[4 * size_t{pares[2 * k]} + 3]];
    const ObservacionImagen& b = obs_der[tabla_der[4 * size_t{pares[2 * k + 1]} + 3]];
    texto(f, nombres != nullptr ? nombres[k] : nullptr);
    // Left x and y, right x and y, then the model's three coordinates, all written exactly.
    const double v[7] = {a.x, a.y, b.x, b.y, modelo[3 * k], modelo[3 * k + 1], modelo[3 * k + 2]};
    towrite8_string(f, " ");
    exactos(f, v, 7);
    towrite8_string(f, "\n");
  }
  return toclose_safe(&s);
}

BV_EXPORT int32_t escribe_vexo_abs(const char16_t* ruta, const RegistroCentro* izquierda,
                                   const RegistroCentro* derecha, double escala, const double* modelo,
                                   const RegistroPunto* puntos, uint32_t n, uint32_t decimales, uint32_t,
                                   uint32_t decimales_matriz, double factor_angulo, uint32_t decimales_angulo,
                                   const char* nombre_fichero) {
  SalidaSegura s;
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  // No line break here, because "\n-izquierda " brings it.
  towrite8_many_strings(f, "# ", nombre_fichero != nullptr ? nombre_fichero : "", nullptr);
  // Both centres are dereferenced without a test, so neither may be null.
  const RegistroCentro* c[2] = {izquierda, derecha};
  for (int k = 0; k < 2; ++k) {
    towrite8_string(f, k == 0 ? "\n-izquierda " : "\n-derecha ");
    texto(f, c[k]->nombre.nombre);
    towrite8_string(f, " ");
    fijos(f, &c[k]->X, 3, decimales);
    towrite8_string(f, " ");
    angulos(f, c[k]->R, factor_angulo, decimales_angulo);
    // The same rotation again as a matrix, one row per line, with its own number of decimals.
    for (int fila = 0; fila < 3; ++fila) {
      towrite8_string(f, "\n");
      fijos(f, c[k]->R + 3 * fila, 3, decimales_matriz);
    }
  }
  towrite8_string(f, "\n-escala ");
  towrite8_double_exact(f, escala);
  towrite8_string(f, "\n-puntos ");
  towrite8_uint(f, n);
  towrite8_string(f, "\n");
  for (uint32_t k = 0; k < n; ++k) {
    texto(f, puntos[k].nombre.nombre);
    towrite8_string(f, " ");
    // modelo and puntos run in parallel: point k owns modelo[3k] to modelo[3k + 2]. Model
    // coordinates are written exactly, ground coordinates with the decimals asked for.
    exactos(f, modelo + 3 * size_t{k}, 3);
    towrite8_string(f, " ");
    fijos(f, &puntos[k].X, 3, decimales);
    towrite8_string(f, "\n");
  }
  return toclose_safe(&s);
}

BV_EXPORT int32_t escribe_Vexo_abs2(const char16_t* ruta, const Sistema* sistema_par, const double pose[12],
                                    double escala, const double* modelo, const RegistroPunto* puntos_par,
                                    const RegistroPunto* puntos, uint32_t n, uint32_t decimales, uint32_t,
                                    double, const char* nombre_fichero) {
  SalidaSegura s;
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  towrite8_many_strings(f, "# ", nombre_fichero != nullptr ? nombre_fichero : "", "\n-sistema ", nullptr);
  // Without a system the line still has its three values, all zero.
  towrite8_uint(f, sistema_par != nullptr ? sistema_par->tipo : 0);
  towrite8_string(f, " ");
  const double origen[2] = {sistema_par != nullptr ? sistema_par->X0 : 0, sistema_par != nullptr ? sistema_par->Y0 : 0};
  exactos(f, origen, 2);
  towrite8_string(f, "\n-pose\n");
  centro_exacto(f, pose);
  // No leading line break, unlike in escribe_vexo_abs, because centro_exacto has already ended its
  // last line.
  towrite8_string(f, "-escala ");
  towrite8_double_exact(f, escala);
  towrite8_string(f, "\n-puntos ");
  towrite8_uint(f, n);
  towrite8_string(f, "\n");
  for (uint32_t k = 0; k < n; ++k) {
    texto(f, puntos[k].nombre.nombre);
    towrite8_string(f, " ");
    exactos(f, modelo + 3 * size_t{k}, 3);
    towrite8_string(f, " ");
    // Each row gives the same point three times: in the model, in puntos_par and in puntos. The
    // three arrays must share one order, as only the names of puntos are written.
    exactos(f, &puntos_par[k].X, 3);
    towrite8_string(f, " ");
    fijos(f, &puntos[k].X, 3, decimales);
    towrite8_string(f, "\n");
  }
  return toclose_safe(&s);
}

BV_EXPORT int32_t escribe_patb_mod(const char16_t* ruta, const double izquierda[12], const double derecha[12],
                                   const char* nombre_izq, const char* nombre_der, const RegistroPunto* puntos,
                                   uint32_t n, uint32_t) {
  SalidaSegura s;
  if (toopen_safe(&s, ruta) != 0) return toclose_safe(&s);
  FlujoSalida* f = &s.flujo;
  towrite8_string(f, "-modelo ");
  texto(f, nombre_izq);
  towrite8_string(f, " ");
  texto(f, nombre_der);
  towrite8_string(f, "\n-centros\n");
  // Only the first three of the twelve values are used; the rotations do not go into this file.
  exactos(f, izquierda, 3);
  towrite8_string(f, "\n");
  exactos(f, derecha, 3);
  towrite8_string(f, "\n-puntos\n");
  for (uint32_t k = 0; k < n; ++k) {
    texto(f, puntos[k].nombre.nombre);
    towrite8_string(f, " ");
    exactos(f, &puntos[k].X, 3);
    towrite8_string(f, "\n");
  }
  return toclose_safe(&s);
}

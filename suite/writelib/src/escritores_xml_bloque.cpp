// XML elements of a block adjustment's orientation file (escritores_xml_bloque.h).
#include "escritores_xml_bloque.h"

#include "BVcrt.h"
#include "texto_xml.h"

using writelib::texto_atributo_xml;

namespace {

// Ends both the strip table and each index list in xml_pasadas.
constexpr uint32_t kFin = 0xFFFFFFFFu;
// A set whose type has this value counts as having no such sensor, even with its flag set.
constexpr uint8_t kTipoNinguno = 0xFF;

// Stays in force for all numbers that follow, so writers that change it for a few values set it
// back afterwards.
void decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = d;
}

void atributo(FlujoSalida* s, const char* nombre, double v) {
  towrite8_many_strings(s, " ", nombre, "=\"", nullptr);
  towrite8_double(s, v);
  towrite8_string(s, "\"");
}

void atributo_uint(FlujoSalida* s, const char* nombre, uint32_t v) {
  towrite8_many_strings(s, " ", nombre, "=\"", nullptr);
  towrite8_uint(s, v);
  towrite8_string(s, "\"");
}

// Names pass through the escaper because they come from the data and may hold characters with a
// meaning in XML.
void atributo_nombre(FlujoSalida* s, const char* nombre) {
  towrite8_string(s, " name=\"");
  texto_atributo_xml(s, nombre);
  towrite8_string(s, "\"");
}

// Writes the three values with the decimals currently set on the stream; xml_par_grupos changes
// them before the call where it needs more.
void tres(FlujoSalida* s, const char* elemento, const double v[3], const char* const nombres[3]) {
  towrite8_many_strings(s, "\t\t<", elemento, nullptr);
  for (int k = 0; k < 3; ++k) atributo(s, nombres[k], v[k]);
  towrite8_string(s, "/>\n");
}

const char* const kXYZ[3] = {"x", "y", "z"};
const char* const kAngulos[3] = {"omega", "phi", "kappa"};
const char* const kMatriz[9] = {"r00", "r01", "r02", "r10", "r11", "r12", "r20", "r21", "r22"};

// For centres whose name hangs on their photo. Epoch records carry theirs in nombre.nombre instead
// and do not go through here.
const char* nombre_foto(const RegistroCentro& c) { return c.nombre.foto != nullptr ? c.nombre.foto->nombre.nombre : nullptr; }

// Shared by photos and epochs. A photo passes a null epoca and gets no epoch attribute. modelo, if
// given, points to the three values of this one centre.
void centro(FlujoSalida* s, const RegistroCentro& c, const char* nombre, const char* epoca, uint32_t dec_xy,
            uint32_t dec_z, uint32_t dec_matriz, const double* modelo) {
  towrite8_string(s, "\t<Centre");
  atributo_nombre(s, nombre);
  // Written without escaping, as the callers pass only fixed words.
  if (epoca != nullptr) towrite8_many_strings(s, " epoch=\"", epoca, "\"", nullptr);
  decimales(s, dec_xy);
  atributo(s, "x", c.X);
  atributo(s, "y", c.Y);
  decimales(s, dec_z);
  atributo(s, "z", c.Z);
  decimales(s, dec_matriz);
  for (int k = 0; k < 9; ++k) atributo(s, kMatriz[k], c.R[k]);
  if (modelo != nullptr) {
    // The model coordinates return to the decimals of the ground ones after the matrix.
    decimales(s, dec_xy);
    atributo(s, "mx", modelo[0]);
    atributo(s, "my", modelo[1]);
    decimales(s, dec_z);
    atributo(s, "mz", modelo[2]);
  }
  towrite8_string(s, "/>\n");
}

}  // namespace

BV_EXPORT void xml_ficheros(FlujoSalida* s, const char* autocalibracion) {
  if (flujo_ausente(s)) return;
  towrite8_string(s, "<Files>\n");
  // Without a name, null or empty, the Files element is still written, but with nothing inside.
  if (autocalibracion != nullptr && autocalibracion[0] != 0) {
    towrite8_string(s, "\t<SelfCalibration");
    atributo_nombre(s, autocalibracion);
    towrite8_string(s, " />\n");
  }
  towrite8_string(s, "</Files>\n");
}

// modelo, if present, holds three values per record: first those of the n centres, then those of
// the m epochs.
BV_EXPORT void xml_centros(FlujoSalida* s, const RegistroCentro* centros, uint32_t n, const RegistroCentro* epocas,
                           uint32_t m, uint32_t dec_xy, uint32_t dec_z, uint32_t dec_matriz, const double* modelo) {
  if (flujo_ausente(s)) return;
  towrite8_string(s, "<ProjectionCentres>\n");
  for (uint32_t i = 0; i < n && centros != nullptr; ++i) {
    // A centre without marks is left out but keeps its place in the count, so modelo + 3 * i still
    // belongs to centre i.
    if (centros[i].marcas == 0) continue;
    centro(s, centros[i], nombre_foto(centros[i]), nullptr, dec_xy, dec_z, dec_matriz,
           modelo != nullptr ? modelo + 3 * size_t{i} : nullptr);
  }
  // The epochs' model values begin after those of all n centres, skipped ones included: with n = 4
  // the epoch k = 1 reads from modelo[15]. An estado of 1 means "interpolated", any other
  // "extrapolated".
  for (uint32_t k = 0; k < m && epocas != nullptr; ++k)
    centro(s, epocas[k], epocas[k].nombre.nombre, epocas[k].estado == 1 ? "interpolated" : "extrapolated", dec_xy,
           dec_z, dec_matriz, modelo != nullptr ? modelo + 3 * (size_t{n} + k) : nullptr);
  towrite8_string(s, "</ProjectionCentres>\n");
  // The last centre leaves the matrix or height decimals set, so the stream is put back to dec_xy
  // for the caller.
  decimales(s, dec_xy);
}

BV_EXPORT void xml_puntos(FlujoSalida* s, const RegistroPunto* puntos, uint32_t n, const uint32_t* orden,
                          uint32_t dec_xy, uint32_t dec_z) {
  if (flujo_ausente(s)) return;
  towrite8_string(s, "<Points>\n");
  for (uint32_t i = 0; i < n && puntos != nullptr; ++i) {
    // orden, if given, sets the sequence; its entries must be valid indices of puntos. Points of
    // type 0 are then passed over.
    const RegistroPunto& p = puntos[orden != nullptr ? orden[i] : i];
    if (p.tipo == 0) continue;
    towrite8_string(s, "\t<Point");
    atributo_nombre(s, p.nombre.nombre);
    decimales(s, dec_xy);
    atributo(s, "x", p.X);
    atributo(s, "y", p.Y);
    decimales(s, dec_z);
    atributo(s, "z", p.Z);
    towrite8_string(s, "/>\n");
  }
  towrite8_string(s, "</Points>\n");
  decimales(s, dec_xy);
}

// The sets share one observation array in consecutive runs. fines[k] is the end of run k, one past
// its last entry, and the start is the end of the run before. With fines {3, 7} the first set has
// observations 0 to 2 and the second 3 to 6.
BV_EXPORT void xml_par_grupos(FlujoSalida* s, const GrupoNAV* sets, uint32_t n, const uint32_t* fines,
                              const ObservacionGPS* obs, uint32_t dec) {
  if (flujo_ausente(s)) return;
  towrite8_string(s, "<NavigationSets>\n");
  uint32_t desde = 0;
  for (uint32_t k = 0; k < n && sets != nullptr; ++k) {
    const GrupoNAV& g = sets[k];
    // Without fines each run is empty, and the sets are written with 0 observations.
    uint32_t hasta = fines != nullptr ? fines[k] : desde;
    towrite8_string(s, "\t<Set");
    if (g.nombre.nombre != nullptr) {
      atributo_nombre(s, g.nombre.nombre);
    } else {
      // A set without a name is numbered from 1 by its position.
      towrite8_string(s, " name=\"set ");
      towrite8_uint(s, k + 1);
      towrite8_string(s, "\"");
    }
    // Only a run that is not empty has a first and a last observation; hasta - 1 would otherwise
    // point outside it.
    if (obs != nullptr && hasta > desde) {
      towrite8_string(s, " first=\"");
      texto_atributo_xml(s, obs[desde].nombre.nombre);
      towrite8_string(s, "\" last=\"");
      texto_atributo_xml(s, obs[hasta - 1].nombre.nombre);
      towrite8_string(s, "\"");
    }
    // The test comes before the subtraction because an end below the start would wrap to a huge
    // unsigned count.
    atributo_uint(s, "observations", hasta >= desde ? hasta - desde : 0);
    bool gps = g.con_gps && g.tipo_gps != kTipoNinguno, ins = g.con_ins && g.tipo_ins != kTipoNinguno;
    if (gps) atributo_uint(s, "gps", g.tipo_gps);
    if (ins) atributo_uint(s, "ins", g.tipo_ins);
    decimales(s, dec);
    atributo(s, "t0", g.t0);
    towrite8_string(s, ">\n");
    if (gps) {
      tres(s, "AntennaOffset", g.antena, kXYZ);
      // The types build on each other: 0 gives only the antenna offset, 1 adds the shift and 2 or
      // more the drift as well.
      if (g.tipo_gps >= 1) tres(s, "Shift", g.desplazamiento, kXYZ);
      if (g.tipo_gps >= 2) {
        // The drift gets two more decimals than the lengths, at most 40: dec 3 gives 5, dec 39
        // gives 40. The line after it goes back to dec.
        decimales(s, dec + 2 > 40 ? 40 : dec + 2);
        tres(s, "Drift", g.deriva, kXYZ);
        decimales(s, dec);
      }
    }
    // An INS of type 0 appears only as the attribute of the set; the mounting needs type 1 and the
    // attitude drift type 2.
    if (ins && g.tipo_ins >= 1) {
      // Matrix entries and attitude drifts are small numbers, so they get ten decimals whatever
      // dec is.
      decimales(s, 10);
      towrite8_string(s, "\t\t<Mounting");
      for (int e = 0; e < 9; ++e) atributo(s, kMatriz[e], g.montaje[e]);
      towrite8_string(s, "/>\n");
      if (g.tipo_ins >= 2) tres(s, "AttitudeDrift", g.deriva_ins, kAngulos);
      decimales(s, dec);
    }
    towrite8_string(s, "\t</Set>\n");
    // The next run starts here, so no path through the loop may skip this line.
    desde = hasta;
  }
  towrite8_string(s, "</NavigationSets>\n");
}

BV_EXPORT void xml_pasadas(FlujoSalida* s, const uint32_t* lista, const uint32_t* tabla,
                           uint32_t familia_principal, uint32_t limite, const RegistroCentro* centros, uint32_t n) {
  if (flujo_ausente(s)) return;
  towrite8_string(s, "<Strips>\n");
  // Each strip is three numbers: its start in lista, its family and whether it is reversed. The
  // table ends where a start is kFin.
  for (const uint32_t* e = tabla; e != nullptr && lista != nullptr && e[0] != kFin; e += 3) {
    uint32_t familia = e[1] & 1;
    // Secondary strips are written only from a limit of 2 upwards.
    if (familia == 1 && limite < 2) continue;
    // The secondary family takes the other axis, which requires familia_principal to be 0 or 1.
    uint32_t eje = familia == 0 ? familia_principal : 1 - familia_principal;
    towrite8_many_strings(s, "\t<Strip family=\"", familia == 0 ? "main" : "secondary", "\" axis=\"",
                          eje == 0 ? "x" : "y", "\"", nullptr);
    atributo_uint(s, "reversed", e[2] != 0 ? 1 : 0);
    towrite8_string(s, ">\n");
    uint32_t fin = e[0];
    while (lista[fin] != kFin) ++fin;
    for (uint32_t k = 0; k < fin - e[0]; ++k) {
      // A reversed strip is read from its last entry back to its start, so the photos appear in
      // the order given by the attribute.
      uint32_t i = e[2] ? lista[fin - 1 - k] : lista[e[0] + k];
      // An index outside centros is dropped here, whereas the pair list keeps its place with "?".
      if (i >= n) continue;
      towrite8_string(s, "\t\t<Photo");
      atributo_nombre(s, nombre_foto(centros[i]));
      towrite8_string(s, "/>\n");
    }
    towrite8_string(s, "\t</Strip>\n");
  }
  towrite8_string(s, "</Strips>\n");
}

// Writes one Photo per centre with its points inside, then one per epoch. The enclosing element is
// left to the caller.
BV_EXPORT void xml_centros_puntos(FlujoSalida* s, const RegistroCentro* centros, uint32_t n,
                                  const RegistroCentro* epocas, uint32_t m, const char* pool_puntos,
                                  const uint32_t* offsets_puntos) {
  if (flujo_ausente(s)) return;
  for (uint32_t i = 0; i < n && centros != nullptr; ++i) {
    // The same test as in xml_centros, so both lists name the same photos.
    if (centros[i].marcas == 0) continue;
    const Fotograma* f = centros[i].nombre.foto;
    towrite8_string(s, "\t<Photo");
    atributo_nombre(s, f != nullptr ? f->nombre.nombre : nullptr);
    towrite8_string(s, ">\n");
    // A centre without a photo still gets its element, with no points in it.
    for (uint32_t k = 0; f != nullptr && k < f->n_observaciones; ++k) {
      const ObservacionImagen& o = f->observaciones[k];
      // Only observations of type 3 count; the others of the photo are passed over.
      if (o.tipo != 3) continue;
      towrite8_string(s, "\t\t<Point");
      // The observation's point number selects an offset, and the name starts there in the pool.
      // Both arrays are needed for that, so if either is null the name is passed as null.
      atributo_nombre(s, pool_puntos != nullptr && offsets_puntos != nullptr ? pool_puntos + offsets_puntos[o.punto]
                                                                          : nullptr);
      towrite8_string(s, "/>\n");
    }
    towrite8_string(s, "\t</Photo>\n");
  }
  // Epochs have no observations of their own, so their element closes at once.
  for (uint32_t k = 0; k < m && epocas != nullptr; ++k) {
    towrite8_string(s, "\t<Photo");
    atributo_nombre(s, epocas[k].nombre.nombre);
    towrite8_many_strings(s, " epoch=\"", epocas[k].estado == 1 ? "interpolated" : "extrapolated", "\"/>\n", nullptr);
  }
}

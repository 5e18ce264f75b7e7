// Navigation order, strips and candidate stereo pairs (pasadas.h).
#include "pasadas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "BVcrt.h"
#include "orden_natural.h"
#include "pares_estereo.h"

namespace blockadj {
namespace {

// Index p is stored complemented when turned: 5 becomes 0xFFFFFFFA. This works only while indices
// stay below kVecinoVacio (0x7FFFFFFF), whose top bit is clear, so an empty slot must be tested
// for before `resuelve` or it would pass as a photograph.
constexpr uint32_t kGirado = 0x80000000u;  // a complemented (turned) neighbour has its top bit set

// A scratch block of the door, freed on every way out.
template <typename T>
struct Temporal {
  T* p = nullptr;
  // Zero elements still ask for room for one, so a null p means the allocation failed and not that
  // the list is empty. The contents are not initialised.
  explicit Temporal(size_t n) : p(static_cast<T*>(bv_malloc((n ? n : 1) * sizeof(T)))) {}
  ~Temporal() { bv_free(p); }
  Temporal(const Temporal&) = delete;
  Temporal& operator=(const Temporal&) = delete;
  T& operator[](size_t i) { return p[i]; }
  explicit operator bool() const { return p != nullptr; }
};

// The block belongs to the caller's allocator: nothing here releases it, not even when a later
// step returns false.
template <typename T>
T* reserva_n(Reservador r, size_t n) {
  return static_cast<T*>(r.reserva(r.contexto, (n ? n : 1) * sizeof(T)));
}

// The stereo kernels read 12 doubles from X on, so X, Y, Z and R must stay adjacent and in this
// order in RegistroCentro.
const double* cola(const RegistroCentro& c) { return &c.X; }
// The range test comes first, so an index read from `centro_gps` can be passed before it is known
// to name a centre.
bool calculado(const BloquePares& b, uint32_t i) { return i < b.n && b.centros[i].marcas != 0; }
const char* nombre_centro(const RegistroCentro& c) { return c.nombre.foto->nombre.nombre; }

uint32_t resuelve(uint32_t v, bool* girado) {
  *girado = (v & kGirado) != 0;
  return *girado ? ~v : v;
}

// Does slot s (0 or 1) of p link to a photograph whose slot towards p links
// back? A turned link reverses the sense at the other end.
bool mutuo(const uint32_t* t, uint32_t p, int s) {
  // Slots 0 and 1 are opposite directions. A plain link from p's slot 1 to q is answered by p in
  // q's slot 0; a turned one (~q in p's slot 1) is answered by ~p in q's slot 1, the same slot. An
  // empty slot is never mutual.
  uint32_t v = t[4 * size_t{p} + s];
  if (v == kVecinoVacio) return false;
  bool g;
  uint32_t q = resuelve(v, &g);
  int atras = g ? s : 1 - s;
  return t[4 * size_t{q} + atras] == (g ? ~p : p);
}

// Slots 2 and 3 do not count: a turned neighbour takes part in a strip only once it has been
// moved, complemented, into slot 0 or 1.
bool tiene_enlace(const uint32_t* t, uint32_t p) {
  return t[4 * size_t{p}] != kVecinoVacio || t[4 * size_t{p} + 1] != kVecinoVacio;
}

// The observation-table entries of centre i.
void observaciones_de(const BloquePares& b, uint32_t i, const uint32_t** inicio, uint32_t* n) {
  // The ends are cumulative, so the entries of i begin where those of i - 1 stop. They are handed
  // out as u32 because `empareja_identificadores` steps through 16-byte records by their first
  // u32.
  uint32_t desde = i == 0 ? 0 : b.fin_observaciones[i - 1];
  *inicio = reinterpret_cast<const uint32_t*>(b.observaciones + desde);
  *n = b.fin_observaciones[i] - desde;
}

// ---- Neighbours ---------------------------------------------------------

void vecinos_gps(const BloquePares& b, DatosPasadas* d) {
  // Links consecutive GPS/INS observations of the same set, so the order of the observations
  // decides the neighbours and no photo geometry is compared beyond each set's direction.
  uint32_t n_sets = 0;
  for (uint32_t k = 0; k < b.n_gpss; ++k) n_sets = std::max(n_sets, b.gpss[k].conjunto + 1);
  Temporal<int32_t> sentido(n_sets);  // per set: 0 not fixed yet; 1 to 4 as the direction codes
  // If this block cannot be had, the work goes on: the direction is then computed for every link,
  // and `cuenta_pasadas` counts links instead of sets.
  if (sentido) std::fill(sentido.p, sentido.p + n_sets, 0);
  for (uint32_t k = 1; k < b.n_gpss; ++k) {
    if (b.gpss[k].conjunto != b.gpss[k - 1].conjunto) continue;
    uint32_t a = b.centro_gps[k - 1], c = b.centro_gps[k];
    if (!calculado(b, a) || !calculado(b, c) || a == c) continue;
    uint32_t conj = b.gpss[k].conjunto;
    int32_t dir = sentido ? sentido[conj] : 0;
    // The first usable link of a set fixes the direction for its later links, so one set stays in
    // one neighbour table and is counted once.
    if (dir == 0) {
      const RegistroCentro& p = b.centros[a];
      const RegistroCentro& q = b.centros[c];
      const double base[3] = {q.X - p.X, q.Y - p.Y, q.Z - p.Z};
      // Rows 0 and 1 of R are the photo's x and y axes in ground coordinates, so these are the
      // base's components along them. A base with x = 3, y = 1 gives direction 1; x = -1, y = 4
      // gives direction 3.
      double x = base[0] * p.R[0] + base[1] * p.R[1] + base[2] * p.R[2];
      double y = base[0] * p.R[3] + base[1] * p.R[4] + base[2] * p.R[5];
      if (std::fabs(x) >= std::fabs(y)) {
        dir = x > 0 ? 1 : 2;
        ++d->cuenta_pasadas[0];
      } else {
        dir = y > 0 ? 3 : 4;
        ++d->cuenta_pasadas[1];
      }
      if (sentido) sentido[conj] = dir;
    }
    // Both ends are written together, which makes the link mutual unless a later link overwrites
    // one of the slots. Directions 2 and 4 swap the slots, so slot 1 points the same way along the
    // axis whichever way the set was flown.
    uint32_t* t = d->vecinos[dir <= 2 ? 0 : 1];
    if (dir == 1 || dir == 3) {
      t[4 * size_t{a} + 1] = c;
      t[4 * size_t{c}] = a;
    } else {
      t[4 * size_t{a}] = c;
      t[4 * size_t{c} + 1] = a;
    }
  }
  // A tie makes the photo x axis the main family.
  d->familia_principal = d->cuenta_pasadas[1] > d->cuenta_pasadas[0] ? 1 : 0;
}

bool vecinos_geometricos(const BloquePares& b, DatosPasadas* d) {
  for (uint32_t i = 0; i < b.n; ++i) {
    if (!calculado(b, i)) continue;
    for (uint32_t k = b.vecinos.inicio[i]; k < b.vecinos.inicio[i + 1]; ++k) {
      uint32_t j = b.vecinos.vecino[k];
      // The neighbour list is symmetric; taking only j > i classifies each pair once, and `pon`
      // then fills both ends.
      if (j <= i || !calculado(b, j)) continue;
      double s = 0;
      int32_t c = clasifica_par_estereo(cola(b.centros[i]), cola(b.centros[j]), &s);
      if (c == 0) continue;
      int eje = std::abs(c) <= 2 ? 0 : 1;
      // The y classes are folded onto the x codes, 3 to 1, 4 to 2, -3 to -1 and -4 to -2, so that
      // one switch serves both tables.
      if (eje == 1) c = c > 0 ? c - 2 : c + 2;
      // The score is the base length along the tested axis, so a smaller score means a nearer
      // neighbour.
      float puntuacion = static_cast<float>(std::fabs(s));
      uint32_t* t = d->vecinos[eje];
      float* sc = d->puntuaciones[eje];
      auto pon = [&](uint32_t p, int slot, uint32_t q) {
        size_t x = 4 * size_t{p} + slot;
        // The nearest neighbour wins a slot and a tie keeps the one found first. The score is read
        // only when the slot is taken, so its initial 0 never counts as a distance.
        if (t[x] == kVecinoVacio || puntuacion < sc[x]) {
          t[x] = q;
          sc[x] = puntuacion;
        }
      };
      // For plain pairs the two ends use opposite slots. For turned ones both use the same slot,
      // because the half turn reverses the axis at the other end. Slots 2 and 3 hold plain indices
      // at this stage.
      switch (c) {
        case 1: pon(i, 0, j), pon(j, 1, i); break;
        case 2: pon(i, 1, j), pon(j, 0, i); break;
        case -1: pon(i, 2, j), pon(j, 2, i); break;
        default: pon(i, 3, j), pon(j, 3, i); break;  // -2
      }
    }
  }
  // The family whose links share more points is the main one; each link
  // counted once, whether it is stored at one end or at both.
  uint64_t comunes[2] = {0, 0};
  // Four slots per photograph bound the number of links to store.
  Temporal<uint64_t> enlaces(4 * size_t{b.n});
  if (!enlaces) return false;
  for (int eje = 0; eje < 2; ++eje) {
    const uint32_t* t = d->vecinos[eje];
    size_t m = 0;
    for (uint32_t p = 0; p < b.n; ++p)
      for (int s = 0; s < 4; ++s) {
        uint32_t v = t[4 * size_t{p} + s];
        if (v == kVecinoVacio) continue;
        // With the smaller index on top, a link found from either end gives the same key, so
        // `unique` leaves it once. No slot is complemented yet, so v can be used directly.
        enlaces[m++] = p < v ? (uint64_t{p} << 32 | v) : (uint64_t{v} << 32 | p);
      }
    std::sort(enlaces.p, enlaces.p + m);
    m = static_cast<size_t>(std::unique(enlaces.p, enlaces.p + m) - enlaces.p);
    for (size_t k = 0; k < m; ++k) {
      const uint32_t *a, *c;
      uint32_t na, nc;
      observaciones_de(b, static_cast<uint32_t>(enlaces[k] >> 32), &a, &na);
      observaciones_de(b, static_cast<uint32_t>(enlaces[k]), &c, &nc);
      Temporal<uint32_t> pares(2 * size_t{std::min(na, nc)});
      if (!pares) return false;
      comunes[eje] += empareja_identificadores(a, na, c, nc, pares.p);
    }
  }
  d->familia_principal = comunes[1] > comunes[0] ? 1 : 0;
  // In the secondary family a turned neighbour stands for a missing or farther one.
  uint32_t sec = 1 - d->familia_principal;
  // This must follow the point count above, which reads slots as plain indices. Slot 2 competes
  // with slot 0 and slot 3 with slot 1; at equal distance the unturned neighbour stays.
  uint32_t* t = d->vecinos[sec];
  float* sc = d->puntuaciones[sec];
  for (uint32_t p = 0; p < b.n; ++p)
    for (int s = 0; s < 2; ++s) {
      size_t x = 4 * size_t{p} + s;
      uint32_t v = t[x + 2];
      if (v == kVecinoVacio) continue;
      if (t[x] == kVecinoVacio || sc[x] > sc[x + 2]) {
        t[x] = ~v;
        sc[x] = sc[x + 2];
      }
    }
  // Loose ends per family, halved: about the number of strips.
  for (int eje = 0; eje < 2; ++eje) {
    // A slot that is empty or not answered is a loose end. In a chain of three the middle
    // photograph has none and the outer two have one each: 2 / 2 = 1 strip.
    uint32_t sueltos = 0;
    for (uint32_t p = 0; p < b.n; ++p) {
      if (!tiene_enlace(d->vecinos[eje], p)) continue;
      for (int s = 0; s < 2; ++s)
        if (!mutuo(d->vecinos[eje], p, s)) ++sueltos;
    }
    d->cuenta_pasadas[eje] = sueltos / 2;
  }
  return true;
}

// ---- Strips ---------------------------------------------------------------

bool forma_pasadas(const BloquePares& b, Reservador r, DatosPasadas* d) {
  // Room: every photograph once per family, a repeated head per strip, the
  // terminators; at most one strip per photograph and family.
  size_t maximo_lista = 1 + 2 * (3 * size_t{b.n});
  d->lista = reserva_n<uint32_t>(r, maximo_lista);
  d->tabla = reserva_n<EntradaPasada>(r, 2 * size_t{b.n} + 1);
  d->posiciones = reserva_n<uint32_t>(r, 4 * size_t{b.n});
  Temporal<uint8_t> visto(b.n);
  if (!d->lista || !d->tabla || !d->posiciones || !visto) return false;
  // kFinPasada in a strip field means the photograph is in no strip of that family.
  std::fill(d->posiciones, d->posiciones + 4 * size_t{b.n}, kFinPasada);
  uint32_t n = 0;
  // The leading terminator puts the first strip at offset 1, which is where `lista_pares` starts
  // its scan.
  d->lista[n++] = kFinPasada;
  d->n_pasadas = 0;
  // Main strips are written first, so their indices are lower than the secondary ones;
  // `lista_pares` relies on this to break ties.
  for (uint32_t codigo = kFamiliaPrincipal; codigo <= kFamiliaSecundaria; ++codigo) {
    uint32_t eje = codigo == kFamiliaPrincipal ? d->familia_principal : 1 - d->familia_principal;
    const uint32_t* t = d->vecinos[eje];
    // Cleared per family, since a photograph may belong to one strip of each.
    std::fill(visto.p, visto.p + b.n, uint8_t{0});
    uint32_t ultima = kFinPasada;  // last photograph of the strip just written
    for (uint32_t p = 0; p < b.n; ++p) {
      if (!calculado(b, p) || visto[p] || !tiene_enlace(t, p)) continue;
      uint32_t v0 = t[4 * size_t{p}];
      // A strip starts where slot 0 is empty or its link is not answered. With a mutual link
      // there, the photograph is reached from another one instead.
      if (v0 != kVecinoVacio && mutuo(t, p, 0)) continue;
      EntradaPasada& e = d->tabla[d->n_pasadas];
      e.inicio = n;
      e.familia = codigo;
      e.invertida = 0;
      uint32_t posicion = 0;
      auto pon = [&](uint32_t q, bool propia) {
        uint32_t* pos = d->posiciones + 4 * size_t{q} + 2 * codigo;
        // A repeated head is recorded only if it has no position yet, while a photograph's own
        // strip overwrites what is there. The position is therefore that of its own strip
        // whichever of the two is written first.
        if (propia || pos[0] == kFinPasada) {
          pos[0] = d->n_pasadas;
          pos[1] = posicion;
        }
        d->lista[n++] = q;
        ++posicion;
      };
      if (v0 != kVecinoVacio) {
        e.familia |= kInicioNoMutuo;
        bool g;
        uint32_t cabeza = resuelve(v0, &g);
        // The unanswered neighbour is put in front of the strip, unless the strip just written
        // ended with it. The flag is set in both cases.
        if (cabeza != ultima) pon(cabeza, false);
      }
      pon(p, true);
      visto[p] = 1;
      uint32_t actual = p;
      int dir = 1;
      // Each step moves to a photograph not yet seen, so n steps are enough.
      for (uint32_t pasos = 0; pasos < b.n; ++pasos) {
        uint32_t v = t[4 * size_t{actual} + dir];
        if (v == kVecinoVacio) break;
        // Unlike the head, the target of an unanswered last link is not added; only the flag tells
        // of it.
        if (!mutuo(t, actual, dir)) {
          e.familia |= kFinalNoMutuo;
          break;
        }
        bool g;
        uint32_t q = resuelve(v, &g);
        if (visto[q]) break;
        pon(q, true);
        visto[q] = 1;
        // A turned link is stored in the same slot at both ends. Having left by slot 1 and arrived
        // at q, slot 1 of q leads back, so the walk must go on through slot 0.
        if (g) dir = 1 - dir;
        actual = q;
      }
      ultima = d->lista[n - 1];
      d->lista[n++] = kFinPasada;
      ++d->n_pasadas;
    }
  }
  d->n_lista = n;
  // The table has 2 n + 1 entries so that this end entry fits even with a strip per photograph in
  // both families.
  d->tabla[d->n_pasadas] = {kFinPasada, kFinPasada, 0};
  return true;
}

uint32_t ultimo_de(const DatosPasadas* d, uint32_t k) {
  // Relies on each strip having at least one photograph and a terminator.
  uint32_t i = d->tabla[k].inicio;
  while (d->lista[i + 1] != kFinPasada) ++i;
  return d->lista[i];
}

void direcciones_de_marcha(const BloquePares& b, DatosPasadas* d) {
  for (uint32_t codigo = kFamiliaPrincipal; codigo <= kFamiliaSecundaria; ++codigo) {
    // Sums of squares and products rather than of the bases themselves, so that strips flown in
    // opposite directions do not cancel out.
    double sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    auto base = [&](uint32_t k, double v[3]) {
      const RegistroCentro& p = b.centros[d->lista[d->tabla[k].inicio]];
      const RegistroCentro& q = b.centros[ultimo_de(d, k)];
      v[0] = p.X - q.X, v[1] = p.Y - q.Y, v[2] = p.Z - q.Z;
    };
    uint32_t total = 0;
    for (uint32_t k = 0; k < d->n_pasadas; ++k) {
      // The mask drops the kInicioNoMutuo and kFinalNoMutuo bits, which share this field.
      if ((d->tabla[k].familia & 1) != codigo) continue;
      double v[3];
      base(k, v);
      sxx += v[0] * v[0], syy += v[1] * v[1], szz += v[2] * v[2];
      sxy += v[0] * v[1], sxz += v[0] * v[2], syz += v[1] * v[2];
      ++total;
    }
    // A family without strips keeps its default direction.
    if (total == 0) continue;
    double* dir = d->direcciones[codigo];
    // Not a unit vector; the uses here and in `lista_pares` need only the sign of a product with
    // it.
    dir[0] = std::sqrt(sxx), dir[1] = std::sqrt(syy), dir[2] = std::sqrt(szz);
    // The largest component positive; the others signed by their cross sums with it.
    int mayor = dir[0] >= dir[1] ? (dir[0] >= dir[2] ? 0 : 2) : (dir[1] >= dir[2] ? 1 : 2);
    const double cruce[3][3] = {{sxx, sxy, sxz}, {sxy, syy, syz}, {sxz, syz, szz}};
    for (int c = 0; c < 3; ++c)
      if (c != mayor && cruce[mayor][c] < 0) dir[c] = -dir[c];
    uint32_t invertidas = 0;
    for (uint32_t k = 0; k < d->n_pasadas; ++k) {
      if ((d->tabla[k].familia & 1) != codigo) continue;
      double v[3];
      base(k, v);
      // The base is first minus last, so a negative product means the strip runs along `dir` in
      // its stored order.
      d->tabla[k].invertida = (v[0] * dir[0] + v[1] * dir[1] + v[2] * dir[2]) < 0 ? 1 : 0;
      invertidas += d->tabla[k].invertida;
    }
    // The direction is the one most strips run along: the minority is reversed.
    if (2 * invertidas > total) {
      for (uint32_t k = 0; k < d->n_pasadas; ++k)
        if ((d->tabla[k].familia & 1) == codigo) d->tabla[k].invertida ^= 1;
    } else {
      for (double& c : d->direcciones[codigo]) c = -c;
    }
  }
}

// Is there a model file named a-b.v3d in the folder? Names that would leave
// the folder (a separator, "." or "..") or paths that do not fit never match.
bool existe_modelo(const char16_t* carpeta, const char* a, const char* b) {
  for (const char* nombre : {a, b}) {
    if (nombre == nullptr || nombre[0] == 0 || std::strchr(nombre, '/') || std::strchr(nombre, '\\')) return false;
    if (std::strcmp(nombre, ".") == 0 || std::strcmp(nombre, "..") == 0) return false;
  }
  char16_t na[kBvRutaMax], nb[kBvRutaMax], ruta[kBvRutaMax];
  int t1 = 0, t2 = 0, t3 = 0;
  str16___str8(na, kBvRutaMax, a, &t1);
  str16___str8(nb, kBvRutaMax, b, &t2);
  // The names are appended directly to the folder, which must therefore end with its separator.
  strbuild16(ruta, kBvRutaMax, &t3, carpeta, na, u"-", nb, u".v3d", nullptr);
  if (t1 || t2 || t3) return false;
  return fileclass16(ruta) == 1;
}

void orden_de_modelos(const BloquePares& b, const char16_t* carpeta, DatosPasadas* d) {
  for (uint32_t k = 0; k < d->n_pasadas; ++k) {
    uint32_t i = d->tabla[k].inicio;
    uint32_t a = d->lista[i], c = d->lista[i + 1];
    // Only the first two photographs of a strip are probed, so a strip of one has nothing to look
    // for.
    if (c == kFinPasada) continue;
    const char* na = nombre_centro(b.centros[a]);
    const char* nc = nombre_centro(b.centros[c]);
    // A file in stored order wins when both exist; with neither, the flag from
    // `direcciones_de_marcha` stands.
    if (existe_modelo(carpeta, na, nc)) d->tabla[k].invertida = 0;
    else if (existe_modelo(carpeta, nc, na)) d->tabla[k].invertida = 1;
  }
}

// ---- Candidate pairs --------------------------------------------------------

struct Adyacencia {
  uint32_t menor, mayor;  // the two photographs
  uint32_t pasada;        // strip index
  // Positions count from the strip's start in the list, a repeated head included; they may differ
  // from `posiciones`.
  uint32_t pos_menor, pos_mayor;
};

bool lista_pares(const BloquePares& b, const OpcionesPares& o, Reservador r, DatosPasadas* d) {
  // Consecutive photographs of every strip, sorted by pair (main strips first on ties).
  size_t n_ady = 0;
  for (uint32_t i = 1; i + 1 < d->n_lista; ++i)
    if (d->lista[i] != kFinPasada && d->lista[i + 1] != kFinPasada) ++n_ady;
  Temporal<Adyacencia> ady(n_ady);
  if (!ady) return false;
  size_t m = 0;
  for (uint32_t k = 0; k < d->n_pasadas; ++k) {
    uint32_t i0 = d->tabla[k].inicio;
    for (uint32_t i = i0; d->lista[i + 1] != kFinPasada; ++i) {
      uint32_t a = d->lista[i], c = d->lista[i + 1];
      if (a == c) continue;
      Adyacencia& x = ady[m++];
      x.pasada = k;
      bool orden = a < c;
      x.menor = orden ? a : c, x.mayor = orden ? c : a;
      x.pos_menor = orden ? i - i0 : i + 1 - i0;
      x.pos_mayor = orden ? i + 1 - i0 : i - i0;
    }
  }
  // Stability keeps equal pairs in strip order, so the lower bound further down finds a
  // main-family adjacency before a secondary one.
  std::stable_sort(ady.p, ady.p + m, [](const Adyacencia& x, const Adyacencia& y) {
    return x.menor != y.menor ? x.menor < y.menor : x.mayor < y.mayor;
  });
  // Room for one end entry per photograph and each pair with j > i.
  size_t maximo = b.n;
  for (uint32_t i = 0; i < b.n; ++i)
    for (uint32_t k = b.vecinos.inicio[i]; k < b.vecinos.inicio[i + 1]; ++k)
      if (b.vecinos.vecino[k] > i) ++maximo;
  d->candidatos = reserva_n<ParCandidato>(r, maximo);
  d->inicio_candidatos = reserva_n<uint32_t>(r, size_t{b.n} + 1);
  if (!d->candidatos || !d->inicio_candidatos) return false;
  uint32_t cursor = 0;
  d->n_candidatos = 0;
  uint32_t principal = d->familia_principal;
  for (uint32_t i = 0; i < b.n; ++i) {
    d->inicio_candidatos[i] = cursor;
    if (calculado(b, i)) {
      for (uint32_t k = b.vecinos.inicio[i]; k < b.vecinos.inicio[i + 1]; ++k) {
        uint32_t j = b.vecinos.vecino[k];
        if (j <= i || !calculado(b, j)) continue;
        const Adyacencia clave{i, j, 0, 0, 0};
        const Adyacencia* x = std::lower_bound(ady.p, ady.p + m, clave, [](const Adyacencia& p, const Adyacencia& q) {
          return p.menor != q.menor ? p.menor < q.menor : p.mayor < q.mayor;
        });
        uint32_t tipo;
        bool i_primero;
        if (x != ady.p + m && x->menor == i && x->mayor == j) {
          const EntradaPasada& e = d->tabla[x->pasada];
          tipo = (e.familia & 1) == kFamiliaPrincipal ? kParVecinosPrincipal : kParVecinosSecundaria;
          // Reversal swaps left and right: with i at 3 and j at 4 in a reversed strip, i is not
          // first and the order bit is set.
          i_primero = (x->pos_menor < x->pos_mayor) != (e.invertida != 0);
        } else {
          // The threshold does not apply to strip neighbours, which are listed however few points
          // they share.
          if (b.vecinos.comunes[k] < o.min_puntos) continue;
          const uint32_t* pi = d->posiciones + 4 * size_t{i};
          const uint32_t* pj = d->posiciones + 4 * size_t{j};
          // The test against kFinPasada is needed because two photographs without a strip would
          // otherwise compare equal.
          if (pi[0] != kFinPasada && pi[0] == pj[0]) {
            tipo = kParGeometriaPrincipal;
          } else if (pi[2] != kFinPasada && pi[2] == pj[2]) {
            tipo = kParGeometriaSecundaria;
          } else {
            double s;
            int32_t c = clasifica_par_estereo(cola(b.centros[i]), cola(b.centros[j]), &s);
            if (c == 0) tipo = kParSinGeometria;
            else tipo = (std::abs(c) <= 2 ? 0u : 1u) == principal ? kParGeometriaPrincipal : kParGeometriaSecundaria;
          }
          // Pairs without stereo geometry are ordered by the main direction too.
          const double* dir = d->direcciones[tipo == kParGeometriaSecundaria ? 1 : 0];
          const RegistroCentro& p = b.centros[i];
          const RegistroCentro& q = b.centros[j];
          double sb = (q.X - p.X) * dir[0] + (q.Y - p.Y) * dir[1] + (q.Z - p.Z) * dir[2];
          // A zero or NaN projection leaves i as the left photograph.
          i_primero = !(sb < 0);
        }
        d->candidatos[cursor++] = {j, tipo | (i_primero ? 0u : kBitOrdenPar)};
        ++d->n_candidatos;
      }
    }
    // Written for photographs that are not computed as well, so each run can be read up to its end
    // entry.
    d->candidatos[cursor++] = {kFinPasada, kFinPasada};
  }
  d->inicio_candidatos[b.n] = cursor;
  return true;
}

}  // namespace

bool orden_navegacion(const RegistroCentro* centros, const uint32_t* orden_fotos, uint32_t n,
                      const RegistroCentro* epocas, uint32_t m, int32_t* salida) {
  // Inserting each epoch in turn after every entry of equal name, into the
  // photographs' sorted order, is the stable merge of the photographs with
  // the epochs sorted stably.
  Temporal<uint32_t> orden(m);
  if (!orden) return false;
  ordena_indices_nombre(epocas, m, sizeof(RegistroCentro), orden.p);
  uint32_t i = 0, k = 0, s = 0;
  while (i < n || k < m) {
    bool foto;
    if (i == n) foto = false;
    else if (k == m) foto = true;
    else foto = compara_nombres_natural(epocas[orden[k]].nombre.nombre, nombre_centro(centros[orden_fotos[i]])) >= 0;
    // The complement keeps epoch 0 (-1) apart from photograph 0. On equal names the photograph is
    // taken first.
    salida[s++] = foto ? static_cast<int32_t>(orden_fotos[i++]) : static_cast<int32_t>(~orden[k++]);
  }
  return true;
}

bool vecinos_de_incidencia(uint32_t n_centros, const uint32_t* prefijo, const IncidenciaPunto* incidencia,
                           uint32_t n_puntos, Reservador r, VecinosFotos* salida) {
  size_t total = 0;
  for (uint32_t p = 0; p < n_puntos; ++p) {
    // Each list's length includes its terminator: a length of 5 is 4 rays and 4 x 3 / 2 = 6 pairs.
    size_t k = prefijo[p + 1] - prefijo[p];
    size_t rayos = k > 0 ? k - 1 : 0;
    total += rayos * (rayos > 0 ? rayos - 1 : 0) / 2;
  }
  Temporal<uint64_t> claves(total);
  if (!claves) return false;
  size_t m = 0;
  for (uint32_t p = 0; p < n_puntos; ++p) {
    const IncidenciaPunto* l = incidencia + prefijo[p];
    for (uint32_t a = 0; l[a].observacion != 0xFFFFFFFFu; ++a)
      for (uint32_t c = a + 1; l[c].observacion != 0xFFFFFFFFu; ++c) {
        uint32_t x = l[a].centro, y = l[c].centro;
        // Two observations of a point in the same photograph make no pair.
        if (x == y || x >= n_centros || y >= n_centros || m == total) continue;
        claves[m++] = x < y ? (uint64_t{x} << 32 | y) : (uint64_t{y} << 32 | x);
      }
  }
  std::sort(claves.p, claves.p + m);
  size_t distintos = 0;
  for (size_t k = 0; k < m; ++k)
    if (k == 0 || claves[k] != claves[k - 1]) ++distintos;
  salida->inicio = reserva_n<uint32_t>(r, size_t{n_centros} + 1);
  salida->vecino = reserva_n<uint32_t>(r, 2 * distintos);
  salida->comunes = reserva_n<uint32_t>(r, 2 * distintos);
  if (!salida->inicio || !salida->vecino || !salida->comunes) return false;
  std::fill(salida->inicio, salida->inicio + n_centros + 1, 0u);
  for (size_t k = 0; k < m; ++k) {
    if (k > 0 && claves[k] == claves[k - 1]) continue;
    // Counting one place further on lets the running sum turn counts into starts. Pairs (0,1) and
    // (0,2) give 0, 2, 1, 1 and then 0, 2, 3, 4.
    ++salida->inicio[(claves[k] >> 32) + 1];
    ++salida->inicio[(claves[k] & 0xFFFFFFFFu) + 1];
  }
  for (uint32_t i = 0; i < n_centros; ++i) salida->inicio[i + 1] += salida->inicio[i];
  Temporal<uint32_t> lleno(n_centros);
  if (!lleno) return false;
  std::copy(salida->inicio, salida->inicio + n_centros, lleno.p);
  // Pairs in key order give every photograph's partners in increasing order:
  // the lower partners (as the higher end) come before the higher ones.
  for (int pasada = 0; pasada < 2; ++pasada)
    for (size_t k = 0; k < m;) {
      // Equal keys are adjacent after sorting, so the run length is the number of shared points.
      size_t f = k;
      while (f < m && claves[f] == claves[k]) ++f;
      uint32_t x = static_cast<uint32_t>(claves[k] >> 32), y = static_cast<uint32_t>(claves[k]);
      uint32_t cuenta = static_cast<uint32_t>(f - k);
      if (pasada == 0) {
        salida->vecino[lleno[y]] = x, salida->comunes[lleno[y]++] = cuenta;
      } else {
        salida->vecino[lleno[x]] = y, salida->comunes[lleno[x]++] = cuenta;
      }
      k = f;
    }
  return true;
}

// The steps depend on each other: neighbours give strips, strips give directions, and the pairs
// read all of them. After a false return `d` may be partly filled.
bool construye_pasadas(const BloquePares& b, const OpcionesPares& o, Reservador r, DatosPasadas* d) {
  *d = DatosPasadas{};
  for (int eje = 0; eje < 2; ++eje) {
    d->vecinos[eje] = reserva_n<uint32_t>(r, 4 * size_t{b.n});
    d->puntuaciones[eje] = reserva_n<float>(r, 4 * size_t{b.n});
    if (!d->vecinos[eje] || !d->puntuaciones[eje]) return false;
    std::fill(d->vecinos[eje], d->vecinos[eje] + 4 * size_t{b.n}, kVecinoVacio);
    std::fill(d->puntuaciones[eje], d->puntuaciones[eje] + 4 * size_t{b.n}, 0.0f);
  }
  // The GPS method needs exactly one observation per centre in number; otherwise the neighbours
  // come from the geometry.
  d->metodo_gps = b.n > 0 && b.n_gpss == b.n && b.gpss != nullptr ? 1 : 0;
  if (d->metodo_gps) vecinos_gps(b, d);
  else if (!vecinos_geometricos(b, d)) return false;
  if (!forma_pasadas(b, r, d)) return false;
  // With order option 0 no strip is reversed and the default directions stay. The file probe comes
  // second because it overrides the computed flags.
  if (o.orden != 0) {
    direcciones_de_marcha(b, d);
    if (o.carpeta_v3d != nullptr) orden_de_modelos(b, o.carpeta_v3d, d);
  }
  if (o.candidatos && !lista_pares(b, o, r, d)) return false;
  return true;
}

}  // namespace blockadj

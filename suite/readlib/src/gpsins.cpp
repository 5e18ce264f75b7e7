// Reader of the GPS/INS file (docs/formats/gpsins.md): sets with their types,
// groups and lever arm, and the observations of the projection centres.
// Called by the input phase of the block adjustment run.
#include <cstring>

#include "entrega.h"
#include "lector.h"
#include "rotacion.h"

namespace readlib {
namespace {

// The digits map straight to 0, 1 and 2, the two words to named constants. Any other token returns
// false and leaves v as it was.
bool tipo_nav(std::string_view t, uint8_t& v) {
  if (t == "0" || t == "1" || t == "2") {
    v = static_cast<uint8_t>(t[0] - '0');
  } else if (t == "no") {
    v = kTipoNavNinguno;
  } else if (t == "def") {
    v = kTipoNavPorDefecto;
  } else {
    return false;
  }
  return true;
}

// Two signs get the reserved values -1 and -2, so a written number may not be negative or it would
// collide with them. The upper limit is the largest int32_t, which keeps the cast exact.
bool id_grupo(std::string_view t, int32_t& v) {
  if (t == "-") {
    v = -1;
    return true;
  }
  if (t == "=") {
    v = -2;
    return true;
  }
  int64_t n = 0;
  if (!lee_entero(t, n) || n < 0 || n > 0x7FFFFFFF) return false;
  v = static_cast<int32_t>(n);
  return true;
}

const double kIdentidad[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace
}  // namespace readlib

using namespace readlib;

// Parses all lines into temporary vectors and fills the outputs at the end, so a failure at some
// line leaves the lists empty and *formato unchanged. sets, nombres_sets and tabla grow together,
// index for index, and so do obs and nombres_obs.
BV_EXPORT int32_t lee_ficherogps(const char16_t* ruta, int32_t* formato, int32_t opcion, int32_t /*constante*/,
                                 ListaGrupos* grupos, ListaObservacionesGPS* observaciones, char** pool,
                                 ListaSextetos* precisiones, ListaTablaGrupos* tabla_grupos,
                                 uint32_t* decimales2, float sigma_gps_pl, float sigma_gps_alt,
                                 float sigma_ins_wf, float sigma_ins_k) {
  if (grupos) *grupos = ListaGrupos{};
  if (observaciones) *observaciones = ListaObservacionesGPS{};
  if (pool) *pool = nullptr;
  if (precisiones) *precisiones = ListaSextetos{};
  if (tabla_grupos) *tabla_grupos = ListaTablaGrupos{};
  return ejecuta_lector(ruta, [&]() -> int32_t {
    comprueba_formato(formato);
    if (opcion != 0) throw FalloArgumento{opcion};
    if (!grupos || !observaciones || !pool || !precisiones || !tabla_grupos) throw FalloArgumento{-1};
    CadenaPuerta contenido;
    VectorPuerta<Linea> lineas;
    if (int32_t r = prepara_lineas(ruta, contenido, lineas)) return r;
    const bool marcado = es_marcado(*formato, lineas, "-conjunto");

    VectorPuerta<GrupoNAV> sets;
    VectorPuerta<std::string_view> nombres_sets;
    VectorPuerta<EntradaGrupoNAV> tabla;
    VectorPuerta<ObservacionGPS> obs;
    VectorPuerta<std::string_view> nombres_obs;
    VectorPuerta<float> prec(6, 1.0f);  // entry 0: no individual values
    double a_rad = 0;
    uint32_t dec = 0;
    const float aps[6] = {sigma_gps_pl, sigma_gps_pl, sigma_gps_alt, sigma_ins_wf, sigma_ins_wf, sigma_ins_k};

    // Opens a set with default types, identity mounting and no groups (-1). Each of the three
    // vectors must get one element here, because grupos and tabla_grupos are handed over with the
    // same count.
    auto nuevo_set = [&](const Linea& l, std::string_view nombre) {
      if (!nombre_valido(nombre)) falla(l, Motivo::kNombreInvalido, nombre);
      cuenta_cabe(l, sets.size());
      GrupoNAV g{};
      g.tipo_gps = g.tipo_ins = kTipoNavPorDefecto;
      std::memcpy(g.montaje, kIdentidad, sizeof(kIdentidad));
      sets.push_back(g);
      nombres_sets.push_back(nombre);
      tabla.push_back(EntradaGrupoNAV{-1, -1, 0, 0});
    };
    // Positions and lever arms go through here so that dec ends as the largest number of decimals
    // written: 12.5 and 3.125 give 3. Times and angles use numero directly and do not count.
    auto coordenada = [&](const Linea& l, std::string_view t) {
      double v = numero(l, t);
      uint32_t d = decimales_de(t);
      if (d > dec) dec = d;
      return v;
    };

    for (const Linea& l : lineas) {
      const auto& t = l.tokens;
      if (es_marca(t[0])) {
        if (t[0] == "-uni") {
          if (t.size() != 2) falla(l, t.size() < 2 ? Motivo::kFaltanValores : Motivo::kSobranValores);
          if (!unidad_angular(t[1], a_rad)) falla(l, Motivo::kUnidadInvalida, t[1]);
        } else if (t[0] == "-conjunto" && marcado) {
          if (t.size() < 2) falla(l, Motivo::kFaltanValores);
          nuevo_set(l, t[1]);
          GrupoNAV& g = sets.back();
          EntradaGrupoNAV& e = tabla.back();
          size_t i = 2;
          while (i < t.size()) {
            std::string_view k = t[i];
            // Returns the value after key i and moves i past both: called with i = 2 it returns
            // t[3] and leaves i = 4. k still views the key afterwards, so it can be compared
            // again.
            auto valor = [&]() {
              if (i + 1 >= t.size()) falla(l, Motivo::kFaltanValores);
              i += 2;
              return t[i - 1];
            };
            if (k == "gps" || k == "ins") {
              std::string_view v = valor();
              if (!tipo_nav(v, k == "gps" ? g.tipo_gps : g.tipo_ins)) falla(l, Motivo::kCodigoInvalido, v);
            } else if (k == "grupogps" || k == "grupoins") {
              std::string_view v = valor();
              if (!id_grupo(v, k == "grupogps" ? e.grupo_gps : e.grupo_ins)) falla(l, Motivo::kCodigoInvalido, v);
            } else if (k == "gps1") {
              e.forzado_gps = 1;
              ++i;
            } else if (k == "ins1") {
              e.forzado_ins = 1;
              ++i;
            } else if (k == "offset") {
              if (i + 3 >= t.size()) falla(l, Motivo::kFaltanValores);
              for (int c = 0; c < 3; ++c) g.antena[c] = coordenada(l, t[i + 1 + c]);
              i += 4;
            } else {
              falla(l, Motivo::kClaveDesconocida, k);
            }
          }
        } else {
          falla(l, Motivo::kMarcaDesconocida, t[0]);
        }
        continue;
      }
      if (sets.empty()) {
        if (marcado) falla(l, Motivo::kSinConjunto);
        nuevo_set(l, t[0]);  // plain files: one set, named after its first observation
      }
      size_t minimo = marcado ? 8 : 5;
      if (t.size() < minimo) falla(l, Motivo::kFaltanValores);
      if (!nombre_foto_valido(t[0])) falla(l, Motivo::kNombreInvalido, t[0]);
      cuenta_cabe(l, obs.size());
      GrupoNAV& g = sets.back();
      ObservacionGPS o{};
      o.tiempo = numero(l, t[1]);
      // A position is absent only when all three values are "*". If just some are given, all three
      // go through numero, which rejects the "*".
      bool pos = !no_dado(t[2]) || !no_dado(t[3]) || !no_dado(t[4]);
      if (pos)
        for (int c = 0; c < 3; ++c) o.posicion[c] = coordenada(l, t[2 + c]);
      o.con_gps = pos ? 1 : 0;
      std::memcpy(o.actitud, kIdentidad, sizeof(kIdentidad));
      size_t i = 5;
      // Columns files carry attitude only with exactly 8 columns. With 6, 7 or more than 8, i
      // stays at 5 and the check after the loop reports t[5] as surplus.
      if (t.size() >= 8 && (marcado || t.size() == 8)) {
        bool act = !no_dado(t[5]) || !no_dado(t[6]) || !no_dado(t[7]);
        if (act) {
          // a_rad stays 0 until a "-uni" line is read, so that line must come before the first
          // angle; a file without angles needs none.
          if (a_rad == 0) falla(l, Motivo::kSinUnidad);
          double a[3];
          for (int c = 0; c < 3; ++c) {
            a[c] = numero(l, t[5 + c]) * a_rad;
          }
          matriz_wfk(a[0], a[1], a[2], o.actitud);
        }
        o.con_ins = act ? 1 : 0;
        i = 8;
      }
      // Starts from the set's lever arm; an "offset" on this line then replaces it for this
      // observation alone.
      std::memcpy(o.antena, g.antena, sizeof(o.antena));
      while (marcado && i < t.size()) {
        if (t[i] == "offset") {
          if (i + 3 >= t.size()) falla(l, Motivo::kFaltanValores);
          for (int c = 0; c < 3; ++c) o.antena[c] = coordenada(l, t[i + 1 + c]);
          i += 4;
        } else if (t[i] == "s") {
          if (i + 6 >= t.size()) falla(l, Motivo::kFaltanValores);
          cuenta_cabe(l, prec.size() / 6);
          // The index is taken before the six values are pushed: prec starts with 6 floats, so the
          // first "s" gets 1. Observations without "s" keep 0, the neutral entry.
          o.precision = static_cast<uint32_t>(prec.size() / 6);
          for (int c = 0; c < 6; ++c) {
            std::string_view v = t[i + 1 + c];
            // A column not given must still push one value, or the sextets after it would shift.
            if (no_dado(v)) {
              prec.push_back(1.0f);
              continue;
            }
            double s = readlib::sigma(l, v);
            if (c >= 3) {
              if (a_rad == 0) falla(l, Motivo::kSinUnidad);
              s *= a_rad;
            }
            // A deviation of 0.10 against an a-priori 0.05 is stored as the factor 2. For the last
            // three columns s is already in radians, so their a-priori values must be in radians
            // too.
            prec.push_back(factor_sigma(s, aps[c]));
          }
          i += 7;
        } else {
          falla(l, Motivo::kSobranValores, t[i]);
        }
      }
      if (i < t.size()) falla(l, Motivo::kSobranValores, t[i]);
      o.conjunto = static_cast<uint32_t>(sets.size() - 1);
      if (o.con_gps) g.con_gps = 1;
      if (o.con_ins) g.con_ins = 1;
      ++g.n_observaciones;
      obs.push_back(o);
      nombres_obs.push_back(t[0]);
    }
    // A set none of whose observations has a position (attitude) has no GPS (INS), whatever was typed.
    for (GrupoNAV& g : sets) {
      if (!g.con_gps) g.tipo_gps = kTipoNavNinguno;
      if (!g.con_ins) g.tipo_ins = kTipoNavNinguno;
      // The reverse case: a set typed "no" loses its flag even if its observations have positions,
      // so flag and type agree at the end. The observations' own flags are not touched.
      if (g.tipo_gps == kTipoNavNinguno) g.con_gps = 0;
      if (g.tipo_ins == kTipoNavNinguno) g.con_ins = 0;
    }

    Entrega e;
    PoolNombres pn;
    // Records refer to their names by offset into one shared pool, sets first and then
    // observations. The offsets must be set before the records are copied for the caller.
    for (size_t i = 0; i < sets.size(); ++i) sets[i].nombre.set_offset(pn.agrega(nombres_sets[i]));
    for (size_t i = 0; i < obs.size(); ++i) obs[i].nombre.set_offset(pn.agrega(nombres_obs[i]));
    GrupoNAV* as = e.copia(sets);
    ObservacionGPS* ao = e.copia(obs);
    char* pl = e.pool(pn);
    float* pr = e.copia(prec);
    EntradaGrupoNAV* tg = e.copia(tabla);
    e.confirma();
    *formato = marcado ? kFormatoMarcado : kFormatoColumnas;
    uint32_t ns = static_cast<uint32_t>(sets.size()), no = static_cast<uint32_t>(obs.size());
    *grupos = ListaGrupos{as, ns, ns};
    *observaciones = ListaObservacionesGPS{ao, no, no};
    *pool = pl;
    *precisiones = ListaSextetos{pr, static_cast<uint32_t>(prec.size() / 6), static_cast<uint32_t>(prec.size() / 6)};
    *tabla_grupos = ListaTablaGrupos{tg, ns, ns};
    // May be null, unlike the other outputs, which were refused as null at the start.
    if (decimales2) *decimales2 = dec;
    return 0;
  });
}

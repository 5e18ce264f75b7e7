// Test helper: a scene's two files in a fresh folder, one call of an export on
// them, and the outcome (result, message, the estimate and precisions the
// call's context held at its end).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "contexto.h"
#include "ejecucion.h"
#include "escena_semejanza.h"
#include "ficheros_prueba.h"

namespace prueba {

struct Llamada {
  int r = 0;
  std::string mensaje;
  ptransform::Contexto c;
};

struct Opciones {
  bool fijo = false, mismas = false, escala = true, forzada = false, giros = false;
  PrecisionesApriori sig_ref{0.01f, 0.02f, 0.01f, 0.02f};
  PrecisionesApriori sig_trf{0.02f, 0.04f, 0.02f, 0.04f};
  OpcionesSemejanza op{0, 3, 0, 10.0f};
  int tipo_ref = 1, tipo_trf = 1;
  int idioma = 1;
};

// Files of a folder that a write left behind: anything beside the named
// files that is a temporary ("~" at the end, or ".NAME.XXXX.tmp").
inline std::vector<std::string> temporales(const Carpeta& d) {
  std::vector<std::string> r;
  for (const auto& e : std::filesystem::directory_iterator(d.dir())) {
    const std::string n = e.path().filename().string();
    if (n.ends_with("~") || n.ends_with(".tmp")) r.push_back(n);
  }
  return r;
}

class Ficheros {
 public:
  explicit Ficheros(const std::string& nombre) : dir_(nombre) {}
  // The scene's files: ref.txt (apoyo: a control file) and trf.txt.
  void escribe(const Escena& s, bool apoyo_ref = false) {
    ref_ = dir_.escribe("ref.txt", fichero(s, true, apoyo_ref));
    trf_ = dir_.escribe("trf.txt", fichero(s, false));
  }
  std::string ref() const { return ref_; }
  std::string trf() const { return trf_; }
  std::string ruta(const std::string& f) const { return dir_.ruta(f); }
  const Carpeta& carpeta() const { return dir_; }

  void completo(Llamada& l, Opciones o) const {
    char16_t buffer[kCapacidadMensaje];
    const std::u16string r = u16(ref_), t = u16(trf_);
    l.r = ptransform::ejecuta_completo(l.c, r.c_str(), o.tipo_ref, t.c_str(), o.tipo_trf, o.fijo, &o.sig_ref, o.mismas,
                                       &o.sig_trf, o.escala, o.forzada, o.giros, &o.op, buffer, o.idioma);
    l.mensaje = u8(buffer);
  }
  void facil(Llamada& l, Opciones o, const Sistema* sistema = nullptr) const {
    char16_t buffer[kCapacidadMensaje];
    const std::u16string r = u16(ref_), t = u16(trf_);
    l.r = ptransform::ejecuta_facil(l.c, r.c_str(), o.tipo_ref, sistema, t.c_str(), o.tipo_trf, o.fijo, o.escala,
                                    o.giros, &o.op, buffer, o.idioma);
    l.mensaje = u8(buffer);
  }

 private:
  Carpeta dir_;
  std::string ref_, trf_;
};

}  // namespace prueba

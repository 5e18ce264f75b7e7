// Test helper: calls each reader on a text, collects its records and frees them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer_mensaje.h"
#include "ficheros_prueba.h"
#include "readlib.h"

namespace prueba {

// The constructor runs the reader and keeps its return code in r for the test to check; the
// destructor releases the results even when an ASSERT leaves the test early. Pass it by reference:
// a copy would release the same pointers twice.
struct Fotos {
  int32_t r = 0, formato = 0;
  ListaFotogramas f{};
  ListaFactores fac{};
  char *pf = nullptr, *pp = nullptr;
  uint32_t* off = nullptr;
  uint32_t n = 0;
  Fotos(const std::u16string& ruta, int32_t fmt = 0, float sigma = 0.5f) : formato(fmt) {
    // This reader takes a mutable path, so it gets a local copy and the caller's string stays
    // untouched.
    std::u16string r16 = ruta;
    r = lee_ficherof(r16.data(), &formato, nullptr, 1, &f, &pf, &fac, &pp, &off, &n, sigma);
  }
  ~Fotos() {
    // Each photo owns a separate observation array, which has to go before the photo array that
    // points to it.
    for (uint32_t i = 0; f.datos && i < f.n; ++i) bv_free(f.datos[i].observaciones);
    for (void* p : {(void*)f.datos, (void*)fac.datos, (void*)pf, (void*)pp, (void*)off}) bv_free(p);
  }
};

struct Aproximados {
  int32_t r = 0, formato = 0;
  ListaCentros c{};
  ListaPuntos p{};
  ListaGrupos g{};
  char *pc = nullptr, *pp = nullptr, *pg = nullptr;
  uint32_t* ejes = nullptr;
  EntradaGrupoNAV* tabla = nullptr;
  float sigma = 0;
  uint32_t con_sistema = 0, marcas = 0, nu = 0, d1 = 0, d2 = 0;
  Sistema s{};
  char16_t* camara = nullptr;
  // A narrower modo, such as the 0x06 of the copy test, replaces the default 0x3e.
  Aproximados(const std::u16string& ruta, int32_t fmt = 0, uint32_t modo = 0x3e) : formato(fmt) {
    r = lee_ficheroapr_all(ruta.c_str(), &formato, nullptr, &c, &pc, nullptr, &p, &pp, nullptr, &g, &ejes, &tabla,
                           &pg, &sigma, &con_sistema, &s, &camara, &marcas, &nu, modo, &d1, &d2, -1, -1, -1, -1, -1,
                           -1);
  }
  ~Aproximados() {
    // Resolved names point into pc and pp, so they are valid only while this object lives.
    for (void* q : {(void*)c.datos, (void*)p.datos, (void*)g.datos, (void*)pc, (void*)pp, (void*)pg, (void*)ejes,
                    (void*)tabla, (void*)camara})
      bv_free(q);
  }
};

struct Apoyo {
  int32_t r = 0, formato = 0;
  ListaPuntos p{};
  char* pool = nullptr;
  ListaTriples t{};
  uint32_t d2 = 0;
  // The two floats go straight to the reader; the control copy test relies on these defaults.
  Apoyo(const std::u16string& ruta, int32_t fmt = 0, float spl = 0.01f, float salt = 0.02f) : formato(fmt) {
    r = lee_ficheroapy(ruta.c_str(), &formato, 1, &p, &pool, &t, spl, salt, &d2);
  }
  ~Apoyo() {
    for (void* q : {(void*)p.datos, (void*)pool, (void*)t.datos}) bv_free(q);
  }
};

struct GPS {
  int32_t r = 0, formato = 0;
  ListaGrupos g{};
  ListaObservacionesGPS o{};
  char* pool = nullptr;
  ListaSextetos prec{};
  ListaTablaGrupos tabla{};
  uint32_t d2 = 0;
  GPS(const std::u16string& ruta, int32_t fmt = 0, int32_t opcion = 0) : formato(fmt) {
    // The last four values are repeated in the writer call of the GPS copy test and must stay
    // equal to it.
    r = lee_ficherogps(ruta.c_str(), &formato, opcion, 2, &g, &o, &pool, &prec, &tabla, &d2, 0.05f, 0.1f, 0.001f,
                       0.002f);
  }
  ~GPS() {
    for (void* q : {(void*)g.datos, (void*)o.datos, (void*)pool, (void*)prec.datos, (void*)tabla.datos}) bv_free(q);
  }
};

// The readers write their texts here, in English unless a test says otherwise.
struct Globales {
  // The library is given the address of this array, so the object must outlive every reader or
  // writer call that may report a message.
  char16_t buffer[kCapacidadMensaje];
  explicit Globales(int idioma = 1) {
    // Emptied first, so texto() gives an empty string when nothing has been reported.
    buffer[0] = 0;
    readlib_set_globals(idioma, buffer, 0);
  }
  // Withdraws the buffer before its storage ends. Keep one object alive at a time, since this also
  // disconnects the buffer of any other.
  ~Globales() { readlib_set_globals(0, nullptr, 0); }
  std::string texto() const { return u8(buffer); }
};

}  // namespace prueba

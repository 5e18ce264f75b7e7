// Exterior-orientation lists and the orientation file (ficheros_resultado.h).
#include <cmath>

#include "BVcrt.h"
#include "ficheros_resultado.h"
#include "servicios_informes.h"

namespace blockadj {
namespace {

// Writes exterior orientations in two ways and words the failures of output files. The list writer
// passes its rows on to the writer shared with the reports, on the caller's stream. The
// orientation file is handled whole: open, a row per computed photograph, a row per epoch, then a
// close whose status decides the result. Row decimals are state of the stream, so they are set
// again before each group of numbers.
const char* const kMarcaDisposicion[2] = {"       0 ", "       1 "};

// The open-failure and write-failure texts, by language.
struct TextosFichero {
  const char16_t* antes_abrir;
  const char16_t* despues_abrir;
  // Entry 0 is not looked up; it keeps the index equal to the open code.
  const char16_t* motivo[5];  // [k]: open code k (1 to 4)
  const char16_t* antes_escribir;
  const char16_t* despues_escribir;
};

const TextosFichero kTextos[3] = {
    {u"El fichero ",
     u" no se pudo abrir para escribir:\n",
     {u"Error desconocido al intentar abrir el fichero", u"Error desconocido al intentar abrir el fichero",
      u"Nombre de fichero no válido", u"El sistema operativo no permite abrir más ficheros",
      u"No se permite (sobre)escribir este fichero"},
     u"Hubo un error al escribir el fichero ",
     u". El fichero generado no es correcto"},
    // English: the blank before "couldn't" the other languages have.
    {u"The file ",
     u" couldn't be opened for writing:\n",
     {u"Unknown error when attempting to open the file", u"Unknown error when attempting to open the file",
      u"Invalid file name", u"The operating system does not allow the opening of more files",
      u"You are not allowed to (over)write this file"},
     u"There was an error when trying to write the file ",
     u". The generated file is wrong"},
    {u"Il file ",
     u" non a potuto essere aperto per scriverne:\n",
     {u"Errore sconosciuto al tentare di aprire il file", u"Errore sconosciuto al tentare di aprire il file",
      u"Nome di file no valido", u"Il sistema operativo non permette di aprire più file",
      u"La (sovra)scritura di questo file non è permessa"},
     u"È apparso un errore al scrivere il file ",
     u". Il file generato non è corretto"},
};

// Both flags must go, or the columns would show significant figures or lose trailing zeros. The
// setting stays on the stream after the call.
void decimales(FlujoSalida* s, uint32_t d) {
  s->formato &= ~(kFormatoSinCerosFinales | kFormatoCifras);
  s->decimales = d;
}

void fila_ori(FlujoSalida* s, const RegistroCentro& c, const char* nombre, uint32_t disposicion, uint32_t dec_xy,
              uint32_t dec_z, uint32_t dec_matriz) {
  towrite8_aligned_string(s, nombre != nullptr ? nombre : "", 10);
  towrite8_string(s, " ");
  towrite8_string(s, kMarcaDisposicion[disposicion == 0 ? 0 : 1]);
  decimales(s, dec_xy);
  towrite8_aligned_double(s, c.X, 12);
  towrite8_string(s, " ");
  towrite8_aligned_double(s, c.Y, 13);
  towrite8_string(s, " ");
  decimales(s, dec_z);
  towrite8_aligned_double(s, c.Z, 13);
  towrite8_string(s, "\n");
  const double* R = c.R;
  // The transpose of R with two columns negated, which leaves the determinant unchanged, so a
  // rotation stays a rotation. The identity gives the diagonal -1, -1, 1.
  const double m0[9] = {-R[0], -R[3], R[6], -R[1], -R[4], R[7], -R[2], -R[5], R[8]};
  const double* m = disposicion == 0 ? m0 : R;
  decimales(s, dec_matriz);
  for (int k = 0; k < 9; ++k) {
    towrite8_aligned_double(s, m[k], 10);
    towrite8_string(s, k == 4 || k == 8 ? "\n" : " ");
  }
}

}  // namespace

// The factor changes sign for convention 0 and is handed on as received for the others.
void escribe_eo(FlujoSalida* s, const RegistroCentro* fotos, const RegistroCentro* epocas, uint32_t filas,
                const int32_t* orden, int32_t convencion, uint32_t dec_xy, uint32_t dec_z, double factor,
                uint32_t dec_ang) {
  escribe_par_centros_informe(s, textos_informe(0), 0, "    ", fotos, epocas, filas, orden, convencion, nullptr, 1.0f,
                              dec_xy, dec_z, convencion == 0 ? -factor : factor, dec_ang, 0, 0, 0);
}

void mensaje_fichero_salida(char16_t* mensaje, size_t capacidad, int32_t idioma, const char16_t* ruta,
                            int32_t codigo) {
  if (mensaje == nullptr || capacidad == 0) return;
  // An unknown language falls back to Spanish, so the index stays inside the table.
  const TextosFichero& t = kTextos[idioma >= 0 && idioma <= 2 ? idioma : 0];
  int truncado = 0;
  // Codes 1 to 4 are the open codes; any other non-zero code failed while writing.
  if (codigo >= 1 && codigo <= 4) {
    strbuild16(mensaje, capacidad, &truncado, t.antes_abrir, ruta, t.despues_abrir, t.motivo[codigo], nullptr);
  } else {
    strbuild16(mensaje, capacidad, &truncado, t.antes_escribir, ruta, t.despues_escribir, nullptr);
  }
}

int32_t escribe_fichero_ori(const char16_t* ruta, const RegistroCentro* fotos, uint32_t n_fotos,
                            const RegistroCentro* epocas, uint32_t n_epocas, uint32_t disposicion, uint32_t dec_xy,
                            uint32_t dec_z, uint32_t dec_matriz, char16_t* mensaje, size_t capacidad,
                            int32_t idioma) {
  SalidaSegura s;
  int32_t abre = toopen_safe(&s, ruta);
  // The output is closed after a failed open too, and the status of that close is dropped so that
  // the caller gets the open code.
  if (abre != 0) {
    toclose_safe(&s);
    mensaje_fichero_salida(mensaje, capacidad, idioma, ruta, abre);
    return abre;
  }
  for (uint32_t i = 0; i < n_fotos && fotos != nullptr; ++i) {
    // Zero flags mark a photograph that was not computed. Its name is reached through a pointer,
    // while an epoch holds the text in its own record, so the two arrays cannot share one loop.
    if (fotos[i].marcas == 0) continue;
    const Fotograma* f = fotos[i].nombre.foto;
    fila_ori(&s.flujo, fotos[i], f != nullptr ? f->nombre.nombre : nullptr, disposicion, dec_xy, dec_z, dec_matriz);
  }
  for (uint32_t k = 0; k < n_epocas && epocas != nullptr; ++k)
    fila_ori(&s.flujo, epocas[k], epocas[k].nombre.nombre, disposicion, dec_xy, dec_z, dec_matriz);
  // Rows are not checked one by one: a write error surfaces here, as the status of the close, and
  // a non-zero status also produces the message.
  int32_t estado = toclose_safe(&s);
  if (estado != 0) mensaje_fichero_salida(mensaje, capacidad, idioma, ruta, estado);
  return estado;
}

}  // namespace blockadj

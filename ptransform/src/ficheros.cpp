// Output files of the transformation (ficheros.h). The layouts of the blocks
// and XML elements belong to writelib (escritores_bloques.h, escritores_xml.h).
#include "ficheros.h"

#include "BVcrt.h"
#include "escritores_bloques.h"
#include "escritores_xml.h"
#include "informe.h"
#include "mensajes_semejanza.h"

namespace ptransform {
namespace {

constexpr double kRadianesAGradosAjs = 57.2957795131;
constexpr uint32_t kDecimalesAngulosAjs = 4;
// Planimetric decimals in degrees for those in metres: 1e-5 degree is about a metre.
constexpr uint32_t kDecimalesGrados = 5;

bool es_entrada(const Contexto& c, const char16_t* nombre) {
  return BVSameFile16(nombre, c.fichero_ref) || BVSameFile16(nombre, c.fichero_trf);
}

void cuerpo_ajs(FlujoSalida* s, Contexto& c) {
  uint32_t dc, dp;
  if (c.camino == Camino::kFacil) {
    dc = dp = c.dec.d[4];
  } else {
    dc = c.dec.d[4];
    dp = c.dec.d[5];
  }
  // Converted back into a geographic system, X and Y are degrees.
  const uint32_t extra = c.convertido && c.sistema_ref.tipo == kSistemaGeografico ? kDecimalesGrados : 0;
  if (c.ref.centros.n && (c.op.contenido_ajs & 1u))
    escribe_par_centros(s, "    ", c.ref.centros.datos, c.ref.centros.n, nullptr, 0, dc + extra, dc,
                        kRadianesAGradosAjs, kDecimalesAngulosAjs, 1);
  if (c.ref.puntos.n && (c.op.contenido_ajs & 2u))
    escribe_par_puntos(s, 1, "    ", c.ref.puntos.datos, c.ref.puntos.n, nullptr, dp + extra, dp, 1);
}

void cuerpo_ori(FlujoSalida* s, Contexto& c) {
  double modelo[13];
  modelo_local(c.T, modelo);
  towrite8_string(s, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
  towrite8_string(s, "<BelvanePointFile version=\"0.8\">\n");
  towrite8_string(s, "<Quality type='2' description='adjusted'/>\n");
  const uint32_t dec = c.dec.d[4];
  // Without a reference system there is no System element, and the model is
  // in the reference file's own coordinates (origin 0, 0); a local system
  // (kind 0) has no tangent frame either.
  const double origen[2] = {c.convertido ? c.sistema_ref.X0 : 0.0, c.convertido ? c.sistema_ref.Y0 : 0.0};
  if (c.con_sistema_ref) xml_sistema(s, &c.sistema_ref, dec);
  xml_modelolocal(s, "modelo1", modelo, origen, dec, c.dec.d[3]);
  towrite8_string(s, "</BelvanePointFile>\n");
}

void cuerpo_informe(FlujoSalida* s, Contexto& c) { escribe_informe(s, c); }

}  // namespace

void nombre_salida(char16_t* destino, size_t capacidad, const char16_t* ruta, const char16_t* sufijo) {
  strbuild16(destino, capacidad, nullptr, ruta, sufijo, nullptr);
}

void nombre_ori_xml(char16_t* destino, size_t capacidad, const char16_t* ruta) {
  const size_t n = strlen16(ruta);
  size_t corte = n;
  for (size_t i = n; i > 0; --i) {
    const char16_t ch = ruta[i - 1];
    if (ch == u'\\' || ch == u'/') break;
    if (ch == u'.') {
      if (n - i <= 3) corte = i - 1;
      break;
    }
  }
  if (capacidad == 0) return;
  size_t k = 0;
  for (; k < corte && k + 1 < capacidad; ++k) destino[k] = ruta[k];
  destino[k] = 0;
  const size_t usado = k;
  strbuild16(destino + usado, capacidad - usado, nullptr, u".ori.xml", nullptr);
}

int escribe_salida(Contexto& c, const char16_t* sufijo, void (*cuerpo)(FlujoSalida* s, Contexto& c)) {
  const size_t capacidad = c.largo_ruta + kSufijoMaximo;
  char16_t* nombre = static_cast<char16_t*>(reserva(c, capacidad * sizeof(char16_t)));
  if (!nombre) return kSemejanzaSinMemoria;
  if (sufijo) nombre_salida(nombre, capacidad, c.ruta, sufijo);
  else nombre_ori_xml(nombre, capacidad, c.ruta);
  if (es_entrada(c, nombre)) {
    agrega_nota(c, mensaje_semejanza(kMsjSalidaEsEntrada, c.idioma), nombre, nullptr);
    return 1;
  }
  // The stream writes a file through a temporary of a unique name beside it
  // and puts it in place only when complete: no name of the user's is taken
  // for the temporary, and a failed write leaves the older file.
  FlujoSalida s{};
  toopen_mixed(&s, nombre);
  if (s.estado == kFlujoBien) cuerpo(&s, c);
  if (toclose_generic(&s) == kFlujoBien) return 0;
  agrega_nota(c, mensaje_semejanza(kMsjNoEscrito, c.idioma), nombre, nullptr);
  return 1;
}

int escribe_fichero_informe(Contexto& c) { return escribe_salida(c, u".inf", cuerpo_informe); }
int escribe_fichero_ajs(Contexto& c) { return escribe_salida(c, u".ajs", cuerpo_ajs); }
int escribe_fichero_ori(Contexto& c) { return escribe_salida(c, nullptr, cuerpo_ori); }

void modelo_local(const Transformacion& T, double m[13]) {
  const double* R = T.R;
  for (int i = 0; i < 3; ++i)
    m[i] = T.cg1[i] - T.l * (R[3 * i] * T.cg2[0] + R[3 * i + 1] * T.cg2[1] + R[3 * i + 2] * T.cg2[2]);
  m[3] = 1.0 / T.l;
  const int traspuesta[9] = {0, 3, 6, 1, 4, 7, 2, 5, 8};
  for (int k = 0; k < 9; ++k) m[4 + k] = R[traspuesta[k]];
}

}  // namespace ptransform

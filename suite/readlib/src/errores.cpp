// Error texts of readlib and distorsion in Spanish, English and Italian.
#include "errores.h"

#include "buffer_mensaje.h"
#include "partes_ruta.h"
#include "texto_acotado.h"

namespace readlib {

namespace {

// Indexed by language (0 Spanish, 1 English, 2 Italian) and then by Motivo, so each block must
// follow the order of the enum. The array size comes from kCuenta: a surplus text does not
// compile, but a forgotten one silently leaves a null pointer at the end of its block. A new
// reason needs its text at the same position in all three blocks.
constexpr const char16_t* kMotivos[3][static_cast<int>(Motivo::kCuenta)] = {
    {
        u"línea demasiado larga o con un byte nulo",
        u"marca desconocida",
        u"nombre no válido",
        u"número no válido",
        u"faltan valores",
        u"sobran valores",
        u"línea fuera de una sección",
        u"falta la unidad angular (-uni)",
        u"unidad angular desconocida",
        u"falta la distancia principal",
        u"demasiados registros",
        u"código no válido",
        u"desviación típica no válida (debe ser positiva)",
        u"medida antes del primer fotograma (-f)",
        u"clave desconocida",
        u"clave repetida",
        u"los términos de distorsión necesitan el radio (radio)",
        u"área calibrada no válida",
        u"observación antes del primer conjunto (-conjunto)",
        u"la relación entre medidas y fotocoordenadas es singular",
        u"término de distorsión no válido",
        u"valor no válido",
    },
    {
        u"line too long or holding a NUL byte",
        u"unknown marker",
        u"invalid name",
        u"invalid number",
        u"missing values",
        u"too many values",
        u"line outside any section",
        u"the angle unit (-uni) is missing",
        u"unknown angle unit",
        u"the principal distance is missing",
        u"too many records",
        u"invalid code",
        u"invalid standard deviation (it must be positive)",
        u"measurement before the first photograph (-f)",
        u"unknown key",
        u"repeated key",
        u"distortion terms need the normalising radius (radio)",
        u"invalid calibrated area",
        u"observation before the first set (-conjunto)",
        u"the relation between measurements and photo coordinates is singular",
        u"invalid distortion term",
        u"invalid value",
    },
    {
        u"riga troppo lunga o con un byte nullo",
        u"segno sconosciuto",
        u"nome non valido",
        u"numero non valido",
        u"mancano valori",
        u"valori in più",
        u"riga fuori da una sezione",
        u"manca l'unità angolare (-uni)",
        u"unità angolare sconosciuta",
        u"manca la distanza principale",
        u"troppi record",
        u"codice non valido",
        u"deviazione standard non valida (deve essere positiva)",
        u"misura prima del primo fotogramma (-f)",
        u"chiave sconosciuta",
        u"chiave ripetuta",
        u"i termini di distorsione richiedono il raggio (radio)",
        u"area calibrata non valida",
        u"osservazione prima del primo insieme (-conjunto)",
        u"la relazione fra misure e coordinate immagine è singolare",
        u"termine di distorsione non valido",
        u"valore non valido",
    },
};

}  // namespace

// Every language lookup here goes through this, which keeps the index inside the tables: -1 or 7
// falls back to 0, Spanish.
int idioma_de(int idioma) { return (idioma == 1 || idioma == 2) ? idioma : 0; }

// A caller that passes 0 is thus promising a buffer of at least kCapacidadMensaje characters.
size_t capacidad_de(size_t c) { return c == 0 ? kCapacidadMensaje : c; }

// One record per thread, created on first use with a null buffer and Spanish. Settings stored from
// one thread are not seen by readers or writers running in another.
Globales& globales() {
  thread_local Globales g;
  return g;
}

// The language is normalised but the reason is not checked: kCuenta is a count, and passing it
// would read past the row.
const char16_t* texto_motivo(Motivo m, int idioma) {
  return kMotivos[idioma_de(idioma)][static_cast<int>(m)];
}

void error_en_linea(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta, uint32_t linea,
                    Motivo motivo, std::string_view token) {
  static constexpr const char16_t* kLinea[3] = {u", línea ", u", line ", u", riga "};
  int i = idioma_de(idioma);
  bvtexto::TextoAcotado t(buffer, capacidad_de(capacidad));
  // Only the file name is shown, not the folders; a null path counts as an empty name, and the
  // text then starts at the comma.
  t.agrega(bvruta::nombre_de_fichero(ruta ? ruta : u"")).agrega(kLinea[i]).agrega_numero(linea);
  t.agrega(u": ").agrega(texto_motivo(motivo, i));
  if (!token.empty()) {
    // Long tokens are cut: the reader's text must leave room for the run's heading.
    if (token.size() > 64) token = token.substr(0, 64);
    t.agrega(u" '").agrega_utf8(token).agrega(u"'");
  }
}

void error_abrir(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta) {
  // The path goes between two halves because word order differs: Spanish and Italian say
  // everything before it and close with a quote, English puts the verb after it.
  static constexpr const char16_t* kAntes[3] = {u"No se puede abrir o leer el fichero '", u"The file '",
                                                u"Non si può aprire o leggere il file '"};
  static constexpr const char16_t* kDespues[3] = {u"'", u"' cannot be opened or read", u"'"};
  int i = idioma_de(idioma);
  // Unlike the line errors, this gives the path as received, folders included, which helps when
  // the file was looked for in the wrong place.
  bvtexto::TextoAcotado(buffer, capacidad_de(capacidad)).agrega(kAntes[i]).agrega(ruta).agrega(kDespues[i]);
}

void error_argumento(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta, int64_t valor) {
  static constexpr const char16_t* kAntes[3] = {u": código de formato, tipo u opción no disponible (",
                                                u": format code, kind or option not available (",
                                                u": codice di formato, tipo o opzione non disponibile ("};
  int i = idioma_de(idioma);
  bvtexto::TextoAcotado t(buffer, capacidad_de(capacidad));
  t.agrega(bvruta::nombre_de_fichero(ruta ? ruta : u"")).agrega(kAntes[i]);
  // The sign is written by hand because the number that follows is passed as an unsigned
  // magnitude.
  if (valor < 0) t.agrega(u"-");
  // Negating after the cast to unsigned is defined for every value, even the smallest int64_t,
  // whose magnitude does not fit in int64_t: -1 becomes 1 and is shown as "-1".
  t.agrega_numero(valor < 0 ? 0 - static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor)).agrega(u")");
}

// Used by the writers when the output file fails to open or to close. It has the same shape as
// error_abrir, so a change of wording or quoting should be made in both.
void error_escribir(char16_t* buffer, size_t capacidad, int idioma, const char16_t* ruta) {
  static constexpr const char16_t* kAntes[3] = {u"No se puede escribir el fichero '", u"The file '",
                                                u"Non si può scrivere il file '"};
  static constexpr const char16_t* kDespues[3] = {u"'", u"' cannot be written", u"'"};
  int i = idioma_de(idioma);
  bvtexto::TextoAcotado(buffer, capacidad_de(capacidad)).agrega(kAntes[i]).agrega(ruta).agrega(kDespues[i]);
}

}  // namespace readlib


// File messages: the full texts in the three languages, the file name taken
// after the last separator, and the buffer capacity held with exact-size
// heap buffers.
#include "mensajes_fichero.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using std::u16string;

// The file name starts after the last separator of either kind, so "/a/b\c/f.txt" gives f.txt and
// "dir/" gives an empty name between the quotes. Language 1 is English, 2 Italian, and 0 and the
// out-of-range 7 both give the Spanish text.
TEST(MensajesFichero, TooBigInThreeLanguages) {
  struct Caso { int idioma; const char16_t* ruta; u16string esperado; };
  const Caso casos[] = {
      {1, u"C:\\data\\f.txt", u"The photographs file: 'f.txt' is too big. Is it surely a photographs file ?"},
      {1, u"f.txt", u"The photographs file: 'f.txt' is too big. Is it surely a photographs file ?"},
      {1, u"/a/b\\c/f.txt", u"The photographs file: 'f.txt' is too big. Is it surely a photographs file ?"},
      {1, u"dir/", u"The photographs file: '' is too big. Is it surely a photographs file ?"},
      {2, u"C:\\data\\f.txt",
       u"Il file photographs: 'f.txt' è troppo  grande. Sicuro che è un file di photographs?"},
      {0, u"C:\\data\\f.txt",
       u"El fichero photographs: 'f.txt' es demasiado grande. ¿Seguro que es un fichero de photographs?"},
      {7, u"f.txt", u"El fichero photographs: 'f.txt' es demasiado grande. ¿Seguro que es un fichero de photographs?"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.idioma);
    char16_t b[256];
    mensaje_fichero_grande(b, 256, u"photographs", c.ruta, u"photographs", c.idioma);
    // The whole text is compared, so the double space in the Italian message is part of what is
    // checked.
    EXPECT_EQ(u16string(b), c.esperado);
  }
}

// Unlike the message above, these texts show the complete path, directories included.
TEST(MensajesFichero, OpenFailures) {
  const char16_t* ruta = u"C:\\d\\x.txt";
  struct Caso { int codigo, idioma; u16string esperado; };
  // Codes -3, -4 and -6 share the text for a missing or unreadable file, each tried in a different
  // language. Codes -7, 0 and -1 share the unknown-error text, so 0 gets a message here too.
  const Caso casos[] = {
      {-2, 1, u"The file: 'C:\\d\\x.txt' is too big"},
      {-2, 2, u"Il file 'C:\\d\\x.txt' è troppo  grande"},
      {-2, 0, u"El fichero 'C:\\d\\x.txt' es demasiado grande"},
      {-3, 1, u"The file 'C:\\d\\x.txt' doesn't exist or cannot be opened for reading"},
      {-4, 2, u"Non esiste il file 'C:\\d\\x.txt' o non può essere aperto per leggere"},
      {-6, 0, u"No existe el fichero 'C:\\d\\x.txt' o no puede ser abierto para leer"},
      {-5, 1, u"The file 'C:\\d\\x.txt' couldn't be opened beacuse the operating system cannot open more files"},
      {-5, 2, u"Il file 'C:\\d\\x.txt' non si può aprire perché il sistema operativo non può aprire piú file"},
      {-5, 0, u"El fichero 'C:\\d\\x.txt' no se puede abrir porque el sistema operativo no puede abrir más ficheros"},
      {-7, 1, u"Unknown error while trying to open the file 'C:\\d\\x.txt'"},
      {0, 2, u"Errore sconosciuto al tentare di apprire il file 'C:\\d\\x.txt'"},
      {-1, 0, u"Error desconocido al intentar abrir el fichero 'C:\\d\\x.txt'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.codigo << " " << c.idioma);
    char16_t b[256];
    char16_t* fin = mensaje_error_abrir(c.codigo, b, 256, ruta, c.idioma);
    EXPECT_EQ(u16string(b), c.esperado);
    // The returned pointer marks the terminating zero, which lets a caller append text there or
    // take the length as fin - b.
    EXPECT_EQ(fin, b + c.esperado.size());
  }
}

TEST(MensajesFichero, LongPathIsCutAtTheCapacity) {
  // The path has 5003 characters, longer than the largest capacity below, so each call in the loop
  // has to cut its text.
  const u16string ruta = u"C:\\" + u16string(5000, u'n');
  const u16string completo = u"The file: '" + ruta + u"' is too big";
  // Capacity counts the terminator. With 1 only the zero fits and fin equals the buffer start;
  // with 12 the text stops after the 11 characters of "The file: '", just before the path; with
  // 4096 the cut falls inside the path.
  for (size_t capacidad : {size_t{1}, size_t{12}, size_t{4096}}) {
    SCOPED_TRACE(capacidad);
    // The allocation is exactly as long as the capacity passed, so a write one place too far
    // leaves the block instead of landing in spare room.
    auto b = std::make_unique<char16_t[]>(capacidad);
    char16_t* fin = mensaje_error_abrir(-2, b.get(), capacidad, ruta.c_str(), 1);
    EXPECT_EQ(u16string(b.get()), completo.substr(0, capacidad - 1));
    EXPECT_EQ(fin, b.get() + capacidad - 1);
    // The path becomes "D:\C:\nnn...", whose last separator is the one after "C:". The expected
    // name is therefore ruta without its first three characters. The temporary string lives until
    // the call returns.
    mensaje_fichero_grande(b.get(), capacidad, u"k", (u"D:\\" + ruta).c_str(), u"k", 2);
    const u16string italiano = u"Il file k: '" + ruta.substr(3) + u"' è troppo  grande. Sicuro che è un file di k?";
    EXPECT_EQ(u16string(b.get()), italiano.substr(0, capacidad - 1));
  }
}

}  // namespace

// The report texts: complete tables, valid UTF-8, the mended entries, and the
// header labels written for English and Italian lining up with the Spanish.
#include <gtest/gtest.h>

#include <string>

#include "textos_informe.h"

using namespace blockadj;

namespace {

// Strict UTF-8 check (no overlong forms, no surrogates), independent of the writers.
bool utf8_valido(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = s[i];
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      unsigned char c = s[i + k];
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

size_t columnas(const char* s) {  // code points
  size_t n = 0;
  for (const char* p = s; *p; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  return n;
}

TEST(TextosInforme, EveryEntryIsAValidText) {
  for (int l = 0; l < 3; ++l) {
    const TextosInforme& t = textos_informe(l);
    for (int n = 0; n < kNumTextosInforme; ++n) {
      ASSERT_NE(t[n], nullptr) << l << " " << n;
      EXPECT_TRUE(utf8_valido(t[n])) << l << " " << n;
      EXPECT_EQ(std::string(t[n]).find("<<"), std::string::npos) << l << " " << n;
      EXPECT_EQ(std::string(t[n]).find("\\n"), std::string::npos) << l << " " << n;
    }
    for (int n : {15, 22, 23, 84, 133, 156, 157, 215}) EXPECT_STREQ(t[n], "") << n;
    EXPECT_STREQ(t[82], "Belvane");
  }
  EXPECT_EQ(&textos_informe(7), &textos_informe(0));
  EXPECT_EQ(&textos_informe(-1), &textos_informe(0));
}

TEST(TextosInforme, MendedEntries) {
  // The camera-check bit behind text 27 means the photo coordinates cover
  // much less than the camera's area: all three languages say "smaller".
  EXPECT_NE(std::string(textos_informe(0)[27]).find("menor"), std::string::npos);
  EXPECT_NE(std::string(textos_informe(1)[27]).find("smaller"), std::string::npos);
  EXPECT_NE(std::string(textos_informe(2)[27]).find("piccola"), std::string::npos);
  EXPECT_STREQ(textos_informe(1)[89], "        There are no control points\n");
  EXPECT_STREQ(textos_informe(1)[199], "\t\t<tr><td>Image point observations<td>");
  EXPECT_STREQ(textos_informe(2)[199], "\t\t<tr><td>Osserv. di punti immagine<td>");
  // The datum notes are Spanish in every language.
  for (int l = 1; l < 3; ++l) {
    EXPECT_STREQ(textos_informe(l)[248], textos_informe(0)[248]);
    EXPECT_STREQ(textos_informe(l)[249], textos_informe(0)[249]);
  }
}

TEST(TextosInforme, HeaderLabelsLineUpInEveryLanguage) {
  // Labels printed one under the other end at the same column as in Spanish.
  for (int n : {88, 90, 93, 96, 99, 100, 102, 103, 104, 105, 106, 107, 108, 125, 126, 127, 128, 0, 1, 2, 3, 4, 5, 6, 7})
    for (int l = 1; l < 3; ++l) {
      if (n < 8) continue;  // the count labels have their own widths per language
      EXPECT_EQ(columnas(textos_informe(l)[n]), columnas(textos_informe(0)[n])) << l << " " << n;
    }
}

}  // namespace

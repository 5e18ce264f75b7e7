// split_cmdline: the splitting rules as a table, the one-block layout that a
// single array delete releases (run under ASan: a second block or a write past
// the block would show), and the allocation failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utiles.h"
#include "bvcrt_memoria.h"

namespace {

std::vector<std::u16string> divide(const char16_t* linea) {
  char16_t** lista = split_cmdline(linea);
  EXPECT_NE(lista, nullptr);
  std::vector<std::u16string> r;
  if (!lista) return r;
  for (char16_t** p = lista; *p; ++p) r.emplace_back(*p);
  delete[] lista;
  return r;
}

TEST(SplitCmdline, Rules) {
  struct Caso {
    const char16_t* linea;
    std::vector<std::u16string> esperado;
  };
  const Caso casos[] = {
      {u"", {}},
      {u" \t\r\n ", {}},
      {u"uno", {u"uno"}},
      {u"  uno   dos\ttres\n", {u"uno", u"dos", u"tres"}},
      {u"\"con blancos\" fuera", {u"con blancos", u"fuera"}},
      {u"a\"b c\"d", {u"ab cd"}},
      {u"\"\" x", {u"", u"x"}},
      {u"\"dice \"\"hola\"\"\"", {u"dice \"hola\""}},
      {u"C:\\mods\\visor \\\"x", {u"C:\\mods\\visor", u"\\x"}},
      {u"\"sin cerrar y blancos", {u"sin cerrar y blancos"}},
      {u"ñandú \U0001F600", {u"ñandú", u"\U0001F600"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.linea, c.linea + std::char_traits<char16_t>::length(c.linea)));
    EXPECT_EQ(divide(c.linea), c.esperado);
  }
}

// The texts live in the block right after the pointers, so every pointer
// points inside the one block.
TEST(SplitCmdline, OneBlock) {
  char16_t** lista = split_cmdline(u"alfa \"beta gamma\" d");
  ASSERT_NE(lista, nullptr);
  const char* inicio = reinterpret_cast<const char*>(lista);
  const char* fin_punteros = reinterpret_cast<const char*>(lista + 4);
  ASSERT_EQ(lista[3], nullptr);
  for (int i = 0; i < 3; ++i) {
    const char* t = reinterpret_cast<const char*>(lista[i]);
    EXPECT_GE(t, fin_punteros);
    EXPECT_LT(t, inicio + 4 * sizeof(char16_t*) + 20 * sizeof(char16_t));
  }
  EXPECT_EQ(std::u16string(lista[1]), u"beta gamma");
  delete[] lista;
}

TEST(SplitCmdline, NullAndOutOfMemory) {
  EXPECT_EQ(split_cmdline(nullptr), nullptr);
  bvcrt_falla_asignacion(1, 0);
  EXPECT_EQ(split_cmdline(u"a b"), nullptr);
  bvcrt_falla_asignacion(0, 0);
  char16_t** lista = split_cmdline(u"a b");
  ASSERT_NE(lista, nullptr);
  delete[] lista;
}

}  // namespace

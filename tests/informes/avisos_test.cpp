// Warnings of the text report and the list of likely wrong control points:
// the exact texts for each combination of camera flags and the iteration
// flag, and the three score levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flujo_prueba.h"
#include "servicios_informes.h"

using namespace blockadj;

namespace {

// Runs escribe_avisos on a zeroed record in which just the first two words are set, and returns
// the text collected in memory, so each case depends on its two flag words alone.
std::string avisos(int idioma, uint32_t camara, uint32_t iteraciones) {
  RegistroEjecucion r{};
  r.palabras[0] = camara;
  r.palabras[1] = iteraciones;
  prueba::FlujoMemoria s;
  escribe_avisos(&s, textos_informe(idioma), &r);
  return s.texto();
}

TEST(EscribeAvisos, EachCombinationOfFlags) {
  const TextosInforme& t = textos_informe(1);
  auto T = [&](int n) { return std::string(t[n]); };
  // Camera flags add up: 6 is 2 | 4 and gives the lines of both, T(27) and T(28), between T(26)
  // and T(29). Flag 8 alone gives that frame without a detail line. The iteration word gives the
  // same text for 1 and for 7.
  const struct { uint32_t camara, iter; std::string esperado; } casos[] = {
      {0, 0, "\n"},
      {1, 0, "\n\n    " + T(24) + "    " + T(25)},
      {8, 0, "\n\n    " + T(26) + "\n" + T(29)},
      {2, 0, "\n\n    " + T(26) + "\n    " + T(27) + "\n" + T(29)},
      {6, 0, "\n\n    " + T(26) + "\n    " + T(27) + "\n    " + T(28) + "\n" + T(29)},
      {0, 1, "\n\n" + T(30) + T(31) + T(30)},
      {4, 7, "\n\n    " + T(26) + "\n    " + T(28) + "\n" + T(29) + "\n" + T(30) + T(31) + T(30)},
  };
  for (const auto& c : casos) EXPECT_EQ(avisos(1, c.camara, c.iter), c.esperado) << c.camara << " " << c.iter;
  // The literal text ties the numbers 24 and 25 to their wording, which the table above cannot do
  // because it reads the same texts as the code under test.
  EXPECT_EQ(avisos(0, 1, 0),
            "\n\n    El fichero de cámara parece no corresponder exactamente con este trabajo.\n"
            "    No obstante la diferencia no es muy grande y las correcciones del fichero se han aplicado.\n");
}

std::string erroneos(std::vector<uint32_t> niveles) {
  std::vector<RegistroPunto> apoyo(niveles.size());
  std::vector<std::string> nombres;
  for (size_t i = 0; i < niveles.size(); ++i) nombres.push_back("A" + std::to_string(i + 1));
  // The pointers are taken in a second loop, once the vector has stopped growing; a push_back
  // after c_str() could move the strings and leave the records with dangling names.
  for (size_t i = 0; i < niveles.size(); ++i) apoyo[i].nombre.nombre = nombres[i].c_str();
  prueba::FlujoMemoria s;
  escribe_apoyo_erroneo(&s, textos_informe(0), niveles.data(), static_cast<uint32_t>(niveles.size()), apoyo.data());
  return s.texto();
}

TEST(EscribeApoyoErroneo, TheStrictestLevelThatListsAPoint) {
  const TextosInforme& t = textos_informe(0);
  auto T = [&](int n) { return std::string(t[n]); };
  // 8 would qualify for the next list, as the following case shows, but 12 and 11 reach the
  // strictest one, so just A1 and A4 are named.
  EXPECT_EQ(erroneos({12, 8, 5, 11}), T(33) + "        A1\n        A4\n");
  EXPECT_EQ(erroneos({8, 5}), T(34) + "        A1\n");
  EXPECT_EQ(erroneos({3, 5, 4}), T(35) + "        A2\n");
  EXPECT_EQ(erroneos({3, 4}), T(36));  // 4 is not above 4
  EXPECT_EQ(erroneos({}), T(36));
}

}  // namespace

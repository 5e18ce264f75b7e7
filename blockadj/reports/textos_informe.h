// The report texts of the block adjustment (TextosInforme): per language a
// table of 251 UTF-8 texts, chosen once per run by the run's language. Text N
// is entry N. Entries 0-129 serve the text report, 130-243 the HTML report,
// 244-250 the angle unit, the file headings, the datum notes and the
// height/GSD column header. No entry is null: those no writer prints are "".
// HTML anchors and log lines are not here: they are Spanish in every language.
#pragma once
#include <cstdint>

namespace blockadj {

inline constexpr int kNumTextosInforme = 251;

struct TextosInforme {
  const char* texto[kNumTextosInforme];
  const char* operator[](int n) const { return texto[n]; }
};

// The table of a language: 1 English, 2 Italian, anything else Spanish.
const TextosInforme& textos_informe(int idioma);

// In place of the a-posteriori deviations when the run computed no
// statistics (run mode 2, no adjustment): one line of the text files.
const char* texto_sin_estadisticas(int idioma);

}  // namespace blockadj

// The report texts (TextosSemejanza) by language and entry (textos_informe.cpp).
#pragma once

namespace ptransform {

inline constexpr int kEntradasInforme = 72;

// UTF-8 text of `entrada` in `idioma` (0 Spanish, 1 English, 2 Italian; other
// values Spanish); "" for an entry no section prints (41 to 43) or out of range.
const char* texto_informe(int idioma, int entrada);

}  // namespace ptransform

// Bounded UTF-16 text building (see texto_acotado.h).
#include "texto_acotado.h"

namespace bvtexto {

// Builds a zero-terminated UTF-16 text in a buffer the caller owns, cutting whatever does not fit.
// The appending calls funnel into agrega, which copies at the end and rewrites the terminator;
// antepone shifts the text to make room in front. While buffer_ is set, longitud_ stays at most
// capacidad_ - 1, so the terminator has a place. A null buffer or zero capacity leaves buffer_
// null, and every later edit is ignored.
TextoAcotado::TextoAcotado(char16_t* buffer, size_t capacidad)
    : buffer_(capacidad ? buffer : nullptr), capacidad_(buffer ? capacidad : 0), longitud_(0) {
  termina();
}

TextoAcotado TextoAcotado::continua(char16_t* buffer, size_t capacidad) {
  TextoAcotado t(nullptr, 0);
  if (buffer == nullptr || capacidad == 0) return t;
  t.buffer_ = buffer;
  t.capacidad_ = capacidad;
  size_t n = 0;
  while (n + 1 < capacidad && buffer[n] != 0) ++n;
  // A buffer with no terminator yields capacidad - 1 here, and its last unit becomes the
  // terminator.
  t.longitud_ = n;
  t.termina();
  return t;
}

void TextoAcotado::termina() {
  if (buffer_ != nullptr) buffer_[longitud_] = 0;
}

TextoAcotado& TextoAcotado::agrega(std::u16string_view s) {
  if (buffer_ == nullptr) return *this;
  size_t sitio = capacidad_ - 1 - longitud_;
  size_t n = s.size() < sitio ? s.size() : sitio;
  // Never keep the first half of a pair whose second half was cut.
  if (n < s.size() && n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  for (size_t i = 0; i < n; ++i) buffer_[longitud_ + i] = s[i];
  longitud_ += n;
  termina();
  return *this;
}

TextoAcotado& TextoAcotado::agrega_utf8(std::string_view s) {
  if (buffer_ == nullptr) return *this;
  char16_t par[2];
  size_t npar = 0;
  bool lleno = false;
  decodifica_utf8(s, [&](char16_t u) {
    if (lleno) return;
    if (u >= 0xD800 && u <= 0xDBFF) {
      par[0] = u;
      npar = 1;
      return;
    }
    if (npar == 1) {
      par[1] = u;
      npar = 0;
      // A pair goes in whole or not at all; lleno then keeps later, shorter characters from
      // following the gap.
      if (capacidad_ - 1 - longitud_ < 2) { lleno = true; return; }
      agrega(std::u16string_view(par, 2));
      return;
    }
    if (capacidad_ - 1 - longitud_ < 1) { lleno = true; return; }
    agrega(std::u16string_view(&u, 1));
  });
  return *this;
}

TextoAcotado& TextoAcotado::agrega_numero(uint64_t n) {
  char16_t cifras[24];
  size_t k = sizeof(cifras) / sizeof(cifras[0]);
  do {
    // Digits fill the array from its end; 20 suffice for any uint64_t, and zero still gives one
    // digit.
    cifras[--k] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n != 0);
  return agrega(std::u16string_view(cifras + k, sizeof(cifras) / sizeof(cifras[0]) - k));
}

TextoAcotado& TextoAcotado::antepone(std::u16string_view prefijo) {
  if (buffer_ == nullptr) return *this;
  size_t maximo = capacidad_ - 1;
  size_t p = prefijo.size() < maximo ? prefijo.size() : maximo;
  size_t queda = maximo - p;
  // With capacity 6, text "abcd" and prefix "xyz", queda is 2 and the result is "xyzab".
  size_t mueve = longitud_ < queda ? longitud_ : queda;
  if (mueve > 0 && mueve < longitud_ && buffer_[mueve - 1] >= 0xD800 && buffer_[mueve - 1] <= 0xDBFF) --mueve;
  for (size_t i = mueve; i-- > 0;) buffer_[p + i] = buffer_[i];  // backwards: the ranges overlap
  for (size_t i = 0; i < p; ++i) buffer_[i] = prefijo[i];
  longitud_ = p + mueve;
  termina();
  return *this;
}

}  // namespace bvtexto

// Writes the panel's selection cursor file: a 32 x 32 1-bit .cur of our own
// drawing (an arrow with a small square at its tip's lower right), hot spot 1, 1.
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int N = 32;
  auto flecha = [](int x, int y) { return y >= 1 && y <= 16 && x >= 1 && x <= 1 + (y - 1) * 2 / 3 && !(y > 12 && x > 4); };
  auto cuadro = [](int x, int y) { return x >= 9 && x <= 17 && y >= 12 && y <= 20; };
  auto forma = [&](int x, int y) { return flecha(x, y) || cuadro(x, y); };
  std::vector<uint8_t> d;
  auto u16 = [&](unsigned v) { d.push_back(uint8_t(v)); d.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
  const unsigned bytes = 40 + 8 + N * 4 * 2;
  u16(0); u16(2); u16(1);
  d.push_back(N); d.push_back(N); d.push_back(2); d.push_back(0);
  u16(1); u16(1); u32(bytes); u32(22);
  u32(40); u32(N); u32(2 * N); u16(1); u16(1); u32(0); u32(N * 4 * 2); u32(0); u32(0); u32(2); u32(0);
  u32(0x00000000); u32(0x00FFFFFF);
  for (int plano = 0; plano < 2; ++plano)
    for (int y = N - 1; y >= 0; --y) {
      uint32_t bits = 0;
      for (int x = 0; x < N; ++x) {
        const bool dentro = forma(x, y);
        const bool borde = dentro && (!forma(x - 1, y) || !forma(x + 1, y) || !forma(x, y - 1) || !forma(x, y + 1));
        // XOR: white inside, black on the border; AND: transparent outside the shape.
        const bool b = plano == 0 ? (dentro && !borde) : !dentro;
        if (b) bits |= 1u << (31 - x);
      }
      d.push_back(uint8_t(bits >> 24)); d.push_back(uint8_t(bits >> 16)); d.push_back(uint8_t(bits >> 8)); d.push_back(uint8_t(bits));
    }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const bool bien = std::fwrite(d.data(), 1, d.size(), f) == d.size();
  return std::fclose(f) == 0 && bien ? 0 : 1;
}

// Test helpers shared by the reader, camera and run tests: UTF-16/UTF-8
// conversions, a fresh folder per test with small fixture files.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "BVcrt.h"

namespace prueba {

inline std::u16string u16(const std::string& s) {
  std::u16string r(s.size() + 1, u'\0');
  size_t n = str16___str8(r.data(), r.size(), s.c_str(), nullptr);
  r.resize(n);
  return r;
}

inline std::string u8(const std::u16string& s) {
  std::string r(3 * s.size() + 1, '\0');
  size_t n = str8___str16(r.data(), r.size(), s.c_str(), nullptr);
  r.resize(n);
  return r;
}

// A fresh folder per test, removed at the end.
class Carpeta {
 public:
  explicit Carpeta(const std::string& nombre) {
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string id = std::string(t->test_suite_name()) + "_" + t->name() + "_" + nombre;
    for (char& c : id)
      if (c == '/') c = '_';
    // The process id keeps apart the same test run at once from several build trees.
    dir_ = std::filesystem::temp_directory_path() / ("belvane_" + std::to_string(getpid()) + "_" + id);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~Carpeta() { std::filesystem::remove_all(dir_); }
  std::string ruta(const std::string& f) const { return (dir_ / f).string(); }
  std::string escribe(const std::string& f, const std::string& contenido) const {
    std::ofstream(ruta(f), std::ios::binary) << contenido;
    return ruta(f);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

inline std::string lee(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace prueba

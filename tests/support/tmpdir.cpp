/*
 * Gives a test a private directory for its lifetime, plus whole-file binary reads and writes and a
 * line splitter for checking results.
 */
#include "tests/support/tmpdir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TestTmpDir::TestTmpDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
  char* p = ::mkdtemp(tmpl.data());
  path = p ? std::string(p) : std::string("/tmp");
}

TestTmpDir::~TestTmpDir() {
  std::error_code ec;
  // A path of "/tmp" means mkdtemp failed, and that shared directory must survive; ec keeps a
  // filesystem error from throwing out of the destructor.
  if (path != "/tmp") std::filesystem::remove_all(path, ec);
}

bool test_write_file(const std::string& path, const std::string& text) {
  std::ofstream o(path, std::ios::binary);
  o << text;
  return static_cast<bool>(o);
}

std::string test_read_file(const std::string& path) {
  std::ifstream i(path, std::ios::binary);
  std::stringstream s;
  s << i.rdbuf();
  return s.str();
}

std::vector<std::string> test_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    // Skips the line feed, so "a\n\nb" yields "a", "" and "b".
    p = e + 1;
  }
  return out;
}

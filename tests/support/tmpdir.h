// A fresh temporary directory for one test, removed with everything in it.
#pragma once
#include <string>
#include <vector>

struct TestTmpDir {
  std::string path;  // native, no trailing slash
  TestTmpDir();
  ~TestTmpDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Writes text to a file (native path); returns false on failure.
bool test_write_file(const std::string& path, const std::string& text);
// The whole content of a file, "" when it cannot be read.
std::string test_read_file(const std::string& path);
// The lines of a text, without their line feeds (a last line without one
// counts; an empty text has none).
std::vector<std::string> test_lines(const std::string& text);

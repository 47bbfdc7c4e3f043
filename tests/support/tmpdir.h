// A fresh temporary directory for one test, removed with everything in it.
#pragma once
#include <string>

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

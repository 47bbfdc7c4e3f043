/*
 * Sorts paths into explicit and relative, cuts line ends and creates directory chains, reading
 * text character by character with both slashes as separators. The functions share no state, and
 * directories are made through fs_mkdir, one per separator.
 */
#include "base/util_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fs.h"

namespace {
inline bool starts_explicit(char c) { return c == '.' || c == '/' || c == '\\'; }
}  // namespace

int util_path_is_explicit(const char* path) {
  if (!path || path[0] == '\0') return 0;
  if (starts_explicit(path[0])) return 1;
  if (path[0] == '$') {
    size_t n = strcspn(path + 1, "/\\");
    std::string name(path + 1, n);
    const char* value = getenv(name.c_str());
    // An unset variable takes a text that opens with none of the explicit characters, so the test
    // below fails and no null pointer is read.
    if (!value) value = "!!!";
    if (starts_explicit(value[0])) return 1;
  }
  if (path[1] == ':') return 1;
  return 0;
}

void util_fmode(int kind, char* out) {
  const char* m;
  switch (kind) {
    case 1: m = "rt"; break;
    case -1: m = "rb"; break;
    case 2: m = "wt"; break;
    case -2: m = "wb"; break;
    case 3: m = "at"; break;
    default: m = ""; break;
  }
  strcpy(out, m);
}

void util_strip_eol(char* text) {
  if (!text) return;
  // The length is taken before the loop, as the first NUL written would otherwise end the sweep.
  size_t n = strlen(text);
  for (size_t i = 0; i < n; i++)
    if (text[i] == '\r' || text[i] == '\n') text[i] = '\0';
}

void util_strip_eol(std::string& text) {
  size_t k = text.find_first_of("\r\n");
  if (k != std::string::npos) text.resize(k);
}

int util_basename_pos(const char* path) {
  int pos = 0;
  for (int i = 0; path[i] != '\0'; i++)
    if (path[i] == '/' || path[i] == '\\') pos = i + 1;
  return pos;
}

void util_mkdirs(const char* path) {
  if (!path) return;
  size_t skip = 0;
  if (path[0] == '.' && (path[1] == '\\' || path[1] == '/')) skip = 1;
  else if (path[0] == '.' && path[1] == '.') skip = 2;
  std::string prefix;
  for (size_t i = 0; path[i] != '\0'; i++) {
    // The separator of a leading root, "./" or "../" makes no directory: "../a/b/f" creates
    // "../a", then "../a/b".
    if ((path[i] == '/' || path[i] == '\\') && i > skip) {
      prefix.assign(path, i);
      fs_mkdir(prefix.c_str());  // an existing directory is no error here
    }
  }
}

#include <cstdio>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util_num.h"
#include "base/util_text.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/lang/gram_load_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/vocab.h"
#include "base/msg_hooks.h"

namespace {

// One line of the major or minor file: a name beginning with a letter, then
// a code with no letter. The rest of the line is ignored.
bool parse_word_line(const std::string& line, std::string& name, int* code) {
  int pos = 0;
  if (util_token_next(line.c_str(), &pos, '\0', name) != 0) return false;
  if (name.size() >= (size_t)GRAM_NAME_SIZE) return false;
  std::string tok;
  if (util_token_next(line.c_str(), &pos, '\0', tok) < 0) return false;
  for (char c : tok)
    if (!util_not_letter(c)) return false;
  // "-" or "." alone read no number: refused rather than given a made-up code.
  return util_scan_int(tok.c_str(), code) == 1;
}

// Reads a word file; each good line goes to add, a bad one is fatal with the
// file-format message.
template <class ADD>
void read_word_file(FILE* f, const std::string& path, int format_msg, ADD add) {
  std::string line, name;
  while (fs_read_line(f, line)) {
    int code = 0;
    if (!parse_word_line(line, name, &code)) msg_fatal(msg_fmt_str(2, format_msg, path.c_str()));
    add(code, name.c_str());
  }
}

}  // namespace

[[noreturn]] void gram_missing_file(const char* path, int exit_code) {
  msg_error_box(msg_fmt_str(2, 1, path));
  sys_exit(exit_code);
}

void gram_load_major(CN* cn) {
  std::string path = std::string(main_root_dir) + "major";
  std::vector<MAJOR>().swap(cn->majors);
  vocab_add_majors(cn, clfile_type());
  FS_FILE f(fs_fopen(path.c_str(), "r"));
  if (f.f == nullptr) gram_missing_file(path.c_str(), 1);
  read_word_file(f.f, path, 2, [&](int code, const char* name) {
    gram_add_major(cn, code, name, GRAM_F_MACRO);
  });
}

void gram_load_minor(CN* cn) {
  std::string path = std::string(main_root_dir) + "minor";
  vocab_add_minors(cn);
  FS_FILE f(fs_fopen(path.c_str(), "r"));
  // Exit code 1: a machine without its minor words has failed to start.
  if (f.f == nullptr) gram_missing_file(path.c_str(), 1);
  read_word_file(f.f, path, 3, [&](int code, const char* name) { gram_add_minor(cn, code, name); });
}

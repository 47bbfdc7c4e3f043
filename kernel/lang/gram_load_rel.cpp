/*
 * Loads a machine's grammar relations, each tying a major to a minor and a count of values. The
 * built-in relations go in first, then those of the file line by line, and only after that are the
 * slots of all piled and saved ACTIONs allocated, from sizes asked of the completed grammar.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/util_path.h"
#include "base/util_text.h"
#include "kernel/lang/action.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/lang/gram_load_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/vocab.h"

namespace {

// MAJOR/MINOR[,VALUEn...]. Lines that do not begin with a letter are
// comments; a line naming an unknown major or minor is fatal.
void read_relation_line(CN* cn, const std::string& line) {
  const char* s = line.c_str();
  int len = (int)std::strlen(s);
  int pos = 0;
  std::string tok;
  if (util_token_next(s, &pos, '/', tok) != 0) return;
  MAJOR* major = gram_find_major(cn, tok.c_str());
  if (major == nullptr) msg_fatal(msg_fmt_str(2, 4, s));
  int32_t major_code = major->code;
  MINOR* minor = nullptr;
  if (util_token_next(s, &pos, ',', tok) == 0) minor = gram_find_minor(cn, tok.c_str());
  if (minor == nullptr) msg_fatal(msg_fmt_str(2, 5, s));
  // A minor that carries values is stored as MINOR_VALUE and its count starts the sum: minors
  // worth 1, 1 and 2 values make one relation with a count of 4.
  int32_t count = gram_value_count(minor->code);
  int32_t minor_code = count != 0 ? MINOR_VALUE : minor->code;
  while (pos < len) {
    if (util_token_next(s, &pos, ',', tok) != 0) break;
    MINOR* more = gram_find_minor(cn, tok.c_str());
    // After the first minor, an unknown word quietly ends the line, while a known minor without
    // values is traced and skipped.
    if (more == nullptr) break;
    int32_t n = gram_value_count(more->code);
    if (n != 0) count += n;
    else msg_trace(msg_fmt_str(2, 6, s));
  }
  gram_add_relation(cn, major_code, minor_code, count);
}

}  // namespace

void gram_load_relations(CN* cn, const char* relation_file) {
  if (relation_file == nullptr) relation_file = "";
  // A path that is not explicit is taken relative to main_root_dir; a null name counts as empty.
  std::string path = util_path_is_explicit(relation_file)
                         ? std::string(relation_file)
                         : std::string(main_root_dir) + relation_file;
  {
    FS_FILE f(fs_fopen(path.c_str(), "r"));
    if (f.f == nullptr) gram_missing_file(path.c_str(), 1);
    vocab_add_relations(cn, clfile_type());
    std::string line;
    while (fs_read_line(f.f, line)) read_relation_line(cn, line);
  }

  int32_t slots = 0, values = 0;
  gram_max_sizes(cn, &slots, &values);
  for (ACTION& a : action_pile) action_alloc_slots(&a, slots, values);
  for (ACTION& a : action_sauvees) action_alloc_slots(&a, slots, values);
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait_path.h"
#include "kernel/run/trait_read.h"

namespace {

// A word is a file name below the macro directories; one that could name a
// file elsewhere gets no macro (no statement can use such a word anyway).
bool safe_file_name(const char* name) {
  return name[0] && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// A macro directory's names, listed once for all the words: a word that is
// none of them opens nothing there, and looking up every missing file in
// each directory was most of a start's calls to the file system. Not
// listed: every word is looked up.
struct DirNames {
  bool listed = false;
  std::vector<std::string> names;
};

DirNames dir_names(const char* dir) {
  DirNames d;
  if (dir[0]) d.listed = fs_list_dir_status(dir, &d.names) >= 0;
  return d;
}

bool may_hold(const DirNames& d, const char* name) {
  if (!d.listed) return true;
  for (const std::string& n : d.names)
    if (fs_same_name(n, name)) return true;
  return false;
}

FILE* open_in(const char* dir, const DirNames& names, const char* name) {
  if (!dir[0] || !may_hold(names, name)) return nullptr;
  std::string path = std::string(dir) + name;
  return fs_fopen(path.c_str(), "rb");
}

}  // namespace

void macro_load_all(CN* cn) {
  if (!cn) return;
  // Compiled names are registered in the table in force: make it this
  // machine's while its macros are compiled.
  int saved_cur = mach_cn_cur;
  for (size_t i = 0; i < mach_cn_tab.size(); i++)
    if (mach_cn_tab[i].get() == cn) mach_cn_cur = (int)i;
  trait_set_colonne_apt(0);
  char macro_dir[TRAIT_PATH_SIZE], machine_dir[TRAIT_PATH_SIZE], macgen_dir[TRAIT_PATH_SIZE];
  trait_chemin(cn->simul, 3, macro_dir);
  trait_chemin(cn->simul, 6, machine_dir);
  trait_chemin(cn->simul, 5, macgen_dir);
  const DirNames in_machine = dir_names(machine_dir), in_macro = dir_names(macro_dir), in_macgen = dir_names(macgen_dir);
  for (size_t k = 0; k < cn->majors.size(); k++) {
    if (!(cn->majors[k].flags & GRAM_F_MACRO)) continue;
    char name[GRAM_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", cn->majors[k].name);
    if (!safe_file_name(name)) continue;
    FILE* f = open_in(machine_dir, in_machine, name);
    if (f) {
      cn->majors[k].flags |= GRAM_F_MACHINE;
      msg_trace(msg_fmt_str(2, 33, name));
    } else if ((f = open_in(macro_dir, in_macro, name))) {
      msg_trace(msg_fmt_str(2, 35, name));
    } else if ((f = open_in(macgen_dir, in_macgen, name))) {
      cn->majors[k].flags |= GRAM_F_MACGEN;
      msg_trace(msg_fmt_str(2, 36, name));
    } else {
      continue;
    }
    FS_FILE file(f);
    MACRO* m = macro_new();
    macro_compile_file(cn, name, m, f);
    cn->majors[k].macro = m;
  }
  cn->vars.reset_base = cn->vars.count;
  mach_cn_cur = saved_cur;
}

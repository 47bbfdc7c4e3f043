// The tool library of a run and the tool lines of the configuration file.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/util_num.h"
#include "base/util_path.h"
#include "kernel/motion/outil_kernel.h"

namespace {

// The size test leaves room for the closing zero, so a field of 256 bytes takes at most 255
// characters. On false dst is untouched, and the caller decides whether its earlier content may
// stay.
bool set_path(char* dst, size_t size, const std::string& s) {
  if (s.size() >= size) return false;  // never a cut path naming another file
  std::memcpy(dst, s.c_str(), s.size() + 1);
  return true;
}

bool starts_with(const char* line, const char* kw) { return std::strncmp(line, kw, std::strlen(kw)) == 0; }

}  // namespace

void outil_lib_charger(CN* m, PROG* p, const char* path) {
  if (!m || !p || !path) return;
  std::string base(path);
  int name_at = util_basename_pos(path);
  size_t dot = base.find_last_of('.');
  // A dot before the file name belongs to a directory: in "a.b/part" it sits at 1, the name starts
  // at 4, and nothing is cut.
  if (dot != std::string::npos && (int)dot >= name_at) base.resize(dot);
  std::string lib = base + ".lib", hol = base + ".hol";
  // The length is tested before opening, so the copy into lib_path below cannot fail. The open
  // only probes that the library exists.
  FILE* f = lib.size() < sizeof p->tools.lib_path ? fs_fopen(lib.c_str(), "r") : nullptr;
  if (f) {
    std::fclose(f);
    outil_lib_vider(&p->tools);
    set_path(p->tools.lib_path, sizeof p->tools.lib_path, lib);
    if (!set_path(p->tools.hol_path, sizeof p->tools.hol_path, hol)) p->tools.hol_path[0] = '\0';
    outil_lib_lire(&p->tools);
    mach_prog_tools(m, p);
    return;
  }
  // Without a library beside the program nothing is read here; only the mode and the two paths
  // under the outil_rep directory are set.
  p->tools.mode = p->run.CUTTER.ON ? 3 : 1;
  char dir[256];
  outil_rep(dir, sizeof dir);
  std::string name = base.substr((size_t)name_at);
  set_path(p->tools.lib_path, sizeof p->tools.lib_path, dir + name + ".lib");
  set_path(p->tools.hol_path, sizeof p->tools.hol_path, dir + name + ".hol");
}

void outil_cnf_ecrire(FILE* f) {
  CN* m = mach_cn_current();
  if (m) std::fprintf(f, "OUTILIB= %d %s\n", mach_cn_index(), m->tools.lib_path);
  std::fprintf(f, "CORRECTEUR= %d %d \n", outil_mode_rayon, outil_mode_longueur);
}

// Returns 1 for either keyword, even when its values are unusable, and 0 only for other lines.
int outil_cnf_lire(const char* line) {
  if (starts_with(line, "CORRECTEUR=")) {
    const char* s = line + std::strlen("CORRECTEUR=");
    int used = 0;
    if (util_scan_int(s, &outil_mode_rayon, &used)) util_scan_int(s + used, &outil_mode_longueur);
    return 1;
  }
  if (!starts_with(line, "OUTILIB=")) return 0;
  const char* s = line + std::strlen("OUTILIB=");
  int index = 0, used = 0;
  if (!util_scan_int(s, &index, &used)) return 1;
  s += used;
  while (*s == ' ' || *s == '\t') s++;
  // The rest of the line is the path, blanks included.
  std::string path(s);
  while (!path.empty() && (path.back() == '\r' || path.back() == '\n' || path.back() == ' ')) path.pop_back();
  CN* m = mach_cn_current();
  // A path saved under another machine's index is dropped, since the library belongs to the
  // current machine.
  if (!m || index != mach_cn_index() || path.empty()) return 1;
  if (set_path(m->tools.lib_path, sizeof m->tools.lib_path, path)) outil_lib_lire(&m->tools);
  return 1;
}

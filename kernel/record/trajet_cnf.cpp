// The configuration lines of the recorded programs: FICHIER= and FICHAFF=
// for every channel with recorded files, TRAJ= for the current channel.
#include <cstdio>
#include <cstring>

#include "base/util_num.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"

namespace {

// Reads an integer after blanks; advances p.
bool read_int(const char*& p, int* v) {
  int used = 0;
  if (!util_scan_int(p, v, &used)) return false;
  p += used;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void trajet_cnf_ecrire(FILE* f) {
  CN* cn = mach_cn_current();
  if (!f || !cn) return;
  for (int i = 0; i < (int)cn->progs.size(); i++) {
    char name[TRAJET_NOM_SIZE];
    int kind = trajet_nom_prog(i, name);
    if (!trajet_fichiers(i)) continue;
    TRAJET* t = mach_trajet_of_prog(i);
    std::fprintf(f, "FICHIER= %d %d %d %d %s\n", i, kind, t->current_level, t->current_link, name);
    std::fprintf(f, "FICHAFF= %d %d\n", i, t->display);
  }
  std::fprintf(f, "TRAJ= %d\n", cn->prog_cur);
}

int trajet_cnf_lire_fichier(const char* line, TRAJET_CNF_FICHIER* out) {
  if (!line || std::strncmp(line, "FICHIER=", 8) != 0) return 0;
  const char* p = line + 8;
  TRAJET_CNF_FICHIER r;
  if (!read_int(p, &r.prog) || !read_int(p, &r.kind) || !read_int(p, &r.level) || !read_int(p, &r.link))
    return 0;
  // The name is the rest of the line, blanks inside it included; the kind
  // suffix that the writer appends to the title is not part of it.
  size_t n = std::strlen(p);
  while (n > 0 && is_blank(p[n - 1])) n--;
  static const char* const suffixes[] = {" (C)", " (A)", " (M)", " (N)"};
  for (const char* s : suffixes) {
    size_t k = std::strlen(s);
    if (n >= k && std::strncmp(p + n - k, s, k) == 0) {
      n -= k;
      break;
    }
  }
  while (n > 0 && (*p == ' ' || *p == '\t')) p++, n--;
  while (n > 0 && is_blank(p[n - 1])) n--;
  if (n == 0 || n >= sizeof r.name) return 0;
  std::memcpy(r.name, p, n);
  r.name[n] = '\0';
  *out = r;
  return 1;
}

int trajet_cnf_lire_affichage(const char* line) {
  if (!line) return 0;
  if (std::strncmp(line, "TRAJ=", 5) == 0) {
    const char* p = line + 5;
    int n;
    // A negative index would take the first free channel, or make one.
    if (read_int(p, &n) && n >= 0) mach_prog_select(n);
    return 1;
  }
  if (std::strncmp(line, "FICHAFF=", 8) == 0) {
    const char* p = line + 8;
    int prog, value;
    if (read_int(p, &prog) && read_int(p, &value)) {
      if (TRAJET* t = mach_trajet_of_prog(prog)) t->display = value;
    }
    return 1;
  }
  return 0;
}

void trajet_cnf_position(int prog, int level, int link) {
  TRAJET* t = mach_trajet_of_prog(prog);
  if (!t) return;
  int count = (int)t->links.size();
  if (count == 0) {
    t->current_link = -1;
    t->current_level = -1;
    return;
  }
  if (link >= count) link = count - 1;
  if (link < 0) link = -1;
  t->current_link = link;
  t->current_level = level < 0 ? -1 : level > 255 ? 255 : level;
}

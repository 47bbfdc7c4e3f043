// What the listings read of the recorded program and the machine: the
// counts, the last link, the current channel and its listing names.
#include "base/msg_kernel.h"
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_path.h"
#include "kernel/record/trajet.h"

namespace {

void count_error() { trajet_erreurs(1); }
void count_warning() { trajet_alertes(1); }
int channel() { return mach_prog_select(-2); }
long last_link() { return trajet_dernier_lien(); }
const char* error_name(const PROG* p) { return p ? p->error_name : nullptr; }
const char* info_name(const PROG* p) { return p ? p->info_name : nullptr; }

// The line of a tape's block at that offset, counted from the last one asked
// for on the same level (the tape is read forwards, jumps back start over).
// Read beside the level's stream, whose position stays where it is.
int tape_line(int level, const NIVEAU& n) {
  struct SEEN {
    const FILE* f = nullptr;
    long pos = 0;
    int line = 1;
  };
  static SEEN seen[TRAIT_NIVEAU_MAX];
  SEEN& s = seen[level];
  if (s.f != n.file || n.position < s.pos) s = SEEN{n.file, 0, 1};
  char buf[4096];
  while (s.pos < n.position) {
    size_t want = (size_t)std::min<long>((long)sizeof buf, n.position - s.pos);
    ssize_t got = ::pread(::fileno(n.file), buf, want, s.pos);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; i++) s.line += buf[i] == '\n';
    s.pos += got;
  }
  return s.line;
}

const char* where() {
  static char text[TRAIT_PATH_SIZE + 16];
  int level = trait_niveau_fichier();
  if (level < 0 || level >= TRAIT_NIVEAU_MAX) return nullptr;
  const NIVEAU& n = trait_niveaux()[level];
  if (n.name.empty()) return nullptr;
  int line = n.statement_line;
  if (n.kind == TRAIT_KIND_NCTAPE && n.file) line = tape_line(level, n);
  if (line > 0) std::snprintf(text, sizeof text, "%s:%d", n.name.c_str(), line);
  else std::snprintf(text, sizeof text, "%s", n.name.c_str());
  return text;
}

}  // namespace

void trajet_msg_register() {
  MSG_KERNEL k{};
  if (const MSG_KERNEL* had = msg_kernel()) k = *had;
  if (k.count_error == count_error && k.count_warning == count_warning && k.channel == channel &&
      k.last_link == last_link && k.error_listing_name == error_name && k.info_listing_name == info_name &&
      k.where == where)
    return;
  k.count_error = count_error;
  k.count_warning = count_warning;
  k.channel = channel;
  k.last_link = last_link;
  k.error_listing_name = error_name;
  k.info_listing_name = info_name;
  k.where = where;
  msg_kernel_register(&k);
}

// What the listings read of the recorded program and the machine: the
// counts, the last link, the current channel and its listing names.
#include "base/msg_kernel.h"
#include <cstdio>

#include "kernel/mach.h"
#include "kernel/trait.h"
#include "kernel/trait_path.h"
#include "kernel/trajet.h"

namespace {

// Hands the message layer a set of callbacks, so that it can count errors and warnings and name
// the channel, link and source line without calling the program store itself. trajet_msg_register
// installs them, and each one looks up its answer when called.
void count_error() { trajet_erreurs(1); }
void count_warning() { trajet_alertes(1); }
int channel() { return mach_prog_select(-2); }
long last_link() { return trajet_dernier_lien(); }
const char* error_name(const PROG* p) { return p ? p->error_name : nullptr; }
const char* info_name(const PROG* p) { return p ? p->info_name : nullptr; }

// Gives "name:12" when the statement line is 12 and the bare name when it is 0 or less. The text
// is in a static buffer that the next call overwrites.
const char* where() {
  static char text[TRAIT_PATH_SIZE + 16];
  int level = trait_niveau_fichier();
  if (level < 0) return nullptr;
  const NIVEAU& n = trait_niveaux()[level];
  if (n.name.empty()) return nullptr;
  if (n.statement_line > 0) std::snprintf(text, sizeof text, "%s:%d", n.name.c_str(), (int)n.statement_line);
  else std::snprintf(text, sizeof text, "%s", n.name.c_str());
  return text;
}

}  // namespace

void trajet_msg_register() {
  MSG_KERNEL k{};
  // Starting from the registered table keeps the entries that are not set here.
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

// What the listings read of the run: the kind of the current level and the
// word whose macro runs there.
#include "base/msg_kernel.h"
#include "kernel/lang/gram.h"
#include "kernel/run/trait.h"

namespace {

int level_kind() { return trait_type_niveau(); }

const char* level_major() {
  NIVEAU* n = trait_niveau_courant();
  return n && n->kind == TRAIT_KIND_MACRO && n->word ? n->word->name : "";
}

}  // namespace

void trait_msg_register() {
  MSG_KERNEL k{};
  if (const MSG_KERNEL* had = msg_kernel()) k = *had;
  if (k.level_kind == level_kind && k.level_major == level_major) return;
  k.level_kind = level_kind;
  k.level_major = level_major;
  msg_kernel_register(&k);
}

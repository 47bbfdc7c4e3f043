// What the listings read of the recorded program and the machine: the
// counts, the last link, the current channel and its listing names.
#include "base/msg_kernel.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"

namespace {

void count_error() { trajet_erreurs(1); }
void count_warning() { trajet_alertes(1); }
int channel() { return mach_prog_select(-2); }
long last_link() { return trajet_dernier_lien(); }
const char* error_name(const PROG* p) { return p ? p->error_name : nullptr; }
const char* info_name(const PROG* p) { return p ? p->info_name : nullptr; }

}  // namespace

void trajet_msg_register() {
  MSG_KERNEL k{};
  if (const MSG_KERNEL* had = msg_kernel()) k = *had;
  if (k.count_error == count_error && k.count_warning == count_warning && k.channel == channel &&
      k.last_link == last_link && k.error_listing_name == error_name && k.info_listing_name == info_name)
    return;
  k.count_error = count_error;
  k.count_warning = count_warning;
  k.channel = channel;
  k.last_link = last_link;
  k.error_listing_name = error_name;
  k.info_listing_name = info_name;
  msg_kernel_register(&k);
}

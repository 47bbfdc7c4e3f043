// CL files of every type (the first byte chooses it) read statement by
// statement on a machine with the demo grammar, the motion words through the
// pre-transformation as the dispatch gives them.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/run/trait.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  static const char* const kTypes[] = {"CADDS", "CATIA", "IBM", "PTC", "GOELAN",
                                       "CTRLDATA", "GNC", "UG", "CDM300", "NCLCAM"};
  int type = fuzz_choice(in.data, in.size, 10);
  fuzz_machine(KORVEL_SOURCE_DIR "/data/demo/", kTypes[type]);
  majeur_reinitialiser();
  std::string path = fuzz_write("input.cl", in.data, in.size);
  if (!trait_ouvrir(TRAIT_KIND_CL, path.c_str(), nullptr, nullptr)) return;
  while (trait_niveau() > 0) trait_fermer(nullptr);
  // A point takes at least 24 bytes and every other statement a record of
  // its own, so more statements than bytes is a hang.
  for (size_t n = 0; trait_niveau() == 0; n++) {
    ACTION* a = action_read_next();
    if (action_major_flags(a) & GRAM_F_MOTION) majeur_pretransformer(a);
    if (n > in.size + 64) std::abort();
  }
}

void reset() {
  while (trait_niveau() >= 0) trait_fermer(nullptr);
  majeur_reinitialiser();
  fuzz_machine_release();
}

}  // namespace

int fuzz_target_clfile(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, reset);
  return 0;
}

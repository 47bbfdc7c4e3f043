// The machine and controller definition files: one of them replaced by the
// input, the other a fixture's, and the machine built whole; an input
// machine file is then written back and built again.
#include <cstdio>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  static const char* const kMachines[] = {"mill3_en.def", "head5_fr.def", "table5_en.def",
                                          "lathe_fr.def"};
  int which = fuzz_choice(in.data, in.size, 8);
  std::string dir = fuzz_fixture_copy("machines") + "/";
  msg_language = 2;
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", dir.c_str());
  static SIMUL env{};
  env = SIMUL{};
  std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
  std::string input = fuzz_write("input.def", in.data, in.size);
  if (which < 4) {  // the input is the machine file
    std::snprintf(env.DATA, sizeof env.DATA, "%s", input.c_str());
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "%scontrol_%s", dir.c_str(),
                  which % 2 ? "fr" : "en");
  } else {
    std::snprintf(env.DATA, sizeof env.DATA, "%s%s", dir.c_str(), kMachines[which - 4]);
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "%s", input.c_str());
  }
  CN* m = mach_cn_new(&env);
  mach_cn_cur = 0;
  // An input machine file written back by the writer builds again.
  if (which < 4 && m && machfile_save(m, 0) == 0) {
    mach_cn_free_all();
    mach_cn_new(&env);
    mach_cn_cur = 0;
  }
}

}  // namespace

int fuzz_target_machine(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, fuzz_machine_release);
  return 0;
}

// Grammar files: the major, minor or relation file replaced by the input.
#include <cstring>
#include <filesystem>

#include "base/main_settings.h"
#include "base/simul.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/gram.h"
#include "kernel/mach.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  static const char* const kFiles[] = {"major", "minor", "grammar"};
  int which = fuzz_choice(in.data, in.size, 3);
  std::string root = fuzz_dir() + "/grammar/";
  std::filesystem::create_directories(root);
  std::string fixture = fuzz_fixture_copy("grammar");
  for (const char* f : kFiles)
    std::filesystem::copy_file(fixture + "/" + f, root + f,
                               std::filesystem::copy_options::overwrite_existing);
  fuzz_write(std::string("grammar/") + kFiles[which], in.data, in.size);
  fuzz_machine(root, which == 2 ? "CATIA" : "");
}

}  // namespace

int fuzz_target_grammar(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, fuzz_machine_release);
  return 0;
}

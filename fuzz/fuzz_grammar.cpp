// Grammar files: the major, minor or relation file replaced by the input.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/simul.h"
#include "fuzz/fuzz_kernel_env.h"
#include "fuzz/fuzz_support.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"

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
  // The fixture's files are read once and written with the input's stream:
  // a file-system copy can be cut by the fuzzer's timer signal.
  static const std::vector<std::string> kTexts = [] {
    std::string fixture = fuzz_fixture_copy("grammar");
    std::vector<std::string> texts;
    for (const char* f : kFiles) {
      std::ifstream in(fixture + "/" + f, std::ios::binary);
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return texts;
  }();
  for (int i = 0; i < 3; i++) fuzz_write(std::string("grammar/") + kFiles[i], kTexts[(size_t)i]);
  fuzz_write(std::string("grammar/") + kFiles[which], in.data, in.size);
  fuzz_machine(root, which == 2 ? "CATIA" : "");
}

}  // namespace

int fuzz_target_grammar(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, fuzz_machine_release);
  return 0;
}

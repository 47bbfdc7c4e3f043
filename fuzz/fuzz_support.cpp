/*
 * Gives the targets a private directory and a guarded way to run one input. fuzz_run mutes the
 * messages and hooks the program's fatal exit, which then unwinds as an exception to the catch
 * there, and the target's reset follows on both paths.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/sys_exit.h"

#ifndef KORVEL_FIXTURES
#define KORVEL_FIXTURES "tests/fixtures"
#endif

namespace {

struct FuzzExit {};

[[noreturn]] void jump_back() { throw FuzzExit{}; }
void nothing(const char*) {}

}  // namespace

const std::string& fuzz_dir() {
  static const std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path p = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                              ("korvel-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

std::string fuzz_write(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = fuzz_dir() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

std::string fuzz_write(const std::string& name, const std::string& text) {
  return fuzz_write(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string fuzz_fixture_copy(const std::string& rel) {
  static std::set<std::string> done;
  std::string to = fuzz_dir() + "/fixtures/" + rel;
  // True only for the first request of rel in this process: a tree left under a reused process id
  // is removed, and later inputs share the one copy.
  if (done.insert(rel).second) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy(std::string(KORVEL_FIXTURES) + "/" + rel, to,
                          std::filesystem::copy_options::recursive);
  }
  return to;
}

void fuzz_run(void (*body)(void*), void* ctx, void (*reset)()) {
  msg_hook_status(nothing);
  msg_hook_error_box(nothing);
  sys_exit_hook(jump_back);
  try {
    body(ctx);
  } catch (const FuzzExit&) {
    // A fatal error ends the program with its message: expected, not a finding.
  }
  // Unhooked before the reset, which runs outside the try block: a FuzzExit thrown there would not
  // be caught here.
  sys_exit_hook(nullptr);
  if (reset) reset();
  msg_hook_status(nullptr);
  msg_hook_error_box(nullptr);
}

int fuzz_choice(const uint8_t*& data, size_t& size, int n) {
  if (size == 0) return 0;
  // For n = 3, a first byte of 7 gives case 1 and the data starts at the second byte; n must be
  // above 0.
  int c = data[0] % n;
  ++data;
  --size;
  return c;
}

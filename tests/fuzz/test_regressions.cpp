// Inputs the fuzzers once found faults with, kept under
// tests/fixtures/fuzz/<target>/: each must run through its target cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(FuzzRegressions, EveryKeptInputRunsThroughItsTarget) {
  const std::filesystem::path root = std::filesystem::path(KORVEL_FIXTURES) / "fuzz";
  int count = 0;
  const FUZZ_TARGET* targets = fuzz_targets(&count);
  int inputs = 0;
  for (int i = 0; i < count; i++) {
    std::filesystem::path dir = root / targets[i].name;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      SCOPED_TRACE(e.path().string());
      std::vector<uint8_t> data = read_all(e.path());
      EXPECT_EQ(targets[i].run(data.data(), data.size()), 0);
      inputs++;
    }
  }
  // Every target also takes the empty input and a run of one byte value.
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(targets[i].name);
    std::vector<uint8_t> ones(300, '1');
    EXPECT_EQ(targets[i].run(nullptr, 0), 0);
    EXPECT_EQ(targets[i].run(ones.data(), ones.size()), 0);
  }
  RecordProperty("inputs", inputs);
}

namespace {

int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n++;
  return n;
}

}  // namespace

// A long run feeds a target millions of inputs: one that ends in a fatal
// error (a bad word line, a missing file) must leave no file open behind it.
TEST(FuzzRegressions, FatalInputsLeaveNoFileOpen) {
  int count = 0;
  const FUZZ_TARGET* targets = fuzz_targets(&count);
  // For the grammar target: a major and a minor name too long, a relation
  // naming no word; the others take them as whatever they read.
  const std::string inputs[] = {std::string(1, '\0') + std::string(200, 'A') + " 4999\n",
                                "\1" + std::string(200, 'B') + " 4999\n", "\2QQQQQQ/ZZZZ\n", "IF("};
  for (int i = 0; i < count; i++) {
    SCOPED_TRACE(targets[i].name);
    for (const std::string& in : inputs) targets[i].run((const uint8_t*)in.data(), in.size());
    int before = open_descriptors();
    for (int k = 0; k < 5; k++)
      for (const std::string& in : inputs) targets[i].run((const uint8_t*)in.data(), in.size());
    EXPECT_EQ(open_descriptors(), before);
  }
}

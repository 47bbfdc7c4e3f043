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

// What every fuzz target shares: a private directory for the files it
// writes, the program's fatal end turned into a return, and silence.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// One target: takes an input, returns 0 (libFuzzer's convention).
struct FUZZ_TARGET {
  const char* name;
  int (*run)(const uint8_t* data, size_t size);
};

// Every target of the tree, in a fixed order; count set when not null.
const FUZZ_TARGET* fuzz_targets(int* count);
const FUZZ_TARGET* fuzz_target(const char* name);

// The process's own directory, made once below $TMPDIR (or /tmp).
const std::string& fuzz_dir();
// Writes the bytes to fuzz_dir()/name and returns the path.
std::string fuzz_write(const std::string& name, const uint8_t* data, size_t size);
std::string fuzz_write(const std::string& name, const std::string& text);
// Copies a directory of the fixtures (tests/fixtures/<rel>) below fuzz_dir()
// once, and returns the copy's path.
std::string fuzz_fixture_copy(const std::string& rel);

// Runs body with the status line, error box and trace silenced; a fatal
// error that would end the program (sys_exit) returns here instead, and the
// state is then reset by reset (called in any case).
void fuzz_run(void (*body)(void* ctx), void* ctx, void (*reset)());

// Splits an input: its first byte chooses among n cases, the rest is data.
int fuzz_choice(const uint8_t*& data, size_t& size, int n);

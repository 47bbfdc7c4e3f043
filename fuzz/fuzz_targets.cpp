/*
 * Holds the table that ties a target's name to its entry function; the list and the lookup by name
 * both read it, so they agree on what exists.
 */
#include <cstring>

#include "fuzz/fuzz_support.h"

// Declared here by hand, so a signature must stay equal to the definition in the target's own
// source; a new target needs a declaration here and a row in the table.
int fuzz_target_grammar(const uint8_t* data, size_t size);
int fuzz_target_macro(const uint8_t* data, size_t size);
int fuzz_target_apt(const uint8_t* data, size_t size);
int fuzz_target_expr(const uint8_t* data, size_t size);
int fuzz_target_format(const uint8_t* data, size_t size);
int fuzz_target_startdef(const uint8_t* data, size_t size);
int fuzz_target_cnf(const uint8_t* data, size_t size);
int fuzz_target_machine(const uint8_t* data, size_t size);
int fuzz_target_tfile(const uint8_t* data, size_t size);
int fuzz_target_model(const uint8_t* data, size_t size);
int fuzz_target_iso(const uint8_t* data, size_t size);
int fuzz_target_tools(const uint8_t* data, size_t size);
int fuzz_target_clfile(const uint8_t* data, size_t size);
int fuzz_target_material(const uint8_t* data, size_t size);
int fuzz_target_iges(const uint8_t* data, size_t size);

namespace {
const FUZZ_TARGET kTargets[] = {
    {"grammar", fuzz_target_grammar},   {"macro", fuzz_target_macro},
    {"apt", fuzz_target_apt},           {"expr", fuzz_target_expr},
    {"format", fuzz_target_format},     {"startdef", fuzz_target_startdef},
    {"cnf", fuzz_target_cnf},           {"machine", fuzz_target_machine},
    {"tfile", fuzz_target_tfile},       {"model", fuzz_target_model},
    {"iso", fuzz_target_iso},           {"tools", fuzz_target_tools},
    {"clfile", fuzz_target_clfile},
    {"material", fuzz_target_material}, {"iges", fuzz_target_iges},
};
}  // namespace

const FUZZ_TARGET* fuzz_targets(int* count) {
  // Taken from the array's size, so an added row is counted without a change here.
  if (count) *count = static_cast<int>(sizeof kTargets / sizeof kTargets[0]);
  return kTargets;
}

// Compares whole names, case included, and gives null for an unknown one; name itself must not be
// null, since strcmp reads it.
const FUZZ_TARGET* fuzz_target(const char* name) {
  for (const FUZZ_TARGET& t : kTargets)
    if (std::strcmp(t.name, name) == 0) return &t;
  return nullptr;
}

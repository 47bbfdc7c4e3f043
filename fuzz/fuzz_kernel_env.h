// Machines the kernel targets build: a grammar from a fixture directory, the
// statement stack sized for it, and the release of it all between inputs.
#pragma once
#include <string>

struct CN;

// A machine with the grammar files of the fixture directory root (ending
// with "/"), under the CL type named cltype; current machine 0.
CN* fuzz_machine(const std::string& root, const char* cltype);
// Frees every machine, the statement stack and the environment records.
void fuzz_machine_release();

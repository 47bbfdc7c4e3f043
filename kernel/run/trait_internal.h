// Shared by the run driver's own files.
#pragma once
#include <cstdint>

// Sets the level index (the run sets it around FINI); kept within -1 .. 8.
void trait_niveau_set(int32_t index);
// The run's file, whole (trait_fichier_run).
void trait_fichier_run_set(const char* path);

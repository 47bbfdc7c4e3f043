// Rewriting sections of a machine definition file from the machine in
// memory: limits, work offsets, start state, collision pairs and geometry,
// in the current language; every other line of the file stays.
#pragma once
#include <cstdio>

struct CN;
struct ETAT;

// Section choices of machfile_save.
enum {
  MACHFILE_ALL = 0, MACHFILE_LIMITS = 1, MACHFILE_ORIGINS = 2, MACHFILE_ORIGINS_STATE = 3,
  MACHFILE_COLLISIONS = 4, MACHFILE_GEOMETRY = 5,
};

// Rewrites the chosen sections of the machine's definition file through a
// temporary file and a rename, so that a failure leaves the old file whole.
// 0 written, 1 refused by the user, -1 the file could not be read or
// written (error box 20.1 or 20.2).
int machfile_save(CN* m, int choice);
void machfile_write_limits(CN* m, FILE* f);
void machfile_write_origins(const ETAT* e, FILE* f);
void machfile_write_state(CN* m, FILE* f);
void machfile_write_collisions(CN* m, FILE* f);
void machfile_write_geometry(CN* m, FILE* f);
// Axis word of axis 0..8 ("XCODE" .. "WCODE"), else the frame's keyword.
const char* machfile_axis_code(int axis);
// " X ", " -X " ... for a vector along a machine axis (0), else three
// numbers (1); out holds at least MACHFILE_DIR_SIZE bytes.
enum { MACHFILE_DIR_SIZE = 48 };
int machfile_axis_dir(const float v[3], char* out);

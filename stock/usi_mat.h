// Material files (.mat: a machined stock's tiles and every pixel's list,
// version 31; files of version 30, which kept the record pool as it lay,
// are read too) and the machining settings and stock lines of
// configuration files.
#pragma once
#include <cstdio>

// Saves the slot's stock (nothing when it has none): ".mat" appended when
// the path holds no ".mat", written to a temporary file then renamed.
// 0 saved, 1 nothing to save or refused, 2 not written (message 18.28).
int usi_mat_write(int slot, const char* path);
// Reads the slot's material file (the element's file name): 0 read, 1 no
// file, 2 no memory or a malformed file. The slot's stock is replaced only
// when the file was read whole; otherwise it stays as it was.
int usi_mat_read(int slot);
// The material directory of the selected environment with a backslash.
void usi_default_dir(char* buf, int size = 256);

void usi_settings_write(FILE* f);
// 1 when the line was taken, 0 to pass it on.
int usi_settings_read_line(const char* line);
// 1 when the line begins with one of the machining keywords (read or not).
int usi_settings_is_line(const char* line);

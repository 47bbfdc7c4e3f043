// A tool library: the tools known to one machine or one program channel,
// with the paths of its tool (.lib) and holder (.hol) files.
#pragma once
#include <cstdint>
#include <vector>

struct SOLID;

struct OUTIL {
  int32_t number = 0;
  int32_t type = 1;
  int32_t colour = 0;
  char reference[80] = "";
  float d = 10.0f, r = 0.0f, h = 50.0f, l = 100.0f, A = 118.0f, B = 20.0f, q = 10.0f;
  float pos_x = 0.0f, pos_y = 100.0f, thickness = 2.0f;
  float r1 = 0, r2 = 0, hr = 0;
  float xcor = 0, ycor = 0, lcor = 0, rcor = 0;
  std::vector<float> profile;      // points of five floats
  std::vector<double> table;       // the same outline, points of five doubles
  SOLID* solid = nullptr;          // owned, built on first use by the tool geometry
  char holder_name[80] = "";
  float holder_offset[3] = {0, 0, 0};
  std::vector<float> holder_profile;
  std::vector<double> holder_table;
  SOLID* holder_solid = nullptr;   // owned
  int32_t first_link = -1;
};

struct OUTILIB {
  int32_t mode = 0;                // 0 nothing read, 1 tool file, 2 CL tool reader, 3 names only
  int32_t selected = -1;
  char lib_path[256] = "";
  char hol_path[256] = "";
  std::vector<OUTIL> tools;        // record count = size
};

// Empty library with the default file names in the tools directory.
void outil_lib_init(OUTILIB* lib);
// Frees every tool, then as outil_lib_init.
void outil_lib_vider(OUTILIB* lib);
// Reads the tool file; a missing file is reported (message 11.5) and leaves
// the library as it was.
void outil_lib_lire(OUTILIB* lib);
int outil_lib_count(const OUTILIB* lib);

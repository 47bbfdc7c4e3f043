// A tool library: the tools known to one machine or one program channel,
// with the paths of its tool (.lib) and holder (.hol) files, and the
// operations on its records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct SOLID;

// Tool types: 1 to 7 are solids of revolution, 51 and 52 flat lathe inserts.
enum {
  OUTIL_MILL = 1, OUTIL_DRILL = 2, OUTIL_CONIC = 3, OUTIL_TYPE1 = 4, OUTIL_3CUTS = 5,
  OUTIL_TYPE2 = 6, OUTIL_TYPE3 = 7, OUTIL_DISC = 51, OUTIL_RHOMBIC = 52
};
// Five values a profile point: x, z, nx, nz, flag (1 cutting, 0 not, -1 reference).
enum { OUTIL_PT = 5 };

// Holder pairs (diameter, height) as the holder file and the kernel's
// HOLDER definition give them.
enum { OUTIL_PAIRS_MAX = 6 };
struct OUTIL_PAIRS {
  int32_t n = 0;
  float d[OUTIL_PAIRS_MAX] = {0, 0, 0, 0, 0, 0};
  float h[OUTIL_PAIRS_MAX] = {0, 0, 0, 0, 0, 0};
};

struct OUTIL {
  int32_t number = 0;
  int32_t type = 1;
  int32_t colour = 0;              // index into the tool colour table
  char reference[80] = "";
  float d = 10.0f, r = 0.0f, h = 50.0f, l = 100.0f, A = 118.0f, B = 20.0f, q = 10.0f;
  float pos_x = 0.0f, pos_y = 100.0f, thickness = 2.0f;
  float r1 = 0, r2 = 0, hr = 0;
  float xcor = 0, ycor = 0, lcor = 0, rcor = 0;
  // Geometry, built on first use (outil_geometrie) and released by
  // outil_liberer_geom. built: the profile and table exist (possibly empty).
  int32_t built = 0;
  int32_t profile_n = 0;
  std::vector<float> profile;      // profile_n points of OUTIL_PT floats
  int32_t table_n = 0;
  std::vector<double> table;       // the same outline, points of OUTIL_PT doubles
  SOLID* solid = nullptr;          // owned
  char holder_name[80] = "";
  float holder_offset[3] = {0, 0, 0};  // third value: holder length
  int32_t holder_profile_n = 0;
  std::vector<float> holder_profile;
  std::vector<double> holder_table;
  SOLID* holder_solid = nullptr;   // owned
  // The pairs the holder outline was built from and the holder name they
  // came with (n 0: none); kept with the definition so that a copy of the
  // tool and a rebuilt geometry get the same holder. A holder renamed since
  // comes from the model file of its new name.
  OUTIL_PAIRS holder_pairs;
  char holder_pairs_name[80] = "";
  int32_t first_link = -1;         // channel library: link current at creation
};

struct OUTILIB {
  int32_t mode = 0;                // 0 nothing read, 1 tool file, 2 CL tool reader, 3 names only
  int32_t selected = -1;
  char lib_path[256] = "";
  char hol_path[256] = "";
  std::vector<OUTIL> tools;        // record count = size; capacity grows by 10
};

// The library shown by the tool window.
extern OUTILIB* outil_lib_dialogue;
void outil_lib_dialogue_poser(OUTILIB* lib);
// The tool listing file ("C:\temp\outil").
extern char outil_liste_fichier[256];

// The tools directory of the selected environment record followed by a
// backslash ("" without a record).
void outil_rep(char* buf, int size = 256);

// Empty library with the default file names in the tools directory.
void outil_lib_init(OUTILIB* lib);
// Releases every tool with its geometry, then as outil_lib_init.
void outil_lib_vider(OUTILIB* lib);
int outil_lib_count(const OUTILIB* lib);

// Index of the first record with that number; -1 for a number below 1 or none.
// Inline: the motions look their tool up at every move.
inline int outil_chercher(const OUTILIB* lib, int number) {
  if (!lib || number < 1) return -1;
  for (size_t i = 0; i < lib->tools.size(); i++)
    if (lib->tools[i].number == number) return (int)i;
  return -1;
}
// The record with that number, its geometry built on first use; null when the
// number is not found or the geometry cannot be built.
OUTIL* outil_get(OUTILIB* lib, int number);
// Appends a record at its defaults; its index, or -1 when the array cannot
// grow (traced with message 11.1, the library unchanged).
int outil_ajouter(OUTILIB* lib);
void outil_defaut(OUTIL* t);
// 1 when index is outside the records; else the record is released and removed.
int outil_supprimer(OUTILIB* lib, int index);
void outil_liberer_geom(OUTIL* t);
// Copies the definition (dimensions, insert position and thickness, gauges,
// reference, holder name and pairs) into a record that holds no geometry.
void outil_copier(const OUTIL* src, OUTIL* dst);

// The tool file (lib_path) then the holder file (hol_path).
void outil_lib_lire(OUTILIB* lib);
// Writes the tool file after the write confirmation.
void outil_lib_ecrire(OUTILIB* lib);
// The plain listing of the tools in number order, into outil_liste_fichier.
void outil_liste_ecrire(const OUTILIB* lib);

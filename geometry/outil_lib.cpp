// The tool library records: creation, lookup, appending, removal, copy and
// release of their geometry.
#include <cstdio>
#include <cstring>
#include <new>

#include "base/msg.h"
#include "base/simul.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "geometry/outil_solide.h"

OUTILIB* outil_lib_dialogue = nullptr;
char outil_liste_fichier[256] = "C:\\temp\\outil";

void outil_lib_dialogue_poser(OUTILIB* lib) { outil_lib_dialogue = lib; }

void outil_rep(char* buf, int size) {
  buf[0] = '\0';
  SIMUL* s = simul_get(-1);
  if (!s) return;
  size_t n = std::strlen(s->OUTIL);
  // The 2 is for the backslash and the ending zero: a buffer of 256 takes a directory of up to 254
  // characters.
  if (n + 2 > (size_t)size) return;  // too long: no directory rather than a cut one
  std::memcpy(buf, s->OUTIL, n);
  buf[n] = '\\';
  buf[n + 1] = '\0';
}

void outil_lib_init(OUTILIB* lib) {
  lib->mode = 0;
  lib->selected = -1;
  // The swap gives the memory back, which clear() would not. It does not go through
  // outil_liberer_geom; a library with built tools is emptied by outil_lib_vider, which does that
  // first.
  std::vector<OUTIL>().swap(lib->tools);
  char dir[256];
  outil_rep(dir, sizeof dir);
  // A directory too long for both names leaves them empty rather than naming
  // another file.
  int a = std::snprintf(lib->lib_path, sizeof lib->lib_path, "%sdefaut.lib", dir);
  int b = std::snprintf(lib->hol_path, sizeof lib->hol_path, "%sdefaut.hol", dir);
  // snprintf returns the length it needed, so a result at or above the array size means the name
  // was cut.
  if (a < 0 || a >= (int)sizeof lib->lib_path) lib->lib_path[0] = '\0';
  if (b < 0 || b >= (int)sizeof lib->hol_path) lib->hol_path[0] = '\0';
}

void outil_lib_vider(OUTILIB* lib) {
  for (OUTIL& t : lib->tools) outil_liberer_geom(&t);
  outil_lib_init(lib);
}

int outil_lib_count(const OUTILIB* lib) { return (int)lib->tools.size(); }

OUTIL* outil_get(OUTILIB* lib, int number) {
  int i = outil_chercher(lib, number);
  if (i < 0) return nullptr;
  // Null therefore means either no such tool or geometry that could not be built; the first call
  // for a tool builds it.
  return outil_geometrie(lib, i);
}

void outil_defaut(OUTIL* t) {
  *t = OUTIL{};
  std::snprintf(t->reference, sizeof t->reference, "%s", msg_text(11, 28));
  std::snprintf(t->holder_name, sizeof t->holder_name, "%s", msg_text(11, 28));
}

int outil_ajouter(OUTILIB* lib) {
  try {
    // Growing moves the records, so an OUTIL pointer taken before this call may no longer hold;
    // the index returned here is what to keep.
    if (lib->tools.size() == lib->tools.capacity()) lib->tools.reserve(lib->tools.size() + 10);
    lib->tools.emplace_back();
  } catch (const std::bad_alloc&) {
    msg_trace(msg_text(11, 1));
    return -1;
  }
  outil_defaut(&lib->tools.back());
  return (int)lib->tools.size() - 1;
}

int outil_supprimer(OUTILIB* lib, int index) {
  if (index < 0 || index >= (int)lib->tools.size()) return 1;
  outil_liberer_geom(&lib->tools[(size_t)index]);
  // The records after it move down one place, and lib->selected is not adjusted here.
  lib->tools.erase(lib->tools.begin() + index);
  return 0;
}

void outil_liberer_geom(OUTIL* t) {
  // With built at 0 the next outil_geometrie builds the geometry again. The dimensions and the
  // holder pairs are left alone, since it is built from them.
  t->built = 0;
  t->profile_n = t->table_n = t->holder_profile_n = 0;
  std::vector<float>().swap(t->profile);
  std::vector<double>().swap(t->table);
  std::vector<float>().swap(t->holder_profile);
  std::vector<double>().swap(t->holder_table);
  outil_solide_liberer(&t->solid);
  outil_solide_liberer(&t->holder_solid);
}

void outil_copier(const OUTIL* src, OUTIL* dst) {
  dst->number = src->number;
  dst->type = src->type;
  dst->colour = src->colour;
  dst->d = src->d;
  dst->r = src->r;
  dst->h = src->h;
  dst->l = src->l;
  dst->A = src->A;
  dst->B = src->B;
  dst->q = src->q;
  dst->r1 = src->r1;
  dst->r2 = src->r2;
  dst->hr = src->hr;
  dst->xcor = src->xcor;
  dst->ycor = src->ycor;
  dst->lcor = src->lcor;
  dst->rcor = src->rcor;
  // The insert's place and thickness too, or a lathe tool changed into a
  // channel would get the default tip.
  dst->pos_x = src->pos_x;
  dst->pos_y = src->pos_y;
  dst->thickness = src->thickness;
  std::memcpy(dst->reference, src->reference, sizeof dst->reference);
  std::memcpy(dst->holder_name, src->holder_name, sizeof dst->holder_name);
  // The holder goes with the tool: its pairs rebuild the same holder.
  dst->holder_pairs = src->holder_pairs;
  std::memcpy(dst->holder_pairs_name, src->holder_pairs_name, sizeof dst->holder_pairs_name);
  std::memcpy(dst->holder_offset, src->holder_offset, sizeof dst->holder_offset);
  // Geometry is not copied: two records with the same solid would both release it. The solids dst
  // had are dropped without release, so a dst that has some must go through outil_liberer_geom
  // first.
  dst->built = 0;
  dst->profile_n = dst->table_n = dst->holder_profile_n = 0;
  dst->profile.clear();
  dst->table.clear();
  dst->holder_profile.clear();
  dst->holder_table.clear();
  dst->solid = nullptr;
  dst->holder_solid = nullptr;
}

/*
 * Saves the display settings as keyword lines of text and reads them back. The writer puts out the
 * mode, centre, options and steps, then the views; the reader is given one line at a time, tries
 * each keyword and leaves the rest to the view lines, returning 1 when the line was its own.
 * Numbers missing from a line leave the settings in force. Stored views are taken only when their
 * lists are already allocated, so ecran_init has to come before the reading.
 */
#include <cstring>

#include "base/util_num.h"
#include "view/ecran_view.h"

namespace {

// A view takes five lines: scale, offsets and the three rows of its rotation. Set '0' is the
// current view of each mode and '1' to '3' the stored lists of modes 0 to 2, so stored view 3 of
// mode 1 starts with "ECRAN2S= 3".
void write_view(FILE* f, char set, int index, const ECRAN& v) {
  std::fprintf(f, "ECRAN%cS= %d %f\n", set, index, v.scale);
  std::fprintf(f, "ECRAN%cT= %d %f %f %f\n", set, index, v.off_x, v.off_y, v.off_z);
  for (int r = 0; r < 3; r++)
    std::fprintf(f, "ECRAN%c%c= %d %f %f %f\n", set, "XYZ"[r], index, v.rot[3 * r],
                 v.rot[3 * r + 1], v.rot[3 * r + 2]);
}

int scan(const char* text, int* v, int* used) { return util_scan_int(text, v, used); }
int scan(const char* text, float* v, int* used) { return util_scan_float(text, v, used); }

// Up to n numbers, as "%d ..." or "%f ..." read them: the first missing one
// ends the reading, the rest keep their value.
template <class T>
void read_numbers(const char* text, T* out, int n) {
  // For "5 7" with n = 4, the first two values become 5 and 7 and the last two stay.
  for (int i = 0; i < n; i++) {
    int used = 0;
    if (!scan(text, &out[i], &used)) return;
    text += used;
  }
}

bool keyword(const char* line, const char* kw, const char** rest) {
  size_t n = std::strlen(kw);
  if (std::strncmp(line, kw, n) != 0) return false;
  *rest = line + n;
  return true;
}

// "ECRANnK=" with n 0..3 and K one of S T X Y Z: the view it names, or null
// when its index names none (the line is then taken and ignored).
int read_view_line(const char* line) {
  if (std::strncmp(line, "ECRAN", 5) != 0) return 0;
  char set = line[5], kind = line[6];
  // strchr also finds the zero that ends its string, so a line stopping here needs the separate
  // test for '\0'.
  if (set < '0' || set > '3' || !std::strchr("STXYZ", kind) || kind == '\0' || line[7] != '=')
    return 0;
  const char* p = line + 8;
  int index = -1, used = 0;
  if (!util_scan_int(p, &index, &used)) return 1;
  p += used;
  ECRAN* v = nullptr;
  if (set == '0') {
    if (index >= 0 && index < ECRAN_MODES) v = &ecran_vues[index];
  } else {
    ECRAN* list = ecran_listes[set - '1'];
    if (list && index >= 0 && index < ecran_nb_vues) v = &list[index];
  }
  if (!v) return 1;
  switch (kind) {
    case 'S':
      read_numbers(p, &v->scale, 1);
      // Only the scale line marks a view as defined. Since the writer leaves out undefined stored
      // views, reading the file back restores the flag.
      v->defined = 1;
      break;
    case 'T': {
      float t[3] = {v->off_x, v->off_y, v->off_z};
      read_numbers(p, t, 3);
      v->off_x = t[0];
      v->off_y = t[1];
      v->off_z = t[2];
      break;
    }
    default:
      // X, Y and Z fill the rotation from element 0, 3 and 6.
      read_numbers(p, &v->rot[3 * (kind - 'X')], 3);
      break;
  }
  return 1;
}

}  // namespace

void ecran_ecrire_cnf(FILE* f) {
  // Mode 2 is written as 1, so a saved file does not bring the machining display back.
  std::fprintf(f, "REPERE= %d %d %d %d\n", ecran_mode_affichage == 2 ? 1 : ecran_mode_affichage,
               ecran_vue_index[0], ecran_vue_index[1], ecran_vue_index[2]);
  std::fprintf(f, "CENTRE= %f %f %f\n", ecran_centre[0], ecran_centre[1], ecran_centre[2]);
  // The fourth and fifth numbers are fixed zeros that hold their places; the reader skips them,
  // and both sides must keep the same nine positions.
  std::fprintf(f, "AFFICHE= %d %d %d %d %d %d %d %d %d\n", ecran_opt_repere, ecran_opt_axe,
               ecran_opt_courant, 0, 0, ecran_opt_aspect, ecran_opt_depart, ecran_opt_correcteur,
               ecran_opt_outil);
  std::fprintf(f, "AFFICHEPAS= %f %f\n", ecran_pas_lineaire, ecran_pas_angulaire);
  for (int m = 0; m < ECRAN_MODES; m++) write_view(f, '0', m, ecran_vues[m]);
  for (int m = 0; m < ECRAN_MODES; m++) {
    if (!ecran_listes[m]) continue;
    for (int j = 0; j < ecran_nb_vues; j++)
      if (ecran_listes[m][j].defined) write_view(f, static_cast<char>('1' + m), j, ecran_listes[m][j]);
  }
}

int ecran_lire_cnf(const char* line) {
  const char* p = nullptr;
  if (keyword(line, "REPERE=", &p)) {
    int v[4] = {ecran_mode_affichage, ecran_vue_index[0], ecran_vue_index[1], ecran_vue_index[2]};
    read_numbers(p, v, 4);
    // A mode or stored index that names nothing keeps the value in force.
    if (v[0] >= 0 && v[0] < ECRAN_MODES) ecran_mode_affichage = v[0];
    // An index of -1 is accepted as well: it means that no stored view is in force.
    for (int m = 0; m < ECRAN_MODES; m++)
      if (v[m + 1] >= -1 && v[m + 1] < ecran_nb_vues) ecran_vue_index[m] = v[m + 1];
    return 1;
  }
  if (keyword(line, "CENTRE=", &p)) {
    read_numbers(p, ecran_centre, 3);
    return 1;
  }
  if (keyword(line, "AFFICHE=", &p)) {
    int v[9] = {ecran_opt_repere, ecran_opt_axe,  ecran_opt_courant,    0,  0,
                ecran_opt_aspect, ecran_opt_depart, ecran_opt_correcteur, ecran_opt_outil};
    read_numbers(p, v, 9);
    ecran_opt_repere = v[0];
    ecran_opt_axe = v[1];
    ecran_opt_courant = v[2];
    ecran_opt_aspect = v[5];
    ecran_opt_depart = v[6];
    ecran_opt_correcteur = v[7];
    ecran_opt_outil = v[8];
    return 1;
  }
  if (keyword(line, "AFFICHEPAS=", &p)) {
    float v[2] = {ecran_pas_lineaire, ecran_pas_angulaire};
    read_numbers(p, v, 2);
    ecran_pas_lineaire = v[0];
    ecran_pas_angulaire = v[1];
    return 1;
  }
  return read_view_line(line);
}

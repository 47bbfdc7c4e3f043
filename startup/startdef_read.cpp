/*
 * Reads the start-up definition file line by line and applies each setting as soon as its line is
 * read, so a line can depend on those above it. The first field is the keyword, compared with the
 * display keywords through msg_keyword_is, then with the fixed words. A Reader carries the
 * position in the line and the record that path keywords fill. Values that are too long are
 * reported and dropped while reading goes on, whereas a file that cannot be opened or read to its
 * end stops the program.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/main_note.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/sys_exit.h"
#include "base/util2_vec.h"
#include "base/util_num.h"
#include "base/util_text.h"
#include "view/ecran_light.h"
#include "geometry/iges_option.h"
#include "geometry/outil_colour.h"
#include "startup/startdef.h"
#include "base/gr_color.h"
#include "toolkit/gr_font.h"
#include "toolkit/tk_win.h"
#include "base/ui_colours.h"
#include "ui/ui_message.h"

namespace {

// Keys of the display keywords, in the order they are compared.
enum Display {
  // The values are the numbers msg_keyword_is receives together with 7, so they cannot be
  // renumbered here alone.
  K_SCREEN = 2, K_TEXT = 25, K_LIGHT = 160, K_NCOLOR = 125, K_BACKGROUND = 3, K_AXIS = 4,
  K_RAPID = 5, K_FEED1 = 6, K_FEED2 = 7, K_FEED3 = 12, K_WORKPIECE = 11, K_ROUGH = 14,
  K_SELECTION = 24, K_TOOL = 116, K_FONT_NORMAL = 8, K_FONT_BOLD = 9, K_AXIS_LENGTH = 10,
  K_TOL_CONTROLLER = 13, K_TOL_MODEL = 26,
};
// A key left out of this list is never compared, and its case in apply_display is never reached.
const int kDisplayOrder[] = {
    K_SCREEN, K_TEXT, K_LIGHT, K_NCOLOR, K_BACKGROUND, K_AXIS, K_RAPID, K_FEED1, K_FEED2, K_FEED3,
    K_WORKPIECE, K_ROUGH, K_SELECTION, K_TOOL, K_FONT_NORMAL, K_FONT_BOLD, K_AXIS_LENGTH,
    K_TOL_CONTROLLER, K_TOL_MODEL,
};
// Path keywords, compared after "cadds", "iges" and "SIMUL", before "DIR".
const char* const kPathWords[] = {"MACRO", "MACGEN", "OUTIL", "MACHINE", "DATA",
                                  "CONTROL", "CONFIG", "APT", "CLFILE", "NCTAPE",
                                  "MODEL", "MATIERE", "GRAMMAR", "CLTYPE"};

// line and pos start afresh on each line; current and refused_block last until another SIMUL line
// changes them. line points into the reading loop's string and holds only until the next read.
struct Reader {
  const char* line;
  int pos = 0;
  std::string keyword;
  SIMUL* current = nullptr;
  bool refused_block = false;  // a SIMUL name that did not fit: its paths are skipped
};

float number(Reader& r) {
  float v = 0.0f;
  util_field_float(r.line, &r.pos, &v);
  return v;
}

// Next text value; false (with a message) when it is longer than a setting
// can hold.
bool text(Reader& r, std::string& out) {
  util_field_next(r.line, &r.pos, out, 0);
  if (out.size() < STARTDEF_TEXT_SIZE) return true;
  main_note_too_long(r.keyword.c_str(), out.c_str());
  return false;
}

// A tolerance: below 0.0001 (zero and negatives included) gives the default;
// a value that is not finite is refused and the tolerance kept.
void tolerance(Reader& r, float* setting, float def) {
  // A missing field or plain text such as "abc" leaves v at 0 and so gives the default. When the
  // scan refuses a number such as 1e60, strtod still reads it, finds it beyond FLT_MAX, and the
  // setting stays as it was with a note.
  std::string field;
  util_field_next(r.line, &r.pos, field, 0);
  float v = 0.0f;
  if (!field.empty() && !util_scan_float(field.c_str(), &v)) {
    char* end = nullptr;
    double d = std::strtod(field.c_str(), &end);
    // Beyond the float range is checked on the double: converting it to
    // float first is undefined.
    if (end != field.c_str() && !(std::isfinite(d) && std::fabs(d) <= FLT_MAX)) {
      std::string note(r.keyword.size() + field.size() + 100, '\0');
      std::snprintf(note.data(), note.size(), msg_own("base.not_a_number_kept"), r.keyword.c_str(), field.c_str());
      main_note(note.c_str());
      return;
    }
    v = 0.0f;
  }
  *setting = v < 0.0001f ? def : v;
}

void colour(Reader& r, int* setting, int shades) {
  std::string name;
  if (text(r, name)) *setting = gr_color_alloc(name.c_str(), shades);
}

void font(Reader& r, char* setting, int slot) {
  std::string spec;
  if (!text(r, spec)) return;
  // setting must have room for STARTDEF_TEXT_SIZE bytes: text() has already refused anything that
  // would not fit with its NUL.
  std::memcpy(setting, spec.c_str(), spec.size() + 1);
  gr_font_create(setting, slot);
}

void apply_display(Reader& r, int key, int geometry[4]) {
  switch (key) {
    case K_SCREEN:
      for (int i = 0; i < 4; i++) geometry[i] = util_trunc_int(number(r));
      win_clamp_screen(&geometry[2], &geometry[3]);
      break;
    case K_TEXT: {
      int w = util_trunc_int(number(r));
      int h = util_trunc_int(number(r));
      // A missing, zero or negative size keeps the current one, each dimension on its own.
      if (w > 0) startdef_text_width = w;
      if (h > 0) startdef_text_height = h;
      break;
    }
    case K_LIGHT: {
      float light[4];
      for (int i = 0; i < 4; i++) light[i] = number(r);
      util2_normalize(light, 0.0001f);
      ecran_lumiere(light);
      break;
    }
    case K_NCOLOR: {
      // The count serves only the colour lines read after this one; those above it were allocated
      // with the earlier value.
      int n = util_trunc_int(number(r));
      if (n > 0) startdef_ncolor = n;
      break;
    }
    case K_BACKGROUND: colour(r, &ui_colours.background, 1); break;
    case K_AXIS:
      colour(r, &ui_colours.axis, startdef_ncolor);
      // The tool colour follows the axis colour; K_TOOL lines add to a separate list and do not
      // change it.
      ui_colours.tool = ui_colours.axis;
      break;
    case K_RAPID: colour(r, &ui_colours.rapid, startdef_ncolor); break;
    case K_FEED1: colour(r, &ui_colours.feed1, 1); break;
    case K_FEED2: colour(r, &ui_colours.feed2, 1); break;
    case K_FEED3: colour(r, &ui_colours.feed3, 1); break;
    case K_WORKPIECE: colour(r, &ui_colours.workpiece, startdef_ncolor); break;
    case K_ROUGH: colour(r, &ui_colours.rough, startdef_ncolor); break;
    case K_SELECTION: colour(r, &ui_colours.selection, startdef_ncolor); break;
    case K_TOOL: {
      // Once the list is full, further tool colours are skipped without a message.
      if (outil_nb_couleurs() >= OUTIL_COULEUR_MAX) break;
      std::string name;
      if (text(r, name)) outil_couleur_ajouter(static_cast<uint32_t>(tk_color_by_name(name.c_str())));
      break;
    }
    case K_FONT_NORMAL: font(r, startdef_font_normal, 0); break;
    case K_FONT_BOLD: font(r, startdef_font_bold, 1); break;
    case K_AXIS_LENGTH: startdef_axis_length = number(r); break;
    case K_TOL_CONTROLLER: tolerance(r, &main_tolerance[0], MAIN_TOL_CONTROLLER_DEFAULT); break;
    case K_TOL_MODEL: tolerance(r, &main_tolerance[1], MAIN_TOL_MODEL_DEFAULT); break;
  }
}

bool apply_fixed(Reader& r) {
  const std::string& kw = r.keyword;
  if (kw == "cadds") {
    startdef_cadds = 0;  // as the file format has it: the flag only ever starts cleared
    return true;
  }
  if (kw == "iges") {
    std::string v;
    util_field_next(r.line, &r.pos, v, 0);
    if (v == "depend") iges_set_depend(1);
    else if (v == "nodepend") iges_set_depend(0);
    return true;
  }
  if (kw == "SIMUL") {
    std::string name;
    util_field_next(r.line, &r.pos, name, 0);
    if (name.empty()) return true;
    if (name.size() >= SIMUL_FIELD_SIZE) {
      main_note_too_long("SIMUL", name.c_str());
      // Dropping the previous record and raising the flag keeps the paths of the refused block
      // from landing in another environment.
      r.current = nullptr;
      r.refused_block = true;
      return true;
    }
    r.current = simul_add(name.c_str());
    r.refused_block = false;
    return true;
  }
  for (const char* word : kPathWords) {
    if (kw != word) continue;
    // Tested before current, which is null after a refusal: the next line would otherwise create a
    // "Default" record for the refused block.
    if (r.refused_block) return true;
    // Path lines that come before any SIMUL line still need a record to fill.
    if (!r.current) r.current = simul_add("Default");
    std::string v;
    // An empty value leaves the field as it is.
    if (text(r, v) && !v.empty()) simul_set_field(simul_field(r.current, word), v.c_str());
    return true;
  }
  if (kw == "DIR") {
    std::string v;
    util_field_next(r.line, &r.pos, v, 0);
    if (v.empty()) return true;
    std::string root = v + "\\";
    // The length is checked with the backslash already added, and one byte is kept for the NUL:
    // with a MAIN_PATH_SIZE of 256 the longest directory is 254 characters.
    if (root.size() >= MAIN_PATH_SIZE) {
      main_note_too_long("DIR", v.c_str());
      return true;
    }
    std::memcpy(main_root_dir, root.c_str(), root.size() + 1);
    return true;
  }
  return false;
}

// Callers count on this not returning: startdef_read uses f right after the call without another
// test.
[[noreturn]] void cannot_open(const char* path) {
  ui_error_box(msg_fmt_str(7, 1, path));
  sys_exit(1);
}

}  // namespace

void startdef_read(const char* path, int geometry[4]) {
  geometry[0] = 0, geometry[1] = 0, geometry[2] = 700, geometry[3] = 600;
  // A directory opens for reading here, then reads nothing: it would pass for
  // an empty file and start the program on defaults.
  FILE* f = fs_is_dir(path) ? nullptr : fs_fopen(path, "r");
  if (!f) cannot_open(path);
  Reader r;
  std::string line;
  while (fs_read_line(f, line)) {
    r.line = line.c_str();
    r.pos = 0;
    util_field_next(r.line, &r.pos, r.keyword, 1);
    if (r.keyword.empty()) continue;
    bool done = false;
    // The first match ends the search, and a display keyword takes precedence over a fixed word
    // spelled the same.
    for (int key : kDisplayOrder) {
      if (msg_keyword_is(r.keyword.c_str(), 7, key)) {
        apply_display(r, key, geometry);
        done = true;
        break;
      }
    }
    // A keyword unknown to both steps is passed over without a message.
    if (!done) apply_fixed(r);
  }
  // A read that failed part way is no complete file either.
  bool failed = std::ferror(f) != 0;
  // The error state had to be fetched before this call, since f cannot be used after it. Settings
  // already applied from a partial file do not matter, because cannot_open ends the program.
  std::fclose(f);
  if (failed) cannot_open(path);
  // A file with no SIMUL block and no path line has created no record yet, and the start-up needs
  // one to select.
  if (simul_count() == 0) simul_add("Default");
  std::memcpy(startdef_geometry, geometry, sizeof startdef_geometry);
}

/*
 * Saves the session's settings as a text file of keyword = value lines, from the window geometry,
 * fonts and colours down to one block for each simulation entry. startdef_write goes through the
 * confirmation, opens a replacement file, has write_body print the shared globals and live records
 * into it, then commits. It returns 1 when the confirmation call ends it, -1 after a message when
 * the open or the commit fails, and 0 once the commit succeeds.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "view/ecran_light.h"
#include "geometry/outil_colour.h"
#include "startup/startdef.h"
#include "base/gr_color.h"
#include "base/tk_dialog.h"
#include "toolkit/tk_win.h"
#include "ui/tooldlg_colour.h"
#include "base/ui_colours.h"

namespace {

// These keywords come from message group 7 and change with its texts; DIR and the SIMUL block are
// written with fixed words.
const char* kw(int index) { return msg_text(7, index); }

const char* colour_name(int index) {
  COLORRAMP* rec = zb_colour_rec(index);
  return rec ? rec->name : "";
}

void write_body(FILE* f) {
  int geometry[4];
  // An existing main window gives its present place and size; without one the stored geometry
  // keeps the line at four numbers.
  if (WINDOW* w = tk_win(tk_win_main())) {
    geometry[0] = w->x, geometry[1] = w->y, geometry[2] = w->w, geometry[3] = w->h;
  } else {
    std::memcpy(geometry, startdef_geometry, sizeof geometry);
  }
  std::fprintf(f, "%s = %d , %d , %d , %d\n", kw(2), geometry[0], geometry[1], geometry[2], geometry[3]);
  std::fprintf(f, "%s = %d , %d \n", kw(25), startdef_text_width, startdef_text_height);
  std::fprintf(f, "\n");
  if (startdef_font_normal[0]) std::fprintf(f, "%s = %s\n", kw(8), startdef_font_normal);
  if (startdef_font_bold[0]) std::fprintf(f, "%s = %s\n", kw(9), startdef_font_bold);
  std::fprintf(f, "\n");
  std::fprintf(f, "%s = %d\n", kw(125), startdef_ncolor);
  std::fprintf(f, "\n");
  const struct { int key; int colour; } colours[] = {
      {3, ui_colours.background}, {4, ui_colours.axis},       {5, ui_colours.rapid},
      {6, ui_colours.feed1},      {7, ui_colours.feed2},      {12, ui_colours.feed3},
      {11, ui_colours.workpiece}, {14, ui_colours.rough},     {24, ui_colours.selection},
  };
  for (const auto& c : colours) std::fprintf(f, "%s = %s\n", kw(c.key), colour_name(c.colour));
  std::fprintf(f, "\n");
  // Every line here has the same keyword, so only its position tells which tool colour it sets. A
  // missing record therefore still writes its line, with an empty name, to keep the later ones in
  // place.
  for (int i = 0; i < outil_nb_couleurs(); i++) {
    COLORRAMP* rec = tooldlg_colour_rec(i);
    std::fprintf(f, "%s = %s\n", kw(116), rec ? rec->name : "");
  }
  std::fprintf(f, "\n");
  float light[4];
  ecran_lumiere_get(light);
  std::fprintf(f, "%s = %f , %f , %f , %f\n", kw(160), light[0], light[1], light[2], light[3]);
  std::fprintf(f, "\n");
  std::fprintf(f, "%s = %f\n", kw(10), startdef_axis_length);
  std::fprintf(f, "%s = %f\n", kw(13), main_tolerance[0]);
  std::fprintf(f, "%s = %f\n", kw(26), main_tolerance[1]);
  std::fprintf(f, "\n");
  if (main_root_dir[0]) {
    std::string root = main_root_dir;
    // One trailing separator is dropped: "/work/" is written as "/work". A root that is a lone
    // separator becomes empty and gives no DIR line.
    if (root.back() == '/' || root.back() == '\\') root.pop_back();
    if (!root.empty()) std::fprintf(f, "DIR = %s\n\n", root.c_str());
  }
  for (int i = 0; i < simul_count(); i++) {
    const SIMUL* s = simul_get(i);
    std::fprintf(f, "SIMUL = %s\n", s->name);
    std::fprintf(f, "  MACHINE = %s\n", s->MACHINE);
    std::fprintf(f, "  DATA    = %s\n", s->DATA);
    std::fprintf(f, "  MACRO   = %s\n", s->MACRO);
    std::fprintf(f, "  CONTROL = %s\n", s->CONTROL);
    std::fprintf(f, "  MACGEN  = %s\n", s->MACGEN);
    std::fprintf(f, "  GRAMMAR = %s\n", s->GRAMMAR);
    std::fprintf(f, "  OUTIL   = %s\n", s->OUTIL);
    std::fprintf(f, "  CONFIG  = %s\n", s->CONFIG);
    std::fprintf(f, "  MODEL   = %s\n", s->MODEL);
    std::fprintf(f, "  MATIERE = %s\n", s->MATIERE);
    // CLFILE is left out when empty, while the other entries of the block are written in any case.
    if (s->CLFILE[0]) std::fprintf(f, "  CLFILE  = %s\n", s->CLFILE);
    std::fprintf(f, "  APT     = %s\n", s->APT);
    std::fprintf(f, "  NCTAPE  = %s\n", s->NCTAPE);
    std::fprintf(f, "  CLTYPE  = %s\n", s->CLTYPE);
    std::fprintf(f, "\n");
  }
}

}  // namespace

int startdef_write() {
  if (file_confirm_write(main_def_file)) return 1;
  // Written beside the file and renamed over it: a failure leaves the old
  // file whole, and the session goes on.
  FS_REPLACE out;
  if (!fs_replace_open(&out, main_def_file, "w")) {
    tk_message(msg_fmt_str(20, 2, static_cast<const char*>(main_def_file)));
    return -1;
  }
  write_body(out.f);
  if (!fs_replace_commit(&out)) {
    tk_message(msg_fmt_str(20, 2, static_cast<const char*>(main_def_file)));
    return -1;
  }
  return 0;
}

#include "ui/ui_list.h"

#include "display/ecran_view.h"
#include "kernel/mach.h"
#include "kernel/trajet.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {
UI_LIST_POS g_pos = {-1, -1, -1};
TFILE* g_file = nullptr;   // source text the list holds, null when none
int g_line = 1;            // current line of the list, 1-based
}  // namespace

void ui_show_block(int channel, int level, int link) {
  g_pos = {channel, level, link};
  if (channel < 0) {
    g_file = nullptr;
    g_line = 1;
    return;
  }
  // The source text is loaded and the store's list position set even though
  // no list shows it.
  int line = -1;
  g_file = trajet_source(channel, level, link, &line);
  g_line = g_file ? line + 1 : 1;
}

void ui_set_position(int channel, int link) { trajet_etat_au_lien(channel, link); }

void ui_goto(int channel, int level, int link, int with_state) {
  if (with_state && ecran_mode(-1) != 2) {
    // The replay of the machine simulation is not part of this program yet:
    // say so rather than pretend the machine was replayed to the link.
    ui_message(" Replay of the machine simulation not available");
  }
  ui_show_block(channel, level, link);
  ui_set_position(channel, link);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

// There is no program list to select a line in.
int ui_list_select_block(TRAJET*, TLIEN*, int*) { return 0; }

// No text window is open without a window system; the list forgets its file.
void ui_close_texts() {
  g_file = nullptr;
  g_line = 1;
}

UI_LIST_POS ui_list_position() { return g_pos; }
TFILE* ui_list_file() { return g_file; }
int ui_list_line() { return g_line; }

void ui_list_reset() {
  g_pos = {-1, -1, -1};
  g_file = nullptr;
  g_line = 1;
}

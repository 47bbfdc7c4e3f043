#include "kernel/record/ui_list.h"

#include "base/ecran_options.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_rejeu.h"
#include "base/env_hooks.h"
#include "base/ui_hooks.h"

namespace {
UI_LIST_POS g_pos = {-1, -1, -1};
TFILE* g_file = nullptr;   // source text the list holds, null when none
int g_line = 1;            // current line of the list, 1-based
// The statement the list shows, its text not loaded yet: a source is loaded
// and coloured when the list is looked at, not at the end of every run.
bool g_pending = false;
int g_level = 0;
int g_link = 0;

void load_pending() {
  if (!g_pending) return;
  g_pending = false;
  int line = -1;
  g_file = trajet_source_at(g_pos.channel, g_level, g_link, &line);
  g_line = g_file ? line + 1 : 1;
}
}  // namespace

void ui_show_block(int channel, int level, int link) {
  g_pos = {channel, level, link};
  g_file = nullptr;
  g_line = 1;
  g_pending = false;
  if (channel < 0) return;
  // The store's list position is set now; the text waits for the list.
  trajet_source_position(channel, level, link);
  const TRAJET* t = mach_trajet_of_prog(channel);
  g_level = t ? t->current_level : -1;
  g_link = t ? t->current_link : -1;
  g_pending = true;
  ui_list_changed();
}

void ui_set_position(int channel, int link) {
  trajet_etat_au_lien(channel, link);
  ui_panel_refresh();
}

void ui_goto(int channel, int level, int link, int with_state) {
  // A collision on the way stops the replay: the list goes to its link. The
  // machining display replays nothing: its stock is not the machine's.
  if (with_state && channel >= 0 && link >= 0 && ecran_mode_affichage != 2)
    trajet_simuler_jusqua(channel, &link);
  ui_show_block(channel, level, link);
  ui_set_position(channel, link);
  CN* m = mach_cn_current();
  if (m && link >= 0 && colli_enabled(m)) colli_test(m, link, nullptr, nullptr);
  ecran_redessiner(m, nullptr, nullptr);
}

// There is no program list to select a line in.
int ui_list_select_block(TRAJET*, const TLIEN&, int*) { return 0; }

// The text windows the window registered are closed; the list forgets its file.
void ui_close_texts() {
  env_close_texts();
  g_pending = false;
  g_file = nullptr;
  g_line = 1;
  ui_list_changed();
}

UI_LIST_POS ui_list_position() { return g_pos; }
TFILE* ui_list_file() {
  load_pending();
  return g_file;
}
int ui_list_line() {
  load_pending();
  return g_line;
}

void ui_list_reset() {
  g_pending = false;
  g_pos = {-1, -1, -1};
  g_file = nullptr;
  g_line = 1;
  ui_list_changed();
}

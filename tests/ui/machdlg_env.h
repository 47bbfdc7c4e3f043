// The machine dialogs' sessions: the main window on the headless backend
// over copies of the demo and demo5 environments (records 0 and 1), the
// machine of record 0 built by its selection; helpers that act as the user
// does on the dialogs' items and that compare sections of definition files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/record/ui_list.h"
#include "startup/simul_select.h"
#include "tests/kernel/test_listings.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "tests/ui/ui_case_reset.h"
#include "tests/support/plat_test.h"
#include "toolkit/platform/plat.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace machdlg_test {

namespace fs = std::filesystem;

inline std::string read_file(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t e = text.find('\n', at);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(at, e - at));
    at = e + 1;
  }
  return out;
}

// The section of a machine definition line by its keyword (group 6 of the
// catalogue, either language, blanks left out): "limits", "origins",
// "collisions", "state", "geometry" or "" for the others.
inline std::string section_of(const std::string& line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos || line.empty() || line[0] == '*') return "";
  std::string kw;
  for (size_t i = 0; i < eq; i++)
    if (line[i] != ' ' && line[i] != '\t') kw += line[i];
  const std::map<std::string, std::vector<int>> sections = {
      {"limits", {23, 24, 25}}, {"origins", {54}}, {"collisions", {53}},
      {"state", {56, 57, 22, 60, 64, 65, 68, 69}}, {"geometry", {28, 31, 37, 40, 41, 42, 46, 52}}};
  if (kw == "CUTTER.ON") return "state";
  for (const auto& s : sections)
    for (int k : s.second)
      if (msg_keyword_is(kw.c_str(), 6, k)) return s.first;
  return "";
}

// The lines of the file outside the named sections, in order (the "*"
// separators the sections are written with left out).
inline std::vector<std::string> outside(const std::string& text, const std::vector<std::string>& sections) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text)) {
    if (l == "*") continue;
    std::string s = section_of(l);
    bool in = false;
    for (const std::string& w : sections) in = in || s == w;
    if (!in) out.push_back(l);
  }
  return out;
}
inline std::vector<std::string> inside(const std::string& text, const std::string& section) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text))
    if (section_of(l) == section) out.push_back(l);
  return out;
}

// The top-level form that takes the keys now.
inline int top_form() {
  for (int i = tk_win_count() - 1; i >= 0; i--) {
    WINDOW* w = tk_win(i);
    if (w && w->used && (w->flags & TK_WIN_OPEN) && w->hwnd && i != ui_win_main && w->parent < 0) return i;
  }
  return -1;
}

// Items of a window by id, in order.
inline std::vector<int> items_with(int window, int id) {
  std::vector<int> out;
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].id == id) out.push_back(i);
  return out;
}
inline ITEM* item(int window, int index) { return &tk_win(window)->items[index]; }

// A click on an item's button (or check box).
inline void click(int window, int index) { plat_test_click(item(window, index)->button_ctl, 3, 3); }
// Text typed over a field, then the field's event (as Return in it gives).
inline void enter(int window, int index, const char* text) {
  win_item_set_text(item(window, index), text);
  tk_win(window)->event_cb(window, item(window, index), 0, 0);
}
// The choice k (0-based) of a choice entry, as its list reports it: the
// entry's choice set, then its event.
inline void choose(int window, int index, int k) {
  ITEM* it = item(window, index);
  win_item_set_choice(it, k + 1);
  tk_win(window)->event_cb(window, it, 0, 0);
}

// The same on a modeless window: the events dispatched at once.
inline void click_now(int window, int index) {
  click(window, index);
  tk_test_pump(window);
}
inline void enter_now(int window, int index, const char* text) {
  enter(window, index, text);
  tk_test_pump(window);
}
// An item's event as its control reports it (zero-width items have none).
inline void fire(int window, int index) { tk_win(window)->event_cb(window, item(window, index), 0, 0); }

// A step of the modal loop of the form titled title.
inline void step(const std::string& title, std::function<void()> act) { plat_test_step(title, std::move(act)); }
// The write confirmation answered OK.
inline void confirm_write() {
  plat_test_step("", [] {
    int f = top_form();
    ASSERT_GE(f, 0);
    click(f, 1);
  });
}

struct MachDlgTest : ::testing::Test {
  TestTmpDir tmp;
  std::string root;  // the environments' copy, ending with "/"
  fs::path old_cwd;
  CN* m = nullptr;

  void SetUp() override {
    startdef_reset();
    startdef_text_width = 250;
    startdef_text_height = 100;
    ui_start();
    tk_box_install();  // the write confirmations are asked
    msg_language = 2;
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 900, 700};
    ui_build_main("KORVEL 2.9g", geometry);
    tk_test_pump(ui_win_main);
    // The vocabulary files are the root's: demo5 lies below demo's copy.
    root = tmp / "env/";
    fs::create_directories(root);
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", root, fs::copy_options::recursive);
    fs::copy(KORVEL_SOURCE_DIR "/data/demo5", root + "demo5", fs::copy_options::recursive);
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
    std::snprintf(main_def_file, sizeof main_def_file, "%skorvel.def", root.c_str());
    simul_clear_all();
    add_record("DEMO", "");
    add_record("DEMO5", "demo5/");
    test_listings_below(tmp);
    old_cwd = fs::current_path();
    fs::current_path(root);
    opt_debug = 0;
    elem_solids_register();
    ASSERT_EQ(simul_select(0), 1);
    m = mach_cn_current();
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    plat_test_steps_clear();
    simul_release();
    simul_clear_all();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    opt_debug = 0;
    ui_main_reset();
    startdef_reset();
    ui_case_reset();
    if (!old_cwd.empty()) fs::current_path(old_cwd);
  }
  void add_record(const char* name, const std::string& dir) {
    SIMUL* s = simul_add(name);
    const char* fields[][2] = {{"MACHINE", "machine"}, {"DATA", "machine/data"}, {"MACRO", "macro"},
                               {"CONTROL", "control"}, {"GRAMMAR", "grammar"},   {"OUTIL", "outil"},
                               {"APT", "apt"},         {"NCTAPE", "nctape"},     {"CONFIG", "config"},
                               {"MODEL", "model"}};
    for (auto& f : fields) simul_set_field(simul_field(s, f[0]), (dir + f[1]).c_str());
  }
  std::string machine_file(const char* env = "") { return root + env + "machine/data"; }
  // The Machine menu's entry id at that row, as the menu tree hands it over:
  // a popup holder of the main window with that entry, chosen.
  void menu(int id, int row = 0) {
    win_popup_origin(ui_win_main, nullptr, 120, 80);
    int popup = win_create_child(ui_win_main, 0, 0, 1, 1, TK_WIN_POPUP);
    for (int r = 0; r <= row; r++) tk_add_item(popup, "entry", nullptr, 0, id, 0);
    PlatWin none = tk_win(popup)->hwnd;
    machdlg_panel_cb(popup, tk_item_at(popup, row), 0, 0);
    // The slot may hold a window the entry opened.
    EXPECT_FALSE(tk_win(popup)->used && (tk_win(popup)->flags & TK_WIN_POPUP) && tk_win(popup)->hwnd == none)
        << "the popup is destroyed";
  }
  // A channel in use, so that the update counter counts.
  PROG* program_in_use() {
    int i = mach_prog_new(m);
    m->progs[(size_t)i]->state = 1;
    return m->progs[(size_t)i].get();
  }
  // The frame of a top-level window compared with its golden picture.
  ::testing::AssertionResult golden(int window, const std::string& name) {
    return golden_image(plat_win_frame(tk_win(window)->hwnd), "machdlg", "golden-", name);
  }
};

}  // namespace machdlg_test

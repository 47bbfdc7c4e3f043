// Every entry of the main window's menu tree chosen in turn on a copy of the
// demo environment (option d: the Machine menu's definition entries shown):
// each must do something a machinist sees, never beep alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/simul.h"
#include "base/startdef_settings.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "kernel/run/trait.h"
#include "stock/usi_stock.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/ui/ui_menu_env.h"
#include "tests/support/tk_test.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "ui/ui_menubar.h"
#include "ui/ui_proglist.h"
#include "view/ecran_view.h"

namespace {

enum : int { VK_HOME = 36, VK_DOWN = 40, VK_INSERT = 45 };

std::string title(const WINDOW* w) {
  char buf[200] = "";
  if (w->hwnd) plat_win_get_text(w->hwnd, buf, sizeof buf);
  return buf;
}

// What a machinist could see change: the windows and their titles, the
// status line, the view, the display options, the bar's highlights, the
// records, the programs, the slots and the stocks.
std::string state() {
  std::string s;
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* w = tk_win(i);
    if (!w || !w->used || (w->flags & TK_WIN_POPUP)) continue;
    s += std::to_string(i) + ":" + std::to_string(w->flags & TK_WIN_OPEN) + title(w) + "/" +
         std::to_string(w->nitems) + ";";
  }
  if (ITEM* st = tk_item_by_id(ui_win_status, 0)) s += std::string("|") + (st->value ? st->value : "");
  s += "|" + std::to_string(ecran_mode(-1)) + "," + std::to_string(ecran_vue_courante()) + ",";
  const ECRAN* e = ecran_courant();
  s.append(reinterpret_cast<const char*>(e), sizeof *e);
  for (int id = 300; id <= 330; id++) s += std::to_string(ui_option(id, -1));
  WINDOW* bar = tk_win(ui_win_menubar);
  for (int i = 0; i < bar->nitems; i++) s += std::to_string(bar->items[i].state);
  s += "|" + std::to_string(simul_count()) + "," + std::to_string(simul_current());
  for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++) {
    const ELEMENT* e = elem_slot(slot);
    s += std::to_string(e->kind) + e->file_name + std::to_string(e->solid.colour);
    s.append(reinterpret_cast<const char*>(e->position), sizeof e->position + sizeof e->angles);
    s.append(reinterpret_cast<const char*>(e->layers), sizeof e->layers);
  }
  s += "|" + std::to_string(elem_set_current(-2)) + "," + std::to_string(ui_list_line());
  for (int p = 0; p < 4; p++)
    if (TRAJET* t = mach_trajet_of_prog(p)) s += "," + std::to_string(t->current_link);
  for (int slot = 0; slot < 9; slot++) s += std::to_string(usi_stock_get(slot)->state);
  CN* m = mach_cn_current();
  if (m) s += "|" + std::to_string(m->update_count) + "," + std::to_string(m->prog_view);
  return s;
}

struct Entry {
  std::string label;
  bool sub;
  bool grey;
  bool ticked;
};

std::vector<Entry> menu_entries(PlatMenu m) {
  std::vector<Entry> out;
  const char* label = nullptr;
  int id = 0;
  uint32_t st = 0;
  PlatMenu sub = 0;
  for (int i = 0; plat_menu_entry(m, i, &label, &id, &st, &sub); i++) {
    std::string l;
    for (const char* p = label ? label : ""; *p && *p != '\t'; p++)
      if (*p != '&') l += *p;
    // separators have no label
    out.push_back({l, sub != 0, (st & PLAT_MENU_GREY) != 0, (st & PLAT_MENU_CHECK) != 0});
  }
  return out;
}

// The deepest popup the menu loop holds open.
PlatWin open_popup(size_t depth) {
  PlatWin pops[16];
  const int n = plat_menu_open_popups(pops, 16);
  return n > static_cast<int>(depth) ? pops[depth] : 0;
}

class UiMenuWalk : public UiMenuEnv {
 protected:
  int answered = 0;  // modal loops the test closed for the entry
  std::vector<Entry> listed;

  void SetUp() override { start(1); }
  PlatWin main() { return tk_win(ui_win_main)->hwnd; }
  // The entries the popup at the end of the path shows; the menu is then
  // left by a click outside it.
  std::vector<Entry> list(int top, const std::vector<int>& path) {
    listed.clear();
    const size_t depth = path.size();
    click_then(top, path, [this, depth] {
      if (PlatWin pop = open_popup(depth)) listed = menu_entries(plat_menu_popup_menu(pop));
      plat_test_click_screen({1200, 1000, 4, 4});
    }, 1);
    return listed;
  }
  // Chooses the entry; every modal loop it opens is closed by its frame
  // (a file chooser so cancelled, a question so refused).
  std::string choose(int top, const std::vector<int>& path) {
    answered = 0;
    // six dialogs deep at most
    return click_then(top, path, [this] {
      if (plat_menu_tracking()) {
        plat_test_click_screen({1200, 1000, 4, 4});
        return;
      }
      if (plat_active() == main()) throw std::runtime_error("the main window waits");
      answered++;
      plat_test_close(plat_active());
    }, 6);
  }
  // Clicks the bar entry, then in each popup the entry of the path; `act`
  // runs as each of the next `times` steps the loops take.
  std::string click_then(int top, const std::vector<int>& path, const std::function<void()>& act, int times) {
    plat_test_steps_clear();
    for (size_t k = 0; k < path.size(); k++) {
      const int pos = path[k];
      plat_test_step("", [k, pos] {
        PlatWin pop = open_popup(k);
        if (!pop) throw std::runtime_error("no popup open");
        plat_test_click_screen(plat_menu_popup_item_rect(pop, pos));
      });
    }
    for (int k = 0; k < times; k++) plat_test_step("", act);
    std::string fault;
    try {
      plat_test_click_screen(plat_menu_item_rect(main(), top));
      tk_test_pump(ui_win_main);
    } catch (const std::exception& e) {
      fault = e.what();
    }
    plat_test_steps_clear();
    return fault;
  }
  // Closes by their frames the windows an entry left open.
  void close_new(const std::vector<int>& before) {
    for (int i = 0; i < tk_win_count(); i++) {
      WINDOW* w = tk_win(i);
      if (!w || !w->used || !w->hwnd || i == ui_win_main || (w->flags & TK_WIN_POPUP)) continue;
      bool old = false;
      for (int b : before) old |= b == i;
      if (!old && !plat_win_parent(w->hwnd)) {
        plat_test_close(w->hwnd);
        tk_test_pump(ui_win_main);
      }
    }
  }
  std::vector<int> used() {
    std::vector<int> v;
    for (int i = 0; i < tk_win_count(); i++)
      if (tk_win(i) && tk_win(i)->used) v.push_back(i);
    return v;
  }
};

TEST_F(UiMenuWalk, EveryEntryOfTheTreeDoesMoreThanBeep) {
  namespace fs = std::filesystem;
  for (const char* f : {"nav.apt", "sub.apt"})
    fs::copy_file(std::string(KORVEL_FIXTURES "/proglist/") + f, root + "apt/" + f);
  trait_executer(mach_prog_select(-1), 2, (root + "apt/demo.apt").c_str(), 0);
  // A program that calls another: the position entries have somewhere to go.
  trait_executer(mach_prog_select(-1), 2, (root + "apt/nav.apt").c_str(), 0);
  // The demo's box is the current model, as after choosing it; a dialog
  // closed unanswered may leave a free slot current, the box is chosen
  // again then.
  int box = -1;
  for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++)
    if (elem_slot(slot)->kind == ELEM_BOX) box = slot;
  ASSERT_GE(box, 0);
  elem_set_current(box);
  tk_test_pump(ui_win_main);
  std::vector<std::string> faults, unseen;
  int chosen = 0;
  struct Before {
    std::vector<int> windows;
    std::string state;
    int beeps;
  };
  auto before = [&] { return Before{used(), state(), plat_test_beeps()}; };
  auto judge = [&](const std::string& name, const Before& b, const std::string& thrown, bool may_stay) {
    chosen++;
    const bool beeped = plat_test_beeps() > b.beeps;
    const bool changed = answered > 0 || state() != b.state;
    if (!thrown.empty()) faults.push_back(name + ": " + thrown);
    else if (beeped && !changed) faults.push_back(name + ": only beeps");
    else if (!changed && !may_stay) unseen.push_back(name);
    close_new(b.windows);
    if (int mode = ui_mode(-1); mode != 0) {
      faults.push_back(name + ": its window closed leaves the busy mode " + std::to_string(mode));
      ui_mode(0);
    }
  };
  const std::vector<Entry> bar = menu_entries(plat_win_get_menu(main()));
  ASSERT_GE(bar.size(), 10u);
  std::function<void(int, const std::vector<int>&, const std::string&)> walk_menu =
      [&](int top, const std::vector<int>& path, const std::string& name) {
        answered = 0;
        const Before b = before();
        const std::vector<Entry> entries = list(top, path);
        if (entries.empty()) {
          // A command of the bar itself: the click did it.
          if (path.empty()) judge(name, b, "", false);
          else faults.push_back(name + ": an empty sub-menu");
          return;
        }
        for (size_t i = 0; i < entries.size(); i++) {
          const Entry& e = entries[i];
          if (e.label.empty() || e.grey) continue;
          std::vector<int> p = path;
          p.push_back(static_cast<int>(i));
          const std::string n = name + " > " + e.label;
          if (n == "File > Quit") continue;  // it ends the test program itself
          if (e.sub) {
            walk_menu(top, p, n);
            continue;
          }
          // A slot entry is judged from another slot current.
          const bool slot_entry = n.rfind("Element > ", 0) == 0 && n.find(" (") != std::string::npos;
          elem_set_current(slot_entry ? -1 : elem_slot(elem_set_current(-2))->kind ? -3 : box);
          // The position entries start on the call of the second program,
          // Back from inside it.
          if (name == "Position") {
            const int keys[] = {VK_HOME, VK_DOWN, VK_DOWN, VK_DOWN, VK_INSERT};
            for (int k = 0; k < (e.label == "Back" ? 5 : 4); k++) ui_list_key(ui_win_main, keys[k], 0);
          }
          const Before eb = before();
          // The ticked entry of a choice (the colour it has) is chosen again.
          judge(n, eb, choose(top, p), e.ticked && !path.empty());
        }
      };
  // The Machine menu last: choosing one of its environment records selects
  // that environment, which frees the programs, the models and the stocks
  // that the other menus act on.
  int machine = -1;
  for (size_t t = 0; t < bar.size(); t++)
    if (bar[t].label == "Machine") machine = static_cast<int>(t);
  ASSERT_GE(machine, 0);
  for (size_t t = 0; t < bar.size(); t++)
    if (static_cast<int>(t) != machine) walk_menu(static_cast<int>(t), {}, bar[t].label);
  walk_menu(machine, {}, bar[machine].label);
  EXPECT_GE(chosen, 60);
  // What the walk cannot judge yet: the sub-menus the handler fills when
  // they open do not open from the walk's first click, and three entries
  // act outside what it sees. Each must still turn up as listed here.
  const std::vector<std::string> unjudged = {
      "View > Save: an empty sub-menu",
      "Machining > File: an empty sub-menu",
      "View > Translation",
      "Machine > Save",                          // writes the definition file
      "Machining > Checking > Axis distance",    // arms a pick in the graphic area
  };
  std::string all;
  for (const std::string& f : faults)
    if (std::find(unjudged.begin(), unjudged.end(), f) == unjudged.end()) all += "\n  " + f;
  for (const std::string& f : unseen)
    if (std::find(unjudged.begin(), unjudged.end(), f) == unjudged.end()) all += "\n  " + f + ": shows nothing";
  EXPECT_EQ(all, "") << "entries:";
  for (const std::string& u : unjudged) {
    const bool met = std::find(faults.begin(), faults.end(), u) != faults.end() ||
                     std::find(unseen.begin(), unseen.end(), u) != unseen.end();
    EXPECT_TRUE(met) << u << ": judged now, take it off the list";
  }
  // Quit is not chosen: it ends the test program itself.
}

}  // namespace

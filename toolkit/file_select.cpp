// The file selector: its window, geometry and events, the one-file chooser
// built on it and the prompt.
//   made --file_select_fit--> laid out --win_modal_loop--> OPEN
//   OPEN --OK or Close (both id 1), frame close--> closed: names or null
//   then the list and the form are destroyed, file_sel_list = 0.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/tfile.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/file_browse.h"
#include "toolkit/gr_font.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list_internal.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_keys.h"
#include "toolkit/tk_win.h"

namespace {

enum { ID_DIR = 7, ID_MASK = 8, ID_ALL = 15, ID_NAME = 16 };

// The one-file chooser's run: one file is marked at a time, directories
// are entered, never marked.
struct SELECT_RUN {
  bool single = false;
};
SELECT_RUN g_run;
// The last selector was closed by its OK button with no name chosen.
bool g_ok_empty = false;

bool ends_with_sep(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

int form_of(int window) {
  WINDOW* w = tk_win(window);
  if (w && (w->flags & TK_WIN_LIST)) return w->parent;
  return window;
}

std::string field(int form, int id) {
  ITEM* it = tk_item_by_id(form, id);
  return it && it->value ? std::string(it->value) : std::string();
}

// A field's value becomes s (and its control shows it when show is set);
// false when s does not fit its buffer.
bool set_field(int form, int id, const std::string& s, bool show) {
  ITEM* it = tk_item_by_id(form, id);
  if (!it || !it->value || s.size() + 1 > (size_t)it->value_size) return false;
  std::memcpy(it->value, s.c_str(), s.size() + 1);
  if (show) win_item_set_text(it, it->value);
  return true;
}

// The colour byte of a listing line (the byte before its visible text).
char* mark_byte(TFILE* t, int line) {
  char* s = tfile_ligne(t, line, nullptr);
  return s && s > t->text + t->line_offsets[line] ? s - 1 : nullptr;
}

bool is_marked(TFILE* t, int line) {
  char* b = mark_byte(t, line);
  return b && *b != tfile_code_couleur(1);
}

void set_mark(TFILE* t, int line, bool on) {
  if (char* b = mark_byte(t, line)) *b = (char)tfile_code_couleur(on ? 3 : 1);
}

bool is_up(const std::string& name) { return name == ".." || name == "../" || name == "..\\"; }

void refill(int list, const std::string& dir, const std::string& mask) {
  file_list_dir(list, dir.c_str(), mask.c_str());
  if (WINDOW* l = tk_win(list)) l->first = 1;
  tk_list_invalidate(list);
}

// A click on line (0-based) of the selector's list: a directory is
// entered (with Ctrl held it is marked), a file marked or unmarked; with
// write_dir the file's path goes into the Dir field instead.
void click_line(int list, int line, bool write_dir) {
  WINDOW* l = tk_list_win(list);
  if (!l || !l->tfile || line < 0 || line >= l->tfile->line_count) return;
  int form = l->parent;
  std::string name = file_list_name(list, line);
  l->current = -1;
  std::string dir = field(form, ID_DIR);
  if (is_up(name)) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i + 1 < dir.size(); i++)
      if (dir[i] == '/' || dir[i] == '\\') cut = i;
    dir = cut == std::string::npos ? "./" : dir.substr(0, cut + 1);
  } else {
    if (!ends_with_sep(dir)) dir += '/';
    dir += name;
  }
  std::string bare = dir;
  if (!bare.empty() && bare.back() == '/') bare.pop_back();
  if (!bare.empty() && bare.back() == '\\') bare.pop_back();
  bool directory = file_is_dir(bare.empty() ? "/" : bare.c_str());
  if (directory && (!win_get_ctrl() || g_run.single)) {
    if (!set_field(form, ID_DIR, dir, true)) {
      tk_beep();
      tk_list_invalidate(list);
      return;
    }
    refill(list, dir, field(form, ID_MASK));
    return;
  }
  if (write_dir && !directory) {
    if (!set_field(form, ID_DIR, dir, true)) tk_beep();
    tk_list_invalidate(list);
    return;
  }
  bool on = !is_marked(l->tfile, line);
  if (g_run.single)
    for (int i = 0; i < l->tfile->line_count; i++) set_mark(l->tfile, i, false);
  set_mark(l->tfile, line, on);
  // The one-file chooser's name field follows the marked file.
  if (g_run.single) set_field(form, ID_NAME, on ? name : std::string(), true);
  tk_list_invalidate(list);
}

void select_event(int window, ITEM* item, int x, int y, bool write_dir) {
  tk_event_default_cb(window, item, x, y);
  int form = form_of(window);
  WINDOW* f = tk_win(form);
  if (!f || !f->used) return;
  int list = file_sel_list;
  if (!item) {
    // The hit test takes a click under the last line for the last line;
    // here such a click chooses nothing.
    WINDOW* l = tk_list_win(window);
    int left, top, y0;
    int lh = l ? tk_list_metrics(l, &left, &top, &y0) : 1;
    bool on_line = l && l->tfile && y >= top && l->first + (y - top) / lh <= l->tfile->line_count;
    if (on_line && l->current >= 1 && l->current <= l->tfile->line_count) click_line(window, l->current - 1, write_dir);
    return;
  }
  switch (item->id) {
    case ID_DIR: {
      std::string dir = field(form, ID_DIR);
      if (!ends_with_sep(dir)) dir += '/';
      if (!set_field(form, ID_DIR, dir, false)) {
        tk_beep();
        return;
      }
      refill(list, dir, field(form, ID_MASK));
      return;
    }
    case ID_MASK:
      refill(list, field(form, ID_DIR), field(form, ID_MASK));
      return;
    case ID_ALL: {
      item->state = 0;
      WINDOW* l = tk_list_win(list);
      if (!l || !l->tfile || l->tfile->line_count == 0 || g_run.single) return;
      std::string dir = field(form, ID_DIR);
      if (!ends_with_sep(dir)) dir += '/';
      for (int i = 0; i < l->tfile->line_count; i++) {
        std::string name = file_list_name(list, i);
        if (name == ".." || name == "../") continue;
        set_mark(l->tfile, i, !file_is_dir((dir + name).c_str()));
      }
      tk_list_invalidate(list);
      return;
    }
    default:
      return;
  }
}

// Keys of the selector's list: Up and Down move the current line, a blank
// acts on it as a click does.
void select_key_cb(int list, int key, int is_char) {
  WINDOW* l = tk_list_win(list);
  if (!l || !l->tfile || l->tfile->line_count == 0) return;
  int n = l->tfile->line_count;
  if (is_char) {
    if (key == ' ' && l->current >= 1 && l->current <= n) {
      int line = l->current - 1;
      int form = l->parent;
      std::string before = field(form, ID_DIR);
      click_line(list, line, false);
      // A file marked stays current; a directory entered starts at its top.
      if ((l = tk_list_win(list))) l->current = field(form, ID_DIR) == before ? line + 1 : 1;
      tk_list_invalidate(list);
    }
    return;
  }
  if (key != VK_UP && key != VK_DOWN) return;
  int cur = l->current < 1 ? (key == VK_DOWN ? 0 : 2) : l->current;
  l->current = key == VK_UP ? std::max(cur - 1, 1) : std::min(cur + 1, n);
  tk_list_keep_visible(list);
  tk_list_invalidate(list);
}

int aj_width_height(int* h) {
  int x, y, w;
  gr_text_extent(1, "Aj", &x, &y, &w, h);
  return w;
}

// The names chosen, or null; the heart of file_select and of the one-file
// chooser (pre: the name of the file marked at start, "" none).
const char* run_select(char* dir, size_t dir_size, int lines, int columns, const char* title, char* mask,
                       size_t mask_size, bool single, const std::string& pre) {
  int h;
  int c = aj_width_height(&h) / 2;
  int width = columns * c, height = lines * (h + 1);
  // Never the main window, even before one exists.
  int form = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, width, height);
  WINDOW* f = tk_win(form);
  f->resize_cb = file_select_resize_cb;
  f->expose_cb = win_redraw;
  f->mouse_cb = tk_mouse_default_cb;
  f->event_cb = file_select_cb;
  tk_add_item(form, dlg_libelle(15), dir, 256, ID_DIR, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  tk_add_item(form, dlg_libelle(14), mask ? mask : "", 80, ID_MASK, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  if (!single) tk_add_item(form, dlg_libelle(4), nullptr, 0, ID_ALL, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  int ok = tk_add_item(form, dlg_libelle(1), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, dlg_libelle(2), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  // The one-file chooser also names a file that does not exist yet (a
  // configuration, a material file or a program saved under a new name).
  if (single) tk_add_item(form, dlg_libelle(13), pre.c_str(), 256, ID_NAME, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  int x, y, lw, lh;
  file_select_fit(form, width, height, &x, &y, &lw, &lh);
  int list = tk_list_new(form, x, y, lw, lh, "", TK_WIN_LIST_ARROWS);
  file_sel_list = list;
  g_run.single = single;
  if (WINDOW* l = tk_win(list)) {
    l->event_cb = file_select_cb;
    l->key_cb = select_key_cb;
  }
  file_list_dir(list, dir, mask ? mask : "");
  if (!pre.empty())
    if (WINDOW* l = tk_win(list))
      for (int i = 0; l->tfile && i < l->tfile->line_count; i++)
        if (file_list_name(list, i) == pre) {
          set_mark(l->tfile, i, true);
          l->current = i + 1;
          l->first = i + 1;
        }
  int px, py;
  int pw = width, ph = height;
  tk_popup_pos(&px, &py, &pw, &ph);
  win_set_title_geometry(form, title, px, py, width, height);
  win_show(form);
  win_show(list);
  win_modal_loop(form);

  const char* answer = nullptr;
  f = tk_win(form);
  g_ok_empty = false;
  if (f && f->used && ok < f->nitems && f->items[ok].state && file_select_reserve(FILE_SEL_STEP) == 0) {
    std::string d = field(form, ID_DIR);
    if (!ends_with_sep(d)) d += '/';
    std::string m = field(form, ID_MASK);
    if (d.size() + 1 > dir_size || (mask && m.size() + 1 > mask_size)) {
      char text[512];
      std::snprintf(text, sizeof text, msg_own("browse.too_long"), (int)dir_size - 1, d.c_str());
      msg_error(text);
    } else {
      std::memcpy(dir, d.c_str(), d.size() + 1);
      if (mask) std::memcpy(mask, m.c_str(), m.size() + 1);
      int offset = 0;
      WINDOW* l = tk_list_win(list);
      const std::string typed = single ? field(form, ID_NAME) : std::string();
      if (!typed.empty() && !file_is_dir((typed[0] == '/' ? typed : d + typed).c_str())) {
        // A typed name, there or not: the list's marks no longer count.
        if (file_select_reserve((int)typed.size() + 2) == 0) {
          std::memcpy(file_sel_buf, typed.c_str(), typed.size() + 1);
          offset = (int)typed.size() + 1;
        }
        l = nullptr;
      }
      for (int i = 0; l && l->tfile && i < l->tfile->line_count; i++) {
        if (!is_marked(l->tfile, i)) continue;
        std::string name = file_list_name(list, i);
        if (!file_is_dir((d + name).c_str())) {
          if (file_select_reserve(offset + (int)name.size() + 2)) continue;
          std::memcpy(file_sel_buf + offset, name.c_str(), name.size() + 1);
          offset += (int)name.size() + 1;
        } else {
          offset = file_list_tree(d.c_str(), m.c_str(), name.c_str(), offset);
        }
      }
      file_sel_buf[offset] = '\0';
      answer = file_sel_buf;
      g_ok_empty = offset == 0;
    }
  }
  win_destroy(form);
  file_sel_list = 0;
  g_run = SELECT_RUN{};
  return answer;
}

// An absolute path without "." and ".." components, as a chooser answers
// a file's full name.
std::string normal_path(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t e = path.find_first_of("/\\", i);
    if (e == std::string::npos) e = path.size();
    std::string part = path.substr(i, e - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = e + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string current_dir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

}  // namespace

void file_select_fit(int window, int w, int h, int* x, int* y, int* lw, int* lh) {
  WINDOW* f = tk_win(window);
  *x = 1, *y = 1, *lw = w - 2, *lh = 0;
  if (!f || f->nitems < 2) return;
  ITEM& a = f->items[0];
  ITEM& b = f->items[1];
  a.x = b.x = 1;
  a.w = b.w = w - 2;
  a.y = 1;
  b.y = a.y + a.h + 1;
  *y = b.y + b.h + 1;
  *lh = h - 5 - 3 * a.h;
  if (ITEM* name = tk_item_by_id(window, ID_NAME)) {
    // Under the list, above the buttons.
    *lh -= a.h + 1;
    name->x = 1;
    name->w = w - 2;
    name->y = *y + *lh + 1;
  }
  int n = tk_item_by_id(window, ID_ALL) ? 3 : 2;
  for (int i = 2, k = 1; i < f->nitems && k <= n; i++, k++) {
    ITEM& it = f->items[i];
    it.y = h - 1 - a.h;
    it.x = k * w / (n + 1) - it.w / 2;
  }
  win_controls_create(window);
}

void file_select_resize_cb(int window, int w, int h) {
  int x, y, lw, lh;
  file_select_fit(window, w, h, &x, &y, &lw, &lh);
  if (file_sel_list > 0 && tk_win(file_sel_list) && tk_win(file_sel_list)->parent == window)
    win_move(file_sel_list, x, y, lw, lh);
}

void file_select_cb(int window, ITEM* item, int x, int y) { select_event(window, item, x, y, false); }
void file_select_cb2(int window, ITEM* item, int x, int y) { select_event(window, item, x, y, true); }

const char* file_select(char* dir, size_t dir_size, int lines, int columns, const char* title, char* mask,
                        size_t mask_size) {
  if (!dir || dir_size == 0) return nullptr;
  return run_select(dir, dir_size, lines, columns, title, mask, mask_size, false, "");
}

std::string file_relative_to(const std::string& cwd, const std::string& chosen) {
  std::string base = cwd;
  if (!base.empty() && base.back() == '/') base.pop_back();
  if (!base.empty() && base.back() == '\\') base.pop_back();
  std::string prefix = base + "/";
  if (chosen.size() > prefix.size() && chosen.compare(0, prefix.size(), prefix) == 0) return chosen.substr(prefix.size());
  return chosen;
}

int file_open_dialog(int window, char* path, size_t size, int, int, const char* title, const char* filter) {
  (void)window;
  if (!path || size == 0) return -1;
  std::string cwd = current_dir();
  std::string p = path;
  size_t sep = p.find_last_of("/\\");
  std::string dir = sep == std::string::npos ? std::string("./") : p.substr(0, sep + 1);
  std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
  char dbuf[257];
  if (dir.size() >= sizeof dbuf) dir = "./";
  std::memcpy(dbuf, dir.c_str(), dir.size() + 1);
  char mbuf[81] = "";
  if (filter && std::strlen(filter) < sizeof mbuf) std::memcpy(mbuf, filter, std::strlen(filter) + 1);
  const char* names = run_select(dbuf, sizeof dbuf, 20, 60, title, mbuf, sizeof mbuf, true, name);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    // The current directory went away meanwhile: nothing to restore.
  }
  if (!names || !names[0]) return -1;
  std::string chosen = names[0] == '/' ? std::string(names) : std::string(dbuf) + names;
  std::string full = normal_path(chosen[0] == '/' ? chosen : cwd + "/" + chosen);
  std::string answer = file_relative_to(cwd, full);
  if (answer.size() + 1 > size) {
    char text[512];
    std::snprintf(text, sizeof text, msg_own("browse.too_long"), (int)size - 1, answer.c_str());
    msg_error(text);
    return -1;
  }
  std::memcpy(path, answer.c_str(), answer.size() + 1);
  return 0;
}

int file_prompt(char* path, size_t size, int x, int y, const char* title, const char* filter) {
  return file_open_dialog(tk_toplevel(-1), path, size, x, y, title, filter);
}

int file_select_ok_empty() { return g_ok_empty ? 1 : 0; }

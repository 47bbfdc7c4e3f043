// Part-program files chosen by the user, each processed in a channel of its
// own, and the file chooser behind the file-name fields of dialogs.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_own.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_win.h"
#include "ui/ui_proglist.h"

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// 1 when path begins with the directory as a whole: the directory ends with
// a separator or the path has one right after it ("models" is not a prefix
// of "models2/a.stl"). Both separators count as one.
bool under_directory(const std::string& dir, const std::string& path) {
  if (dir.empty() || path.size() < dir.size()) return false;
  for (size_t i = 0; i < dir.size(); i++) {
    char a = dir[i], b = path[i];
    if (a != b && !(is_sep(a) && is_sep(b))) return false;
  }
  return is_sep(dir.back()) || (path.size() > dir.size() && is_sep(path[dir.size()]));
}

}  // namespace

void ui_load_file(int kind, const char* directory, const char* names) {
  if (!names) return;
  std::string dir = directory ? directory : "";
  // The selector's directory field need not end with a separator.
  if (!dir.empty() && !is_sep(dir.back())) dir += '/';
  for (const char* name = names; *name; name += std::strlen(name) + 1) {
    const std::string path = dir + name;
    int p = mach_prog_select(-1);
    if (p < 0) return;
    trait_executer(p, kind, path.c_str(), 0);
  }
}

int ui_pick_file_field(int window, ITEM* item, const char* directory, char* name, int name_size,
                       const char* filter, const char* title) {
  if (!name || name_size <= 0) return 0;
  const std::string dir = directory ? directory : "";
  bool has_dir = std::strchr(name, '/') || std::strchr(name, '\\');
  std::string start = has_dir ? std::string(name) : dir + name;
  std::string path(start.size() + 1024, '\0');
  std::memcpy(path.data(), start.c_str(), start.size() + 1);
  if (item) win_popup_origin(window, nullptr, item->x, item->y + item->h);
  if (file_open_dialog(window, path.data(), path.size(), 20, 25, title, filter) != 0) return 0;
  std::string chosen = path.c_str();
  std::string result = under_directory(dir, chosen) ? chosen.substr(dir.size()) : chosen;
  // A chosen name that does not fit the field is refused, never cut into
  // the name of another file.
  if ((int)result.size() >= name_size) {
    std::string text(result.size() + 200, '\0');
    std::snprintf(text.data(), text.size(), msg_own("browse.too_long"), name_size - 1, result.c_str());
    msg_error(text.c_str());
    return 0;
  }
  std::memcpy(name, result.c_str(), result.size() + 1);
  if (item) win_item_set_text(item, name);
  return 1;
}

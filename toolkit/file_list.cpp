// Directory and tree listings, masks, and the selection buffer of the file
// selector.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/fs.h"
#include "base/tfile.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_win.h"

char* file_sel_buf = nullptr;
int file_sel_size = 0;
int file_sel_list = 0;

namespace {

// The real names of each list's listing, by window; a line's tag indexes them.
std::vector<std::string> g_names[TK_WIN_MAX];

// The native form of a directory for opendir: one trailing "/" and then one
// trailing "\" dropped; the root stays the root, an empty one is ".".
std::string native_dir(const char* dir) {
  std::string d = dir ? dir : "";
  if (!d.empty() && d.back() == '/') d.pop_back();
  if (!d.empty() && d.back() == '\\') d.pop_back();
  if (d.empty()) return dir && (dir[0] == '/' || dir[0] == '\\') ? "/" : ".";
  return fs_native_path(d.c_str());
}

std::string join(const std::string& dir, const char* name) {
  return dir == "/" ? dir + name : dir + "/" + name;
}

// The line of one entry: the shown name padded to 20 (cut so that the line
// holds at most 100 characters), the size and the date.
std::string listing_line(const std::string& name, const struct stat& st, bool dated) {
  char rest[64];
  if (dated) {
    struct tm tm {};
    time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    int year = tm.tm_year;
    if (year >= 100) year -= 100;
    std::snprintf(rest, sizeof rest, " %7ld %2d:%s:%02d:%2d:%2d", (long)st.st_size, tm.tm_mday,
                  dlg_mois(tm.tm_mon), year, tm.tm_hour, tm.tm_min);
  } else {
    std::snprintf(rest, sizeof rest, " %7ld", (long)st.st_size);
  }
  size_t room = FILE_LINE_MAX - std::min(std::strlen(rest), (size_t)FILE_LINE_MAX - 20);
  std::string shown = name.substr(0, room);
  if (shown.size() < 20) shown.resize(20, ' ');
  return shown + rest;
}

// The tag of a stored line (the index of its real name), -1 when none.
long line_tag(TFILE* t, int line) {
  if (!t || !t->text || line < 0 || line >= t->line_count) return -1;
  const char* raw = t->text + t->line_offsets[line];
  if (raw[0] != TFILE_TAG_START) return -1;
  char* end = nullptr;
  long v = std::strtol(raw + 1, &end, 10);
  return end && *end == TFILE_TAG_END ? v : -1;
}

// Keeps only the highest version of each name "x.ncl.N": walking the sorted
// lines, a line whose name matches the kept one's up to the kept one's last
// "." and whose number is smaller goes (equal numbers both stay).
void fold_versions(TFILE* t, const std::vector<std::string>& names) {
  auto name_of = [&](int line) -> const std::string* {
    long tag = line_tag(t, line);
    return tag >= 0 && (size_t)tag < names.size() ? &names[(size_t)tag] : nullptr;
  };
  std::vector<uint32_t> kept;
  int prev = -1;
  for (int i = 0; i < t->line_count; i++) {
    const std::string* cur = name_of(i);
    const std::string* before = prev >= 0 ? name_of(prev) : nullptr;
    size_t dot = before ? before->rfind('.') : std::string::npos;
    int a = 0, b = 0;
    if (cur && dot != std::string::npos && cur->compare(0, dot + 1, *before, 0, dot + 1) == 0 &&
        std::sscanf(before->c_str() + dot + 1, "%d", &a) == 1 && std::sscanf(cur->c_str() + dot + 1, "%d", &b) == 1 &&
        a != b) {
      if (b > a) {
        kept.back() = t->line_offsets[i];
        prev = i;
      }
      continue;
    }
    kept.push_back(t->line_offsets[i]);
    prev = i;
  }
  std::copy(kept.begin(), kept.end(), t->line_offsets);
  t->line_count = (int32_t)kept.size();
}

// Directories of the walk from its base down to the one being read: a
// directory found among them again is a link back up and is not entered.
using Chain = std::vector<std::pair<dev_t, ino_t>>;

int tree(const std::string& base, const char* mask, const std::string& sub, int offset, Chain* chain) {
  std::string dir = native_dir((base + sub).c_str());
  struct stat self {};
  if (stat(dir.c_str(), &self) != 0) return offset;
  std::pair<dev_t, ino_t> id{self.st_dev, self.st_ino};
  if (std::find(chain->begin(), chain->end(), id) != chain->end()) return offset;
  DIR* d = opendir(dir.c_str());
  if (!d) return offset;
  chain->push_back(id);
  while (struct dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    std::string rel = sub;
    if (!rel.empty() && rel.back() != '/' && rel.back() != '\\') rel += '/';
    rel += e->d_name;
    struct stat st {};
    if (stat(join(dir, e->d_name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      offset = tree(base, mask, rel, offset, chain);
      continue;
    }
    if (!file_mask_match(e->d_name, mask)) continue;
    int need = offset + (int)rel.size() + 2;  // the name, its NUL and the final one
    if (file_select_reserve(need)) continue;
    std::memcpy(file_sel_buf + offset, rel.c_str(), rel.size() + 1);
    offset += (int)rel.size() + 1;
  }
  closedir(d);
  chain->pop_back();
  return offset;
}

}  // namespace

int file_select_reserve(int size) {
  if (size <= file_sel_size && file_sel_buf) return 0;
  int cap = file_sel_buf ? file_sel_size : std::max((int)FILE_SEL_STEP, size);
  while (cap < size) cap += FILE_SEL_STEP;
  char* p = static_cast<char*>(std::realloc(file_sel_buf, (size_t)cap));
  if (!p) return 1;
  file_sel_buf = p;
  file_sel_size = cap;
  return 0;
}

int file_mask_match(const char* name, const char* mask) {
  if (!mask || !mask[0]) return 1;
  if (!name) name = "";
  const char* p = mask;
  bool lead = false, trail = false;
  while (*p == '*') lead = true, p++;
  const char* core = p;
  while (*p && *p != '*') p++;
  size_t n = (size_t)(p - core);
  trail = *p == '*';
  if (n == 0) return 1;
  size_t len = std::strlen(name);
  if (trail && !lead) return std::strncmp(name, core, n) == 0;
  if (lead && !trail && len >= n) return std::memcmp(name + len - n, core, n) == 0;
  return len >= n && memmem(name, len, core, n) != nullptr;
}

int file_is_dir(const char* path) {
  if (!path || !path[0]) return 0;
  struct stat st {};
  return fs_stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

void file_select_name(const char* line, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = '\0';
  if (!line) return;
  std::string name;
  if (strnlen(line, 21) == 21 && line[20] == ' ') {
    name.assign(line, 20);
    while (!name.empty() && name.back() == ' ') name.pop_back();
  } else {
    const char* s = line;
    while (*s == ' ' || *s == '\t') s++;
    const char* e = s;
    while (*e && *e != ' ' && *e != '\t') e++;
    name.assign(s, (size_t)(e - s));
  }
  size_t n = std::min(name.size(), size - 1);
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

std::string file_list_name(int list, int line) {
  int holder = list;
  TFILE* t = tk_list_of(list, &holder);
  long tag = line_tag(t, line);
  if (holder >= 0 && holder < TK_WIN_MAX && tag >= 0 && (size_t)tag < g_names[holder].size())
    return g_names[holder][(size_t)tag];
  char out[FILE_LINE_MAX + 1];
  file_select_name(tfile_ligne(t, line, nullptr), out, sizeof out);
  return out;
}

void file_list_forget(int list) {
  if (list >= 0 && list < TK_WIN_MAX) std::vector<std::string>().swap(g_names[list]);
}

int file_list_dir(int list, const char* dir, const char* mask) {
  int holder = list;
  TFILE* t = tk_list_of(list, &holder);
  if (!t) return 1;
  tfile_clear(t);
  std::vector<std::string>& names = g_names[holder];
  names.clear();
  std::string d = native_dir(dir);
  DIR* h = opendir(d.c_str());
  if (!h) return 1;
  // The entries first (their status through the open directory, without
  // looking the path up again for each), then the lines in one buffer.
  struct Entry {
    std::string name;
    struct stat st;
    bool dated;
  };
  std::vector<Entry> entries;
  int fd = dirfd(h);
  while (struct dirent* e = readdir(h)) {
    if (!std::strcmp(e->d_name, ".")) continue;
    Entry en{e->d_name, {}, false};
    en.dated = fstatat(fd, e->d_name, &en.st, 0) == 0 || fstatat(fd, e->d_name, &en.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (en.dated && S_ISDIR(en.st.st_mode))
      en.name += '/';
    else if (!file_mask_match(e->d_name, mask))
      continue;
    entries.push_back(std::move(en));
  }
  closedir(h);
  // A line: its tag and colour bytes, at most 100 characters, its end.
  tfile_reserver(t, (int)entries.size(), (int64_t)entries.size() * (FILE_LINE_MAX + 16));
  names.reserve(entries.size());
  for (Entry& en : entries) {
    std::string line = listing_line(en.name, en.st, en.dated);
    names.push_back(std::move(en.name));
    if (tfile_ajouter(t, (long)names.size() - 1, 1, line.c_str()) < 0) break;
  }
  tfile_trier(t);
  if (mask && !std::strcmp(mask, "*.ncl.*")) fold_versions(t, names);
  return 0;
}

int file_list_tree(const char* base, const char* mask, const char* sub, int offset) {
  Chain chain;
  return tree(base ? base : "", mask, sub ? sub : "", offset, &chain);
}

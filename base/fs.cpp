#include "base/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <set>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/run_report.h"
#include "base/util_path.h"

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool exists_native(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// The entry of dir that equals name ignoring case, or "" when there is none.
std::string match_in_dir(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (struct dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (same_ignoring_case(n, name) && (best.empty() || n < best)) best = n;
  }
  ::closedir(d);
  return best;
}

// Length of the report prefix "C:\temp" (any case, either separator) that
// begins p, with the separator after it; 0 when p does not begin with it.
size_t report_prefix(const std::string& p) {
  if (p.size() < 7 || (p[0] != 'C' && p[0] != 'c') || p[1] != ':' || (p[2] != '\\' && p[2] != '/'))
    return 0;
  if (!same_ignoring_case(p.substr(3, 4), "temp")) return 0;
  if (p.size() == 7) return 7;
  return p[7] == '\\' || p[7] == '/' ? 8 : 0;
}

// Once per directory and process: a refused directory is said once.
void say_once(const char* key, const std::string& dir, const char* why) {
  static std::set<std::string> said;
  if (!said.insert(dir + key).second) return;
  char text[256 + 4096];
  std::snprintf(text, sizeof text, msg_own(key), dir.c_str(), why ? why : "");
  msg_status(text);
  run_report.setup = 1;
}

}  // namespace

bool fs_report_dir(std::string* dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string d = tmp && *tmp ? tmp : "/tmp";
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  d += "/korvel-" + std::to_string(static_cast<unsigned long>(::geteuid()));
  *dir = d;
  struct stat st;
  if (::lstat(d.c_str(), &st) != 0) {
    if (errno != ENOENT || (::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST)) {
      say_once("base.report_dir_not_made", d, std::strerror(errno));
      return false;
    }
    if (::lstat(d.c_str(), &st) != 0) {
      say_once("base.report_dir_not_made", d, std::strerror(errno));
      return false;
    }
  }
  // Another user's directory, or a link to one, would let that user read
  // the listings or put links in place of them: never write there.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    say_once("base.report_dir_refused", d, nullptr);
    return false;
  }
  if ((st.st_mode & 077) != 0 && ::chmod(d.c_str(), 0700) != 0) {
    say_once("base.report_dir_refused", d, nullptr);
    return false;
  }
  return true;
}

std::string fs_native_path(const char* path) {
  if (!path) return {};
  std::string p(path);
  if (size_t n = report_prefix(p)) {
    std::string dir;
    // A refused directory gives a path that no call can open or create.
    if (!fs_report_dir(&dir)) return {};
    std::string rest = p.substr(n);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest.empty() ? dir : dir + "/" + rest;
  }
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || exists_native(p)) return p;

  // Walk the components; resolve each one that is not there as written.
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  bool resolving = true;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    bool last = j >= p.size();
    if (!comp.empty()) {
      std::string candidate = out + comp;
      if (resolving && comp != "." && comp != ".." && !exists_native(candidate)) {
        std::string dir = out.empty() ? std::string(".") : out;
        std::string m = match_in_dir(dir, comp);
        if (!m.empty()) {
          candidate = out + m;
        } else {
          resolving = false;  // nothing below a missing component can exist
        }
      }
      out = candidate;
    }
    if (!last) out += '/';
    i = j + 1;
  }
  return out;
}

FILE* fs_fopen(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  // "t" is the text flag of the original platform; the C library ignores it
  // on POSIX, but strip it so no library ever sees an unknown letter.
  char m[8];
  size_t k = 0;
  for (const char* c = mode; *c && k < sizeof m - 1; ++c)
    if (*c != 't') m[k++] = *c;
  m[k] = 0;
  std::string native = fs_native_path(path);
  // The C library opens a directory for reading; the files these paths name
  // are never directories, so such a path cannot be opened.
  struct stat st;
  if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  return std::fopen(native.c_str(), m);
}

int fs_stat(const char* path, struct stat* st) {
  return ::stat(fs_native_path(path).c_str(), st);
}

int fs_exists(const char* path) {
  struct stat st;
  return fs_stat(path, &st) == 0 ? 1 : 0;
}

int fs_is_dir(const char* path) {
  struct stat st;
  return fs_stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int fs_mkdir(const char* path) {
  // A bare drive ("C:") is no directory here: making it would leave a
  // directory named C: in the working directory.
  if (path && std::strlen(path) == 2 && path[1] == ':') {
    errno = ENOENT;
    return -1;
  }
  std::string native = fs_native_path(path);
  if (native.empty()) {
    errno = ENOENT;
    return -1;
  }
  return ::mkdir(native.c_str(), 0777) == 0 ? 0 : -1;
}

int fs_remove(const char* path) { return std::remove(fs_native_path(path).c_str()); }

int fs_rename(const char* from, const char* to) {
  return std::rename(fs_native_path(from).c_str(), fs_native_path(to).c_str());
}

std::vector<std::string> fs_list_dir(const char* path) {
  std::vector<std::string> names;
  fs_list_dir_status(path, &names);
  return names;
}

int fs_list_dir_status(const char* path, std::vector<std::string>* names) {
  names->clear();
  std::string p = fs_native_path(path);
  DIR* d = ::opendir(p.empty() ? "." : p.c_str());
  if (!d) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names->emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names->begin(), names->end());
  return 1;
}

bool fs_same_name(const std::string& a, const std::string& b) { return same_ignoring_case(a, b); }

bool fs_read_line(FILE* f, std::string& line) {
  line.clear();
  if (!f) return false;
  // getline takes the line out of the stream's buffer a block at a time, under
  // one lock, and leaves the stream just after the line feed: the offset that
  // ftell gives stays the one the statement positions rely on.
  struct LineBuffer {
    char* p = nullptr;
    size_t cap = 0;
    ~LineBuffer() { std::free(p); }
  };
  thread_local LineBuffer lb;
  ssize_t n = ::getline(&lb.p, &lb.cap, f);
  if (n <= 0) return false;
  const char* buf = lb.p;
  size_t len = (size_t)n;
  if (buf[len - 1] == '\n') len--;
  if (len > 0 && buf[len - 1] == '\r') len--;
  line.assign(buf, len);
  return true;
}

// The file a path finally names, symbolic links followed (a dangling link
// names its target, which the rename then creates).
static std::string follow_links(const std::string& path) {
  std::string p = path;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf((size_t)st.st_size + 256);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return p;
    std::string link(buf.data(), (size_t)n);
    if (link.empty()) return p;
    if (link[0] == '/') {
      p = link;
    } else {
      size_t slash = p.rfind('/');
      p = slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
    }
  }
  return p;
}

bool fs_replace_open(FS_REPLACE* r, const char* path, const char* mode) {
  // Through a symbolic link the file it points to is rewritten, the link kept.
  r->target = follow_links(fs_native_path(path));
  r->temp = r->target + ".tmp" + std::to_string(::getpid());
  r->mode = -1;
  struct stat st;
  if (::stat(r->target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) r->mode = (int)(st.st_mode & 07777);
  bool binary = mode && std::strchr(mode, 'b');
  r->f = std::fopen(r->temp.c_str(), binary ? "wb" : "w");
  return r->f != nullptr;
}

bool fs_replace_commit(FS_REPLACE* r) {
  if (!r->f) return false;
  bool ok = std::fflush(r->f) == 0 && !std::ferror(r->f);
  int fd = ::fileno(r->f);
  // The new contents reach the disk before the name points to them, and the
  // file keeps the permissions of the one it replaces.
  if (ok && r->mode >= 0) ok = ::fchmod(fd, (mode_t)r->mode) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  ok = (std::fclose(r->f) == 0) && ok;
  r->f = nullptr;
  if (ok) ok = std::rename(r->temp.c_str(), r->target.c_str()) == 0;
  if (!ok) std::remove(r->temp.c_str());
  return ok;
}

int fs_replace_remove_stale(const char* path) {
  std::string target = follow_links(fs_native_path(path));
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".tmp";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (struct dirent* ent = ::readdir(d)) {
    std::string name = ent->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    long pid = std::atol(digits.c_str());
    // A save still running (this one, or another process's) keeps its file.
    if (pid == (long)::getpid() || (pid > 0 && (::kill((pid_t)pid, 0) == 0 || errno == EPERM))) continue;
    std::string full = dir + "/" + name;
    struct stat st;
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (std::remove(full.c_str()) == 0) removed++;
  }
  ::closedir(d);
  return removed;
}

void fs_replace_abort(FS_REPLACE* r) {
  if (r->f) std::fclose(r->f);
  r->f = nullptr;
  if (!r->temp.empty()) std::remove(r->temp.c_str());
}

namespace {

// The directory part of a base (up to its last separator), "" when none.
std::string base_dir(const std::string& base) {
  size_t p = base.find_last_of("/\\");
  return p == std::string::npos ? std::string() : base.substr(0, p);
}

}  // namespace

std::string fs_usable_base(const char* base) {
  std::string b = base;
  bool drive = b.size() >= 2 && b[1] == ':';
  if (drive && report_prefix(b)) return b;
  if (!drive) {
    util_mkdirs(b.c_str());
    std::string d = base_dir(b);
    if (d.empty() || fs_is_dir(d.c_str())) return b;
  }
  // The report directory stands for C:\temp at the file-system boundary,
  // so the name stays short whatever the length of $TMPDIR.
  return "C:\\temp\\" + b.substr(b.find_last_of("/\\:") + 1);
}

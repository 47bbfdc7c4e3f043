// The file words of the macros: one file to write (OPENW, WRITEF, CLOSEW),
// one to read (OPENR, READF, CLOSER), and READN, which looks ahead in the
// program being processed.
#include <signal.h>
#include <time.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/run_report.h"
#include "base/ui_progress.h"
#include "base/util_path.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/record/trajet.h"
#include "kernel/post/post_state.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_path.h"

FILE* trait_openr = nullptr;
FILE* trait_openw = nullptr;
int& trait_readf_fin = post_eof_flag;

namespace {

std::string g_openw_path;
bool g_openw_failed = false;   // a write failed: told once, at the close

// The tape's lines are gathered here and written in blocks: a run writes
// hundreds of thousands of lines, and a system call per line doubles its
// time. Only whole lines are counted in, so a second Ctrl-C can still write
// out what was gathered (write is safe in a signal handler), the end of the
// process writes it at every exit, and a killed run leaves its tape cut at a
// line end, never inside a word.
constexpr size_t TAPE_BLOCK = 1 << 16;
char g_tape[TAPE_BLOCK];
volatile std::sig_atomic_t g_tape_len = 0;  // bytes of whole lines gathered
volatile std::sig_atomic_t g_tape_fd = -1;
long g_tape_flushed_ms = 0;  // when the gathered lines last went out

long coarse_ms() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool tape_write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Written with the signals held, so that the handler never writes the same
// block a second time.
bool tape_write_held(const char* p, size_t n) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  bool ok = tape_write_all(g_tape_fd, p, n);
  if (p == g_tape) g_tape_len = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

void tape_flush() {
  if (g_tape_fd < 0 || g_tape_len == 0) return;
  g_tape_flushed_ms = coarse_ms();
  if (!tape_write_held(g_tape, static_cast<size_t>(g_tape_len))) g_openw_failed = true;
}

// From the signal handler: the user wants out at once.
void tape_flush_on_signal() {
  int fd = g_tape_fd;
  int n = g_tape_len;
  if (fd >= 0 && n > 0) tape_write_all(fd, g_tape, static_cast<size_t>(n));
  g_tape_len = 0;
}

[[maybe_unused]] const bool g_hooked = (ui_progress_hook_hard_stop(tape_flush_on_signal), true);

// Kind of the file being run: the files of the macros are taken in its directory.
int run_kind() {
  int k = trait_niveaux()[0].kind;
  if (k == TRAIT_KIND_CL || k == TRAIT_KIND_APT || k == TRAIT_KIND_NCTAPE) return k;
  return TRAIT_KIND_APT;
}

bool resolve(const char* text, char* path) {
  if (trait_chemin_fichier(run_kind(), text ? text : "", path)) return true;
  std::snprintf(path, TRAIT_PATH_SIZE, "%.*s", TRAIT_PATH_SIZE - 1, text ? text : "");
  return false;
}

void copy_out(char* out, const std::string& s) {
  size_t n = s.size() < (size_t)MAJEUR_LINE_SIZE - 1 ? s.size() : (size_t)MAJEUR_LINE_SIZE - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// 1 when the file's last byte is a line feed (its last line had a line end).
bool ends_with_line_feed(FILE* f) {
  if (std::fseek(f, -1, SEEK_END) != 0) return false;
  return std::fgetc(f) == '\n';
}

}  // namespace

void majeur_closer() {
  if (trait_openr) std::fclose(trait_openr);
  trait_openr = nullptr;
}

void majeur_closew() {
  if (!trait_openw) return;
  tape_flush();
  g_tape_fd = -1;
  bool bad = std::ferror(trait_openw) != 0 || g_openw_failed;
  if (std::fclose(trait_openw) != 0) bad = true;
  trait_openw = nullptr;
  if (bad) msg_error(msg_fmt_str(3, 36, g_openw_path.c_str()));
  else run_report_file("base.report_macro_file", g_openw_path.c_str());
  g_openw_failed = false;
}

void majeur_fichiers_fermer() {
  majeur_closer();
  majeur_closew();
  trait_readf_fin = 0;
}

void majeur_openr(const char* text) {
  majeur_closer();
  char path[TRAIT_PATH_SIZE];
  char mode[4];
  util_fmode(1, mode);
  if (resolve(text, path)) trait_openr = fs_fopen(path, mode);
  if (!trait_openr) {
    msg_error(msg_fmt_str(3, 35, path));
    trait_readf_fin = 1;
    return;
  }
  trait_readf_fin = 0;
}

void majeur_openw(const char* text) {
  majeur_closew();
  char path[TRAIT_PATH_SIZE];
  char mode[4];
  util_fmode(2, mode);
  if (resolve(text, path)) {
    util_mkdirs(path);
    trait_openw = fs_fopen(path, mode);
  }
  if (!trait_openw) {
    msg_error(msg_fmt_str(3, 36, path));
    return;
  }
  // The lines go out through the tape's own block (above), not the stream's.
  std::setvbuf(trait_openw, nullptr, _IONBF, 0);
  static const bool at_exit = (std::atexit(tape_flush), true);
  (void)at_exit;
  g_tape_len = 0;
  g_tape_fd = fileno(trait_openw);
  g_openw_path = path;
  g_openw_failed = false;
}

namespace {

// Every built-in ticks, and a clock call costs more than the rest of the
// tick: the coarse clock is asked only once 2^20 time-stamp counts have gone
// by since it was last asked (under a millisecond at any counter rate above
// 1 GHz, finer than the coarse clock's own step). A counter that went back
// (another core) asks at once.
inline bool tick_clock_due() {
#if defined(__x86_64__)
  static unsigned long long asked = 0;
  unsigned long long now = __rdtsc();
  if (now - asked < (1ull << 20)) return false;
  asked = now;
#endif
  return true;
}

}  // namespace

void majeur_tape_tick() {
  if (g_tape_len == 0 || !tick_clock_due() || coarse_ms() - g_tape_flushed_ms < 50) return;
  tape_flush();
}

void majeur_writef(const char* text) {
  if (!trait_openw || g_tape_fd < 0) return;
  const char* s = text ? text : "";
  size_t n = std::strlen(s);
  if (static_cast<size_t>(g_tape_len) + n + 1 > TAPE_BLOCK) tape_flush();
  if (n + 1 > TAPE_BLOCK) {
    // Longer than a block: straight out, its line end with it.
    std::string line(s, n);
    line += '\n';
    if (!tape_write_held(line.data(), line.size())) g_openw_failed = true;
    return;
  }
  int at = g_tape_len;
  std::memcpy(g_tape + at, s, n);
  g_tape[at + n] = '\n';
  // The handler may look at any moment: the line is counted once it is whole.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_tape_len = at + static_cast<int>(n) + 1;
}

void majeur_readf(int n, char* out) {
  out[0] = '\0';
  trait_readf_fin = 1;
  if (!trait_openr) return;
  std::string line;
  if (n < 1) {
    if (fs_read_line(trait_openr, line)) {
      trait_readf_fin = 0;
      copy_out(out, line);
    }
    return;
  }
  std::rewind(trait_openr);
  int got = 0;
  while (got < n && fs_read_line(trait_openr, line)) {
    got++;
    copy_out(out, line);
  }
  if (got == n) {
    trait_readf_fin = 0;
    return;
  }
  // The file ended first: the last line read stays, with its line end.
  if (got > 0 && ends_with_line_feed(trait_openr)) {
    size_t len = std::strlen(out);
    if (len < (size_t)MAJEUR_LINE_SIZE - 1) {
      out[len] = '\n';
      out[len + 1] = '\0';
    }
  }
}

void majeur_readn(int n, char* out) {
  out[0] = '\0';
  if (trait_niveau() < 0 || trait_niveaux()[0].kind == TRAIT_KIND_CL) return;
  int level = trait_niveau_fichier();
  if (level < 0) return;
  FILE* f = trait_niveaux()[level].file;
  if (!f) return;
  long here = std::ftell(f);
  if (here < 0) return;
  if (n < 1) n = 1;
  std::string line;
  bool ok = true;
  for (int i = 0; i < n && ok; i++) ok = fs_read_line(f, line);
  if (ok) copy_out(out, line);
  std::clearerr(f);
  std::fseek(f, here, SEEK_SET);
}

void majeur_box_tube(int kind, ACTION* a) {
  float v[6] = {0, 0, 0, 0, 0, 0};
  for (int32_t i = 0; a && i < a->slot_count; i++) {
    const ACTIONSLOT& slot = a->slots[i];
    if (slot.minor_code != ACTION_MINOR_VALUE || !slot.values) continue;
    for (int k = 0; k < slot.count && k < 6; k++) v[k] = slot.values[k];
    break;
  }
  // The stock is named after the program: its base name with the dot of its
  // extension turned into '0' (part.cl gives part0cl).
  char title[TRAJET_NOM_SIZE] = "";
  CN* m = mach_cn_current();
  if (m && m->prog_cur >= 0) trajet_titre(m->prog_cur, title);
  char name[ELEM_NAME_SIZE];
  std::snprintf(name, sizeof name, "%s", title + util_basename_pos(title));
  if (char* dot = std::strrchr(name, '.')) *dot = '0';
  int slot = -1;
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) {
    ELEMENT* e = elem_slot(i);
    if (e->kind != ELEM_FREE && std::strcmp(e->file_name, name) == 0) {
      slot = i;
      break;
    }
  }
  slot = slot >= 0 ? elem_set_current(slot) : elem_set_current(-1);
  ELEMENT* e = elem_slot(slot);
  if (kind == 1) model_box(e, v, name);
  else model_tube(e, 3, v, name);
  model_finish(e);
}

void majeur_plan_axes(int* i, int* j, int* k, int* sens) {
  ETAT* e = mach_etat_current();
  int plane = e ? e->plane : 1;
  if (plane == 2) {
    *i = 2, *j = 0, *k = 1;
  } else if (plane == 3) {
    *i = 1, *j = 2, *k = 0;
  } else {
    *i = 0, *j = 1, *k = 2;
  }
  *sens = !e || e->convert[*i] * e->convert[*j] > 0 ? 1 : -1;
}

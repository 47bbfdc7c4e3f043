/*
 * A slot's log goes through usi_log_open, which writes the element's line and closes the file
 * again, then usi_log_begin, which reopens it to append, usi_alert for each message and
 * usi_log_end. The annotated source copy is one global file shared by all slots, so beginning any
 * log closes the previous copy. usi_optim_copy_source returns the line where it stopped, which can
 * start the next call or usi_optim_copy_tail.
 */
#include "stock/usi_log.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/util_path.h"
#include "geometry/elem_slot.h"
#include "base/tfile.h"
#include "stock/usi_init.h"
#include "base/msg_hooks.h"

char usi_log_base[256] = "C:\\temp\\usinage";
FILE* usi_optim_file = nullptr;

namespace {
USILOG g_logs[ELEM_SLOT_COUNT];
}

USILOG* usi_log_get(int slot) {
  return slot >= 0 && slot < ELEM_SLOT_COUNT ? &g_logs[slot] : nullptr;
}

void usi_log_open(int slot) {
  USILOG* log = usi_log_get(slot);
  if (!log) return;
  if (log->file) std::fclose(log->file);
  log->file = nullptr;
  log->count = 0;
  char name[sizeof log->name];
  // Like the listings, a base on a drive, or in a directory that cannot be
  // made, is taken below the temporary directory.
  std::string base = fs_usable_base(usi_log_base);
  int n = std::snprintf(name, sizeof name, "%s.%d", base.c_str(), slot);
  if (n < 0 || n >= static_cast<int>(sizeof name)) {
    // With an empty name usi_log_begin opens no file, and alerts are then only counted and shown.
    log->name[0] = 0;
    std::printf("can't open %s.%d\n", usi_log_base, slot);
    return;
  }
  std::memcpy(log->name, name, sizeof name);
  util_mkdirs(log->name);
  // The name is already stored, so after a failure here usi_log_begin still tries the file again.
  FILE* f = fs_fopen(log->name, "w");
  if (!f) {
    std::printf("can't open %s\n", log->name);
    msg_status("");
    return;
  }
  char label[ELEM_LABEL_SIZE] = "";
  if (elem_name(slot, label) != 0)
    std::fprintf(f, "\n%s\n", label);
  else
    std::fputs("\n???\n", f);
  std::fclose(f);
  msg_status("");
}

void usi_log_begin(USILOG* log, const char* channel_name, const char* title) {
  if (!log) return;
  if (log->file) std::fclose(log->file);
  log->file = log->name[0] ? fs_fopen(log->name, "a") : nullptr;
  // Line by line to the system: a killed run keeps the alerts found.
  if (log->file) std::setvbuf(log->file, nullptr, _IOLBF, BUFSIZ);
  if (log->file)
    std::fprintf(log->file, "\n---> %s\n\n", channel_name && channel_name[0] ? channel_name : "???");
  if (usi_optim_file) std::fclose(usi_optim_file);
  usi_optim_file = nullptr;
  if (title && title[0] && usi_chipvol_out) {
    char path[512];
    int n = std::snprintf(path, sizeof path, "%s-optim", title);
    if (n > 0 && n < static_cast<int>(sizeof path)) usi_optim_file = fs_fopen(path, "w");
  }
}

void usi_alert(USILOG* log, uint32_t ident, const char* text) {
  if (!log) return;
  // The ident stands between bytes 1 and 2 and is printed as signed: 0xFFFFFFFF gives -1.
  if (log->file)
    std::fprintf(log->file, "%c%ld%c%s\n", 1, static_cast<long>(static_cast<int32_t>(ident)), 2,
                 text ? text : "");
  log->count++;
  msg_status(text ? text : "");
}

void usi_log_end(USILOG* log) {
  if (log && log->file) {
    std::fputs("\n", log->file);
    std::fclose(log->file);
    log->file = nullptr;
  }
  // Closed even when the log is null, since the copy does not belong to a log.
  if (usi_optim_file) {
    std::fclose(usi_optim_file);
    usi_optim_file = nullptr;
  }
}

int usi_optim_enabled() { return usi_chipvol_out; }

int usi_optim_steps(int motion, const float d[3]) {
  if (motion == 0 || !usi_chipvol_out) return 1;
  double len = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
  if (!std::isfinite(len) || !(usi_optim_step > 0)) return 1;
  // A length of 25 with a step of 10 gives 3, and an exact 20 also gives 3, so a sub-step stays
  // shorter than the step. The limit is applied before the cast, as a huge double would not fit an
  // int.
  double n = std::trunc(len / usi_optim_step) + 1;
  return n > 100000 ? 100000 : static_cast<int>(n);
}

int usi_optim_copy_source(TFILE* file, uint32_t offset, int from) {
  if (!usi_optim_file || !file) return from;
  int i = from < 0 ? 0 : from;
  for (; i < file->line_count; i++) {
    uint32_t start = file->line_offsets[i];
    uint32_t next = i + 1 < file->line_count ? file->line_offsets[i + 1] : UINT32_MAX;
    // Stop before the line that holds the statement, also when the
    // statement does not begin its line.
    if (start == offset || (start < offset && offset < next)) break;
    // The last line is left unwritten for usi_optim_copy_tail, which would otherwise write it
    // twice.
    if (i == file->line_count - 1) break;
    const char* text = tfile_ligne(file, i, nullptr);
    std::fprintf(usi_optim_file, "%s\n", text ? text : "");
  }
  return i;
}

void usi_optim_copy_tail(TFILE* file, int from) {
  if (!usi_optim_file || !file) return;
  for (int i = from < 0 ? 0 : from; i < file->line_count; i++) {
    const char* text = tfile_ligne(file, i, nullptr);
    std::fprintf(usi_optim_file, "%s\n", text ? text : "");
  }
}

#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/msg_own.h"
#include "base/run_report.h"
#include "base/sys_exit.h"
#include "base/util_path.h"
#include "base/msg_hooks.h"

namespace {

FILE* msg_error_listing = nullptr;
FILE* msg_info_listing = nullptr;
// What the listings hold beyond their header, and where they are: the
// console names each listing that holds messages when it is closed.
bool g_error_written = false;
bool g_info_written = false;
std::string g_error_path;
std::string g_info_path;

// The console text of a message: in a batch run it starts with the place of
// the statement it is about, as compilers write it.
std::string console_text(const char* line) {
  const MSG_KERNEL* k = msg_kernel();
  const char* where = run_report.batch && k && k->where ? k->where() : nullptr;
  if (!where || !where[0]) return line;
  return std::string(where) + ": " + line;
}

constexpr long kChannelUnit = 134217728L;  // 2^27: one channel in a code

FILE* open_listing(const char* path) {
  char mode[4];
  util_fmode(2, mode);
  FILE* f = path && path[0] ? fs_fopen(path, mode) : nullptr;
  if (!f) std::printf("can't open %s\n", path ? path : "");
  // Line by line to the system: a killed run keeps its header and records.
  else std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
  return f;
}

// One record per line: a line end inside the text would start an untagged
// line that no listing reader can place, so it is written as a blank.
void write_record(FILE* f, long code, const char* text) {
  std::fprintf(f, "%c%ld%c", 1, code, 2);
  for (const char* p = text; *p; p++) std::fputc(*p == '\n' || *p == '\r' ? ' ' : *p, f);
  std::fputc('\n', f);
  std::fflush(f);
}

const char* name_of(const char* (*get)(const PROG*), const PROG* channel) {
  return get && channel ? get(channel) : nullptr;
}

}  // namespace

long msg_listing_code(int channel, long last_link) {
  if (channel < 0) channel = 0;
  if (last_link >= kChannelUnit) last_link = kChannelUnit - 1;
  if (last_link < 0) last_link = channel == 0 ? -1 : 0;
  return static_cast<long>(channel) * kChannelUnit + last_link;
}

void msg_listing_code_split(long code, int* channel, long* link) {
  if (code < 0) {
    *channel = 0;
    *link = -1;
    return;
  }
  *channel = static_cast<int>(code / kChannelUnit);
  *link = code % kChannelUnit;
}

long msg_current_code() {
  const MSG_KERNEL* k = msg_kernel();
  int channel = k && k->channel ? k->channel() : -1;
  long link = k && k->last_link ? k->last_link() : 0;
  return msg_listing_code(channel, link);
}

void msg_listing_close() {
  if (msg_error_listing) std::fclose(msg_error_listing);
  if (msg_info_listing) std::fclose(msg_info_listing);
  if (msg_error_listing && g_error_written) run_report_file("base.report_error_listing", g_error_path.c_str());
  if (msg_info_listing && g_info_written) run_report_file("base.report_info_listing", g_info_path.c_str());
  msg_error_listing = nullptr;
  msg_info_listing = nullptr;
  g_error_written = g_info_written = false;
}

void msg_listing_open(PROG* channel, const char* title) {
  msg_listing_close();
  const MSG_KERNEL* k = msg_kernel();
  const char* err = name_of(k ? k->error_listing_name : nullptr, channel);
  const char* info = name_of(k ? k->info_listing_name : nullptr, channel);
  if (err) util_mkdirs(err);
  msg_error_listing = open_listing(err);
  msg_info_listing = open_listing(info);
  g_error_path = err ? err : "";
  g_info_path = info ? info : "";
  if (!title) title = "";
  if (msg_error_listing) std::fprintf(msg_error_listing, "\n---> %s\n\n", title);
  if (msg_info_listing) std::fprintf(msg_info_listing, "\n---> %s\n\n", title);
}

int msg_error_listing_open() { return msg_error_listing != nullptr; }

int msg_info_listing_open() { return msg_info_listing != nullptr; }

void msg_fatal(const char* text) {
  msg_error_box(text ? text : "");
  sys_exit(1);
}

void msg_error(const char* text) {
  const MSG_KERNEL* k = msg_kernel();
  char suffix[64] = "";
  if (k && k->level_kind && k->level_kind() == 3) {
    const char* major = k->level_major ? k->level_major() : nullptr;
    std::snprintf(suffix, sizeof suffix, " : %s", major ? major : "");
  }
  // The suffix names the macro, so a long text gives way to it.
  char line[260];
  int room = static_cast<int>(sizeof line - 1 - std::strlen(suffix));
  std::snprintf(line, sizeof line, "%.*s%s", room, text ? text : "", suffix);
  if (k && k->count_error) k->count_error();
  run_report.errors++;
  msg_status(console_text(line).c_str());
  if (msg_error_listing) {
    write_record(msg_error_listing, msg_current_code(), line);
    g_error_written = true;
  }
}

void msg_warning(const char* text) {
  const MSG_KERNEL* k = msg_kernel();
  char line[sizeof msg_buffer];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  if (k && k->count_warning) k->count_warning();
  msg_status(console_text(line).c_str());
  if (msg_info_listing) {
    write_record(msg_info_listing, msg_current_code(), line);
    g_info_written = true;
  }
}

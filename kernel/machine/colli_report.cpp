// The collision report of a channel and the text of the collision pair.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/run_report.h"
#include "base/util_path.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"

namespace {

// Writes the collision listing of one channel at a time and counts the contacts found. Opening
// writes the title, the state of the four switches and the elements in use; each contact then adds
// a line, and closing adds the count and an end record. A null g_report means that no listing is
// open. Contacts are still shown and counted in that state, so opening sets the count back to
// zero.
FILE* g_report = nullptr;
std::string g_report_path;   // the console names the listing when it closes
int g_count = 0;

const char* kind_text(int kind) {
  // Indexed by kind, 1 to 6; entry 0 is a filler, since kind 0 gets the question marks.
  static const int index[7] = {0, 3, 4, 5, 6, 9, 10};
  if (kind < 1 || kind > 6) return "???";
  return msg_text(8, index[kind]);
}

const char* yes_no(int v) { return msg_text(17, v ? 43 : 42); }

// Listing code of a line of a channel: channel x 2^27 + line.
long long line_code(int channel, int line) {
  return (long long)(channel < 0 ? 0 : channel) * (1LL << 27) + line;
}

}  // namespace

void colli_pair_text(char* out) {
  const COLLI_SIDE* s0 = colli_pair_side(0);
  const COLLI_SIDE* s1 = colli_pair_side(1);
  std::snprintf(out, COLLI_TEXT_SIZE, "%s %s %s %s ", msg_text(8, 2), kind_text(s0->kind), msg_text(8, 7),
                kind_text(s1->kind));
}

void colli_report_open(int channel) {
  PROG* p = mach_prog_checked(channel);
  if (!p || !p->colli_name[0]) return;
  if (g_report) colli_report_reset();
  util_mkdirs(p->colli_name);
  FILE* f = fs_fopen(p->colli_name, "w");
  if (!f) return;
  // Line by line to the system: a killed run keeps the collisions found.
  std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
  // Set once the file is open, so a failed open leaves no report in force.
  g_report = f;
  g_report_path = p->colli_name;
  p->report_written = 1;
  char title[TRAJET_NOM_SIZE];
  if (trajet_nom_prog(channel, title) > 0) std::fprintf(f, "\n---> %s\n\n", title);
  else std::fprintf(f, "\n---> ???\n\n");
  CN* m = mach_cn_current();
  const int zero[4] = {0, 0, 0, 0};
  const int* sw = m ? m->collision : zero;
  std::fprintf(f, "%s : %s\n", msg_text(17, 26), yes_no(sw[COLLI_SW_TOOL]));
  std::fprintf(f, "%s : %s\n", msg_text(17, 27), yes_no(sw[COLLI_SW_WORKPIECE]));
  std::fprintf(f, "%s : %s\n", msg_text(17, 28), yes_no(sw[COLLI_SW_MACHINE]));
  std::fprintf(f, "%s : %s\n\n", msg_text(17, 32), yes_no(sw[COLLI_SW_MOVEMENT]));
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) {
    const ELEMENT* e = elem_slot(i);
    if (!e || e->kind == ELEM_FREE) continue;
    std::fprintf(f, "%s %s : %s\n\n", msg_text(17, 44), e->file_name, yes_no(e->collision));
  }
  std::fprintf(f, "\n");
  g_count = 0;
}

void colli_report_write(int channel, int line) {
  char text[COLLI_TEXT_SIZE];
  colli_pair_text(text);
  msg_status(text);
  ui_beep();
  // The bytes 1 and 2 enclose the line code, which keeps it apart from the text.
  if (g_report) std::fprintf(g_report, "%c%lld%c%s\n", 1, line_code(channel, line), 2, text);
  g_count++;
  run_report.findings++;
}

void colli_report_close(int interrupted, int line) {
  if (!g_report) return;
  std::fprintf(g_report, "%c%ld%c%s%d\n", 1, (long)line, 2, msg_text(17, 50), g_count);
  std::fprintf(g_report, "%c%ld%c%s\n", 1, (long)line, 2, msg_text(17, interrupted ? 41 : 40));
  // Closed before it is announced, so the listing is complete on disk by then. The path outlives
  // the handle for that purpose.
  std::fclose(g_report);
  g_report = nullptr;
  g_count = 0;
  run_report_file("base.report_colli_listing", g_report_path.c_str());
}

void colli_report_reset() {
  if (g_report) std::fclose(g_report);
  g_report = nullptr;
  g_count = 0;
}

int colli_count() { return g_count; }

int colli_report_is_open() { return g_report ? 1 : 0; }

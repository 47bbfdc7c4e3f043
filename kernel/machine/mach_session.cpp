/*
 * Saves the current machine's state as keyword lines and restores it one line at a time.
 * mach_session_write prints the fields; mach_session_read finds the keyword with starts, parses
 * the numbers with scan and stores them after checking their indexes. The machine number that
 * leads the numeric lines is read but not used, as values go to whichever machine is current. Line
 * order matters: ETAT sets the active head, and a TETE line read after it updates the working tool
 * only for that head. Axis, head and table lines finish with view_off.
 */
#include "kernel/machine/mach_session.h"

#include <cstring>

#include "base/simul.h"
#include "base/util_num.h"
#include "kernel/motion/outil_kernel.h"
#include "geometry/solid.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"

namespace {

// Reads up to n values, integers where kinds[i] is 'd', floats where 'f',
// as a "%d %f ..." conversion does: the first one missing ends the reading.
// Returns how many were read.
int scan(const char* text, const char* kinds, int* ints, float* floats) {
  // Integers and floats are indexed apart: for "ddf" the text "0 3 1.5" gives ints 0 and 3,
  // floats[0] = 1.5 and a result of 3.
  int n = 0, ni = 0, nf = 0;
  for (const char* k = kinds; *k; k++, n++) {
    int used = 0;
    if (*k == 'd') {
      if (!util_scan_int(text, &ints[ni++], &used)) return n;
    } else {
      if (!util_scan_float(text, &floats[nf++], &used)) return n;
    }
    text += used;
  }
  return n;
}

// Matches at the start of the line with the '=' included, so "TABLE=" does not take a PASTABLE or
// AFFICHETABLE line.
bool starts(const char* line, const char* kw, const char** rest) {
  size_t n = std::strlen(kw);
  if (std::strncmp(line, kw, n) != 0) return false;
  *rest = line + n;
  return true;
}

// The machine's own state in force again, its tool position from its axes.
void view_off(CN* m) {
  m->prog_view = 0;
  kin_axes_to_pts(m->etat.xyzabc, m->etat.pts);
}

// 1 stands for an element without a solid; otherwise the mode is shifted by 2, which the AXE
// reader takes off again: mode 0 is written as 2.
int element_display(const AXE& a) { return a.solid ? a.solid->display_mode + 2 : 1; }

// Undoes the rtcp + 2 * rtcp1 of the writer: 2 gives rtcp 0 and rtcp1 1. A value out of range
// keeps both flags and only refreshes the bloc_ copies.
void set_rtcp(ETAT* e, int r) {
  if (r >= 0 && r <= 3) {
    e->rtcp = (r & 1) ? 1 : 0;
    e->rtcp1 = (r & 2) ? 1 : 0;
  }
  e->bloc_rtcp = e->rtcp;
  e->bloc_rtcp1 = e->rtcp1;
}

// An index without an origin record becomes -1, so a stored offset number is either valid or -1.
int offset_index(const ETAT* e, int v) { return v >= 0 && v < (int)e->origines.size() ? v : -1; }

}  // namespace

void mach_session_write(FILE* f) {
  CN* m = mach_cn_current();
  if (!m || !f) return;
  int mi = mach_cn_index();
  ETAT* e = &m->etat;
  if (m->simul) std::fprintf(f, "MACHINAME= %s\n", m->simul->name);
  for (int i = 0; i < 9; i++) std::fprintf(f, "XYZABC= %d %d %f \n", mi, i, e->xyzabc[i]);
  for (size_t i = 0; i < m->axes.size(); i++)
    std::fprintf(f, "AXE= %d %d %d %f\n", mi, (int)i, element_display(m->axes[i]), m->axes[i].step);
  std::fprintf(f, "ETAT= %d %d %d %d %d %d %d %d %d %d %d %d\n", mi, e->move, e->plane, e->tlaxis, e->mode,
               e->unit, e->OPSKIP.on, e->rtcp + 2 * e->rtcp1, e->ofstno1, e->head, e->CUTTER.ON, e->ofstno2);
  for (size_t i = 0; i < e->tetes.size(); i++) {
    // The machine's own heads; the active one's tool is in the working copy.
    const LOADTL& l = (int)i == e->head ? e->loadtl : e->tetes[i].loadtl;
    std::fprintf(f, "TETE= %d %d %d\n", mi, (int)i, l.num);
  }
  std::fprintf(f, "AFFICHETETE= %d %d\n", mi, m->affichetete);
  for (size_t i = 0; i < e->tables.size(); i++) {
    const float* p = e->tables[i].position;
    std::fprintf(f, "TABLE= %d %d %f %f %f %f %f %f\n", mi, (int)i, p[0], p[1], p[2], p[3], p[4], p[5]);
    const float* s = e->tables[i].steps;
    std::fprintf(f, "PASTABLE= %d %d %f %f %f %f %f %f\n", mi, (int)i, s[0], s[1], s[2], s[3], s[4], s[5]);
  }
  std::fprintf(f, "AFFICHETABLE= %d %d\n", mi, m->affichetable);
  std::fprintf(f, "COLLISION= %d %d %d %d %d\n", mi, m->collision[0], m->collision[1], m->collision[2],
               m->collision[3]);
  for (size_t k = 0; k < e->origines.size(); k++)
    for (int j = 0; j < 9; j++) std::fprintf(f, "ORIGIN= %d %d %d %f \n", mi, (int)k, j, e->origines[k].offsets[j]);
}

int mach_session_read(const char* line) {
  if (!line) return 0;
  const char* r = nullptr;
  CN* m = mach_cn_current();
  ETAT* e = m ? &m->etat : nullptr;
  // Sized for the longest lines: 12 integers for ETAT, 6 floats for TABLE and PASTABLE.
  int d[12] = {};
  float v[6] = {};
  if (starts(line, "MACHINE=", &r)) return 1;
  if (starts(line, "XYZABC=", &r)) {
    if (!m) return 1;
    v[0] = 0;
    int n = scan(r, "ddf", d, v);
    // With the value missing, n is 2 and the axis is set to 0; without an axis index nothing is
    // stored.
    if (n >= 2 && d[1] >= 0 && d[1] < 9) e->xyzabc[d[1]] = n >= 3 ? v[0] : 0.0f;
    view_off(m);
    return 1;
  }
  if (starts(line, "COLLISION=", &r)) {
    if (!m) return 1;
    int n = scan(r, "ddddd", d, v);
    // d[0] is the machine number, so switch k - 1 comes from d[k]. A short line changes only the
    // switches it gives.
    for (int k = 1; k < n; k++) m->collision[k - 1] = d[k];
    return 1;
  }
  if (starts(line, "AXE=", &r)) {
    if (!m) return 1;
    v[0] = 2.5f;
    int n = scan(r, "dddf", d, v);
    // A line that lacks its step gets 2.5, whatever the failed reading left in v[0].
    if (n < 4) v[0] = 2.5f;
    if (n >= 2 && d[1] >= 0 && d[1] < (int)m->axes.size()) {
      AXE& a = m->axes[(size_t)d[1]];
      if (n >= 3 && a.solid) a.solid->display_mode = d[2] - 2;
      a.step = v[0];
    }
    return 1;
  }
  if (starts(line, "ETAT=", &r)) {
    if (!m) return 1;
    int n = scan(r, "dddddddddddd", d, v);
    // The first entry is null because d[0] is the machine number; the loop starts at 1 and never
    // follows it.
    int* fields[] = {nullptr, &e->move, &e->plane, &e->tlaxis, &e->mode, &e->unit, &e->OPSKIP.on};
    for (int k = 1; k < 7 && k < n; k++) *fields[k] = d[k];
    // Each later field is applied only if it was read, so a shorter line leaves the remaining
    // state alone. n > 7 means d[7] is there.
    if (n > 7) set_rtcp(e, d[7]);
    if (n > 8) e->ofstno1 = offset_index(e, d[8]);
    // An active head that does not exist would be reached by every later
    // access to the loaded tool: it is kept as it was.
    if (n > 9 && d[9] >= 0 && d[9] < (int)e->tetes.size()) e->head = d[9];
    if (n > 10) e->CUTTER.ON = d[10];
    if (n > 11) e->ofstno2 = offset_index(e, d[11]);
    return 1;
  }
  if (starts(line, "ORIGIN=", &r)) {
    if (!m) return 1;
    int n = scan(r, "dddf", d, v);
    // Unlike XYZABC, a missing value leaves the offset unchanged, since all four numbers are
    // required.
    if (n >= 4 && d[1] >= 0 && d[1] < (int)e->origines.size() && d[2] >= 0 && d[2] < 9)
      e->origines[(size_t)d[1]].offsets[d[2]] = v[0];
    return 1;
  }
  if (starts(line, "TETE=", &r)) {
    if (!m) return 1;
    int n = scan(r, "ddd", d, v);
    if (n >= 3 && d[1] >= 0 && d[1] < (int)e->tetes.size()) {
      LOADTL& l = e->tetes[(size_t)d[1]].loadtl;
      l.num = l.osetno = d[2];
      outil_vecteur_correcteur(&m->tools, e, &l);
      // The writer saves the active head's tool from e->loadtl, so the working copy must follow
      // the record here.
      if (d[1] == e->head) e->loadtl = l;
    }
    view_off(m);
    return 1;
  }
  if (starts(line, "AFFICHETETE=", &r)) {
    if (m && scan(r, "dd", d, v) == 2) m->affichetete = d[1];
    return 1;
  }
  if (starts(line, "TABLE=", &r)) {
    if (!m) return 1;
    int n = scan(r, "ddffffff", d, v);
    if (n >= 2 && d[1] >= 0 && d[1] < (int)e->tables.size()) {
      float* p = e->tables[(size_t)d[1]].position;
      // n counts the two leading indexes as well: n = 5 means three floats, stored in p[0] to
      // p[2], and the rest keep their values.
      for (int k = 0; k + 2 < n; k++) p[k] = v[k];
      // The active table's working copy follows.
      if (d[1] == e->table) std::memcpy(m->table_xyzabc, p, sizeof m->table_xyzabc);
    }
    view_off(m);
    return 1;
  }
  if (starts(line, "AFFICHETABLE=", &r)) {
    if (m && scan(r, "dd", d, v) == 2) m->affichetable = d[1];
    return 1;
  }
  if (starts(line, "PASTABLE=", &r)) {
    if (!m) return 1;
    int n = scan(r, "ddffffff", d, v);
    if (n >= 2 && d[1] >= 0 && d[1] < (int)e->tables.size())
      for (int k = 0; k + 2 < n; k++) e->tables[(size_t)d[1]].steps[k] = v[k];
    return 1;
  }
  return 0;
}

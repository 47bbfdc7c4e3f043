// Reading the machine definition file and the controller definition file of
// a machine being built: lines of "keyword = value , value ...".
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/util_num.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/sys_exit.h"
#include "base/util_path.h"
#include "base/util_text.h"
#include "base/ecran_options.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach_def.h"
#include "kernel/post/post_def.h"
#include "base/msg_hooks.h"

// Turns the two definition files of a machine into the fields of its CN. mach_read_def resets the
// shared def_state, reads the file named by DATA if it opens, then the one named by CONTROL,
// without which the program ends. Each line gives a keyword and a position just after it; a chain
// of keyword tests passes both to a reader that takes the remaining fields in order. Flags set
// while the first file is read decide what the second may add: kinematic lines count only without
// a machine file, origins only when the machine file gave none.
float mach_def_step_linear = 1.0f;
float mach_def_step_angular = 1.0f;

static MACH_DEF_STATE def_state;

MACH_DEF_STATE* mach_def_state() { return &def_state; }

// v starts at 0, so a field for which util_field_float stores nothing reads as 0.
static float next_float(const char* line, int* pos) {
  float v = 0;
  util_field_float(line, pos, &v);
  return v;
}

// Integers pass through a float on the way, so they are exact only up to 16777216.
static int next_int(const char* line, int* pos) { return util_trunc_int(next_float(line, pos)); }

static bool is_kw(const std::string& kw, int index) { return msg_keyword_is(kw.c_str(), 6, index) != 0; }

// A relative name is appended to main_root_dir with no separator added, so the root has to end
// with its own. A null or empty field gives an empty path, which open_def treats as no file.
std::string mach_def_path(const char* field) {
  if (!field || !field[0]) return std::string();
  if (util_path_is_explicit(field)) return field;
  return std::string(main_root_dir) + field;
}

// Directories are turned down first because on some systems fopen opens one for reading and only
// the reads fail.
static FILE* open_def(const std::string& path) {
  if (path.empty() || fs_is_dir(path.c_str())) return nullptr;
  return fs_fopen(path.c_str(), "r");
}

// The mode is two bits, 1 for rtcp and 2 for rtcp1: mode 2 gives rtcp 0 and rtcp1 1, mode 3 sets
// both. A number outside 0 to 3 keeps both flags, but the bloc_ copies are still brought in line
// with them.
static void coordinate_mode(CN* m, int n) {
  ETAT* e = &m->etat;
  if (n >= 0 && n <= 3) {
    e->rtcp = (n == 1 || n == 3) ? 1 : 0;
    e->rtcp1 = (n == 2 || n == 3) ? 1 : 0;
  }
  e->bloc_rtcp = e->rtcp;
  e->bloc_rtcp1 = e->rtcp1;
}

// A word that is neither of the two known ones leaves the type as it was.
static void machine_type(CN* m, const char* line, int* pos) {
  std::string word;
  util_field_next(line, pos, word, 0);
  if (is_kw(word, 47)) m->type = 1;
  else if (is_kw(word, 48)) m->type = 2;
}

static void position(CN* m, const char* line, int* pos) {
  for (int i = 0; i < 9; i++) {
    float v = next_float(line, pos);
    m->etat.xyzabc[i] = v;
    // An axis without an element keeps its value in xyzabc alone, so this line has to follow the
    // axis lines for origin_value to be set.
    if (AXE* a = mach_axe_by_axis(m, i)) a->origin_value = v;
  }
}

// The whole origin line is read; the offset is added only when asked.
static void origin(CN* m, const char* line, int* pos, bool add) {
  int slot = next_int(line, pos);
  int active = next_int(line, pos);
  std::string name;
  util_field_next(line, pos, name, 0);
  float v[9];
  for (float& x : v) x = next_float(line, pos);
  // Slots count from 1 in the file and from 0 in memory: 1 becomes 0, and any other number becomes
  // 1.
  if (add) mach_origine_add(&m->etat, slot == 1 ? 0 : 1, active, name.c_str(), v);
}

// Keywords of the machine definition file; 1 when the keyword was one.
static bool machine_keyword(CN* m, const std::string& kw, const char* line, int* pos) {
  // Axis, frame and link lines get the address of s.current and can move it; holder lines get its
  // value and cannot. Each line builds on what the ones above it left there, so their order in the
  // file matters.
  MACH_DEF_STATE& s = def_state;
  if (is_kw(kw, 22)) coordinate_mode(m, next_int(line, pos));
  else if (is_kw(kw, 23)) mach_def_axisvals(line, pos, m, m->max_feed);
  else if (is_kw(kw, 24)) mach_def_axisvals(line, pos, m, m->LIMIT0.max);
  else if (is_kw(kw, 25)) mach_def_axisvals(line, pos, m, m->LIMIT0.min);
  else if (is_kw(kw, 28)) mach_def_axis(line, pos, m, &s.current, s.offset, MACH_DEF_ROTARY);
  else if (is_kw(kw, 31)) mach_def_axis(line, pos, m, &s.current, s.offset, MACH_DEF_LINEAR);
  else if (is_kw(kw, 37)) mach_def_frame(line, pos, m, &s.current, s.offset, MACH_DEF_FRAME);
  else if (is_kw(kw, 40)) mach_def_link(line, pos, m, &s.current, s.offset);
  else if (is_kw(kw, 41)) mach_def_holder(line, pos, m, s.current, s.offset, MACH_DEF_TABLE);
  else if (is_kw(kw, 42)) mach_def_holder(line, pos, m, s.current, s.offset, MACH_DEF_HEAD);
  else if (is_kw(kw, 46)) machine_type(m, line, pos);
  else if (is_kw(kw, 52)) position(m, line, pos);
  else if (is_kw(kw, 54)) {
    origin(m, line, pos, true);
    // Seen later by read_control_file, which then parses its own origin lines without adding them.
    s.has_origins = 1;
  } else if (kw == "CUTTER.ON") m->etat.CUTTER.ON = next_int(line, pos);
  else if (is_kw(kw, 53)) mach_def_collision(line, pos, m);
  else if (is_kw(kw, 56)) {
    mach_def_step_linear = next_float(line, pos);
    mach_def_step_angular = next_float(line, pos);
    // The screen steps must follow, as machfile_write_state saves these two variables and not the
    // mach_def_ ones.
    ecran_pas_lineaire = mach_def_step_linear;
    ecran_pas_angulaire = mach_def_step_angular;
  } else if (is_kw(kw, 57)) m->moderapide = next_int(line, pos);
  else if (is_kw(kw, 60)) {
    int id = next_int(line, pos);
    int n = next_int(line, pos);
    // Only heads already in tetes are matched, so the line has no effect on a head defined further
    // down. The number serves as both num and osetno.
    for (TETE& t : m->etat.tetes)
      if (t.id == id) t.loadtl.osetno = t.loadtl.num = n;
  } else if (is_kw(kw, 64)) m->affichetete = next_int(line, pos);
  else if (is_kw(kw, 65)) m->affichetable = next_int(line, pos);
  else if (is_kw(kw, 68)) m->etat.head = next_int(line, pos);
  else if (is_kw(kw, 69)) m->etat.table = next_int(line, pos);
  else return false;
  return true;
}

// A text of the controller file: stop at ',' only, at most 19 characters.
static void text_field(const char* line, int* pos, char out[20]) {
  std::string t;
  util_field_next(line, pos, t, 0);
  // 19 characters and the closing zero fill the 20 bytes of out exactly; a text of 25 characters
  // keeps its first 19.
  if (t.size() > 19) t.resize(19);
  std::memcpy(out, t.c_str(), t.size() + 1);
}

static void comment_kind(CN* m, const char* line, int* pos) {
  int n = next_int(line, pos);
  // Numbers run from 1 to 4 while the rows of m->comment start at 0, so COMMENT2 fills row 1.
  if (n < 1 || n > 4) return;
  char name[16];
  std::snprintf(name, sizeof name, "COMMENT%d", n);
  if (!post_word_get_in(m, name, 0, 1)) msg_fatal(msg_fmt_str(6, 14, name));
  for (int side = 0; side < 2; side++) {
    std::string t;
    util_field_next_text(line, pos, t, 0);
    if (t.size() > 19) t.resize(19);
    std::memcpy(m->comment[n - 1][side], t.c_str(), t.size() + 1);
  }
}

// Keywords always accepted in the controller file.
static bool control_keyword(CN* m, const std::string& kw, const char* line, int* pos) {
  // Keywords 22 and 57 are accepted in the machine file too; this file is read second, so its
  // values win.
  if (is_kw(kw, 3)) post_read_format(m, line + *pos);
  else if (is_kw(kw, 4)) post_read_code(m, line + *pos);
  else if (is_kw(kw, 7)) text_field(line, pos, m->text_start);
  else if (is_kw(kw, 17)) text_field(line, pos, m->text_end);
  else if (is_kw(kw, 67)) text_field(line, pos, m->text_next);
  else if (is_kw(kw, 6)) comment_kind(m, line, pos);
  else if (is_kw(kw, 8)) {
    int slot = next_int(line, pos);
    int value = next_int(line, pos);
    // A slot outside 0 to 99 would write past the tables. Such a line is dropped but still counts
    // as recognised, so it leaves no trace message.
    if (slot >= 0 && slot < 100) {
      m->mcode[slot] = value;
      m->mcode_ctx[slot] = post_read_ctxt(line, pos);
    }
  } else if (is_kw(kw, 9)) {
    int slot = next_int(line, pos);
    int value = next_int(line, pos);
    // Read before the slot test because post_read_ctxt goes on from the position after this field.
    int aux = next_int(line, pos);
    if (slot >= 0 && slot < 100) {
      m->gcode[slot] = value;
      m->gcode_aux[slot] = aux;
      m->gcode_ctx[slot] = post_read_ctxt(line, pos);
    }
  } else if (is_kw(kw, 10)) m->block_time = next_float(line, pos) / 60.0f;
  else if (is_kw(kw, 20)) {
  } else if (is_kw(kw, 21)) m->modecirculaire = next_int(line, pos);
  else if (is_kw(kw, 33)) m->modeoptimum = next_int(line, pos);
  else if (is_kw(kw, 66)) m->modemajuscule = next_int(line, pos);
  else if (is_kw(kw, 57)) m->moderapide = next_int(line, pos);
  else if (is_kw(kw, 22)) coordinate_mode(m, next_int(line, pos));
  else if (is_kw(kw, 34)) {
    for (float& c : m->compensation) c = next_float(line, pos);
  } else return false;
  return true;
}

// Kinematic keywords of the controller file (only without a machine file).
static bool kinematic_keyword(CN* m, const std::string& kw, const char* line, int* pos) {
  // Accepts more keywords than the machine file does: 26 and 27 also make rotary axes, 35 and 36
  // linear ones, and 43 a holder of kind 0.
  MACH_DEF_STATE& s = def_state;
  if (is_kw(kw, 23)) mach_def_axisvals(line, pos, m, m->max_feed);
  else if (is_kw(kw, 24)) mach_def_axisvals(line, pos, m, m->LIMIT0.max);
  else if (is_kw(kw, 25)) mach_def_axisvals(line, pos, m, m->LIMIT0.min);
  else if (is_kw(kw, 26) || is_kw(kw, 27) || is_kw(kw, 28))
    mach_def_axis(line, pos, m, &s.current, s.offset, MACH_DEF_ROTARY);
  else if (is_kw(kw, 31) || is_kw(kw, 35) || is_kw(kw, 36))
    mach_def_axis(line, pos, m, &s.current, s.offset, MACH_DEF_LINEAR);
  else if (is_kw(kw, 37)) mach_def_frame(line, pos, m, &s.current, s.offset, MACH_DEF_FRAME);
  else if (is_kw(kw, 40)) mach_def_link(line, pos, m, &s.current, s.offset);
  else if (is_kw(kw, 41)) mach_def_holder(line, pos, m, s.current, s.offset, MACH_DEF_TABLE);
  else if (is_kw(kw, 42)) mach_def_holder(line, pos, m, s.current, s.offset, MACH_DEF_HEAD);
  else if (is_kw(kw, 43)) mach_def_holder(line, pos, m, s.current, s.offset, 0);
  else if (is_kw(kw, 46)) machine_type(m, line, pos);
  else if (is_kw(kw, 52)) position(m, line, pos);
  else return false;
  return true;
}

static void read_machine_file(CN* m, FILE* f) {
  std::string line;
  std::string kw;
  while (fs_read_line(f, line)) {
    int pos = 0;
    if (util_field_next(line.c_str(), &pos, kw, 1) == 0) continue;
    // The result is ignored, so an unknown keyword in the machine file is passed over silently,
    // while read_control_file traces one.
    machine_keyword(m, kw, line.c_str(), &pos);
  }
}

static void read_control_file(CN* m, FILE* f) {
  std::string line;
  std::string kw;
  while (fs_read_line(f, line)) {
    int pos = 0;
    const char* l = line.c_str();
    if (util_field_next(l, &pos, kw, 1) == 0) continue;
    if (control_keyword(m, kw, l, &pos)) continue;
    // With a machine file loaded, a kinematic line is not applied and falls through to the trace
    // message below.
    if (!def_state.machine_file && kinematic_keyword(m, kw, l, &pos)) continue;
    if (is_kw(kw, 54)) {
      origin(m, l, &pos, !def_state.has_origins);
      continue;
    }
    if (kw[0] != '*') msg_trace(msg_fmt_str(6, 19, kw.c_str()));
  }
}

void mach_read_def(CN* m) {
  post_word_next = POST_WORD_FIRST;
  // Must come before either file is read, or the current element, offset and flags of the machine
  // built before would carry over into this one.
  def_state = MACH_DEF_STATE{};
  SIMUL* e = m->simul;

  {
    FS_FILE f(open_def(mach_def_path(e ? e->DATA : nullptr)));
    if (f.f) {
      def_state.machine_file = 1;
      read_machine_file(m, f.f);
    }
  }

  std::string path = mach_def_path(e ? e->CONTROL : nullptr);
  {
    FS_FILE f(open_def(path));
    if (!f.f) {
      // A machine without simul, or with an empty CONTROL, also ends here: its path is empty and
      // open_def returns null.
      msg_error_box(msg_fmt_str(6, 2, path.c_str()));
      sys_exit(1);
    }
    read_control_file(m, f.f);
  }

  ETAT* s = &m->etat;
  // An active head or table that the files do not define is the first one.
  if (s->head < 0 || s->head >= static_cast<int>(s->tetes.size())) s->head = 0;
  if (s->table < 0 || s->table >= static_cast<int>(s->tables.size())) s->table = 0;
  // Done after the head index is corrected. With no heads the index is 0 but there is no record 0,
  // hence the test.
  if (!s->tetes.empty()) s->loadtl = s->tetes[s->head].loadtl;
}

// Places all nine axes at 0 and takes the third column of the head's rotation in the table frame.
// R is stored by rows, so that column is R[2], R[5] and R[8].
void mach_tool_axis_ref(CN* m, float out[3]) {
  const float zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  float R[9], O[3];
  kin_head_in_table(m, zero, R, O);
  for (int k = 0; k < 3; k++) out[k] = R[3 * k + 2];
}

// The state variables that alias the fields of a machine state, and the
// standard G, M and F words applied to the state in force.
#include <cstdio>

#include "geometry/outil_colour.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"

// Binds variable names to the fields of a machine state, so that an assignment to a variable
// changes the state itself, and applies G, M and F words to those same fields. post_etat_vars
// registers the names in a table, and post_etat_vars_rebind must follow when the origin or axis
// elements have moved, because the tables hold their addresses. The apply functions work on the
// current state; where they call post_record_var, the field already holds its new value. The feed
// mode left by G93 to G95 selects the field that a later F word fills.
int post_eof_flag = 0;

// The variables alias the storage passed in, so m, e and both limit arrays must stay in place as
// long as the table is used. Origins and axes get variables only for the elements present at this
// call.
void post_etat_vars(VARTABLE* t, CN* m, ETAT* e, float lim_max[9], float lim_min[9]) {
  // fv binds n consecutive floats and iv a single integer; the pointer left null tells
  // var_new_value which kind it gets.
  auto fv = [t](const char* name, float* p, int n) { var_new_value(t, name, p, nullptr, n); };
  auto iv = [t](const char* name, int32_t* p) { var_new_value(t, name, nullptr, p, 1); };
  iv("ETAT.move", &e->move);
  fv("ETAT.pts", e->pts, 9);
  fv("ETAT.pqr", e->pqr, 3);
  iv("ETAT.tlaxis", &e->tlaxis);
  iv("ETAT.plane", &e->plane);
  iv("ETAT.mode", &e->mode);
  fv("ETAT.xyzabc", e->xyzabc, 9);
  fv("ETAT.xyzabc1", e->xyzabc1, 9);
  fv("ETAT.convert", e->convert, 9);
  iv("ETAT.cycle", &e->cycle);
  fv("ETAT.time", &e->time, 1);
  fv("ETAT.time_bloc", &e->time_bloc, 1);
  iv("ETAT.unit", &e->unit);
  iv("OPSKIP.on", &e->OPSKIP.on);
  iv("ETAT.rtcp", &e->rtcp);
  iv("ETAT.rtcp1", &e->rtcp1);
  fv("INTOL", &e->INTOL, 1);
  iv("ETAT.head", &e->head);
  iv("ETAT.table", &e->table);
  fv("APT_DATUM", e->APT_DATUM, 12);
  fv("ISO_DATUM", e->ISO_DATUM, 12);
  iv("ETAT.ofstno1", &e->ofstno1);
  iv("ETAT.ofstno2", &e->ofstno2);
  iv("ETAT.bloc_ofstno1", &e->bloc_ofstno1);
  iv("ETAT.bloc_ofstno2", &e->bloc_ofstno2);
  iv("ETAT.bloc_trans", &e->bloc_trans);
  iv("ETAT.bloc_length", &e->bloc_length);
  iv("ETAT.bloc_rtcp", &e->bloc_rtcp);
  iv("ETAT.bloc_rtcp1", &e->bloc_rtcp1);
  fv("TRANS", e->TRANS, 9);
  fv("ZROT", &e->ZROT, 1);
  iv("FEDRAT.mode", &e->FEDRAT.mode);
  fv("FEDRAT.upm", &e->FEDRAT.upm, 1);
  fv("FEDRAT.upr", &e->FEDRAT.upr, 1);
  fv("FEDRAT.inv", &e->FEDRAT.inv, 1);
  iv("FEDRAT.color", &e->FEDRAT.color);
  iv("COOLNT.on", &e->COOLNT.on);
  iv("COOLNT.mode", &e->COOLNT.mode);
  iv("POLAIRE.mode", &e->POLAIRE.mode);
  iv("POLAIRE.axe", &e->POLAIRE.axe);
  fv("POLAIRE.dist", &e->POLAIRE.dist, 1);
  fv("POLAIRE.org", &e->POLAIRE.org, 1);
  iv("CUTCOM.on", &e->CUTCOM.on);
  iv("CUTCOM.mode", &e->CUTCOM.mode);
  iv("CUTCOM.osetno", &e->CUTCOM.osetno);
  fv("CUTCOM.val", &e->CUTCOM.val, 1);
  iv("LOADTL.num", &e->loadtl.num);
  iv("LOADTL.osetno", &e->loadtl.osetno);
  fv("LOADTL.length", e->loadtl.length, 3);
  // Both spindles have the same record type, so one loop gives them the same seven suffixes, as in
  // TSPINDL.on and MSPINDL.on.
  struct { const char* prefix; SPINDLREC* s; } spindles[2] = {{"TSPINDL", &e->tspindl}, {"MSPINDL", &e->mspindl}};
  for (auto& sp : spindles) {
    char name[32];
    std::snprintf(name, sizeof name, "%s.on", sp.prefix); iv(name, &sp.s->on);
    std::snprintf(name, sizeof name, "%s.sens", sp.prefix); iv(name, &sp.s->sens);
    std::snprintf(name, sizeof name, "%s.val", sp.prefix); fv(name, &sp.s->val, 1);
    std::snprintf(name, sizeof name, "%s.max", sp.prefix); fv(name, &sp.s->max, 1);
    std::snprintf(name, sizeof name, "%s.mode", sp.prefix); iv(name, &sp.s->mode);
    std::snprintf(name, sizeof name, "%s.range", sp.prefix); iv(name, &sp.s->range);
    std::snprintf(name, sizeof name, "%s.axe", sp.prefix); iv(name, &sp.s->axe);
  }
  iv("CUTTER.on", &e->CUTTER.on);
  iv("CUTTER.color", &e->CUTTER.color);
  iv("CUTTER.type", &e->CUTTER.type);
  // Bound to a global and not to a field of e, so every table filled here shares this one value.
  iv("CUTTER.colmax", &outil_couleur_nb);
  fv("CUTTER.d", &e->CUTTER.d, 1);
  fv("CUTTER.r", &e->CUTTER.r, 1);
  fv("CUTTER.e", &e->CUTTER.e, 1);
  fv("CUTTER.f", &e->CUTTER.f, 1);
  fv("CUTTER.A", &e->CUTTER.A, 1);
  fv("CUTTER.B", &e->CUTTER.B, 1);
  fv("CUTTER.h", &e->CUTTER.h, 1);
  fv("CUTTER.l", &e->CUTTER.l, 1);
  fv("CUTTER.q", &e->CUTTER.q, 1);
  fv("CUTTER.r1", &e->CUTTER.r1, 1);
  fv("CUTTER.r2", &e->CUTTER.r2, 1);
  fv("CUTTER.hr", &e->CUTTER.hr, 1);
  fv("CUTTER.xcor", &e->CUTTER.xcor, 1);
  fv("CUTTER.ycor", &e->CUTTER.ycor, 1);
  fv("CUTTER.lcor", &e->CUTTER.lcor, 1);
  fv("CUTTER.rcor", &e->CUTTER.rcor, 1);
  var_new_string(t, "CUTTER.ref", 80, e->CUTTER.ref);
  iv("HOLDER.n", &e->HOLDER.n);
  fv("HOLDER.d", e->HOLDER.d, 6);
  fv("HOLDER.h", e->HOLDER.h, 6);
  var_new_string(t, "HOLDER.ref", 80, e->HOLDER.ref);
  // LIMIT0 aliases the machine's own limits, while LIMIT1 aliases the arrays handed in by the
  // caller.
  fv("LIMIT0.max", m->LIMIT0.max, 9);
  fv("LIMIT0.min", m->LIMIT0.min, 9);
  fv("LIMIT1.max", lim_max, 9);
  fv("LIMIT1.min", lim_min, 9);
  // Origin names count from 0 as the elements do, so ORIGIN0.org is origines[0]; the axis names
  // below count from 1, so AXE1.sens is axes[0].
  for (size_t i = 0; i < e->origines.size(); i++) {
    char name[32];
    std::snprintf(name, sizeof name, "ORIGIN%d.org", (int)i);
    fv(name, e->origines[i].offsets, 9);
  }
  fv("TABLE.xyzabc", m->table_xyzabc, 6);
  for (size_t i = 0; i < m->axes.size(); i++) {
    char name[32];
    std::snprintf(name, sizeof name, "AXE%d.sens", (int)i + 1);
    iv(name, &m->axes[i].sens);
  }
  iv("APT.eof", &post_eof_flag);
  iv("FILE.eof", &post_eof_flag);
  // Must stay after the last registration: the count then covers the whole built-in set, and
  // variables added later lie past it.
  t->builtin_count = t->count;
}

// Gives null for an unknown name, a variable that is not of the value kind, or one without a value
// block, so callers need a single test.
static VARVALUE* value_block(VARTABLE* t, const char* name) {
  int i = var_find_in(t, name, nullptr, nullptr);
  VARIABLE* v = i >= 0 ? var_entry_in(t, i) : nullptr;
  if (!v || v->kind != VAR_VALUE || !v->value) return nullptr;
  return static_cast<VARVALUE*>(v->value);
}

// Looks names up again and changes only the alias pointer. An element that has no variable yet is
// passed over, not registered, and a block whose alias is null keeps its own storage.
static void rebind_table(VARTABLE* t, CN* m, ETAT* e) {
  if (!t || t->count == 0) return;
  for (size_t i = 0; i < e->origines.size(); i++) {
    char name[32];
    std::snprintf(name, sizeof name, "ORIGIN%d.org", (int)i);
    if (VARVALUE* b = value_block(t, name))
      if (b->float_alias) b->float_alias = e->origines[i].offsets;
  }
  for (size_t i = 0; i < m->axes.size(); i++) {
    char name[32];
    std::snprintf(name, sizeof name, "AXE%d.sens", (int)i + 1);
    if (VARVALUE* b = value_block(t, name))
      if (b->int_alias) b->int_alias = &m->axes[i].sens;
  }
}

void post_etat_vars_rebind(CN* m) {
  if (!m) return;
  // The machine's table belongs to its own state, but each program's table belongs to that
  // program's run state; pairing them otherwise would let a program write into the wrong state.
  rebind_table(&m->vars, m, &m->etat);
  for (auto& p : m->progs) rebind_table(&p->vars, m, &p->run);
}

// The assignment of element 0 of that variable of the table in force, for
// stepping and replay.
void post_record_var(const char* name, float value) { trec_variable_nom(name, 0, value); }

// The new field value comes from the offset within each group of codes, for example G18 gives
// plane 18 - 16 = 2. Codes without a case, negative numbers and a missing state change nothing.
void post_apply_gcode(int g) {
  ETAT* e = mach_etat_current();
  if (!e || g < 0) return;
  switch (g) {
    case 0: case 1: case 2: case 3:
      e->move = g;
      break;
    case 17: case 18: case 19:
      e->plane = g - 16;
      post_record_var("ETAT.plane", (float)e->plane);
      break;
    case 40:
      // Only the on flag and pqr are cleared; the mode keeps the side of the last G41 or G42 and
      // is recorded with that value.
      e->CUTCOM.on = 0;
      e->pqr[0] = e->pqr[1] = e->pqr[2] = 0;
      post_record_var("CUTCOM.on", 0.0f);
      post_record_var("CUTCOM.mode", (float)e->CUTCOM.mode);
      break;
    case 41: case 42:
      e->CUTCOM.on = 2;
      // G41 gives mode 1 and G42 mode 2.
      e->CUTCOM.mode = g - 40;
      post_record_var("CUTCOM.on", 2.0f);
      post_record_var("CUTCOM.mode", (float)e->CUTCOM.mode);
      break;
    case 80:
      e->cycle = 0;
      post_record_var("ETAT.cycle", 0.0f);
      break;
    case 90: case 91:
      e->mode = g - 90;
      post_record_var("ETAT.mode", (float)e->mode);
      break;
    case 93: case 94: case 95:
      // G93, G94 and G95 give modes 1, 2 and 3, the numbers post_apply_feed tests.
      e->FEDRAT.mode = g - 92;
      post_record_var("FEDRAT.mode", (float)e->FEDRAT.mode);
      break;
    case 96: case 97:
      // Without a spindle record the word is ignored. G96 gives mode 1 and G97 mode 2.
      if (SPINDLREC* s = mach_tete_mspindl(mach_cn_current(), -1)) {
        s->mode = g - 95;
        post_record_var("MSPINDL.mode", (float)s->mode);
      }
      break;
    default:
      break;
  }
}

void post_apply_mcode(int m) {
  ETAT* e = mach_etat_current();
  // Numbers outside 3 to 19 leave before the spindle lookup.
  if (!e || m < 3 || m > 19) return;
  SPINDLREC* s = mach_tete_mspindl(mach_cn_current(), -1);
  switch (m) {
    case 3: case 4:
      s->on = 1;
      // M3 gives 0 and M4 gives 1; M5 clears only the on flag, so the last direction remains.
      s->sens = m - 3;
      post_record_var("MSPINDL.on", 1.0f);
      post_record_var("MSPINDL.sens", (float)s->sens);
      break;
    case 5:
      s->on = 0;
      post_record_var("MSPINDL.on", 0.0f);
      break;
    case 7: case 8:
      e->COOLNT.on = 1;
      // M7 gives mode 0 and M8 mode 1, so the mode alone does not tell whether coolant runs; the
      // on flag does.
      e->COOLNT.mode = m - 7;
      post_record_var("COOLNT.on", 1.0f);
      post_record_var("COOLNT.mode", (float)e->COOLNT.mode);
      break;
    case 9:
      e->COOLNT.on = 0;
      post_record_var("COOLNT.on", 0.0f);
      break;
    case 19:
      // The value 2 keeps this state apart from 1, set by M3 and M4, and 0, set by M5.
      s->on = 2;
      break;
    default:
      break;
  }
}

// Only the field of the mode in force changes and the other two keep their older feeds. After G94,
// F200 sets upm to 200; a mode other than 2 or 3, 0 included, fills inv.
void post_apply_feed(float f) {
  ETAT* e = mach_etat_current();
  if (!e) return;
  if (e->FEDRAT.mode == 2) {
    e->FEDRAT.upm = f;
    post_record_var("FEDRAT.upm", f);
  } else if (e->FEDRAT.mode == 3) {
    e->FEDRAT.upr = f;
    post_record_var("FEDRAT.upr", f);
  } else {
    e->FEDRAT.inv = f;
    post_record_var("FEDRAT.inv", f);
  }
}

// Offsets and rtcp flags are copied from their modal fields, whereas bloc_trans and bloc_length
// have no such source here and return to 1. The state must not be null.
void post_bloc_reset(ETAT* e) {
  e->bloc_ofstno1 = e->ofstno1;
  e->bloc_ofstno2 = e->ofstno2;
  e->bloc_rtcp = e->rtcp;
  e->bloc_rtcp1 = e->rtcp1;
  e->bloc_trans = 1;
  e->bloc_length = 1;
}

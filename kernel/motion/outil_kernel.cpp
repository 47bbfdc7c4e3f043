// Tool use by the kernel: tip offset, gauges, compensation values, tool
// changes and the APT cutter definition.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/msg_own.h"
#include "kernel/motion/outil_kernel.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_solide.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"

// Keeps the tool copies of a program, the CUTTER variables and the compensation values in step. A
// tool change finds or creates the program's own copy of the tool, lets an active CUTTER statement
// redefine it, then writes the result back to CUTTER and records each number for replay. The
// length and radius functions look the tool up by number in the library they are given, so
// majeur_tldef changes the tool before it asks for them. This mode picks the radius value: 1 takes
// rcor, 2 half the diameter, others give 0.
int outil_mode_rayon = 1;
// Matters only for tools below type 50 whose lcor is practically zero; a set lcor wins over it.
int outil_mode_longueur = 2;

float outil_correcteur(OUTILIB* lib, int number, int offset) {
  (void)offset;
  OUTIL* t = outil_get(lib, number);
  if (!t) return 0.0f;
  if (outil_mode_rayon == 1) return t->rcor;
  if (outil_mode_rayon == 2) return t->d / 2;
  return 0.0f;
}

void outil_jauge(int number, float out[3]) { outil_jauge_de(mach_outilib_current(), number, out); }

// The tool's corrections with their signs turned; an unknown tool gives zeros, so out is filled in
// either case.
void outil_jauge_neg(int number, float out[3]) {
  OUTIL* t = outil_get(mach_outilib_current(), number);
  out[0] = t ? -t->xcor : 0.0f;
  out[1] = t ? -t->ycor : 0.0f;
  out[2] = t ? -t->lcor : 0.0f;
}

void outil_vecteur_correcteur(OUTILIB* lib, ETAT* e, LOADTL* l) {
  // Cleared first, so that a return below leaves no length from the previous tool.
  l->length[0] = l->length[1] = l->length[2] = 0;
  if (l->num == 0 || l->osetno == 0) return;
  OUTIL* t = outil_get(lib, l->num);
  if (!t) return;
  float tip[3];
  outil_pointe(t, tip);
  // The length lies along +Z unless rtcp is 0 and tlaxis names another axis. With tlaxis -2,
  // tip[2] = 120 and lcor = 100, length[1] becomes -(120 - 100) = -20.
  int k = 2;
  float s = 1;
  if (e->rtcp == 0) {
    switch (e->tlaxis) {
      case -1: k = 0; s = -1; break;
      case -2: k = 1; s = -1; break;
      case -3: k = 2; s = -1; break;
      case 1: k = 0; break;
      case 2: k = 1; break;
      default: break;
    }
  }
  if (t->type < 50) {
    if (std::fabs(t->lcor) > 0.0001f) l->length[k] = s * (tip[2] - t->lcor);
    else if (outil_mode_longueur == 2) l->length[k] = s * tip[2];
    else if (outil_mode_longueur == 3)
      l->length[k] = t->type == 1 || t->type == 3 ? s * (tip[2] - t->r) : s * tip[2];
  } else {
    // These types use the whole tip vector, turned cyclically with the axis: for k = 1, tip[2]
    // goes to Y, tip[0] to Z and tip[1] to X.
    l->length[k] = tip[2];
    l->length[(k + 1) % 3] = tip[0];
    l->length[(k + 2) % 3] = tip[1];
  }
}

void outil_depuis_cutter(const CUTTERDEF* c, const HOLDERDEF* hd, OUTIL* t) {
  outil_liberer_geom(t);
  // Without a given type the shape follows from q and A: both zero give 1, only A set gives 2, and
  // any q gives 3.
  if (c->type != 0) t->type = c->type;
  else if (std::fabs(c->q) <= 0.0001f && std::fabs(c->A) <= 0.0001f) t->type = 1;
  else if (std::fabs(c->q) <= 0.0001f) t->type = 2;
  else t->type = 3;
  std::snprintf(t->reference, sizeof t->reference, "%s", c->ref[0] ? c->ref : msg_text(11, 29));
  t->colour = c->color;
  t->d = c->d;
  t->h = c->h;
  t->l = c->l;
  // Types 3 to 7 replace this with the q of the definition; the others keep the diameter.
  t->q = c->d;
  t->xcor = c->xcor;
  t->ycor = c->ycor;
  t->lcor = c->lcor;
  t->rcor = c->rcor;
  // Zeroed so that no dimension of the former shape survives; the switch then fills in only what
  // the type uses.
  t->r = t->A = t->B = t->r1 = t->r2 = t->hr = 0;
  switch (t->type) {
    case 1: t->r = c->r; break;
    case 2: t->A = c->A; break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
      t->r = c->r;
      t->A = c->A;
      t->q = c->q;
      if (t->type == 4) t->B = c->B;
      if (t->type == 5) {
        t->r1 = c->r1;
        t->r2 = c->r2;
      }
      if (t->type == 5 || t->type == 7) t->hr = c->hr;
      break;
    default: break;
  }
  std::snprintf(t->holder_name, sizeof t->holder_name, "%s", hd->ref[0] ? hd->ref : msg_text(11, 28));
  OUTIL_PAIRS pairs;
  pairs.n = hd->n < OUTIL_PAIRS_MAX ? hd->n : OUTIL_PAIRS_MAX;
  std::memcpy(pairs.d, hd->d, sizeof pairs.d);
  std::memcpy(pairs.h, hd->h, sizeof pairs.h);
  outil_porte_profil(t, &pairs, c->l);
}

static void record(const char* name, float value) {
  int first = 1, second = 0;
  trec_variable(var_find(name, &first, &second), 0, value);
}

void outil_cutter_vars(const OUTIL* t, CUTTERDEF* c, HOLDERDEF* hd) {
  // The definition now lives in the tool. Left on, it would overwrite the next tool selected by
  // outil_changer.
  c->on = 0;
  c->type = t->type;
  std::snprintf(c->ref, sizeof c->ref, "%s", t->reference);
  c->color = t->colour;
  c->d = t->d;
  c->h = t->h;
  c->l = t->l;
  c->q = t->q;
  c->xcor = t->xcor;
  c->ycor = t->ycor;
  c->lcor = t->lcor;
  c->rcor = t->rcor;
  c->r = t->r;
  c->A = t->A;
  c->B = t->B;
  c->r1 = t->r1;
  c->r2 = t->r2;
  c->hr = t->hr;
  // Each assignment is recorded so that a replay restores it.
  record("CUTTER.on", (float)c->on);
  record("CUTTER.type", (float)c->type);
  record("CUTTER.color", (float)c->color);
  record("CUTTER.d", c->d);
  record("CUTTER.h", c->h);
  record("CUTTER.l", c->l);
  record("CUTTER.q", c->q);
  record("CUTTER.xcor", c->xcor);
  record("CUTTER.ycor", c->ycor);
  record("CUTTER.lcor", c->lcor);
  record("CUTTER.rcor", c->rcor);
  record("CUTTER.r", c->r);
  record("CUTTER.A", c->A);
  record("CUTTER.B", c->B);
  record("CUTTER.r1", c->r1);
  record("CUTTER.r2", c->r2);
  record("CUTTER.hr", c->hr);
  std::snprintf(hd->ref, sizeof hd->ref, "%s", t->holder_name);
}

void outil_changer(CN* m, PROG* p, int number, ETAT* e) {
  if (number < 1 || !m || !p || !e) return;
  int i = outil_chercher(&p->tools, number);
  if (i < 0) {
    i = outil_ajouter(&p->tools);
    if (i < 0) {
      // The allocation failure is traced; the channel keeps its tool.
      char text[160];
      std::snprintf(text, sizeof text, msg_own("geometry.tool_change_failed"), number);
      msg_error(text);
      return;
    }
    OUTIL* t = &p->tools.tools[(size_t)i];
    t->number = number;
    // Index of the last link when the tool is created: 11 after 12 links, -1 on an empty path.
    t->first_link = (int32_t)p->trajet.links.size() - 1;
    for (const OUTIL& src : m->tools.tools)
      if (src.number == number) outil_copier(&src, t);
  }
  OUTIL* t = &p->tools.tools[(size_t)i];
  // This applies to a tool already in the program too, and changes only the program's copy, not
  // the machine's library.
  if (e->CUTTER.ON && e->CUTTER.on) outil_depuis_cutter(&e->CUTTER, &e->HOLDER, t);
  outil_cutter_vars(t, &e->CUTTER, &e->HOLDER);
}

// Fills c from the first machine tool whose reference matches exactly; without a match c stays
// untouched. Recording is left to the caller.
CUTTERDEF* outil_par_reference(const char* reference, CN* m, CUTTERDEF* c) {
  if (!m || !reference) return nullptr;
  for (const OUTIL& t : m->tools.tools) {
    if (std::strcmp(t.reference, reference) != 0) continue;
    std::snprintf(c->ref, sizeof c->ref, "%s", t.reference);
    c->type = t.type;
    c->color = t.colour;
    c->d = t.d;
    c->r = t.r;
    c->h = t.h;
    c->l = t.l;
    c->A = t.A;
    return c;
  }
  return nullptr;
}

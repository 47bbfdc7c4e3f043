// The words that change the head, the table or the tool: HEAD, TABLE,
// TLDEF and TLREF. A new head or tool moves the tip: the position is
// recomputed from the axes and the recorded path starts again there.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "kernel/motion/outil_kernel.h"
#include "kernel/lang/action.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "geometry/outil_lib.h"

namespace {

ACTIONSLOT* values(ACTION* a) {
  ACTIONSLOT* s = action_find_slot(a, ACTION_MINOR_VALUE);
  return s && s->count > 0 ? s : nullptr;
}

void new_start(ETAT* e) {
  kin_axes_to_pts(e->xyzabc, e->pts);
  trec_mouvement(-1, e->pts);
}

// The index of the head or table of that number, -1 when there is none.
template <class RECORDS>
int index_of_id(const RECORDS& records, int id) {
  for (size_t i = 0; i < records.size(); i++)
    if (records[i].id == id) return (int)i;
  return -1;
}

void record_tool(const ETAT* e) {
  trec_variable_nom("LOADTL.num", 0, (float)e->loadtl.num);
  trec_variable_nom("LOADTL.osetno", 0, (float)e->loadtl.osetno);
  trec_variable_nom("CUTCOM.osetno", 0, (float)e->CUTCOM.osetno);
  for (int i = 0; i < 3; i++) trec_variable_nom("LOADTL.length", i + 1, e->loadtl.length[i]);
}

}  // namespace

void majeur_head(ACTION* a) {
  CN* cn = mach_cn_current();
  PROG* p = mach_prog_current();
  ACTIONSLOT* s = values(a);
  if (!cn || !p || !s) return;
  ETAT* e = &p->run;
  int i = index_of_id(e->tetes, (int)s->values[0]);
  if (i < 0) return;
  mach_tete_select(cn, e, i);
  trec_variable_nom("ETAT.head", 0, (float)i);
  record_tool(e);
  new_start(e);
}

void majeur_table(ACTION* a) {
  CN* cn = mach_cn_current();
  PROG* p = mach_prog_current();
  ACTIONSLOT* s = values(a);
  if (!cn || !p || !s) return;
  ETAT* e = &p->run;
  int i = index_of_id(e->tables, (int)s->values[0]);
  if (i < 0) return;
  mach_table_select(cn, e, i);
  trec_variable_nom("ETAT.table", 0, (float)i);
  new_start(e);
}

void majeur_tldef(ACTION* a) {
  CN* cn = mach_cn_current();
  PROG* p = mach_prog_current();
  ACTIONSLOT* s = values(a);
  if (!cn || !p || !s) return;
  ETAT* e = &p->run;
  float v[3] = {-1, -1, -1};
  std::memcpy(v, s->values, sizeof(float) * (size_t)(s->count < 3 ? s->count : 3));
  if (v[0] >= 0) {
    e->loadtl.num = (int32_t)v[0];
    // A tool the library lacks would cut with no shape of its own: said the
    // first time the channel takes it (a CUTTER statement defines it).
    if (e->loadtl.num >= 1 && outil_chercher(&p->tools, e->loadtl.num) < 0 &&
        outil_chercher(&cn->tools, e->loadtl.num) < 0 && !(e->CUTTER.ON && e->CUTTER.on)) {
      char text[400];
      std::snprintf(text, sizeof text, msg_own("kernel.tool_unknown"), (int)e->loadtl.num,
                    cn->tools.lib_path[0] ? cn->tools.lib_path : "-");
      msg_warning(text);
    }
    outil_changer(cn, p, e->loadtl.num, e);
    trec_variable_nom("LOADTL.num", 0, (float)e->loadtl.num);
  }
  if (v[1] >= 0) {
    e->loadtl.osetno = (int32_t)v[1];
    outil_vecteur_correcteur(&p->tools, e, &e->loadtl);
    trec_variable_nom("LOADTL.osetno", 0, (float)e->loadtl.osetno);
    for (int i = 0; i < 3; i++) trec_variable_nom("LOADTL.length", i + 1, e->loadtl.length[i]);
  }
  if (v[2] >= 0) {
    e->CUTCOM.osetno = (int32_t)v[2];
    e->CUTCOM.val = outil_correcteur(&p->tools, e->loadtl.num, e->CUTCOM.osetno);
    trec_variable_nom("CUTCOM.osetno", 0, (float)e->CUTCOM.osetno);
  }
  if (v[0] >= 0) new_start(e);
}

void majeur_tlref(ACTION* a) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!cn || !e || !a) return;
  const char* text = a->text;
  while (*text == ' ') text++;
  // A quoted reference names the same tool as the bare one.
  std::string ref = text;
  size_t end = ref.find_last_not_of(" \r\n");
  if (!ref.empty() && (ref[0] == '\'' || ref[0] == '"') && end != std::string::npos && end > 0 &&
      ref[end] == ref[0])
    ref = ref.substr(1, end - 1);
  CUTTERDEF* c = outil_par_reference(ref.c_str(), cn, &e->CUTTER);
  if (!c) return;
  // Recorded as every state change is, so that stepping and replay keep it.
  const std::pair<const char*, float> set[] = {{"CUTTER.type", (float)c->type}, {"CUTTER.color", (float)c->color},
                                               {"CUTTER.d", c->d}, {"CUTTER.r", c->r}, {"CUTTER.h", c->h},
                                               {"CUTTER.l", c->l}, {"CUTTER.A", c->A}};
  for (const auto& v : set) trec_variable_nom(v.first, 0, v.second);
}

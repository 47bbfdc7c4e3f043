// Program channels: creation, selection, start, release, and the listing
// files of each channel.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/sys_exit.h"
#include "base/util_path.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_state.h"

// Manages the channels of a machine, each a PROG with a start state, a run state, tools, variables
// and three listing files. mach_prog_new builds one from the machine's present state; selection
// prefers a channel whose state is 0 before making another. mach_prog_start refreshes the start
// state, copies it to the run state and sets state 1, while mach_prog_special marks its channel 2.
// mach_prog_free returns a channel to 0, so it can be taken again.
static const char* const listing_defaults[3] = {"C:\\temp\\info", "C:\\temp\\erreur", "C:\\temp\\collision"};
static char listing_bases[3][256] = {"C:\\temp\\info", "C:\\temp\\erreur", "C:\\temp\\collision"};
constexpr size_t LISTING_BASE_MAX = 200;   // leaves room for ".machine.channel"

// A null base restores the default. On a result of 0 the earlier base stays, and names already
// given to channels do not change in either case.
int mach_listing_base_set(int which, const char* base) {
  if (which < 0 || which > 2) return 0;
  if (!base) base = listing_defaults[which];
  if (std::strlen(base) > LISTING_BASE_MAX) return 0;
  std::snprintf(listing_bases[which], sizeof listing_bases[which], "%s", base);
  return 1;
}

const char* mach_listing_base(int which) {
  if (which < 0 || which > 2) return "";
  return listing_bases[which];
}

static void listing_names(PROG* p, int number) {
  char* names[3] = {p->info_name, p->error_name, p->colli_name};
  for (int k = 0; k < 3; k++) {
    std::string b = fs_usable_base(listing_bases[k]);
    int n = std::snprintf(names[k], 256, "%s.%d.%d", b.c_str(), mach_cn_index(), number);
    if (n < 0 || n >= 256) names[k][0] = '\0';   // cannot happen with a bounded base
  }
}

void mach_cn_vars_default(CN* m) {
  post_etat_vars(&m->vars, m, &m->etat, m->LIMIT0.max, m->LIMIT0.min);
  trajet_variables_fichier(&m->vars);
}

void mach_prog_vars_default(CN* m, PROG* p) {
  // Bound to the channel's run state and LIMIT1, where the machine's own table uses m->etat and
  // LIMIT0.
  post_etat_vars(&p->vars, m, &p->run, p->LIMIT1.max, p->LIMIT1.min);
  trajet_variables_fichier(&p->vars);
  var_declare(&m->vars, &p->vars);
}

int mach_prog_new(CN* m) {
  if (!m) return -1;
  if ((int)m->progs.size() >= MACH_PROG_MAX) return -1;
  PROG* p = nullptr;
  try {
    m->progs.push_back(std::make_unique<PROG>());
    p = m->progs.back().get();
  } catch (const std::bad_alloc&) {
    msg_trace(msg_text(6, 49));
    sys_exit(1);
  }
  // Every channel is its own allocation: the older channels did not move, so
  // their tables keep their variables, values and indexes as they are.
  int n = (int)m->etat.origines.size(), h = (int)m->etat.tetes.size(), t = (int)m->etat.tables.size();
  // Allocation comes first because mach_etat_copy fills only records the destination already has.
  // The variables are declared last, once the arrays they may point into have their final size.
  mach_etat_alloc(&p->start, n, h, t);
  mach_etat_copy(&m->etat, &p->start);
  mach_etat_alloc(&p->run, n, h, t);
  mach_etat_copy(&m->etat, &p->run);
  outil_lib_init(&p->tools);
  var_table_init(&p->vars);
  if (m->prog_vars) m->prog_vars(m, p);
  else mach_prog_vars_default(m, p);
  // The count already includes the new channel, so listing numbers start at 1 while the returned
  // index starts at 0.
  listing_names(p, (int)m->progs.size());
  return (int)m->progs.size() - 1;
}

void mach_prog_free(PROG* p, int with_states) {
  if (!p) return;
  p->state = 0;
  p->report_written = 0;
  colli_report_reset();
  // Assigning an empty store releases the old one with its source texts.
  p->trajet = TRAJET{};
  outil_lib_vider(&p->tools);
  var_table_clear(&p->vars, with_states);
  // Closed before the removal below, since some systems refuse to delete an open file.
  msg_listing_close();
  const char* names[3] = {p->info_name, p->error_name, p->colli_name};
  for (const char* name : names)
    if (name[0]) fs_remove(name);
  // Without with_states the arrays stay and the channel can be started again. With it they are
  // left empty, and must be allocated again before a start can copy any record.
  if (with_states) {
    mach_etat_free(&p->start);
    mach_etat_free(&p->run);
  }
}

// Channel count refused: the listing code of a channel must fit.
static void report_too_many() {
  char text[128];
  std::snprintf(text, sizeof text, msg_own("kernel.channel_limit"), MACH_PROG_MAX - 1);
  msg_error(text);
}

// Returns the selected index, or the previous one when the request is refused. -1 takes the first
// channel in state 0, else a new one; other negative numbers change nothing. An index past the end
// creates all channels up to it: with 2 channels, asking for 4 makes 2, 3 and 4.
int mach_prog_select(int n) {
  CN* m = mach_cn_current();
  if (!m) return -1;
  int count = (int)m->progs.size();
  if (n >= 0 && n < count) {
    m->prog_cur = n;
  } else if (n == -1) {
    for (int i = 0; i < count; i++)
      if (m->progs[i]->state == 0) {
        m->prog_cur = i;
        return i;
      }
    int i = mach_prog_new(m);
    if (i < 0) report_too_many();
    else m->prog_cur = i;
  } else if (n >= count) {
    // Has to precede the loop: at the limit mach_prog_new adds nothing, and the loop would never
    // end.
    if (n >= MACH_PROG_MAX) {
      report_too_many();
      return m->prog_cur;
    }
    while ((int)m->progs.size() <= n) mach_prog_new(m);
    m->prog_cur = n;
  }
  return m->prog_cur;
}

PROG* mach_prog_special(int create) {
  CN* m = mach_cn_current();
  if (!m) return nullptr;
  for (auto& p : m->progs)
    if (p->state == 2) return p.get();
  for (auto& p : m->progs)
    if (p->state == 0) {
      // A channel in state 0 is taken even when create is 0; create only governs making a new one.
      p->state = 2;
      return p.get();
    }
  if (!create) return nullptr;
  int i = mach_prog_new(m);
  if (i < 0) {
    report_too_many();
    return nullptr;
  }
  m->progs[i]->state = 2;
  return m->progs[i].get();
}

// Works on p->run, so mach_prog_start calls it after the start state has been copied there.
void mach_prog_tools(CN* m, PROG* p) {
  for (const TETE& h : m->etat.tetes) outil_changer(m, p, h.loadtl.num, &m->etat);
  LOADTL* l = &p->run.loadtl;
  outil_vecteur_correcteur(&p->tools, &p->run, l);
  p->run.CUTCOM.val = outil_correcteur(&p->tools, l->num, l->osetno);
}

void mach_prog_start(CN* m, PROG* p, int keep) {
  if (!m || !p) return;
  if (!keep) {
    ETAT* e = &m->etat;
    if (e->head >= 0 && e->head < (int)e->tetes.size()) {
      // The working copies are refreshed from the active head and table first, so that the start
      // state copied below holds them.
      e->loadtl = e->tetes[e->head].loadtl;
      e->mspindl = e->tetes[e->head].mspindl;
    }
    if (e->table >= 0 && e->table < (int)e->tables.size()) {
      e->tspindl = e->tables[e->table].tspindl;
      std::memcpy(m->table_xyzabc, e->tables[e->table].position, sizeof m->table_xyzabc);
    }
    mach_etat_copy(e, &p->start);
  }
  p->state = 1;
  // Both limits begin at the start position, a range of zero width on every axis.
  std::memcpy(p->LIMIT1.max, p->start.xyzabc, sizeof p->LIMIT1.max);
  std::memcpy(p->LIMIT1.min, p->start.xyzabc, sizeof p->LIMIT1.min);
  mach_etat_copy(&p->start, &p->run);
  mach_prog_tools(m, p);
}

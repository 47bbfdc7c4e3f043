// A machine with one channel whose recorded program records, and the status
// line captured.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "base/msg.h"
#include "base/msg_kernel.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trec_arc.h"
#include "kernel/expr/var.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"

inline std::vector<std::string>& trajet_test_shown() {
  static std::vector<std::string> v;
  return v;
}

// A quarter turn of radius 5 about the centre c, its axis along z up or down
// (axis_z), in the given number of steps.
inline TREC_ARC trajet_test_arc(const float c[3], float axis_z, int steps) {
  TREC_ARC a{};
  const float ax[3] = {0, 0, axis_z};
  const float st[6] = {c[0] + 5, c[1], c[2], 0, 0, 1}, en[6] = {c[0], c[1] + 5, c[2] - 1, 0, 0, 1};
  std::memcpy(a.centre, c, 3 * sizeof(float));
  std::memcpy(a.axis, ax, sizeof ax);
  std::memcpy(a.start, st, sizeof st);
  std::memcpy(a.end, en, sizeof en);
  a.radius = 5;
  a.intol = 0.05f;
  a.steps = steps;
  a.axis_colour = 1;
  a.colour = 2;
  return a;
}

struct TrajetEnv : ::testing::Test {
  TestTmpDir dir;
  CN* m = nullptr;
  PROG* p = nullptr;
  TRAJET* t = nullptr;
  void SetUp() override {
    msg_language = 2;
    trajet_test_shown().clear();
    ui_message_set_status_bar([](const char* s) { trajet_test_shown().push_back(s ? s : ""); });
    mach_listing_base_set(MACH_LISTING_INFO, (dir.path + "/info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (dir.path + "/erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (dir.path + "/collision").c_str());
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    float o[3] = {0, 0, 0};
    mach_axe_add(m, -1, o);
    mach_etat_alloc(&m->etat, 1, 1, 1);
    mach_cn_vars_default(m);
    mach_prog_select(0);
    p = m->progs[0].get();
    mach_prog_start(m, p, 0);
    m->prog_view = 1;
    t = &p->trajet;
    trajet_init(t);
    trajet_activer(t);
  }
  void TearDown() override {
    mach_cn_free_all();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    ui_message_set_status_bar(nullptr);
    msg_kernel_register(nullptr);
  }
  // The run state a replay leaves: known flag, motion, times, points, the
  // tool axis, the machine axes and the values of the given variables.
  std::vector<float> run_state(const std::vector<int>& vars) const {
    ETAT* e = &p->run;
    std::vector<float> s = {(float)e->known, (float)e->move, e->time, e->time_bloc};
    s.insert(s.end(), e->pts, e->pts + 9);
    s.insert(s.end(), e->pqr, e->pqr + 3);
    s.insert(s.end(), e->xyzabc, e->xyzabc + 9);
    for (int v : vars)
      for (int k = 1; k <= 3; k++) s.push_back(var_get_value(&p->vars, var_entry_in(&p->vars, v), k));
    return s;
  }
  // A store state that tells whether anything was recorded.
  std::vector<size_t> sizes() const {
    return {t->files.size(), t->links.size(), t->records.size(), (size_t)t->current_link,
            (size_t)t->current_file};
  }
};

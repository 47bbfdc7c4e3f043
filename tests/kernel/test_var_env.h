// A machine with the built-in grammar and no files, its variable table in
// force, and the processing errors captured from the status line.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "ui/ui_message.h"

inline std::vector<std::string>& var_test_messages() {
  static std::vector<std::string> m;
  return m;
}

// "text of key 5.idx" + " : " + name, in English.
inline std::string var_msg(int idx, const std::string& name) {
  return std::string(msg_catalogue_en(5, idx)) + " : " + name;
}

class VarEnv : public ::testing::Test {
 protected:
  CN* cn = nullptr;
  VARTABLE* tab = nullptr;

  void SetUp() override {
    msg_language = 2;
    var_test_messages().clear();
    ui_message_set_status_bar([](const char* t) { var_test_messages().push_back(t ? t : ""); });
    mach_cn_free_all();
    cn = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    vocab_add_majors(cn, 0);
    vocab_add_minors(cn);
    vocab_add_relations(cn, 0);
    int32_t slots = 0, values = 0;
    gram_max_sizes(cn, &slots, &values);
    action_store_alloc(slots, values);
    action_stack(0);
    tab = mach_vars_current();
  }

  void TearDown() override {
    mach_cn_free_all();
    action_store_free();
    ui_message_set_status_bar(nullptr);
  }

  // A channel in use whose recorded program records, with one open link;
  // its table becomes the one in force.
  PROG* recording_channel() {
    cn->progs.push_back(std::make_unique<PROG>());
    PROG* p = cn->progs.back().get();
    var_table_init(&p->vars);
    p->state = 1;
    cn->prog_cur = 0;
    cn->prog_view = 1;
    p->trajet.recording = 1;
    p->trajet.links.push_back(TLIEN{});
    p->trajet.current_link = 0;
    tab = mach_vars_current();
    return p;
  }

  std::vector<std::string> take_messages() {
    std::vector<std::string> m;
    m.swap(var_test_messages());
    return m;
  }

  int index_of(const char* name) { return var_find_in(tab, name, nullptr, nullptr); }
  VARIABLE* var(const char* name) { return var_lookup(tab, name, nullptr, nullptr); }
  float get(const char* name, int i) { return var_get_value(tab, var(name), i); }
  int count_of(const char* name) {
    VARIABLE* v = var(name);
    return v && v->value && (v->kind == VAR_VALUE || v->kind == VAR_MATRIX) ? ((VARVALUE*)v->value)->count : -1;
  }
};

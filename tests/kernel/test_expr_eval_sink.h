// Shared by the expression tests: collects the processing errors shown on
// the status line, and a variable table the evaluator reads.
#pragma once
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/msg.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/expr/var.h"
#include "ui/ui_message.h"

inline std::vector<std::string>& expr_test_messages() {
  static std::vector<std::string> m;
  return m;
}

inline void expr_test_collect(const char* text) { expr_test_messages().push_back(text ? text : ""); }

// "g.i" keys of the collected messages, in order: a message counts as key
// g.i when it begins with that key's text (texts of one group differ).
inline std::string expr_test_keys(const std::vector<std::pair<int, int>>& candidates) {
  std::string keys;
  for (const std::string& m : expr_test_messages()) {
    std::string key = "?";
    size_t best = 0;
    for (auto [g, i] : candidates) {
      const char* t = msg_text(g, i);
      size_t n = std::strlen(t);
      if (n > best && m.compare(0, n, t) == 0) {
        best = n;
        key = std::to_string(g) + "." + std::to_string(i);
      }
    }
    if (!keys.empty()) keys += " ";
    keys += key;
  }
  return keys;
}

inline const std::vector<std::pair<int, int>>& expr_test_all_keys() {
  static std::vector<std::pair<int, int>> k = [] {
    std::vector<std::pair<int, int>> v;
    for (int i = 1; i <= 53; i++)
      if (i != 44 && i != 45) v.push_back({5, i});  // same texts as 5.48 / 5.49
    v.push_back({6, 12});
    v.push_back({6, 15});
    v.push_back({9, 11});
    return v;
  }();
  return k;
}

struct ExprTestTable {
  VARTABLE tab = {};
  ExprTestTable() {
    msg_language = 2;
    var_table_init(&tab);
    expr_set_table(&tab);
    ui_message_set_status_bar(expr_test_collect);
    expr_test_messages().clear();
  }
  ~ExprTestTable() {
    ui_message_set_status_bar(nullptr);
    expr_set_table(nullptr);
    var_table_clear(&tab, 1);
  }
  VARIABLE* value(const char* name, std::vector<float> v) {
    VARIABLE* var = var_new_value(&tab, name, nullptr, nullptr, static_cast<int>(v.size()));
    for (size_t i = 0; i < v.size(); i++) var_set_value(var, static_cast<int>(i + 1), v[i], 0);
    return var;
  }
  VARIABLE* string(const char* name, const char* text) {
    VARIABLE* var = var_new_string(&tab, name, 80, nullptr);
    var_set_string(var, 0, text);
    return var;
  }
  // The variables most expression tests read.
  void common() {
    value("A", {3.0f});
    value("B", {6.0f, 7.0f, 8.0f});
    value("C", {2.5f});
    string("S", "HELLO");
  }
  std::string keys() const { return expr_test_keys(expr_test_all_keys()); }
};

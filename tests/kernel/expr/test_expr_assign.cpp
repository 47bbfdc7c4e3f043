#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/expr/expr_assign.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/lang/macro.h"
#include "tests/kernel/test_var_env.h"

using Msgs = std::vector<std::string>;

class AssignTest : public VarEnv {
 protected:
  // Runs target = rhs as the dispatcher does (stack level 0), as read from
  // line when one is given.
  VARIABLE* assign(const char* target, const char* rhs, int record = 1, MACROLINE* line = nullptr) {
    ACTION* a = action_stack(0);
    a->macro_line = line;
    std::snprintf(a->text, sizeof a->text, "%s", target);
    std::snprintf(a->args, sizeof a->args, "%s", rhs);
    return expr_assign(a, record);
  }
  const char* text_of(const char* name) { return var_string_at(var(name), 1); }
};

TEST_F(AssignTest, NumericAssignmentIsRecordedFromTheDispatcher) {
  PROG* p = recording_channel();
  VARIABLE* a = assign("A", "3 * 2");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, VAR_VALUE);
  EXPECT_EQ(count_of("A"), 1);
  EXPECT_EQ(get("A", 1), 6.0f);
  ASSERT_EQ(p->trajet.records.size(), 1u);
  EXPECT_EQ(p->trajet.records[0].values[0], (float)index_of("A"));
  EXPECT_EQ(p->trajet.records[0].values[1], 1.0f);
  EXPECT_EQ(p->trajet.records[0].values[2], 6.0f);

  assign("B", "  -1.5", 0);  // a sub-expression or the status run: not recorded
  EXPECT_EQ(get("B", 1), -1.5f);
  EXPECT_EQ(p->trajet.records.size(), 1u);
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(AssignTest, ElementsAndIndexes) {
  assign("A", "1");
  assign("A[4]", "A[1] + 0.25");
  EXPECT_EQ(count_of("A"), 4);
  EXPECT_EQ(get("A", 4), 1.25f);
  assign("N[3]", "7");  // a new VALUE of 3 elements
  EXPECT_EQ(count_of("N"), 3);
  EXPECT_EQ(get("N", 3), 7.0f);
  EXPECT_TRUE(take_messages().empty());

  assign("X[0]", "5");
  EXPECT_EQ(take_messages(), Msgs{var_msg(14, "X[0]")});
  EXPECT_EQ(count_of("X"), 1);
  EXPECT_EQ(get("X", 1), 5.0f);

  // An unmatched bracket either way is reported and ends the name: no
  // variable "B]" is made.
  for (const char* target : {"B]", "B[2"}) {
    assign(target, "2");
    EXPECT_EQ(take_messages(), Msgs{var_msg(12, target)}) << target;
  }
  EXPECT_EQ(get("B", 1), 2.0f);
  for (int i = 0; i < tab->count; i++) EXPECT_STRNE(tab->entries[i].name, "B]");

  // A compiled target names its variable by index.
  int a = index_of("A");
  assign(("$" + std::to_string(a) + "[2]").c_str(), "9");
  EXPECT_EQ(get("A", 2), 9.0f);
}

TEST_F(AssignTest, Strings) {
  VARIABLE* a = assign("A", "'AB' + 'CD'");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, VAR_STRING);
  EXPECT_EQ(((VARSTRING*)a->value)->capacity, 80);
  EXPECT_STREQ(text_of("A"), "ABCD");
  assign("S", "'HELLO'");
  assign("S[3]", "'X'");  // indexes of the target play no part
  EXPECT_STREQ(text_of("S"), "X");
  assign("T", "S + A");  // a STRING variable first: a string
  EXPECT_STREQ(text_of("T"), "XABCD");
  assign("N", "1");
  assign("N", "\"Z\"");  // retyped
  EXPECT_EQ(var("N")->kind, VAR_STRING);
  EXPECT_STREQ(text_of("N"), "Z");
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(AssignTest, RightSidesThatAssignNothing) {
  float p[3] = {1, 2, 3};
  var_new_point(tab, "B", p);
  var_add(tab, VAR_UNTYPED, "U", nullptr);
  std::string long_name(40, 'L');
  var_new_value(tab, long_name.c_str(), nullptr, nullptr, 1);
  struct Case {
    const char* rhs;
    Msgs msgs;
  } cases[] = {
      {"B + 1", {var_msg(22, "B")}},
      {"C + 1", {var_msg(21, "C")}},
      {"U + 1", {var_msg(21, "U")}},
      {"", {var_msg(21, "")}},
      {"POINTS", {var_msg(17, "A")}},
      {"LINE 1,2", {var_msg(18, "A")}},
      {"CIRCLE", {var_msg(19, "A")}},
      {"MATRIX", {var_msg(20, "A")}},
      {"VECTOR", {var_msg(30, "A")}},
      {"PLANE", {var_msg(31, "A")}},
      {"CYLNDR", {var_msg(32, "A")}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assign("A", c.rhs), nullptr) << c.rhs;
    EXPECT_EQ(take_messages(), c.msgs) << c.rhs;
  }
  // A leading name longer than a reference holds is refused, not cut.
  EXPECT_EQ(assign("A", (long_name + " + 1").c_str()), nullptr);
  EXPECT_EQ(take_messages(), Msgs{var_msg(21, long_name.substr(0, 32))});
  EXPECT_EQ(index_of("A"), -1);
  // A compiled target is named by its variable's name.
  var_new_value(tab, "Z", nullptr, nullptr, 1);
  EXPECT_EQ(assign(("$" + std::to_string(index_of("Z")) + "[2]").c_str(), "POINT 1"), nullptr);
  EXPECT_EQ(take_messages(), Msgs{var_msg(17, "Z[2]")});
}

TEST_F(AssignTest, MatrixVariableFirst) {
  float rot[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  var_new_matrix(tab, "M", rot, nullptr);
  VARIABLE* a = assign("A[5]", "M[5] * 2");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, VAR_MATRIX);
  EXPECT_EQ(count_of("A"), 12);
  EXPECT_EQ(get("A", 5), 10.0f);
  EXPECT_EQ(get("A", 1), 1.0f);  // identity elsewhere
  EXPECT_EQ(get("A", 2), 0.0f);
}

TEST_F(AssignTest, VectorAndMatrixFunctions) {
  PROG* p = recording_channel();
  var_new_value(tab, "P", nullptr, nullptr, 3);
  var_new_value(tab, "Q", nullptr, nullptr, 3);
  for (int k = 1; k <= 3; k++) {
    var_set_value(var("P"), k, (float)k, 0);
    var_set_value(var("Q"), k, 10.0f * k, 0);
  }
  VARIABLE* a = assign("A", "VECADD(P, Q)");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(count_of("A"), 3);
  EXPECT_EQ(get("A", 1), 11.0f);
  EXPECT_EQ(get("A", 2), 22.0f);
  EXPECT_EQ(get("A", 3), 33.0f);
  EXPECT_EQ(p->trajet.records.size(), 3u);
  assign("B[2]", "VEC(4, 5, 6)", 0);
  EXPECT_EQ(count_of("B"), 4);
  EXPECT_EQ(get("B", 2), 4.0f);
  EXPECT_EQ(get("B", 4), 6.0f);

  var_new_matrix(tab, "M", nullptr, nullptr);
  assign("R", "MATMAT(M, M)", 0);
  EXPECT_EQ(count_of("R"), 9);
  EXPECT_EQ(get("R", 1), 1.0f);
  EXPECT_EQ(get("R", 2), 0.0f);
  EXPECT_EQ(get("R", 9), 1.0f);
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(AssignTest, EquivAliasesAnElement) {
  assign("B[3]", "7");
  VARIABLE* a = assign("A", "EQUIV('B[3]')");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(get("A", 1), 7.0f);
  assign("A", "8");
  EXPECT_EQ(get("B", 3), 8.0f);
  // The source grows and its elements move: the alias follows.
  assign("B[1000]", "1");
  assign("A", "9");
  EXPECT_EQ(get("B", 3), 9.0f);
  EXPECT_TRUE(take_messages().empty());

  // A source that does not exist is made a VALUE of one element.
  assign("C", "EQUIV(\"D\")");
  EXPECT_EQ(count_of("D"), 1);
  assign("C", "4");
  EXPECT_EQ(get("D", 1), 4.0f);

  // Past the source's elements: no alias.
  EXPECT_EQ(assign("E", "EQUIV('D[2]')"), nullptr);
  EXPECT_EQ(take_messages(), Msgs{var_msg(5, "D")});
  EXPECT_EQ(index_of("E"), -1);

  // A STRING variable holding the name.
  assign("NAME", "'B[2]'");
  assign("F", "EQUIV(NAME)");
  assign("F", "3");
  EXPECT_EQ(get("B", 2), 3.0f);

  // An existing typed target keeps its count and reports what it was.
  assign("G", "1");
  take_messages();
  assign("G", "EQUIV('B')");
  EXPECT_EQ(take_messages(), Msgs{var_msg(39, "G")});
  assign("G", "5");
  EXPECT_EQ(get("B", 1), 5.0f);

  // A name longer than a reference holds.
  EXPECT_EQ(assign("H", ("EQUIV('" + std::string(32, 'N') + "')").c_str()), nullptr);
  EXPECT_EQ(take_messages(), Msgs{var_msg(21, std::string(32, 'N'))});
  EXPECT_EQ(assign("H", "EQUIV"), nullptr);
  EXPECT_EQ(take_messages().size(), 1u);
}

// A numeric assignment run again takes its plan (made at its second
// sighting, or kept on its macro line from the first run): rounds of
// statements whose right sides change kind between them give, statement
// after statement, the result, messages, table and records of the statement
// read in full (the cache off). A statement whose line is another's (an
// ACTION keeps the line it was last read from) is not the line's: its own
// text is read.
TEST_F(AssignTest, AssignmentsByTheirPlanGiveTheStatementReadInFull) {
  const char* script[][2] = {
      {"A", "3 * 2"},       {"FED ", "A + 0.5"},  {"B ", "A"},          {"H", "B"},
      {"C", "-(A + B) / 4"}, {"A[2]", "A + 1"},   {"S", "'TEXT'"},       {"D", "S"},
      {"B", "'X'"},         {"K", "B"},          {"E", "NOPE"},         {"G", "LINEX"},
      {"T", "S"},           {"S", "2"},          {"$0", "7"},           {"U", "A]"},
      {"FED", "FED * 2"},   {"M", " A + 1"},     {"M", "A + 2"},        {"N", "A + 2"},
      {"$1 ", "A + 3"},     {"$999", "1"},
  };
  size_t n = sizeof script / sizeof script[0];
  // Each statement's line as a macro compiles it: the target, and the text
  // with the right side after the "=".
  std::vector<MACROLINE> lines(n);
  for (size_t k = 0; k < n; k++) {
    std::string text = std::string("X=") + script[k][1];
    lines[k].text = strdup(text.c_str());
    lines[k].text_length = (int32_t)text.size();
    lines[k].target = strdup(script[k][0]);
    lines[k].arg_offset = 2;
  }
  enum Lines { NO_LINE, OWN_LINE, OTHER_LINE };
  struct Step {
    std::string result;
    Msgs messages;
    std::string table;
  };
  PROG* p = recording_channel();
  auto run = [&](bool cache, Lines by) {
    expr_cache_enable(cache);
    expr_cache_clear();
    var_table_clear(tab, 1);
    p->trajet.records.clear();
    for (MACROLINE& l : lines) {
      expr_assign_plan_free(l.assign_plan);
      l.assign_plan = nullptr;
    }
    std::vector<Step> steps;
    for (int round = 0; round < 4; round++)
      for (size_t k = 0; k < n; k++) {
        const char* const* st = script[k];
        Step s;
        MACROLINE* line = by == NO_LINE ? nullptr : &lines[by == OWN_LINE ? k : (k + 1) % n];
        VARIABLE* v = assign(st[0], st[1], 1, line);
        s.result = v ? v->name : "-";
        s.messages = take_messages();
        for (int i = 0; i < tab->count; i++) {
          const VARIABLE& e = tab->entries[i];
          s.table += std::string(e.name ? e.name : "?") + ":" + std::to_string(e.kind) + "=";
          if (e.kind == VAR_VALUE)
            for (int k = 1; k <= count_of(e.name); k++) s.table += std::to_string(get(e.name, k)) + ",";
          else if (e.kind == VAR_STRING)
            s.table += var_string_at(const_cast<VARIABLE*>(&e), 1);
          s.table += ";";
        }
        s.table += "records " + std::to_string(p->trajet.records.size());
        if (p->trajet.records.size() > 0) {
          const auto& r = p->trajet.records[p->trajet.records.size() - 1];
          for (int k = 0; k < 3; k++) s.table += " " + std::to_string(r.values[k]);
        }
        steps.push_back(s);
      }
    expr_cache_enable(true);
    return steps;
  };
  std::vector<Step> full = run(false, NO_LINE);
  for (Lines by : {NO_LINE, OWN_LINE, OTHER_LINE}) {
    std::vector<Step> planned = run(true, by);
    // Every line read as its own statement keeps a plan.
    if (by == OWN_LINE)
      for (const MACROLINE& l : lines) EXPECT_NE(l.assign_plan, nullptr) << l.target << " =" << l.text + 1;
    ASSERT_EQ(full.size(), planned.size());
    for (size_t i = 0; i < full.size(); i++) {
      const char* const* st = script[i % n];
      EXPECT_EQ(planned[i].result, full[i].result) << by << ": " << st[0] << " = " << st[1] << " round " << i / n;
      EXPECT_EQ(planned[i].messages, full[i].messages) << by << ": " << st[0] << " = " << st[1] << " round " << i / n;
      EXPECT_EQ(planned[i].table, full[i].table) << by << ": " << st[0] << " = " << st[1] << " round " << i / n;
    }
  }
  MACRO m;
  m.lines = (MACROLINE*)std::calloc(n, sizeof(MACROLINE));
  std::memcpy((void*)m.lines, lines.data(), n * sizeof(MACROLINE));
  m.line_count = (int32_t)n;
  macro_free_lines(&m);
  // The script meets the cases it is for: a message, a string to a name
  // that was a number, a number written by its plan.
  EXPECT_FALSE(full[10].messages.empty());
  EXPECT_EQ(full[3 * n + 1].result, "FED");
}

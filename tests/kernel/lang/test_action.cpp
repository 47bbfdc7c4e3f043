// Statements: the APT parser against golden dumps for three CL types, the
// statement stack, saved calls and their ARG variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/fs.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/lang/action_parse.h"
#include "kernel/run/trait_read.h"
#include "kernel/record/trajet.h"
#include "base/msg_kernel.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "tests/kernel/test_action_support.h"
#include "tests/support/random_decimal.h"
#include "tests/support/tmpdir.h"

namespace {

const std::string kApt = std::string(KORVEL_FIXTURES) + "/apt/";

std::string fmt_float(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string dump_action(const ACTION* a) {
  std::string out = "  major=";
  out += a->major ? a->major->name : "-";
  if (a->text[0]) out += std::string(" text=\"") + a->text + "\"";
  if (a->args[0]) out += std::string(" args=\"") + a->args + "\"";
  out += "\n";
  for (int32_t i = 0; i < a->slot_count; i++) {
    const ACTIONSLOT& s = a->slots[i];
    if (!s.present) continue;
    out += std::string("  slot ") + s.minor_name + " [" + std::to_string(s.count) + "]";
    for (int32_t k = 0; k < s.count; k++) out += " " + fmt_float(s.values[k]);
    out += "\n";
  }
  return out;
}

// Errors with the link of the listing record they are tagged with.
std::vector<std::pair<long, std::string>> g_tagged;
void record_tagged(const char* text) {
  g_tagged.push_back({msg_current_code() & ((1L << 27) - 1), text ? text : ""});
}

// Reads a whole APT file into ACTIONs as the run does (each statement linked
// in a recording channel), and dumps every statement with its link and the
// errors it raised, each with the link its listing record carries.
// Unbuffered, the stream never shows a whole line in place: every line goes
// through the whole reading.
std::string dump_file(CN* cn, const std::string& path, bool unbuffered = false) {
  FILE* f = fs_fopen(path.c_str(), "rb");
  if (!f) return "cannot open " + path;
  if (unbuffered) std::setvbuf(f, nullptr, _IONBF, 0);
  mach_prog_select(0);
  mach_prog_start(cn, cn->progs[0].get(), 0);   // a channel in use, not the one in view
  TRAJET* t = mach_trajet_current();
  if (!t) return "no channel";
  trajet_init(t);
  trajet_activer(t);
  putfile(2, path.c_str());
  trajet_msg_register();
  g_tagged.clear();
  ui_message_set_status_bar(record_tagged);
  std::string out;
  char text[TRAIT_STATEMENT_SIZE];
  long position = 0;
  int32_t new_line = 1, lines = 0;
  for (int n = 0;; n++) {
    size_t errors = g_tagged.size();
    size_t links = t->links.size();
    text[0] = '\0';
    ACTION* a = action_stack(0);
    if (action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a)) break;
    out += "#" + std::to_string(n) + " @" + std::to_string(position) + " line " + std::to_string(lines);
    if (t->links.size() > links)
      out += " link " + std::to_string(t->links.size() - 1) + "@" +
             std::to_string(t->links.back().source_offset);
    out += std::string(" \"") + text + "\"\n";
    out += dump_action(a);
    for (size_t e = errors; e < g_tagged.size(); e++)
      out += "  error [link " + std::to_string(g_tagged[e].first) + "]: " + g_tagged[e].second + "\n";
  }
  std::fclose(f);
  ui_message_set_status_bar(nullptr);
  trajet_desactiver(t);
  msg_kernel_register(nullptr);
  return out;
}

void define_variables(CN* cn) {
  float p1[3] = {1, 0, 0}, p2[3] = {0, 1, 0}, p3[3] = {0, 0, 1};
  var_new_point(&cn->vars, "P1", p1);
  var_new_point(&cn->vars, "P2", p2);
  var_new_point(&cn->vars, "P3", p3);
  VARIABLE* v = var_new_value(&cn->vars, "V", nullptr, nullptr, 3);
  var_set_value(v, 1, 7.0f, 0);
  var_set_value(v, 2, 8.0f, 0);
  var_set_value(v, 3, 9.0f, 0);
}

class ActionGolden : public ::testing::TestWithParam<const char*> {
 protected:
  void TearDown() override { stmt_release(); }
};

TEST_P(ActionGolden, FixtureFileMatchesItsDump) {
  std::string cltype = GetParam();
  CN* cn = stmt_machine(kApt, cltype.c_str());
  define_variables(cn);
  trait_set_colonne_apt(cltype == "CATIA" ? 72 : 0);
  std::string got = dump_file(cn, kApt + "stmt.apt");
  trait_set_colonne_apt(0);
  std::string name = cltype.empty() ? "default" : cltype == "UG" ? "ug" : "catia";
  std::string golden_path = kApt + "stmt." + name + ".golden";
  if (std::getenv("KORVEL_UPDATE_GOLDEN")) test_write_file(golden_path, got);
  EXPECT_EQ(got, test_read_file(golden_path));
}

INSTANTIATE_TEST_SUITE_P(ClTypes, ActionGolden, ::testing::Values("", "UG", "CATIA"));

// The usual lines are read and parsed in place in the stream's buffer: each
// line of the table, and random moves, read as the whole reading reads them
// (statement, position, line count, link, slots, value bits, messages), at
// every place in the buffer, ended by "\n" or "\r\n", with and without a
// column limit.
TEST(ActionInPlace, LinesReadAsTheWholeReadingReadsThem) {
  const std::string many = [] {
    std::string t = "GOTO/1";
    for (int i = 2; i <= 40; i++) t += "," + std::to_string(i);
    return t;
  }();
  const std::vector<std::string> lines = {
      "GOTO/1,2,3", "GOTO/1.5,-2.25,+.5,5.,-0", "GOTO/0.0000000001,16777216", "GOTO/16777217",
      "GOTO/123456.789", "GOTO/1,2,3,", "GOTO/", "GOTO/1,2,3,4,5,6,7,8,9,10", many,
      "FEDRAT/IPM,100", "FEDRAT/IPM,10,IPM,20", "FEDRAT/10,IPM", "GOTO/1,IPM,2", "FEDRAT/IPM5",
      "FEDRAT/IPM_2,1", "FEDRAT/BADMIN,1", "FEDRAT/ABCDEFGHIJKLM", "GOTO/1,,2", "GOTO/,1", "GOTO/1e3",
      "GOTO/1.5.2", "GOTO/-", "GOTO/.", "GOTO/+-1", "GOTO/1 ,2", "GOTO/ 1", "GOTO /1", " GOTO/1",
      "GOTO/1\t", "GOTO/1$", "GOTO/1,$", "GOTO/1,2 $$ NOTE", "GOTO/1\\,2", "GOTO/(1+2),3", "GOTO/V",
      "GOTO/1,V", "GOTO/1/2", "GOTO/1,2\r", "GOTO/1\r2", std::string("GOTO/1\0", 7) + "2", "GOTO/1#2",
      "FOO/1", "goto/1", "GO1/1", "GOTO_/1", "ABCDEFGHIJK/1", "ABCDEFGHIJKL/1", "/1,2", "TESTIF/7",
      "SKIPIT/1,2", "PPRINT/1,2", "PARTNO/A,B", "X=3", "GOTO=3/1", "$$ COMMENT", "", "#L1 GOTO/4",
      "GOTO/" + std::string(1100, '1'), "GOTO/1," + std::string(60, '0') + "5,6,7,8,9",
  };
  std::mt19937 rng(7);
  std::string text;
  for (int round = 0; round < 3; round++) {
    for (const std::string& l : lines) text += l + (round == 1 ? "\r\n" : "\n");
    for (int i = 0; i < 400; i++) {
      text += "GOTO/" + test_random_decimal(rng) + "," + test_random_decimal(rng) + "," + test_random_decimal(rng);
      text += rng() % 8 == 0 ? "\r\n" : "\n";
      if (rng() % 10 == 0) text += "FEDRAT/IPM," + test_random_decimal(rng) + "\n";
    }
  }
  TestTmpDir dir;
  test_write_file(dir / "lines.apt", text);
  for (int column : {0, 30}) {
    SCOPED_TRACE(column);
    CN* cn = stmt_machine(kApt, "");
    define_variables(cn);
    trait_set_colonne_apt(column);
    std::string whole = dump_file(cn, dir / "lines.apt", true);
    std::string in_place = dump_file(cn, dir / "lines.apt");
    trait_set_colonne_apt(0);
    stmt_release();
    EXPECT_GT(whole.size(), text.size());
    EXPECT_TRUE(whole == in_place);
    if (whole != in_place) {
      size_t k = 0;
      while (k < whole.size() && k < in_place.size() && whole[k] == in_place[k]) k++;
      size_t from = whole.rfind('#', k);
      ADD_FAILURE() << "whole:\n" << whole.substr(from, 400) << "\nin place:\n" << in_place.substr(from, 400);
    }
  }
}

class ActionStore : public ::testing::Test {
 protected:
  CN* cn = nullptr;
  void SetUp() override { cn = stmt_machine(kApt, ""); }
  void TearDown() override { stmt_release(); }
  ACTION* parse(const char* text) {
    ACTION* a = action_stack(0);
    action_parse_text(cn, a, text);
    return a;
  }
};

TEST_F(ActionStore, StackHoldsSevenLevels) {
  action_stack(0);
  for (int i = 1; i <= 6; i++) {
    ACTION* a = action_stack(1);
    ASSERT_EQ(a, &action_pile[i]);
    EXPECT_EQ(a->major, nullptr);
  }
  EXPECT_EQ(action_stack(1), nullptr);
  EXPECT_EQ(action_level(), 6);
  ASSERT_EQ(stmt_errors.size(), 1u);
  EXPECT_EQ(stmt_errors[0].second, " ERROR too many action levels");
  action_pile[5].code = 42;
  EXPECT_EQ(action_stack(-1), &action_pile[5]);
  EXPECT_EQ(action_pile[5].code, 42);   // a pop clears nothing
  for (int i = 0; i < 9; i++) action_stack(-1);
  EXPECT_EQ(action_level(), 0);
}

// A call's argument is the first slot of its name, whatever the slots before
// it share with the name.
TEST_F(ActionStore, CallArgumentsAreTheFirstSlotOfTheirName) {
  ACTION& a = action_sauvees[0];
  const char* names[] = {"VAL", nullptr, "VALUE", "", "VALUE", "IPM", "V"};
  const int n = (int)(sizeof names / sizeof names[0]);
  ASSERT_GE(a.slot_capacity, n);
  ASSERT_GE(a.value_capacity, 3);
  a.slot_count = n;
  for (int i = 0; i < n; i++) {
    ACTIONSLOT& s = a.slots[i];
    s.minor_name = names[i];
    s.present = i != 6;
    s.count = i == 5 ? 100000 : i % 3 + 1;   // past the room: clamped
    for (int k = 0; k < 3; k++) s.values[k] = (float)(10 * i + k);
  }
  action_call_written(false);   // written here as the ARG variables would
  // The search as a plain loop.
  auto slot = [&](const char* name) -> const ACTIONSLOT* {
    if (!name) return nullptr;
    for (int i = 0; i < a.slot_count; i++)
      if (a.slots[i].minor_name && std::strcmp(a.slots[i].minor_name, name) == 0) return &a.slots[i];
    return nullptr;
  };
  for (const char* q : {"VALUE", "VAL", "VALU", "VALUES", "V", "", "IPM", "IP", "NONE", (const char*)nullptr}) {
    std::string what = q ? std::string("\"") + q + "\"" : "null";
    const ACTIONSLOT* s = slot(q);
    int count = s && s->present ? std::clamp(s->count, 0, a.value_capacity) : 0;
    EXPECT_EQ(action_arg_slot(q), s) << what;
    EXPECT_EQ(action_arg_present(q), s && s->present ? 1 : 0) << what;
    EXPECT_EQ(action_arg_count(q), count) << what;
    for (int k = -1; k <= 4; k++)
      EXPECT_EQ(action_arg_value(q, k), k >= 1 && k <= count ? s->values[k - 1] : 0.0f) << what << " " << k;
  }
  EXPECT_EQ(action_arg_slot("VALUE"), &a.slots[2]);
  a.slot_count = 0;
  EXPECT_EQ(action_arg_slot("VALUE"), nullptr);
}

TEST_F(ActionStore, SaveStripsBlanksAndFeedsTheArgVariables) {
  ACTION* a = parse("FEDRAT/IPM,250");
  action_save(a, 0);
  EXPECT_EQ(action_saved(0)->code, MAJOR_FEDRAT);
  EXPECT_EQ(action_arg_present("IPM"), 1);
  EXPECT_EQ(action_arg_present("IPR"), 0);
  EXPECT_EQ(action_arg_count("IPM"), 1);
  EXPECT_EQ(action_arg_value("IPM", 1), 250.0f);
  EXPECT_EQ(action_arg_value("IPM", 2), 0.0f);
  EXPECT_EQ(action_arg_value("IPM", 0), 0.0f);
  EXPECT_EQ(action_arg_count("NOSUCH"), 0);

  int first = 1, second = 0;
  VARIABLE* on = var_lookup(&cn->vars, "ARG1.on", &first, &second);
  VARIABLE* minor = var_lookup(&cn->vars, "ARG1.minor", &first, &second);
  VARIABLE* nval = var_lookup(&cn->vars, "ARG1.nval", &first, &second);
  VARIABLE* val = var_lookup(&cn->vars, "ARG1.val", &first, &second);
  ASSERT_TRUE(on && minor && nval && val);
  EXPECT_EQ(var_get_value(&cn->vars, on, 1), 1.0f);   // IPM is FEDRAT's first relation
  EXPECT_EQ(var_get_value(&cn->vars, minor, 1), (float)MINOR_IPM);
  EXPECT_EQ(var_get_value(&cn->vars, nval, 1), 1.0f);
  EXPECT_EQ(var_get_value(&cn->vars, val, 1), 250.0f);
  EXPECT_EQ(cn->vars.builtin_count, cn->vars.count);

  // A macro writing ARGn.nval never makes a read go past the values.
  var_set_value(nval, 1, 100000.0f, 0);
  EXPECT_EQ(action_arg_count("IPM"), action_saved(0)->value_capacity);
  EXPECT_EQ(action_arg_value("IPM", 100000), 0.0f);
  action_save(action_saved(0), 1);
  EXPECT_EQ(action_saved(1)->slots[0].count, action_saved(1)->value_capacity);

  ACTION* p = parse("PPRINT/HELLO   ");
  EXPECT_STREQ(p->text, "HELLO   ");
  action_save(p, 0);
  EXPECT_STREQ(p->text, "HELLO");
  VARIABLE* arg0 = var_lookup(&cn->vars, "ARG0", &first, &second);
  ASSERT_TRUE(arg0);
  EXPECT_STREQ(var_string_at(arg0, 1), "HELLO");
}

// A word with fewer relations than the previous call's: its macro sees no
// trace of that call past its own slots and values.
TEST_F(ActionStore, ArgSlotsPastTheSavedCallReadEmpty) {
  action_save(parse("FEDRAT/IPR,5"), 0);   // slot 2 of FEDRAT
  ASSERT_EQ(action_saved(0)->slots[1].present, 1);
  action_save(parse("GOTO/1,2,3,4"), 0);
  action_save(parse("GOTO/7"), 0);
  int first = 1, second = 0;
  VARIABLE* on2 = var_lookup(&cn->vars, "ARG2.on", &first, &second);
  VARIABLE* minor2 = var_lookup(&cn->vars, "ARG2.minor", &first, &second);
  VARIABLE* nval2 = var_lookup(&cn->vars, "ARG2.nval", &first, &second);
  VARIABLE* val2 = var_lookup(&cn->vars, "ARG2.val", &first, &second);
  VARIABLE* val1 = var_lookup(&cn->vars, "ARG1.val", &first, &second);
  ASSERT_TRUE(on2 && minor2 && nval2 && val2 && val1);
  EXPECT_EQ(var_get_value(&cn->vars, on2, 1), 0.0f);
  EXPECT_EQ(var_get_value(&cn->vars, minor2, 1), 0.0f);
  EXPECT_EQ(var_get_value(&cn->vars, nval2, 1), 0.0f);
  EXPECT_EQ(var_get_value(&cn->vars, val2, 1), 0.0f);
  EXPECT_EQ(var_get_value(&cn->vars, val1, 1), 7.0f);
  for (int k = 2; k <= 4; k++) EXPECT_EQ(var_get_value(&cn->vars, val1, k), 0.0f) << k;
}

// The calls of nested levels are cleared only as far as the last call saved
// there filled them: after every save each slot and every value of the room
// must equal call 0's, which is cleared whole each time.
TEST_F(ActionStore, NestedCallsHoldWhatAWholeClearingLeaves) {
  const char* calls[] = {"FEDRAT/IPR,5", "GOTO/1,2,3,4", "GOTO/7", "FEDRAT/IPM,250", "GOTO/1,2,3,4,5,6",
                         "PPRINT/HELLO", "GOTO/8,9", "FEDRAT/IPR,5", "GOTO/3"};
  for (int level : {2, 8}) {
    for (const char* call : calls) {
      SCOPED_TRACE(std::string(call) + " at level " + std::to_string(level));
      ACTION* a = parse(call);
      action_save(a, 0);
      action_save(a, level);
      const ACTION* whole = action_saved(0);
      const ACTION* nested = action_saved(level);
      ASSERT_EQ(nested->slot_capacity, whole->slot_capacity);
      ASSERT_EQ(nested->value_capacity, whole->value_capacity);
      EXPECT_EQ(nested->code, whole->code);
      EXPECT_STREQ(nested->text, whole->text);
      EXPECT_EQ(nested->slot_count, whole->slot_count);
      for (int32_t k = 0; k < whole->slot_capacity; k++) {
        const ACTIONSLOT& w = whole->slots[k];
        const ACTIONSLOT& n = nested->slots[k];
        EXPECT_EQ(n.minor_code, w.minor_code) << k;
        EXPECT_EQ(n.minor_name, w.minor_name) << k;
        EXPECT_EQ(n.present, w.present) << k;
        EXPECT_EQ(n.count, w.count) << k;
        EXPECT_EQ(n.maximum, w.maximum) << k;
        for (int32_t v = 0; v < whole->value_capacity; v++) EXPECT_EQ(n.values[v], w.values[v]) << k << " " << v;
      }
    }
  }
}

// A macro's open saves its call into call 0 and into its level's call in one
// pass: both must hold exactly what the two saves in turn leave, whatever
// the calls before left (more slots, more values, a text with blanks, an
// empty statement), and at the edges (level 0, a level past the room, the
// call being call 0 itself) it is the two saves.
TEST_F(ActionStore, SavingACallAtOnceEqualsTheTwoSaves) {
  const char* calls[] = {"FEDRAT/IPR,5", "GOTO/1,2,3,4", "GOTO/7",     "FEDRAT/IPM,250", "GOTO/1,2,3,4,5,6",
                         "PPRINT/HELLO   ", "GOTO/8,9", "FEDRAT/IPR,5", "",            "GOTO/3"};
  struct Image {
    int32_t code, slot_count;
    std::string text;
    std::vector<int32_t> heads;
    std::vector<float> values;
  };
  auto image = [](const ACTION* a) {
    Image im{a->code, a->slot_count, a->text, {}, {}};
    for (int32_t k = 0; k < a->slot_capacity; k++) {
      const ACTIONSLOT& s = a->slots[k];
      im.heads.insert(im.heads.end(), {s.minor_code, s.present, s.count, s.maximum, s.minor_name ? 1 : 0});
      im.values.insert(im.values.end(), s.values, s.values + a->value_capacity);
    }
    return im;
  };
  auto same = [](const Image& a, const Image& b) {
    return a.code == b.code && a.slot_count == b.slot_count && a.text == b.text && a.heads == b.heads &&
           a.values == b.values;
  };
  for (int level : {1, 3, 8}) {
    for (const char* call : calls) {
      SCOPED_TRACE(std::string("'") + call + "' at level " + std::to_string(level));
      // Saved at once over what the last call left; then call 0 saved again
      // alone, which clears it whole whatever lay there: both calls must
      // equal that.
      ACTION* a = parse(call);
      // The ARG variables may have written anywhere in call 0 meanwhile (an
      // empty statement saves nothing: what lies there stays).
      ACTION* zero = action_saved(0);
      for (int32_t k = 0; a->major && k < zero->slot_capacity; k++) {
        zero->slots[k].count = 7 + k;
        zero->slots[k].present = 1;
        for (int32_t v = 0; v < zero->value_capacity; v++) zero->slots[k].values[v] = 50.0f + (float)v;
      }
      action_call_written(false);
      action_save_call(a, level);
      Image whole = image(action_saved(0)), nested = image(action_saved(level));
      std::string text = a->text;
      a = parse(call);
      action_save(a, 0);
      EXPECT_TRUE(same(image(action_saved(0)), whole));
      EXPECT_TRUE(same(nested, whole));
      EXPECT_EQ(text, std::string(a->text));   // the blanks cut from the source as one save does
    }
  }
  // The edges fall back to the two saves.
  ACTION* a = parse("GOTO/4,5");
  action_save_call(a, 0);
  EXPECT_EQ(action_saved(0)->slots[0].count, 2);
  action_save_call(parse("GOTO/6"), 9);
  EXPECT_EQ(action_saved(0)->slots[0].count, 1);
  EXPECT_EQ(action_saved(0)->slots[0].values[1], 0.0f);
  action_save_call(action_saved(0), 2);
  EXPECT_TRUE(same(image(action_saved(2)), image(action_saved(0))));
  action_save_call(nullptr, 2);
}

// Call 0 and the stack's level 0 are written by others too (the ARG aliases,
// the parser): a save into them leaves nothing of what lay anywhere in the
// room, whatever the counts said.
TEST_F(ActionStore, SavesIntoCallZeroAndTheStackClearTheWholeRoom) {
  for (int target : {0, -1}) {
    SCOPED_TRACE(target);
    action_save(parse("GOTO/1,2,3,4"), 0);
    ACTION* dst = target == 0 ? action_saved(0) : &action_pile[0];
    for (int32_t k = 0; k < dst->slot_capacity; k++)
      for (int32_t v = 0; v < dst->value_capacity; v++) dst->slots[k].values[v] = 99.0f + (float)(k * 100 + v);
    if (target == 0) action_call_written(false);
    ACTION source;
    action_alloc_slots(&source, dst->slot_capacity, dst->value_capacity);
    action_parse_text(cn, &source, "GOTO/7,8");
    action_save(&source, target);
    ASSERT_EQ(dst->slot_count, source.slot_count);
    for (int32_t k = 0; k < dst->slot_capacity; k++)
      for (int32_t v = 0; v < dst->value_capacity; v++) {
        float want = k == 0 && v < 2 ? 7.0f + (float)v : 0.0f;
        EXPECT_EQ(dst->slots[k].values[v], want) << k << " " << v;
      }
    EXPECT_EQ(dst->slots[0].count, 2);
    action_free_slots(&source);
  }
}

TEST_F(ActionStore, SavingAnEmptyStatementCopiesOnlyItsCode) {
  action_save(parse("GOTO/1,2,3"), 3);
  ACTION empty;
  action_save(&empty, 3);
  EXPECT_EQ(action_saved(3)->code, 0);
  action_save(nullptr, 3);
  EXPECT_EQ(action_saved(9), nullptr);
}

TEST_F(ActionStore, GrowingTheSlotsKeepsContentsAndArgAliases) {
  ACTION* a = parse("GOTO/4,5,6");
  action_save(a, 0);
  int32_t before_slots = action_saved(0)->slot_capacity;
  action_store_alloc(before_slots + 5, action_saved(0)->value_capacity + 20);
  EXPECT_EQ(action_saved(0)->slot_capacity, before_slots + 5);
  EXPECT_EQ(action_arg_value("VALUE", 3), 6.0f);
  int first = 1, second = 0;
  VARIABLE* val = var_lookup(&cn->vars, "ARG1.val", &first, &second);
  ASSERT_TRUE(val);
  EXPECT_EQ(var_get_value(&cn->vars, val, 2), 5.0f);   // re-aliased to the moved values
  action_save(parse("GOTO/7"), 0);
  EXPECT_EQ(var_get_value(&cn->vars, val, 1), 7.0f);
  // A smaller machine never shrinks the room.
  action_store_alloc(1, 1);
  EXPECT_EQ(action_saved(0)->slot_capacity, before_slots + 5);
}

TEST_F(ActionStore, StatementSurvivesANestedRunThatResetsTheStack) {
  ACTION* a = parse("GOTO/1,2");
  ACTIONSLOT* cur = action_find_slot(a, MINOR_VALUE);
  ACTION* e = action_stack(1);
  std::snprintf(e->text, sizeof e->text, "VARTMP1");
  action_guard_begin();
  // What a macro run from inside an expression does to the stack.
  ACTION* other = action_stack(0);
  action_parse_text(cn, other, "FEDRAT/IPM,9");
  action_stack(1);
  action_guard_end();
  EXPECT_EQ(action_level(), 1);
  EXPECT_STREQ(action_pile[1].text, "VARTMP1");
  ASSERT_EQ(action_pile[0].major->code, MAJOR_GOTO);
  EXPECT_EQ(action_find_slot(&action_pile[0], MINOR_VALUE), cur);
  action_add_value(cn, a, cur, 3.0f);
  EXPECT_EQ(cur->count, 3);
  EXPECT_EQ(cur->values[1], 2.0f);
  action_stack(-1);
}

// Guards nest: each puts back the stack as its first reset found it, and a
// guard opened after others were closed starts with nothing saved.
TEST_F(ActionStore, NestedGuardsEachPutBackTheirOwnStack) {
  for (int round = 0; round < 3; round++) {
    parse("GOTO/1,2");
    action_guard_begin();
    action_parse_text(cn, action_stack(0), "FEDRAT/IPM,9");
    action_guard_begin();
    action_parse_text(cn, action_stack(0), "GOTO/5");
    action_guard_end();
    ASSERT_EQ(action_pile[0].major->code, MAJOR_FEDRAT) << round;
    EXPECT_EQ(action_find_slot(&action_pile[0], MINOR_IPM)->values[0], 9.0f) << round;
    action_guard_end();
    ASSERT_EQ(action_pile[0].major->code, MAJOR_GOTO) << round;
    EXPECT_EQ(action_find_slot(&action_pile[0], MINOR_VALUE)->count, 2) << round;
    // A guard whose run resets nothing puts nothing back.
    action_guard_begin();
    action_parse_text(cn, &action_pile[0], "FEDRAT/IPM,4");
    action_guard_end();
    EXPECT_EQ(action_pile[0].major->code, MAJOR_FEDRAT) << round;
  }
}

TEST_F(ActionStore, ExpressionsAreEvaluatedIntoTemporaryVariables) {
  var_tmp_name(0);
  VARIABLE* v = var_new_value(&cn->vars, "V", nullptr, nullptr, 2);
  var_set_value(v, 2, 8.0f, 0);
  ACTION* a = parse("GOTO/(2*3),(V[2]),1");
  ASSERT_EQ(a->major->code, MAJOR_GOTO);
  ACTIONSLOT* s = action_find_slot(a, MINOR_VALUE);
  ASSERT_TRUE(s);
  ASSERT_EQ(s->count, 3);
  EXPECT_EQ(s->values[0], 6.0f);
  EXPECT_EQ(s->values[1], 8.0f);
  EXPECT_EQ(s->values[2], 1.0f);
  EXPECT_TRUE(stmt_errors.empty());
  EXPECT_EQ(action_level(), 0);
  EXPECT_GE(var_find_in(&cn->vars, "VARTMP1", nullptr, nullptr), 0);
}

TEST_F(ActionStore, SlotLookups) {
  ACTION* a = parse("FEDRAT/IPR,3");
  EXPECT_EQ(action_major_code(a), MAJOR_FEDRAT);
  EXPECT_NE(action_major_flags(a), 0u);
  EXPECT_EQ(action_find_slot(a, MINOR_IPM), nullptr);
  EXPECT_TRUE(action_has_minor(a, MINOR_IPM));
  ASSERT_TRUE(action_find_slot(a, MINOR_IPR));
  EXPECT_EQ(action_find_slot(a, MINOR_IPR)->values[0], 3.0f);
  ACTION empty;
  EXPECT_EQ(action_major_code(&empty), 0);
  EXPECT_EQ(action_major_flags(&empty), 0u);
  EXPECT_FALSE(action_has_minor(&empty, MINOR_VALUE));
}

// The one-pass reset lays out what the reset does and finds the slot that
// action_minor_slot finds after it, for every major of the grammar and none.
TEST_F(ActionStore, ResettingSlotsFindsTheValueSlotAsALookupAfterIt) {
  std::vector<MAJOR*> majors{nullptr};
  for (MAJOR& m : cn->majors) majors.push_back(&m);
  ACTION* one = &action_pile[1];
  ACTION* two = &action_pile[2];
  for (MAJOR* m : majors) {
    SCOPED_TRACE(m ? m->name : "(none)");
    one->major = two->major = m;
    one->slot_count = two->slot_count = 7;
    action_reset_slots(one);
    ACTIONSLOT* looked = action_minor_slot(one, ACTION_MINOR_VALUE);
    ACTIONSLOT* found = action_reset_slots_value(two);
    ASSERT_EQ(two->slot_count, one->slot_count);
    EXPECT_EQ(found ? found - two->slots : -1, looked ? looked - one->slots : -1);
    for (int32_t i = 0; i < one->slot_count; i++) {
      EXPECT_EQ(two->slots[i].minor_code, one->slots[i].minor_code);
      EXPECT_EQ(two->slots[i].minor_name, one->slots[i].minor_name);
      EXPECT_EQ(two->slots[i].maximum, one->slots[i].maximum);
      EXPECT_EQ(two->slots[i].present, 0);
      EXPECT_EQ(two->slots[i].count, 0);
    }
  }
}

TEST_F(ActionStore, NumbersReadAsTheScannerReadsThem) {
  // Each text as the value of a GOTO: the same bits as util_scan_float of
  // the text without its blanks, or no value and an error where it reads none.
  std::vector<std::string> texts = {"0", "-0", "+5", "5.", ".5", "-.5", "0.1", "0.25", "-1.5", "16777216", "16777217",
                                    "123456789", "0.0000000001", "0.00000000001", "1e3", "-2.5E-2", "1.5.2", " 7 ",
                                    "1 2", "\t3", "-", ".", "+-1", "340282350000000000000000000000000000000"};
  std::mt19937 rng(15);
  for (int i = 0; i < 20000; i++) texts.push_back(test_random_decimal(rng));
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    stmt_errors.clear();
    ACTION* a = parse(("GOTO/" + t).c_str());
    std::string plain;
    for (char c : t)
      if (c != ' ') plain += c;
    float want = 0;
    ACTIONSLOT* s = action_find_slot(a, MINOR_VALUE);
    if (util_scan_float(plain.c_str(), &want)) {
      ASSERT_TRUE(s && s->count == 1);
      EXPECT_EQ(std::memcmp(&s->values[0], &want, sizeof want), 0) << s->values[0] << " " << want;
      EXPECT_TRUE(stmt_errors.empty());
    } else {
      EXPECT_TRUE(!s || s->count == 0);
      EXPECT_EQ(stmt_errors.size(), 1u);
    }
  }
}

std::string action_trace(ACTION* a);

// Everything a parse leaves in the statement, and the messages it raised.
std::string parse_trace(CN* cn, const char* text, bool general) {
  stmt_errors.clear();
  ACTION* a = action_stack(0);
  std::strcpy(a->text, "stale");
  std::strcpy(a->args, "stale");
  if (general) action_parse_general(cn, a, text);
  else action_parse_text(cn, a, text);
  return action_trace(a);
}

// The same parse as the APT reader makes it: the text in a statement's
// buffer (what lies past its end is garbage), the word's end told.
std::string word_trace(CN* cn, const std::string& text, size_t word) {
  stmt_errors.clear();
  char buffer[ACTION_TEXT_SIZE];
  std::memset(buffer, '7', sizeof buffer);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  ACTION* a = action_stack(0);
  std::strcpy(a->text, "stale");
  std::strcpy(a->args, "stale");
  if (!action_parse_plain_word(cn, a, buffer, word)) action_parse_general(cn, a, buffer);
  return action_trace(a);
}

std::string action_trace(ACTION* a) {
  std::string out = dump_action(a) + " code " + std::to_string(action_major_code(a)) + " slots " +
                    std::to_string(a->slot_count) + " unread " + std::to_string(a->unread) + "\n";
  for (int32_t i = 0; i < a->slot_count; i++) {
    const ACTIONSLOT& s = a->slots[i];
    out += "  " + std::to_string(s.minor_code) + " max " + std::to_string(s.maximum) + " present " +
           std::to_string(s.present) + " count " + std::to_string(s.count);
    for (int32_t k = 0; k < s.count; k++) {
      uint32_t bits;
      std::memcpy(&bits, &s.values[k], sizeof bits);
      out += " " + std::to_string(bits);
    }
    out += "\n";
  }
  for (const auto& e : stmt_errors) out += "  error: " + e.second + "\n";
  return out;
}

// The one-pass reading of "WORD/n,MINOR,n,..." beside the general parser: the
// same statement, slots, value bits and messages for every text, and the one
// pass takes just the texts it is meant for.
TEST_F(ActionStore, PlainStatementsParseAsTheGeneralParserParsesThem) {
  std::string many_values = "GOTO/1";
  for (int i = 2; i <= 40; i++) many_values += "," + std::to_string(i);
  std::string long_zeros = "GOTO/" + std::string(1100, '0') + "1";
  const struct {
    std::string text;
    bool plain;
  } cases[] = {
      {"GOTO/1,2,3", true},
      {"GOTO/1.5,-2.25,+.5,5.,-0", true},
      {"GOTO/0.0000000001,16777216", true},
      {"GOTO/1,2,3,", true},             // a last comma ends nothing
      {"GOTO/", true},                   // no values
      {"GOTO/1,2,3,4,5,6,7,8,9,10", true},   // one value too many: 2.26
      {"TESTIF/7", true},
      {"FEDRAT/10", true},               // a major without VALUE drops its numbers
      {many_values, false},              // more numbers than the one pass holds
      {long_zeros, false},               // past the args' room: cut by the general parser
      {"GOTO/1,,2", false},
      {"GOTO/,1", false},
      {"GOTO/1 ,2", false},
      {"GOTO/ 1", false},
      {"GOTO /1", false},
      {" GOTO/1", false},
      {"GOTO/1e3", false},
      {"GOTO/1.5.2", false},
      {"GOTO/-", false},
      {"GOTO/.", false},
      {"GOTO/+-1", false},
      {"GOTO/16777217", false},
      {"GOTO/0.00000000001", false},
      {"GOTO/(1+2),3", false},
      {"GOTO/V", false},
      {"GOTO/1,V", false},
      {"GOTO/1/2", false},
      {"FEDRAT/IPM,100", true},
      {"FEDRAT/IPM,10,IPM,20", true},    // a minor twice: 2.27
      {"FEDRAT/SLOW,5", true},
      {"FEDRAT/10,IPM", true},
      {"GOTO/1,IPM,2", true},            // a minor GOTO does not take: 2.29
      {"FEDRAT/IPM5", false},            // no such minor: a variable's name
      {"FEDRAT/IPM 100", false},
      {"FEDRAT/IPM,BADMIN,1", false},
      {"FEDRAT/ABCDEFGHIJKLM", false},
      {"FEDRAT", false},
      {"FOO/1", false},                  // no such major: 2.18
      {"GOTOX/1", false},
      {"GO/1", false},
      {"ABCDEFGHIJKL/1", false},         // longer than a word
      {"ABCDEFGHIJK/1", false},
      {"/1,2", false},
      {"SKIPIT/1,2", false},             // IGNORE
      {"PPRINT/1,2", false},             // text argument
      {"X=3", false},
      {"GOTO=3/1", false},
      {"", false},
  };
  for (int round = 0; round < 2; round++)   // the second round finds the words memoised
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      std::string general = parse_trace(cn, c.text.c_str(), true);
      EXPECT_EQ(parse_trace(cn, c.text.c_str(), false), general);
      // The reader tells the word's end of a text that fits its buffer and
      // has no blank or "=" before its first "/".
      size_t word = c.text.find('/');
      if (c.text.size() < (size_t)ACTION_TEXT_SIZE && word != std::string::npos &&
          c.text.find_first_of(" =") > word) {
        EXPECT_EQ(word_trace(cn, c.text, word), general);
      }
      ACTION* a = action_stack(0);
      std::strcpy(a->text, "stale");
      std::strcpy(a->args, "stale");
      EXPECT_EQ(action_parse_plain(cn, a, c.text.c_str()), c.plain);
      if (!c.plain) {
        EXPECT_STREQ(a->text, "stale");   // declined: untouched
        EXPECT_STREQ(a->args, "stale");
      }
    }
}

// The memoised words follow the table: a major added, a major's flags
// changed, a name that holds a "/", a minor added.
TEST_F(ActionStore, PlainStatementsFollowTheGrammarAsItChanges) {
  EXPECT_EQ(parse("FOO/1")->major, nullptr);
  gram_add_major(cn, 20900, "FOO", 0x4);
  ACTION* a = parse("FOO/1");
  ASSERT_TRUE(a->major);
  EXPECT_STREQ(a->major->name, "FOO");
  EXPECT_TRUE(action_parse_plain(cn, a, "FOO/1"));
  // TESTIF made IGNORE: its statements are dropped.
  EXPECT_EQ(parse("TESTIF/1")->major->code, 20001);
  gram_add_relation(cn, 20001, MINOR_IGNORE, 0);
  EXPECT_EQ(parse("TESTIF/1")->major, nullptr);
  // A name with a "/" in it: the prefix search may go past the word.
  EXPECT_TRUE(action_parse_plain(cn, action_stack(0), "GOTO/9,1"));
  gram_add_major(cn, 20901, "GOTO/9", 0x2);
  for (const char* text : {"GOTO/1,2", "GOTO/9,1"}) {   // the word GOTO known first
    SCOPED_TRACE(text);
    std::string general = parse_trace(cn, text, true);
    EXPECT_EQ(parse_trace(cn, text, false), general);
  }
  EXPECT_FALSE(action_parse_plain(cn, action_stack(0), "GOTO/9,1"));
  EXPECT_STREQ(parse("GOTO/9,1")->text, ",1");   // GOTO/9 takes its text argument
  // A minor added: the name that was a variable's is the minor's.
  EXPECT_FALSE(action_parse_plain(cn, action_stack(0), "FEDRAT/NEWMIN,1"));
  gram_add_minor(cn, 20950, "NEWMIN");
  EXPECT_TRUE(action_parse_plain(cn, action_stack(0), "FEDRAT/NEWMIN,1"));
}

}  // namespace

// A macro writes its ARG variables between the saves of its calls: values
// past the count, the count, slots past the call's. Each save over them must
// leave what a save into a room cleared whole (the stack's level 0) leaves,
// in call 0 and in the nested level's call, whichever way the call is saved.
TEST_F(ActionStore, SavesOverArgWritesLeaveWhatAWholeClearLeaves) {
  const char* calls[] = {"GOTO/1,2,3,4,5,6", "GOTO/7", "FEDRAT/IPM,250", "GOTO/8,9",
                         "FEDRAT/IPR,5",     "GOTO/3", "PPRINT/HELLO",   "GOTO/1,2,3"};
  struct Image {
    int32_t code, slot_count;
    std::string text;
    std::vector<int32_t> heads;
    std::vector<const char*> names;
    std::vector<float> values;
    bool operator==(const Image&) const = default;
  };
  auto image = [](const ACTION* a) {
    Image im{a->code, a->slot_count, a->text, {}, {}, {}};
    for (int32_t k = 0; k < a->slot_capacity; k++) {
      const ACTIONSLOT& s = a->slots[k];
      im.heads.insert(im.heads.end(), {s.minor_code, s.present, s.count, s.maximum});
      im.names.push_back(s.minor_name);
      im.values.insert(im.values.end(), s.values, s.values + a->value_capacity);
    }
    return im;
  };
  const ACTION* zero = action_saved(0);
  ASSERT_GE(zero->slot_capacity, 5);
  ASSERT_GE(zero->value_capacity, 6);
  ASSERT_EQ(action_pile[0].slot_capacity, zero->slot_capacity);
  ASSERT_EQ(action_pile[0].value_capacity, zero->value_capacity);
  int first = 1, second = 0;
  auto arg = [&](int n, const char* field) {
    std::string name = "ARG" + std::to_string(n) + "." + field;
    VARIABLE* v = var_lookup(&cn->vars, name.c_str(), &first, &second);
    EXPECT_NE(v, nullptr) << name;
    return v;
  };
  ACTION src;
  action_alloc_slots(&src, zero->slot_capacity, zero->value_capacity);
  int step = 0;
  for (int level : {2, 5}) {
    for (const char* call : calls) {
      SCOPED_TRACE(std::string(call) + " at level " + std::to_string(level));
      step++;
      // One kind of write at a time, so that none hides another's.
      const int n = step % 3 + 1;
      if (step % 3 == 0) var_set_value(arg(n, "val"), 4, 40.0f + (float)step, 0);
      if (step % 3 == 1) var_set_value(arg(n + 1, "nval"), 1, (float)(step % 4), 0);
      if (step % 3 == 2) {
        var_set_value(arg(n + 2, "on"), 1, 1.0f, 0);
        var_set_value(arg(n + 2, "minor"), 1, 6000.0f, 0);
      }
      action_parse_text(cn, &src, call);
      if (step % 2) {
        action_save_call(&src, level);
      } else {
        action_save(&src, 0);
        action_save(&src, level);
      }
      const Image whole = image(action_saved(0)), nested = image(action_saved(level));
      action_save(&src, -1);
      EXPECT_TRUE(whole == image(&action_pile[0]));
      EXPECT_TRUE(nested == whole);
    }
  }
  action_free_slots(&src);
}

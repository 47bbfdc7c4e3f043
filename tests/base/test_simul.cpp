// Environment records: defaults, environment variables, lookup, selection.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "base/main_settings.h"
#include "base/simul.h"
#include "startup/simul_dirs.h"

namespace {

// Checks how environment records get their field values and how they are listed, selected and
// turned into dialog directories. The fixture unsets the thirteen variables below and empties the
// record list before and after a test, so values from the user's shell or from a previous test
// can't leak in. The tests then set variables first and call simul_add afterwards, because a
// record takes its values at the moment it is added. Lookups by index and name work on the shared
// list that simul_add fills.
const char* const kVars[] = {"TMX_CONTROL", "TMX_GRAMMAR", "TMX_MACRO",   "TMX_MACGEN",
                             "TMX_CLFILE",  "TMX_APT",     "TMX_NCTAPE",  "TMX_OUTIL",
                             "TMX_MACHINE", "TMX_CONFIG",  "TMX_MODEL",   "TMX_MATIERE",
                             "TMX_CLTYPE"};

class Simul : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) unsetenv(v);
    simul_clear_all();
  }
  void TearDown() override {
    for (const char* v : kVars) unsetenv(v);
    simul_clear_all();
  }
};

// DATA has no variable of its own: it is the MACHINE value with "/data" appended, so the default
// "machine" gives "machine/data".
TEST_F(Simul, DefaultsWithNoVariable) {
  SIMUL* s = simul_add("M");
  EXPECT_STREQ(s->name, "M");
  EXPECT_STREQ(s->DATA, "machine/data");
  EXPECT_STREQ(s->CONTROL, "control");
  EXPECT_STREQ(s->GRAMMAR, "grammar");
  EXPECT_STREQ(s->MACRO, "macro");
  EXPECT_STREQ(s->MACGEN, "macgen");
  EXPECT_STREQ(s->CLFILE, "");
  EXPECT_STREQ(s->APT, "");
  EXPECT_STREQ(s->NCTAPE, "nctape");
  EXPECT_STREQ(s->OUTIL, "outil");
  EXPECT_STREQ(s->MACHINE, "machine");
  EXPECT_STREQ(s->CONFIG, "config");
  EXPECT_STREQ(s->MODEL, "model");
  EXPECT_STREQ(s->MATIERE, "matiere");
  EXPECT_STREQ(s->CLTYPE, "");
}

TEST_F(Simul, EveryVariableReplacesItsFieldAndIsReadAnew) {
  for (const char* v : kVars) setenv(v, (std::string("v_") + v).c_str(), 1);
  SIMUL* s = simul_add("A");
  const struct { const char* kw; const char* var; } map[] = {
      {"CONTROL", "TMX_CONTROL"}, {"GRAMMAR", "TMX_GRAMMAR"}, {"MACRO", "TMX_MACRO"},
      {"MACGEN", "TMX_MACGEN"},   {"CLFILE", "TMX_CLFILE"},   {"APT", "TMX_APT"},
      {"NCTAPE", "TMX_NCTAPE"},   {"OUTIL", "TMX_OUTIL"},     {"MACHINE", "TMX_MACHINE"},
      {"CONFIG", "TMX_CONFIG"},   {"MODEL", "TMX_MODEL"},     {"MATIERE", "TMX_MATIERE"},
      {"CLTYPE", "TMX_CLTYPE"},
  };
  for (const auto& m : map) EXPECT_EQ(std::string(simul_field(s, m.kw)), std::string("v_") + m.var);
  EXPECT_STREQ(s->DATA, "v_TMX_MACHINE/data");

  // Changing the variables between two simul_add calls shows that nothing is cached: the new
  // record sees the new values, and an unset variable falls back to its default.
  setenv("TMX_MACHINE", "D:\\m", 1);
  unsetenv("TMX_MACRO");
  setenv("TMX_MACGEN", "G", 1);
  SIMUL* t = simul_add("B");
  EXPECT_STREQ(t->MACHINE, "D:\\m");
  EXPECT_STREQ(t->DATA, "D:\\m/data");
  EXPECT_STREQ(t->MACGEN, "G");
  EXPECT_STREQ(t->MACRO, "macro");
  EXPECT_STREQ(s->MACHINE, "v_TMX_MACHINE");  // the first record keeps its values
}

TEST_F(Simul, OverlongValuesAreRefusedNotCut) {
  // 255 characters is the longest text a field takes, so 256 is the first refused length. For
  // DATA, 252 + 5 for "/data" makes 257, which is refused although MACHINE itself fits.
  const std::string long_value(256, 'p');
  setenv("TMX_OUTIL", long_value.c_str(), 1);
  setenv("TMX_MACHINE", std::string(252, 'm').c_str(), 1);  // fits, "/data" does not
  testing::internal::CaptureStdout();
  SIMUL* s = simul_add(long_value.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(s->OUTIL, "outil");
  EXPECT_STREQ(s->name, "");
  EXPECT_EQ(std::string(s->MACHINE), std::string(252, 'm'));
  // A refused DATA keeps its default, so here it no longer follows the MACHINE value of the same
  // record.
  EXPECT_STREQ(s->DATA, "machine/data");
  EXPECT_NE(out.find("TMX_OUTIL"), std::string::npos);
  EXPECT_NE(out.find("TMX_MACHINE"), std::string::npos);
  char field[SIMUL_FIELD_SIZE] = "kept";
  EXPECT_EQ(simul_set_field(field, long_value.c_str()), 0);
  EXPECT_STREQ(field, "kept");
  EXPECT_EQ(simul_set_field(field, std::string(255, 'a').c_str()), 1);
}

TEST_F(Simul, GetFindAndSelection) {
  EXPECT_EQ(simul_get(0), nullptr);
  SIMUL* a = simul_add("M");
  SIMUL* b = simul_add("N");
  SIMUL* c = simul_add("M");
  for (int i = 0; i < 200; i++) simul_add("more");  // growing never moves a record
  EXPECT_EQ(simul_get(0), a);
  EXPECT_EQ(simul_get(2), c);
  EXPECT_EQ(simul_count(), 203);
  EXPECT_EQ(simul_find("M"), 0);
  EXPECT_EQ(simul_find("N"), 1);
  EXPECT_EQ(simul_find("m"), -1);

  EXPECT_EQ(simul_set_current(1), 1);
  EXPECT_EQ(simul_current(), 1);
  // The list holds 3 + 200 = 203 records, indexes 0 to 202. An index outside that range yields the
  // currently selected record, here b, not null; null is the answer for the empty list above.
  for (int i : {-1, 203, 1000}) EXPECT_EQ(simul_get(i), b);
  // A refused selection returns 0 and leaves the earlier choice in force.
  EXPECT_EQ(simul_set_current(203), 0);
  EXPECT_EQ(simul_set_current(-1), 0);
  EXPECT_EQ(simul_current(), 1);
}

TEST_F(Simul, StartIndexOutsideTheRecordsSelectsRecordZero) {
  simul_add("A");
  simul_add("B");
  EXPECT_EQ(simul_start_index(1), 1);
  for (int bad : {2, 12, INT_MAX, -1}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(simul_start_index(bad), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("environment " + std::to_string(bad)), std::string::npos) << out;
  }
}

TEST_F(Simul, FileDialogDirectories) {
  // The fixture doesn't reset main_root_dir, so this test sets it again at its end.
  std::snprintf(main_root_dir, sizeof main_root_dir, "C:\\cn\\");
  SIMUL* s = simul_add("A");
  std::snprintf(s->APT, sizeof s->APT, "apt");
  std::snprintf(s->NCTAPE, sizeof s->NCTAPE, "/abs/nc");
  simul_set_file_dirs(s);
  EXPECT_STREQ(simul_apt_dir, "C:\\cn\\apt\\");
  EXPECT_STREQ(simul_clfile_dir, "C:\\cn\\\\");  // empty field: the root and one more
  EXPECT_STREQ(simul_nctape_dir, "/abs/nc\\");

  // Root 6 + field 250 + closing backslash 1 = 257 characters: the directory becomes empty instead
  // of keeping the earlier path or a cut one.
  std::snprintf(s->APT, sizeof s->APT, "%s", std::string(250, 'a').c_str());
  testing::internal::CaptureStdout();
  simul_set_file_dirs(s);
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(simul_apt_dir, "");
  std::snprintf(main_root_dir, sizeof main_root_dir, ".\\");
}

}  // namespace

// The parameters dialog: the tolerance threshold, the values taken as
// typed, the refusals (no number, 0 or less), Cancel, and the controller
// tolerance copied into the machine's and programs' states in every case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ecran_options.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/usi_settings.h"
#include "stock/usi_init.h"
#include "tests/ui/machdlg_env.h"
#include "ui/paramdlg.h"

namespace {
using namespace machdlg_test;

struct ParamDlg : MachDlgTest {
  void SetUp() override {
    MachDlgTest::SetUp();
    ecran_pas_lineaire = ecran_pas_angulaire = 5.0f;
    main_tolerance[0] = 0.05f, main_tolerance[1] = 0.5f, main_tolerance[2] = 10.0f;
    usi_tol = 0.1f;
    usi_refresh_dist = 10.0f;
  }
  // The dialog with the texts typed into its fields (null: left) and OK
  // (ok) or Cancel pressed.
  void run(const std::vector<const char*>& typed, bool ok, const char* shot = nullptr) {
    step(msg_text(15, 3), [&] {
      int f = top_form();
      std::vector<int> fields = items_with(f, 0);
      ASSERT_EQ(fields.size(), 7u);
      if (shot) {
        EXPECT_TRUE(golden(f, shot));
      }
      for (size_t i = 0; i < typed.size() && i < fields.size(); i++) {
        if (typed[i]) win_item_set_text(item(f, fields[i]), typed[i]);
      }
      click(f, items_with(f, 1)[ok ? 0 : 1]);
    });
    machdlg_params();
    EXPECT_EQ(plat_test_steps_left(), 0);
  }
};

// A change of a tolerance under 0.0001 is none and does not tick Update.
TEST_F(ParamDlg, ControllerToleranceChangesUnderTheThresholdAreNotChanges) {
  program_in_use();
  const struct {
    const char* typed;
    float value;
    int ticks;
  } cases[] = {{"0.05001", 0.05f, 0}, {"0.0502", 0.0502f, 1}, {"0.05015", 0.0502f, 0}, {"0.0499", 0.0499f, 1}};
  float held = 0.05f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    main_tolerance[0] = held;
    int count = m->update_count;
    run({nullptr, nullptr, nullptr, c.typed}, true);
    EXPECT_EQ(main_tolerance[0], c.value);
    EXPECT_EQ(m->update_count, count + c.ticks);
    held = main_tolerance[0];
  }
}

TEST_F(ParamDlg, OkStoresEachFieldAndTicksOncePerToleranceChanged) {
  program_in_use();
  int count = m->update_count;
  run({"2.5", "3", "0.25", "0.02", "5", "0.2", "0"}, true, "parameters");
  EXPECT_EQ(ecran_pas_lineaire, 2.5f);
  EXPECT_EQ(ecran_pas_angulaire, 3.0f);
  EXPECT_EQ(main_tolerance[1], 0.25f);
  EXPECT_EQ(main_tolerance[0], 0.02f);
  EXPECT_EQ(main_tolerance[2], 5.0f);
  EXPECT_EQ(usi_tol, 0.2f);
  EXPECT_EQ(usi_refresh_dist, 0.0f) << "the distance is taken as typed";
  EXPECT_EQ(m->update_count, count + 4);
  EXPECT_EQ(m->etat.INTOL, 0.02f);
  for (auto& p : m->progs) EXPECT_EQ(p->run.INTOL, 0.02f);
}

// A step or tolerance of 0 or less, or a text that is no number, keeps the
// old value with a beep.
TEST_F(ParamDlg, RefusedValuesKeepTheOldOne) {
  const struct {
    int field;
    const char* typed;
    float* value;
  } cases[] = {{0, "0", &ecran_pas_lineaire}, {0, "-1", &ecran_pas_lineaire}, {1, "abc", &ecran_pas_angulaire},
               {2, "0", &main_tolerance[1]},  {3, "-0.05", &main_tolerance[0]}, {5, "0", &usi_tol},
               {6, "x", &usi_refresh_dist}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
    float old = *c.value;
    int beeps = plat_test_beeps();
    std::vector<const char*> typed(7, nullptr);
    typed[(size_t)c.field] = c.typed;
    run(typed, true);
    EXPECT_EQ(*c.value, old);
    EXPECT_GT(plat_test_beeps(), beeps);
  }
}

TEST_F(ParamDlg, CancelKeepsEveryValueButStillCopiesTheControllerTolerance) {
  PROG* p = program_in_use();
  m->etat.INTOL = p->run.INTOL = 9.0f;
  int count = m->update_count;
  run({"1", "1", "1", "1", "1", "1", "1"}, false);
  EXPECT_EQ(ecran_pas_lineaire, 5.0f);
  EXPECT_EQ(main_tolerance[0], 0.05f);
  EXPECT_EQ(usi_refresh_dist, 10.0f);
  EXPECT_EQ(m->update_count, count);
  EXPECT_EQ(m->etat.INTOL, 0.05f);
  EXPECT_EQ(p->run.INTOL, 0.05f);
}

TEST_F(ParamDlg, EveryEnteredNumberIsShownNormalised) {
  step(msg_text(15, 3), [&] {
    int f = top_form();
    int first = items_with(f, 0)[0];
    EXPECT_STREQ(item(f, first)->value, "  5.000");
    enter(f, first, "2");
    EXPECT_STREQ(item(f, first)->value, "  2.000");
    enter(f, first, "abc");
    EXPECT_STREQ(item(f, first)->value, "abc") << "no number: left for OK to refuse";
    click(f, items_with(f, 1)[1]);
  });
  machdlg_params();
  EXPECT_EQ(plat_test_steps_left(), 0);
}

}  // namespace

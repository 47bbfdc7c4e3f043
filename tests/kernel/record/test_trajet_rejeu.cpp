// Moving to a link with the state: the replay brings the channel to the
// state that processing reached there, for every statement, forwards and
// backwards.
#include <gtest/gtest.h>

#include <vector>

#include "view/ecran_view.h"
#include "kernel/record/trajet_rejeu.h"
#include "tests/kernel/test_motion_env.h"
#include "kernel/record/ui_list.h"
#include "ui/ui_main.h"

namespace {

using ReplayTest = MotionEnv;

TEST_F(ReplayTest, GoingToEveryStatementWithTheStateGivesItsState) {
  ecran_opt_dynamique = 1;
  run("FEDRAT/IPM,100\nGOTO/1,2,3\nGOTO/4,5,6\nFEDRAT/IPM,250\nGOTO/7,8,9\nGOTO/10,11,12\n");
  ASSERT_TRUE(errors().empty());
  struct Want { float upm, x, y, z; };
  // Before the first move the tool stands where the start state has it.
  const float* s = cn->progs[0]->start.pts;
  const Want want[] = {{100, s[0], s[1], s[2]}, {100, 1, 2, 3}, {100, 4, 5, 6}, {250, 4, 5, 6}, {250, 7, 8, 9},
                       {250, 10, 11, 12}};
  TRAJET* t = trajet();
  std::vector<int> statements;
  for (int i = 0; i < (int)t->links.size(); i++)
    if (t->links[i].level == 0) statements.push_back(i);
  ASSERT_EQ(statements.size(), 6u);
  std::vector<int> order;
  for (int k = 0; k < 6; k++) order.push_back(k);
  for (int k = 4; k >= 0; k--) order.push_back(k);
  for (int k : order) {
    SCOPED_TRACE(k);
    // The end of the statement: its last link, macro lines included.
    int end = k + 1 < 6 ? statements[k + 1] - 1 : (int)t->links.size() - 1;
    ui_goto(0, -1, end, 1);
    EXPECT_EQ(t->current_link, end);
    EXPECT_EQ(ui_mode(-1), 0);
    const ETAT* e = etat();
    EXPECT_FLOAT_EQ(e->FEDRAT.upm, want[k].upm);
    EXPECT_FLOAT_EQ(e->pts[0], want[k].x);
    EXPECT_FLOAT_EQ(e->pts[1], want[k].y);
    EXPECT_FLOAT_EQ(e->pts[2], want[k].z);
  }
  ecran_opt_dynamique = 0;
}

}  // namespace

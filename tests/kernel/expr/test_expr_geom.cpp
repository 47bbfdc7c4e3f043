/*
 * Tests how definitions such as POINT/1,2,3 or PLANE/A,B,Q turn into typed variables. A helper
 * puts target and right side into the action stack and runs the assignment; the tests then read
 * the variable's raw floats back and compare the messages. Definitions can refer to variables made
 * by earlier ones, so the order of calls within a test matters.
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/expr/expr_assign.h"
#include "tests/kernel/test_var_env.h"

using Msgs = std::vector<std::string>;

class GeomTest : public VarEnv {
 protected:
  // A level other than 0 afterwards means the assignment left something on the action stack that
  // the next definition would inherit. EXPECT is used because ASSERT returns without a value and
  // so does not compile in a function that returns one.
  VARIABLE* define(const char* target, const char* rhs) {
    ACTION* a = action_stack(0);
    std::snprintf(a->text, sizeof a->text, "%s", target);
    std::snprintf(a->args, sizeof a->args, "%s", rhs);
    VARIABLE* v = expr_assign(a, 1);
    EXPECT_EQ(action_level(), 0) << rhs;
    return v;
  }
  // A matrix keeps its numbers inside a VARVALUE block, while the other kinds tested here point
  // straight at their floats. The count n is not checked, so it must not exceed what the kind
  // stores.
  std::vector<float> floats(const char* name, int n) {
    VARIABLE* v = var(name);
    if (!v || !v->value) return {};
    const float* f = v->kind == VAR_MATRIX ? ((VARVALUE*)v->value)->elements : (const float*)v->value;
    return std::vector<float>(f, f + n);
  }
  std::string slot_msg(const char* slot) { return std::string(msg_catalogue_en(5, 29)) + " : " + slot; }
};

// Later rows use P1, P2 and V from earlier ones. An incomplete definition still makes a variable:
// POINT/1,2 gives (1, 2, 0) and a message. A plane's normal is scaled to length 1, so V = (0, 3,
// 4) becomes (0, 0.6, 0.8). Twelve matrix numbers are read in rows of four but stored as the nine
// rotation numbers followed by the fourth column, hence 4, 8, 12 at the end.
TEST_F(GeomTest, Definitions) {
  struct Case {
    const char* target;
    const char* rhs;
    uint32_t kind;
    std::vector<float> values;
    std::vector<std::string> msgs;  // key text first, joined name after " : "
  } cases[] = {
      {"P1", "POINT/1,2,3", VAR_POINT, {1, 2, 3}, {}},
      {"P2", "POINT / 4, 5, 6", VAR_POINT, {4, 5, 6}, {}},
      {"P3", "POINT/1,2", VAR_POINT, {1, 2, 0}, {"29:VALUE"}},
      {"V", "VECTOR/0,3,4", VAR_VECTOR, {0, 3, 4}, {}},
      {"L1", "LINE/P1,P2", VAR_LINE, {1, 2, 3, 4, 5, 6}, {}},
      {"L3", "LINE/1,2,3", VAR_LINE, {1, 2, 3, 0, 0, 0}, {"23:L3"}},
      {"L4", "LINE/1,2,3,4,5,6", VAR_LINE, {1, 2, 3, 4, 5, 6}, {}},
      {"C1", "CIRCLE/CENTER,1,2,0,RADIUS,5", VAR_CIRCLE, {1, 2, 0, 0, 0, 1, 5}, {}},
      {"C2", "CIRCLE/7,8,9,2.5", VAR_CIRCLE, {7, 8, 9, 0, 0, 1, 2.5f}, {}},
      {"C3", "CIRCLE/P2,RADIUS,3", VAR_CIRCLE, {4, 5, 6, 0, 0, 1, 3}, {}},
      {"C4", "CIRCLE/CENTER,1,2,3", VAR_CIRCLE, {1, 2, 3, 0, 0, 1, 0}, {"24:C4"}},
      {"Y1", "CYLNDR/1,2,3,0,0,2,5", VAR_CYLNDR, {1, 2, 3, 0, 0, 1, 5}, {}},
      {"Y2", "CYLNDR/1,2,3", VAR_CYLNDR, {1, 2, 3, 0, 0, 1, 0}, {"29:VALUE"}},
      {"PL1", "PLANE/P1,V", VAR_PLANE, {1, 2, 3, 0, 0.6f, 0.8f}, {}},
      {"PL2", "PLANE/P1", VAR_PLANE, {1, 2, 3, 0, 0, 0}, {"33:PL2"}},
      {"M1", "MATRIX/XYROT,90", VAR_MATRIX, {}, {}},
      {"M2", "MATRIX/XYROT,90,TRANSL,1,2,3", VAR_MATRIX, {}, {"25:M2"}},
      {"M3", "MATRIX/TRANSL,1,2,3", VAR_MATRIX, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, {}},
      {"M4", "MATRIX/1,2,3,4,5,6,7,8,9,10,11,12", VAR_MATRIX, {1, 2, 3, 5, 6, 7, 9, 10, 11, 4, 8, 12}, {}},
  };
  for (const Case& c : cases) {
    VARIABLE* v = define(c.target, c.rhs);
    ASSERT_NE(v, nullptr) << c.rhs;
    EXPECT_EQ(v->kind, c.kind) << c.rhs;
    // Rows without values are the rotations, which are checked with a tolerance further down.
    if (!c.values.empty()) {
      EXPECT_EQ(floats(c.target, (int)c.values.size()), c.values) << c.rhs;
    }
    Msgs expected;
    for (const std::string& m : c.msgs) {
      // The key is cut out as exactly two digits, and the name starts after the colon at position
      // 3.
      int key = std::stoi(m.substr(0, 2));
      expected.push_back(std::string(msg_catalogue_en(5, key)) + " : " + m.substr(3));
    }
    EXPECT_EQ(take_messages(), expected) << c.rhs;
  }

  // Rotations about Z, then X and Y, from degrees.
  std::vector<float> m1 = floats("M1", 12);
  // The angle in radians is rounded to single precision, so its cosine is a tiny number and not 0;
  // hence the comparisons within 1e-6.
  const float c90 = std::cos(90.0f * 0.017453292f), s90 = std::sin(90.0f * 0.017453292f);
  EXPECT_NEAR(m1[0], c90, 1e-6);
  EXPECT_NEAR(m1[1], -s90, 1e-6);
  EXPECT_NEAR(m1[3], s90, 1e-6);
  EXPECT_EQ(m1[8], 1.0f);
  EXPECT_EQ(std::vector<float>(m1.begin() + 9, m1.end()), (std::vector<float>{0, 0, 0}));
  std::vector<float> m2 = floats("M2", 12);
  EXPECT_EQ(std::vector<float>(m2.begin(), m2.begin() + 9), std::vector<float>(m1.begin(), m1.begin() + 9));
  EXPECT_EQ(std::vector<float>(m2.begin() + 9, m2.end()), (std::vector<float>{1, 2, 3}));
  define("M5", "MATRIX/YZROT,90");
  std::vector<float> m5 = floats("M5", 9);
  EXPECT_EQ(m5[0], 1.0f);
  EXPECT_NEAR(m5[5], -1.0f, 1e-6);
  define("M6", "MATRIX/ZXROT,90");
  std::vector<float> m6 = floats("M6", 9);
  EXPECT_EQ(m6[4], 1.0f);
  EXPECT_NEAR(m6[2], 1.0f, 1e-6);
}

// The value slot comes before the POINT slots of LINE, whatever the order of
// the arguments: numbers after a geometric variable go to VALUE.
TEST_F(GeomTest, LineValuesBeforeAPointVariable) {
  define("P1", "POINT/1,2,3");
  VARIABLE* l = define("L2", "LINE/P1,4,5,6");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(floats("L2", 6), (std::vector<float>{4, 5, 6, 1, 2, 3}));
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(GeomTest, PlaneFromTwoPointsAndAPlane) {
  define("A", "POINT/0,0,0");
  define("B", "POINT/1,0,0");
  define("V", "VECTOR/0,0,1");
  define("Q", "PLANE/A,V");
  VARIABLE* p = define("P", "PLANE/A,B,Q");
  ASSERT_NE(p, nullptr);
  // (B - A) x (0, 0, 1) = (0, -1, 0)
  EXPECT_EQ(floats("P", 6), (std::vector<float>{0, 0, 0, 0, -1, 0}));
  EXPECT_TRUE(take_messages().empty());
  // Two points and no normal.
  define("R", "PLANE/A,B");
  // Two points leave the normal open. The variable is still made, with a zero normal, and the
  // message names it.
  EXPECT_EQ(take_messages(), Msgs{var_msg(33, "R")});
  EXPECT_EQ(floats("R", 6), (std::vector<float>{0, 0, 0, 0, 0, 0}));
}

TEST_F(GeomTest, RedefinitionKeepsTheIndexAndSubExpressionsFillSlots) {
  define("P", "POINT/1,2,3");
  int idx = index_of("P");
  define("P", "CIRCLE/CENTER,1,1,1,RADIUS,2");
  // The index has to survive a change of kind, because references can name an entry by its number.
  EXPECT_EQ(index_of("P"), idx);
  EXPECT_EQ(var("P")->kind, VAR_CIRCLE);
  EXPECT_EQ(floats("P", 7), (std::vector<float>{1, 1, 1, 0, 0, 1, 2}));
  // Bracketed sub-expressions are evaluated into VARTMP variables.
  var_tmp_name(0);
  define("Q", "POINT/(1+1),(2*3),3");
  EXPECT_EQ(floats("Q", 3), (std::vector<float>{2, 6, 3}));
  EXPECT_TRUE(take_messages().empty());
}

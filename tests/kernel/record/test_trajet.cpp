// The recorded-program store: source texts, links, records, the emitters'
// thresholds and reports, the listing status and the store's names.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernel/post/post_code.h"
#include "kernel/post/post_format.h"
#include "kernel/lang/vocab.h"
#include "tests/kernel/test_trajet_env.h"
#include "base/ui_colours.h"

namespace {

using Trajet = TrajetEnv;

// Fills one link to TREC_LINK_MAX records and adds one more. The extra record is not refused:
// putrec opens a second link by itself, and record indices run on across the two.
TEST_F(Trajet, AFullLinkGoesOnInASecondLink) {
  ASSERT_EQ(putfile(2, "part.apt"), 0);
  ASSERT_EQ(putlien(2, 321), 0);
  float v[3] = {1, 2, 3};
  // putrec returns the index of the new record in the store, counted from 0.
  for (int i = 0; i < TREC_LINK_MAX; i++) ASSERT_EQ(putrec(TREC_FEED, 0, v), i);
  ASSERT_EQ(t->links.size(), 1u);
  EXPECT_EQ(putrec(TREC_FEED, 0, v), TREC_LINK_MAX);
  ASSERT_EQ(t->links.size(), 2u);
  const TLIEN& a = t->links[0];
  const TLIEN& b = t->links[1];
  EXPECT_EQ(a.record_count, TREC_LINK_MAX);
  // The two links are chained, and -1 ends the chain, so a reader can follow one statement through
  // all its links.
  EXPECT_EQ(trajet_lien_suivant(t, 0), 1);
  EXPECT_EQ(b.record_count, 1);
  EXPECT_EQ(b.first_record, TREC_LINK_MAX);
  // The second link repeats the offset, level and file of the first, because its records come from
  // the same source statement.
  EXPECT_EQ(b.source_offset, 321u);
  EXPECT_EQ(b.level, 2);
  EXPECT_EQ(b.file, 0);
  EXPECT_EQ(trajet_lien_suivant(t, 1), -1);
  EXPECT_EQ(t->current_link, 1);
  // Pins both layouts at 16 bytes: a field that makes a record or link larger fails here.
  EXPECT_EQ(sizeof(TREC), 16u);
  EXPECT_EQ(sizeof(TLIEN), 16u);
}

// putfile returns the index of the text, and a text is found again when kind and name both match,
// upper and lower case told apart. M\GOTO of kind 3 is 0 both times, but kind 2 makes it new, and
// so does m\goto. Texts without a name are never reused, hence 4 and then 5.
TEST_F(Trajet, SourceTextsAreReusedByKindAndName) {
  EXPECT_EQ(putfile(3, "M\\GOTO"), 0);
  EXPECT_EQ(putfile(2, "a.apt"), 1);
  EXPECT_EQ(putfile(3, "M\\GOTO"), 0);
  EXPECT_EQ(putfile(2, "M\\GOTO"), 2);
  EXPECT_EQ(putfile(3, "m\\goto"), 3);
  EXPECT_EQ(putfile(1, nullptr), 4);
  EXPECT_EQ(putfile(1, nullptr), 5);
  EXPECT_EQ(t->files.size(), 6u);
  EXPECT_EQ(t->current_file, 5);
  EXPECT_EQ(trajet_choisir_fichier(1), t->files[1]);
  EXPECT_EQ(t->current_file, 1);
  // An index outside the store gives null and leaves the current text as it was, 1 here.
  EXPECT_EQ(trajet_choisir_fichier(6), nullptr);
  EXPECT_EQ(trajet_choisir_fichier(-1), nullptr);
  EXPECT_EQ(t->current_file, 1);
  // Links and echo lines go to the current text.
  EXPECT_EQ(putlien(0, 0), 0);
  EXPECT_EQ(t->links[0].file, 1);
  EXPECT_EQ(putline("GOTO/1"), 0);
  // putline returns the offset of the line in the text: GOTO/1 takes 6 bytes and its terminator
  // one, so the second line is at 7.
  EXPECT_EQ(putline("GOTO/2"), 7);
  EXPECT_STREQ(tfile_ligne(t->files[1], 1, nullptr), "GOTO/2");
}

TEST_F(Trajet, ASourceTextThatCannotBeHadLinksNothing) {
  putfile(2, "part.apt");
  putlien(0, 0);
  // A link keeps its text in 13 bits: the store takes no more texts.
  while (t->files.size() < (size_t)TRAJET_FILE_MAX) ASSERT_GE(putfile(1, nullptr), 0);
  // A refused text also clears the current one. The links and echo lines that follow are then
  // refused too, instead of going to the text that was current before.
  EXPECT_EQ(putfile(3, "M\\GOTO"), -1);
  EXPECT_EQ(t->current_file, -1);
  EXPECT_EQ(putlien(1, 0), 1);
  EXPECT_EQ(putline("x"), -1);
  EXPECT_EQ(t->links.size(), 1u);
  // The macro's moves stay with the statement that called it.
  float v[3] = {1, 2, 3};
  // The current link is still link 0, so putrec goes on there although there is no current text.
  EXPECT_EQ(putrec(TREC_FEED, 0, v), 0);
  EXPECT_EQ(t->links[0].record_count, 1);
  // Choosing a text the store holds ends the refusal: putlien works again.
  EXPECT_EQ(trajet_choisir_fichier(0), t->files[0]);
  EXPECT_EQ(putlien(0, 9), 0);
}

TEST_F(Trajet, ShowingAChannelKeepsWhetherItIsFree) {
  mach_prog_select(2);
  PROG* free_one = m->progs[1].get();
  PROG* special = m->progs[2].get();
  special->state = 2;
  special->run.time = 5;
  struct Case {
    int prog, state;
  };
  // The expected state is the one the channel had before it was shown: 0 for a free channel, 2 and
  // 1 for the others. Showing a channel must not mark it as taken.
  for (const Case& c : {Case{1, 0}, Case{2, 2}, Case{0, 1}}) {
    SCOPED_TRACE(c.prog);
    // Set back in each round, so that the 1 below comes from this call and not from the round
    // before.
    m->prog_view = 0;
    trajet_etat_au_lien(c.prog, 0);
    EXPECT_EQ(m->prog_cur, c.prog);
    EXPECT_EQ(m->prog_view, 1);
    EXPECT_EQ(m->progs[(size_t)c.prog]->state, c.state);
  }
  EXPECT_EQ(free_one->state, 0);
  // A channel that is not free goes back to its start state.
  EXPECT_EQ(special->run.time, 0.0f);
}

// Runs the recording calls on a store that is switched off, then compares the sizes and the
// remembered values with those from before.
TEST_F(Trajet, WithoutRecordingNothingChanges) {
  putfile(2, "a.apt");
  putlien(0, 0);
  trajet_desactiver(t);
  std::vector<size_t> before = sizes();
  float v[3] = {1, 1, 1}, axes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(putfile(2, "b.apt"), -1);
  // Even a text the store already holds is not looked up while recording is off.
  EXPECT_EQ(putfile(2, "a.apt"), -1);
  EXPECT_EQ(trajet_choisir_fichier(0), nullptr);
  EXPECT_EQ(putlien(0, 5), 1);
  EXPECT_EQ(putline("x"), -1);
  EXPECT_EQ(putrec(TREC_FEED, 0, v), -1);
  trec_variable(1, 0, 2);
  // The last argument forces a record past the threshold, but not past the recording switch.
  trec_bloc(10, 1);
  trec_axe_outil(v, 1);
  trec_vecteur23(v, 1);
  trec_axes(axes, 1);
  trec_mouvement(1, v);
  trec_arret(2);
  trec_translation(v);
  trec_decalage(v);
  trec_reprise(3);
  trajet_temps(2.5f);
  EXPECT_EQ(trajet_erreurs(1), 0);
  EXPECT_EQ(sizes(), before);
  EXPECT_EQ(t->links[0].time, 0.0f);
  // The recorder's last values must stay as well, since later moves are measured against them.
  EXPECT_EQ(trajet_position_derniere()[0], 0.0f);
  EXPECT_EQ(trajet_axes_derniers()[8], 0.0f);
  EXPECT_EQ(p->run.time, 0.0f);
  // Without a current link or file nothing is recorded either.
  trajet_activer(t);
  // Recording is on again here, so the refusals come from the missing link and the missing text
  // alone.
  t->current_link = -1;
  EXPECT_EQ(putrec(TREC_FEED, 0, v), -1);
  t->current_file = -1;
  EXPECT_EQ(putlien(0, 1), 1);
  EXPECT_EQ(putline("x"), -1);
  EXPECT_EQ(t->records.size(), 0u);
}

TEST_F(Trajet, DirectionsAndAxesOnlyWhenTheyMove) {
  putfile(2, "a.apt");
  putlien(0, 0);
  // The cases run in order on one recorder: each is measured from the values that the earlier ones
  // left, so they cannot be moved or run alone.
  struct Case {
    const char* what;
    std::function<void()> op;
    std::vector<int> recorded;
  };
  // The threshold is 0.0001. The step to a1, 0.00005, stays below it; the step from a1 to a2,
  // 0.00095, is above.
  float a0[3] = {0, 0, 1}, a1[3] = {0.00005f, 0, 1}, a2[3] = {0.001f, 0, 1};
  float ax0[9] = {1, 2, 3, 10, 20, 30, 0, 0, 0};
  // The first three axes jump to 5 without giving a record; the triples recorded by trec_axes are
  // axes 4 to 6 and 7 to 9.
  float ax1[9] = {5, 5, 5, 10, 20, 30.00005f, 0, 0, 0};
  // Axis 6 moves by 0.01 and axis 9 by 1, so both triples pass the threshold and each gets its own
  // record.
  float ax2[9] = {5, 5, 5, 10, 20, 30.01f, 0, 0, 1};
  const Case cases[] = {
      {"first tool axis", [&] { trec_axe_outil(a0, 0); }, {TREC_TOOL_AXIS}},
      {"tool axis 0.00005 away", [&] { trec_axe_outil(a1, 0); }, {}},
      {"same, forced", [&] { trec_axe_outil(a1, 1); }, {TREC_TOOL_AXIS}},
      {"tool axis 0.001 away", [&] { trec_axe_outil(a2, 0); }, {TREC_TOOL_AXIS}},
      {"first head X", [&] { trec_vecteur23(a0, 0); }, {TREC_HEAD_X}},
      {"head X 0.00005 away", [&] { trec_vecteur23(a1, 0); }, {}},
      {"rotary axes", [&] { trec_axes(ax0, 0); }, {TREC_AXES_456}},
      {"linear axes and 0.00005", [&] { trec_axes(ax1, 0); }, {}},
      {"both triples", [&] { trec_axes(ax2, 0); }, {TREC_AXES_456, TREC_AXES_789}},
      {"forced", [&] { trec_axes(ax2, 1); }, {TREC_AXES_456, TREC_AXES_789}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t first = t->records.size();
    c.op();
    std::vector<int> got;
    for (size_t i = first; i < t->records.size(); i++) got.push_back(t->records[i].code);
    EXPECT_EQ(got, c.recorded);
  }
  EXPECT_FLOAT_EQ(trajet_position_derniere()[3], 0.001f);
  // Places 3 to 5 hold the tool axis and 6 to 8 head X. A step that was not recorded does not
  // replace the remembered value: head X is still 0 and not 0.00005, so small steps add up until
  // they are recorded.
  EXPECT_FLOAT_EQ(trajet_position_derniere()[6], 0.0f);
  EXPECT_FLOAT_EQ(trajet_axes_derniers()[8], 1.0f);
  EXPECT_FLOAT_EQ(t->records.back().values[2], 1.0f);
  // The ranges take in all nine axes, also the first three, which have no record here: axis 1
  // reaches 5.
  EXPECT_FLOAT_EQ(p->LIMIT1.max[8], 1.0f);
  EXPECT_FLOAT_EQ(p->LIMIT1.min[0], 0.0f);
  EXPECT_FLOAT_EQ(p->LIMIT1.max[0], 5.0f);
}

// A direction or triple of axes the very same as the last one is taken as
// no move without its distance: whether it is recorded must be what the
// distance says, for infinite and undefined values and signed zeros too.
TEST_F(Trajet, DirectionsAndAxesThatStayAreRecordedAsTheDistanceSays) {
  putfile(2, "a.apt");
  putlien(0, 0);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float last[3], next[3];
  };
  const Case cases[] = {
      {"the same", {0, 0, 1}, {0, 0, 1}},
      {"the same, negative", {-0.25f, 3, -7}, {-0.25f, 3, -7}},
      {"0 then -0", {0, 0, 1}, {-0.0f, 0, 1}},
      {"0.00005 away", {0, 0, 1}, {0.00005f, 0, 1}},
      {"0.001 away", {0, 0, 1}, {0.001f, 0, 1}},
      {"the same infinite", {inf, 0, 1}, {inf, 0, 1}},
      {"the same undefined", {nan, 0, 1}, {nan, 0, 1}},
      {"infinite then finite", {inf, 0, 1}, {0, 0, 1}},
  };
  // The distance as the recorder measures it.
  auto distance = [](const float* a, const float* b) {
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The two tests differ when the distance is undefined. A direction is recorded unless the
    // distance is below the threshold, the axes only when it is above. Infinite then the same
    // infinite gives an undefined difference: the direction is recorded, the axes are not.
    const bool moved_direction = !(distance(c.next, c.last) < 0.0001f);
    const bool moved_axes = distance(c.next, c.last) > 0.0001f;
    for (int kind : {0, 1, 2}) {
      // The values go in as axes 4 to 6, with the other axes equal in both arrays, so at most one
      // record can follow.
      float last[9] = {1, 2, 3, c.last[0], c.last[1], c.last[2], 0, 0, 0};
      float next[9] = {1, 2, 3, c.next[0], c.next[1], c.next[2], 0, 0, 0};
      // Forced, so that the remembered value is the case's own whatever the round before left. The
      // count starts after this record.
      if (kind == 0) trec_axe_outil(c.last, 1);
      else if (kind == 1) trec_vecteur23(c.last, 1);
      else trec_axes(last, 1);
      size_t first = t->records.size();
      if (kind == 0) trec_axe_outil(c.next, 0);
      else if (kind == 1) trec_vecteur23(c.next, 0);
      else trec_axes(next, 0);
      // The undefined and infinite cases are the ones where kind 2 expects another count than
      // kinds 0 and 1.
      EXPECT_EQ(t->records.size() - first, (kind == 2 ? moved_axes : moved_direction) ? 1u : 0u) << "kind " << kind;
    }
  }
}

// trec_position does not measure a tool axis and head X direction that stay
// finite: it records the directions as trec_axe_outil and trec_vecteur23
// record each of them, whatever their values (each its own before the move).
TEST_F(Trajet, PositionRecordsTheDirectionsAsEachOfThemAlone) {
  putfile(2, "a.apt");
  putlien(0, 0);
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // Not finite in each of the three places: each of the six values is looked at.
  const float values[][3] = {{0, 0, 1},   {-0.0f, 0, 1}, {0.00005f, 0, 1}, {0.001f, 0, 1},
                             {inf, 0, 1}, {nan, 0, 1},   {0, -inf, 1},     {0, 0, nan}};
  const float axes[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
  // Collects the codes recorded since a given index, in order, so the two ways are compared by
  // sequence and not just by number.
  auto codes_since = [&](size_t first) {
    std::vector<int> got;
    for (size_t i = first; i < t->records.size(); i++) got.push_back(t->records[i].code);
    return got;
  };
  // Eight values for each of three directions and three choices of what moves give 1536 rounds.
  for (const auto& last : values)
    for (const auto& last_x : values)
      for (const auto& next : values)
        for (int which = 0; which < 3; which++) {
          SCOPED_TRACE(testing::Message() << "(" << last[0] << " " << last[1] << " " << last[2] << "), head X ("
                                          << last_x[0] << " " << last_x[1] << " " << last_x[2] << ") then ("
                                          << next[0] << " " << next[1] << " " << next[2] << "), directions " << which);
          // which: 0 the tool axis moves to next, 1 head X does, 2 both.
          float from[9], to[9];
          // The nine values are the point, the tool axis and head X, three each. The point is the
          // same in both arrays, so only directions can differ.
          std::copy(axes, axes + 3, from);
          std::copy(last, last + 3, from + 3);
          std::copy(last_x, last_x + 3, from + 6);
          std::copy(from, from + 9, to);
          if (which != 1) std::copy(next, next + 3, to + 3);
          if (which != 0) std::copy(next, next + 3, to + 6);
          // The forced call sets both remembered directions to the start. It is made again before
          // the second way, or that one would start from where the first ended.
          trec_position(axes, from, 1);
          size_t first = t->records.size();
          trec_position(axes, to, 0);
          std::vector<int> by_position = codes_since(first);
          trec_position(axes, from, 1);
          first = t->records.size();
          // The reference order is axes, tool axis, head X; trec_position has to give its records
          // in the same order.
          trec_axes(axes, 0);
          trec_axe_outil(to + 3, 0);
          trec_vecteur23(to + 6, 0);
          EXPECT_EQ(by_position, codes_since(first));
        }
}

TEST_F(Trajet, OutOfLimitsInTheFormatOfTheAxisCode) {
  putfile(2, "a.apt");
  putlien(0, 0);
  FORMAT* f = post_format_get(m, 1);
  ASSERT_EQ(post_format_define(f, 0, 0, 1, 1, 1, 3), 0);
  CODE* x = post_code_get(m, 6);
  x->state = 1;
  std::strcpy(x->letters, "X");
  x->format = 1;
  x->word = MAJOR_XCODE;
  // LIMIT0 of the machine holds the bounds allowed, while LIMIT1 of the channel collects the range
  // reached.
  m->LIMIT0.max[0] = 10000;
  m->LIMIT0.min[1] = -50;
  float axes[9] = {10001, -60, 0, 0, 0, 0, 0, 0, 0};
  int errors = t->error_count;
  trec_axes(axes, 0);
  // Y has no code word: not reported.
  ASSERT_EQ(trajet_test_shown().size(), 1u);
  // The report takes the letter and the format from the axis code: X, then 10001 with three
  // decimals. Y at -60 is below its bound of -50 but adds neither a message nor an error.
  EXPECT_EQ(trajet_test_shown()[0], "Out of limits : X10001.000");
  EXPECT_EQ(t->error_count, errors + 1);
  // A value equal to the bound is still inside, so no second report comes.
  axes[0] = 10000;
  trec_axes(axes, 0);
  EXPECT_EQ(trajet_test_shown().size(), 1u);
}

TEST_F(Trajet, RangesAndLimitsOfEveryAxis) {
  // Each axis in turn beyond either bound, at a bound, undefined, infinite
  // and a signed zero: the ranges widen and the axes beyond a bound are
  // reported as comparing each value with the range and the bounds says.
  putfile(2, "a.apt");
  putlien(0, 0);
  FORMAT* f = post_format_get(m, 1);
  ASSERT_EQ(post_format_define(f, 0, 0, 1, 1, 1, 3), 0);
  const char* letters[9] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};
  for (int a = 0; a < 9; a++) {
    // The codes from 6 on belong to the nine axes in order, and their words follow MAJOR_XCODE the
    // same way. An axis without its word would not be reported.
    CODE* c = post_code_get(m, 6 + a);
    ASSERT_NE(c, nullptr);
    c->state = 1;
    std::strcpy(c->letters, letters[a]);
    c->format = 1;
    c->word = MAJOR_XCODE + a;
  }
  PROG* p = mach_prog_current();
  ASSERT_NE(p, nullptr);
  for (int a = 0; a < 9; a++) {
    m->LIMIT0.min[a] = -100, m->LIMIT0.max[a] = 100;
    // The range starts inside out, lowest above highest, so the first ordinary value sets both
    // ends.
    p->LIMIT1.min[a] = 1e9f, p->LIMIT1.max[a] = -1e9f;
  }
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (int a = 0; a < 9; a++)
    for (float v : {150.0f, -150.0f, 100.0f, -100.0f, 5.0f, nan, inf, -inf, -0.0f, 0.0f}) {
      SCOPED_TRACE(std::string(letters[a]) + " " + std::to_string(v));
      // The other eight axes keep 1 to 9, well within the bounds of 100, so at most the axis under
      // test is reported.
      float axes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
      axes[a] = v;
      float min[9], max[9];
      // The range is copied before the call and widened below by plain comparisons, which gives
      // the expected result independently.
      std::memcpy(min, p->LIMIT1.min, sizeof min);
      std::memcpy(max, p->LIMIT1.max, sizeof max);
      size_t shown = trajet_test_shown().size();
      trec_axes(axes, 0);
      std::vector<std::string> reported, got;
      for (int i = 0; i < 9; i++) {
        // Comparisons with an undefined value are false, so it widens nothing and is not reported
        // either.
        if (axes[i] > max[i]) max[i] = axes[i];
        if (axes[i] < min[i]) min[i] = axes[i];
        if (axes[i] < m->LIMIT0.min[i] || axes[i] > m->LIMIT0.max[i])
          reported.push_back(std::string("Out of limits : ") + letters[i]);
      }
      // An infinite value is reported too large for the format as well.
      for (size_t k = shown; k < trajet_test_shown().size(); k++)
        if (trajet_test_shown()[k].rfind("Out of limits", 0) == 0) got.push_back(trajet_test_shown()[k].substr(0, 17));
      // Compared byte by byte, which tells -0 from 0 where an ordinary comparison would call them
      // equal.
      EXPECT_EQ(std::memcmp(min, p->LIMIT1.min, sizeof min), 0);
      EXPECT_EQ(std::memcmp(max, p->LIMIT1.max, sizeof max), 0);
      // The comparison covers 17 characters, the 16 of the heading and the axis letter; the number
      // printed after them is left out.
      EXPECT_EQ(got, reported);
    }
}

TEST_F(Trajet, MoveRecordsTypesAndColours) {
  putfile(2, "a.apt");
  putlien(0, 0);
  // Five different numbers, so that the colour of a record tells which setting it came from.
  ui_colours.axis = 11;
  ui_colours.rapid = 12;
  ui_colours.feed1 = 13;
  ui_colours.feed2 = 14;
  ui_colours.feed3 = 15;
  struct Case {
    int kind, fedrat_color, code, colour;
  };
  const Case cases[] = {
      {-1, 0, 2, 11},     {0, 0, 3, 12},      {1, 0, 4, 13},  {1, 2, 4, 14},  {2, 3, 5, 15}, {3, 1, 6, 13},
      {4, 2, 0x103, 12},  {5, 2, 0x104, 14},  {9, 0, 4, 13},
  };
  // Kinds -1 to 3 give the code kind plus 3. Kinds 4 and 5 give codes 3 and 4 with 0x100 added,
  // and 9 falls back to 4. Kinds 0 and 4 take the rapid colour whatever FEDRAT says; for feed
  // moves FEDRAT colours 0 and 1 give feed1, 2 gives feed2 and 3 gives feed3.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    p->run.FEDRAT.color = c.fedrat_color;
    float pt[3] = {(float)c.kind, 2, 3};
    trec_mouvement(c.kind, pt);
    EXPECT_EQ(t->records.back().code, c.code);
    EXPECT_EQ(t->records.back().colour, c.colour);
    EXPECT_FLOAT_EQ(trajet_position_derniere()[0], (float)c.kind);
  }
  // The colours are shared by the whole program, so they are put back for the tests that follow.
  ui_colours_reset();
}

TEST_F(Trajet, EventRecordsOffsetsAndTime) {
  putfile(2, "a.apt");
  putlien(0, 0);
  float v[3] = {1, 2, 3};
  // The block number loses its fraction: 120.7 is recorded as 120.
  trec_bloc(120.7f, 1);
  trec_arret(1);
  trec_translation(v);
  trec_reprise(4);
  trec_variable(7, 2, 9.5f);
  EXPECT_EQ(trajet_decalage_dernier()[0], 0.0f);
  // A null offset records nothing: the seven calls here leave six records, the last one from the
  // call with v.
  trec_decalage(nullptr);
  trec_decalage(v);
  std::vector<std::vector<float>> want = {
      {14, 120, 0, 0}, {24, 1, 0, 0}, {21, 1, 2, 3}, {25, 4, 0, 0}, {1, 7, 2, 9.5f}, {22, 1, 2, 3}};
  ASSERT_EQ(t->records.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    const TREC& r = t->records[i];
    EXPECT_EQ(std::vector<float>({(float)r.code, r.values[0], r.values[1], r.values[2]}), want[i]);
    EXPECT_EQ(r.colour, 0);
  }
  EXPECT_FLOAT_EQ(trajet_decalage_dernier()[2], 3.0f);
  // The channel's time adds up from here, 1 + 0.25 + 0.5 = 1.75, while each link holds just the
  // time given while it was current.
  p->run.time = 1.0f;
  trajet_temps(0.25f);
  putlien(0, 10);
  trajet_temps(0.5f);
  EXPECT_FLOAT_EQ(t->links[0].time, 0.25f);
  EXPECT_FLOAT_EQ(t->links[1].time, 0.5f);
  EXPECT_FLOAT_EQ(p->run.time, 1.75f);
  EXPECT_FLOAT_EQ(p->run.time_bloc, 0.5f);
  // A new store forgets the recorder's last values.
  trajet_init(t);
  EXPECT_EQ(trajet_decalage_dernier()[2], 0.0f);
  EXPECT_EQ(trajet_position_derniere()[0], 0.0f);
}

// The message module reads and counts through the callbacks of MSG_KERNEL, so their answers must
// follow the store of the current channel.
TEST_F(Trajet, ListingStatusComesFromTheStore) {
  const MSG_KERNEL* k = msg_kernel();
  ASSERT_NE(k, nullptr);
  putfile(2, "a.apt");
  EXPECT_EQ(k->last_link(), -1);
  putlien(0, 0);
  putlien(1, 0);
  EXPECT_EQ(k->last_link(), 1);
  EXPECT_EQ(k->channel(), 0);
  EXPECT_STREQ(k->error_listing_name(p), p->error_name);
  EXPECT_STREQ(k->info_listing_name(p), p->info_name);
  k->count_error();
  k->count_warning();
  trajet_desactiver(t);
  k->count_error();
  k->count_warning();
  // With recording off an error is no longer counted but a warning still is: two calls of each
  // leave 1 and 2. msg_error below follows the same rule.
  EXPECT_EQ(t->error_count, 1);
  EXPECT_EQ(t->warning_count, 2);
  msg_error("bad");
  EXPECT_EQ(t->error_count, 1);
}

TEST_F(Trajet, ProgramNamesAndList) {
  // Without a text the kind is 0, and a null buffer is accepted.
  EXPECT_EQ(trajet_nom_prog(0, nullptr), 0);
  char name[TRAJET_NOM_SIZE];
  EXPECT_EQ(trajet_titre(0, name), 0);
  EXPECT_STREQ(name, "");
  const struct {
    int kind;
    const char* suffix;
  } kinds[] = {{1, " (C)"}, {2, " (A)"}, {3, " (M)"}, {4, " (N)"}};
  for (const auto& c : kinds) {
    trajet_liberer(t);
    // Releasing the store also turns recording off, so it has to be switched on again before
    // putfile.
    trajet_activer(t);
    putfile(c.kind, "dir\\part x");
    EXPECT_EQ(trajet_nom_prog(0, name), c.kind);
    EXPECT_EQ(std::string(name), std::string("dir\\part x") + c.suffix);
  }
  trajet_liberer(t);
  trajet_activer(t);
  std::string title(300, 't');
  putfile(2, title.c_str());
  trajet_nom_prog(0, name);
  // A long name is shortened to fit the buffer with its terminator, and the cut falls in the name:
  // the kind suffix is kept whole.
  EXPECT_EQ(std::strlen(name), (size_t)TRAJET_NOM_SIZE - 1);
  EXPECT_EQ(std::string(name).substr(TRAJET_NOM_SIZE - 5), " (A)");
  tfile_set_titre(t->files[0], "Title");
  EXPECT_EQ(trajet_titre(0, name), 1);
  EXPECT_STREQ(name, "Title");
  // Channel 2 is made to look in use and recording, and the text below goes to its store. Channel
  // 1 is left out of the list.
  mach_prog_select(2);
  m->progs[2]->state = 1;
  m->progs[2]->trajet.recording = 1;
  m->prog_cur = 2;
  putfile(4, "t.nc");
  int idx[MACH_PROG_MAX];
  char list[64];
  EXPECT_EQ(trajet_liste_progs(idx, list, sizeof list), 2);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 2);
  EXPECT_STREQ(list, "Title (A)|t.nc (N)");
  // The index array may be null. In 12 bytes the second name does not fit after the 9 characters
  // of the first, so it is dropped whole with its bar, yet the count is still 2.
  EXPECT_EQ(trajet_liste_progs(nullptr, list, 12), 2);
  EXPECT_STREQ(list, "Title (A)");
}

TEST_F(Trajet, FlagsAndDisplayTransform) {
  EXPECT_EQ(trajet_actif(0), 1);
  EXPECT_EQ(trajet_actif(5), 0);
  // With -1 the display flag is read and left alone; 0 sets it, and the new value is returned.
  EXPECT_EQ(trajet_affiche(0, -1), 1);
  EXPECT_EQ(trajet_affiche(0, 0), 0);
  EXPECT_EQ(t->display, 0);
  EXPECT_EQ(trajet_fichiers(0), nullptr);
  putfile(2, "a");
  EXPECT_EQ(trajet_fichiers(0)[0], t->files[0]);
  float r[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1}, tr[3] = {10, 0, 0}, pt[3] = {1, 2, 3}, out[3];
  trajet_repere(r, tr, t);
  trajet_transformer(t, pt, out);
  // The matrix is read by rows and the shift added after turning: x is 0 * 1 - 1 * 2 + 10 = 8, y
  // is 1 and z stays 3.
  EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>({8, 1, 3}));
  trajet_repere(nullptr, nullptr, t);
  // Null arguments bring back the identity. Input and output are the same array here, which the
  // transform must allow.
  trajet_transformer(t, pt, pt);
  EXPECT_EQ(std::vector<float>(pt, pt + 3), std::vector<float>({1, 2, 3}));
}

TEST_F(Trajet, ReleasingOrReplacingAStoreFreesItsTexts) {
  putfile(2, "a");
  putlien(0, 0);
  putline("text");
  // What the channel's release does; the sanitizer build checks the texts go.
  p->trajet = TRAJET{};
  EXPECT_TRUE(t->files.empty());
  // An emptied store has no current link and is displayed by default.
  EXPECT_EQ(t->current_link, -1);
  EXPECT_EQ(t->display, 1);
  trajet_activer(t);
  putfile(2, "b");
  trajet_liberer(t);
  EXPECT_TRUE(t->files.empty());
  EXPECT_EQ(t->recording, 0);
}

}  // namespace

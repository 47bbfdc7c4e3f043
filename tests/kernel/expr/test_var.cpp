/*
 * Tests the variable table: adding, finding and retyping entries, reading and writing elements,
 * aliases onto outside memory or onto other variables, and what a reset keeps. Entries live in an
 * array that can move as it grows, so tests look a variable up again by name after adding many
 * others. References, aliases and recorded writes go by entry index, which is why so many checks
 * ask for the index. Where messages matter, they are taken and compared right after the calls that
 * raise them, and taking them empties the list for the next step.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/expr/expr_eval.h"
#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"
#include "tests/kernel/test_var_env.h"

using Msgs = std::vector<std::string>;

class VarTest : public VarEnv {};

TEST_F(VarTest, AddFindAndRedefine) {
  float p[3] = {1, 2, 3};
  VARIABLE* a = var_new_value(tab, "A", nullptr, nullptr, 1);
  ASSERT_NE(a, nullptr);
  var_new_point(tab, "P", p);
  EXPECT_EQ(index_of("A"), 0);
  EXPECT_EQ(index_of("P"), 1);
  EXPECT_EQ(index_of("a"), -1);  // case counts
  EXPECT_EQ(var_add(tab, VAR_VALUE, "", nullptr), nullptr);

  // Untyped add of an existing name changes nothing; a typed one retypes in place.
  EXPECT_EQ(var_add(tab, VAR_UNTYPED, "P", nullptr), &tab->entries[1]);
  EXPECT_EQ(tab->entries[1].kind, VAR_POINT);
  float c[6] = {4, 5, 6, 0, 0, 1};
  // Retyping reuses the entry, so its address and index stay the same and the count stays at 2.
  // The radius is stored seventh, after the six numbers of c.
  VARIABLE* circ = var_new_circle(tab, "P", c, 7);
  EXPECT_EQ(circ, &tab->entries[1]);
  EXPECT_EQ(circ->kind, VAR_CIRCLE);
  EXPECT_EQ(((float*)circ->value)[6], 7.0f);
  EXPECT_EQ(tab->count, 2);

  // $n names an entry directly, also when adding.
  EXPECT_EQ(index_of("$1"), 1);
  EXPECT_EQ(index_of("$999"), -1);
  EXPECT_EQ(var_add(tab, VAR_UNTYPED, "$0", nullptr), &tab->entries[0]);
  EXPECT_TRUE(take_messages().empty());
}

// An index left out gives 1 for the first and 9999 for the second. Indexes are expressions cut to
// whole numbers, so S[2.9] is element 2. A bad range is reported but still handed back as written,
// as S[5,3] shows, and 1024 is the highest second index accepted silently. An unknown name gives
// -1, yet its index is still read.
TEST_F(VarTest, IndexFormsAndTheirMessages) {
  var_new_string(tab, "S", 80, nullptr);
  // S is entry 0 and V0 to V7 are entries 1 to 8, so $7 exists and $9 is the first number past the
  // end.
  for (int k = 0; k < 8; k++) var_new_value(tab, ("V" + std::to_string(k)).c_str(), nullptr, nullptr, 1);
  struct Case {
    const char* text;
    int index, first, second;
    Msgs msgs;
  } cases[] = {
      {"S", 0, 1, 9999, {}},
      {"S[2]", 0, 2, 9999, {}},
      {"S[2,3]", 0, 2, 3, {}},
      {"S[1+1, 2*3]", 0, 2, 6, {}},
      {"S[2.9]", 0, 2, 9999, {}},
      {"S[5,3]", 0, 5, 3, {var_msg(15, "S[5,3]")}},
      {"S[2,2000]", 0, 2, 2000, {var_msg(16, "S[2,2000]")}},
      {"S[1,1024]", 0, 1, 1024, {}},
      {"S[1,1025]", 0, 1, 1025, {var_msg(16, "S[1,1025]")}},
      {"S[0]", 0, 0, 9999, {var_msg(14, "S[0]")}},
      {"S[1,2,3]", 0, 1, 2, {var_msg(13, "S[1,2,3]")}},
      {"S[2", 0, 1, 9999, {var_msg(12, "S[2")}},
      {"$7", 7, 1, 9999, {}},
      {"$7[3]", 7, 3, 9999, {}},
      {"$9", -1, 1, 9999, {}},
      {"NOPE[2]", -1, 2, 9999, {}},
  };
  for (const Case& c : cases) {
    // Starting from -5 proves that both indexes are written in every case, even when the lookup
    // fails.
    int i = -5, j = -5;
    EXPECT_EQ(var_find_in(tab, c.text, &i, &j), c.index) << c.text;
    EXPECT_EQ(i, c.first) << c.text;
    EXPECT_EQ(j, c.second) << c.text;
    EXPECT_EQ(take_messages(), c.msgs) << c.text;
  }
}

TEST_F(VarTest, UntypedNameBecomesValueWhenRead) {
  var_add(tab, VAR_UNTYPED, "A", nullptr);
  EXPECT_EQ(expr_eval("A[3]"), 0.0f);
  EXPECT_EQ(tab->entries[0].kind, VAR_VALUE);
  EXPECT_EQ(count_of("A"), 4);
  EXPECT_TRUE(take_messages().empty());
  // Not in the table at all: the evaluator's message.
  EXPECT_EQ(expr_eval("B"), 0.0f);
  Msgs m = take_messages();
  ASSERT_EQ(m.size(), 1u);
  // rfind with position 0 tests whether the message starts with the catalogue text.
  EXPECT_EQ(m[0].rfind(msg_catalogue_en(5, 27), 0), 0u) << m[0];
}

TEST_F(VarTest, OwnElementsGrowAliasesDoNot) {
  VARIABLE* a = var_new_value(tab, "A", nullptr, nullptr, 1);
  // Writing element 10 of a one-element variable stretches it to ten, and the elements skipped
  // over read 0.
  var_set_value(a, 10, 2.5f, 0);
  EXPECT_EQ(count_of("A"), 10);
  EXPECT_EQ(get("A", 10), 2.5f);
  for (int k = 1; k < 10; k++) EXPECT_EQ(get("A", k), 0.0f);
  var_set_value(var("A"), 0, 7.0f, 0);  // index below 1 is 1
  EXPECT_EQ(get("A", 1), 7.0f);
  EXPECT_TRUE(take_messages().empty());

  // The alias covers one float of the two. The 99 behind it stands guard: a write to element 2
  // must be refused, because the table cannot enlarge memory it does not own.
  float kernel[2] = {1.0f, 99.0f};
  VARIABLE* k = var_new_value(tab, "K", kernel, nullptr, 1);
  var_set_value(k, 2, 5.0f, 0);
  EXPECT_EQ(take_messages(), Msgs{var_msg(5, "K")});
  EXPECT_EQ(kernel[1], 99.0f);
  var_set_value(var("K"), 1, 4.0f, 0);
  EXPECT_EQ(kernel[0], 4.0f);
  EXPECT_EQ(get("K", 2), 0.0f);
  EXPECT_EQ(take_messages(), Msgs{var_msg(5, "K")});

  // A huge index is refused instead of allocating it.
  var_set_value(var("A"), 2000000000, 1.0f, 0);
  EXPECT_EQ(take_messages(), Msgs{var_msg(5, "A")});
  EXPECT_EQ(count_of("A"), 10);
}

TEST_F(VarTest, IntAliasTruncatesAndSaturates) {
  int32_t field = 0;
  VARIABLE* v = var_new_value(tab, "ETAT.plane", nullptr, &field, 1);
  struct {
    float in;
    int32_t out;
  } cases[] = {{2.9f, 2}, {-2.9f, -2}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}, {0.5f, 0}};
  // Fractions are cut towards zero, so -2.9 gives -2. Values outside the int range stop at its
  // ends, because converting them directly is undefined in C++.
  for (auto c : cases) {
    var_set_value(v, 1, c.in, 0);
    EXPECT_EQ(field, c.out) << c.in;
  }
  field = 3;
  EXPECT_EQ(get("ETAT.plane", 1), 3.0f);
  // The element is an int, so a float pointer to it would misread its bits; the call returns null
  // and reports it instead.
  EXPECT_EQ(var_element_ptr(v, 1), nullptr);  // no float address
  EXPECT_EQ(take_messages(), Msgs{var_msg(4, "ETAT.plane")});
}

TEST_F(VarTest, KindErrors) {
  float p[3] = {1, 2, 3};
  VARIABLE* pt = var_new_point(tab, "P", p);
  var_set_value(pt, 1, 1.0f, 0);
  EXPECT_EQ(var_get_value(tab, var("P"), 1), 0.0f);
  EXPECT_EQ(var_element_ptr(var("P"), 1), nullptr);
  EXPECT_STREQ(var_string_at(var("P"), 1), "");
  var_set_string(var("P"), 0, "X");
  // One message for each of the five calls, in order: the three that want a value give key 4, the
  // two that want a text give key 7.
  EXPECT_EQ(take_messages(), (Msgs{var_msg(4, "P"), var_msg(4, "P"), var_msg(4, "P"), var_msg(7, "P"), var_msg(7, "P")}));
  EXPECT_EQ(((float*)var("P")->value)[0], 1.0f);
}

TEST_F(VarTest, ElementSpansStayInsideTheVariable) {
  VARIABLE* a = var_new_value(tab, "A", nullptr, nullptr, 4);
  // Elements 2 to 4 just fit into four. Starting at 3 would need a fifth, so the next call gives
  // null, not a shorter span.
  EXPECT_EQ(var_element_ptr_n(a, 2, 3), ((VARVALUE*)a->value)->elements + 1);
  EXPECT_EQ(var_element_ptr_n(a, 3, 3), nullptr);
  EXPECT_EQ(var_element_ptr(a, 5), nullptr);
  EXPECT_EQ(take_messages(), (Msgs{var_msg(5, "A"), var_msg(5, "A")}));
  VARIABLE* m = var_new_matrix(tab, "M", nullptr, nullptr);
  float* e = var_block_matrix(index_of("M"));
  ASSERT_NE(e, nullptr);
  // A matrix made without data starts as the identity with a zero translation.
  const float id[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(e, id, sizeof id), 0);
  EXPECT_EQ(m->kind, VAR_MATRIX);
  EXPECT_EQ(var_block_matrix(index_of("A")), nullptr);  // 4 elements only
  take_messages();
  EXPECT_EQ(var_block_point(index_of("A")), nullptr);
  EXPECT_EQ(var_block_point(99), nullptr);
}

TEST_F(VarTest, Strings) {
  VARIABLE* s = var_new_string(tab, "S", 4, nullptr);
  var_set_string(s, 0, "ABCDEFG");  // an owned text grows to what it needs
  EXPECT_STREQ(var_string_at(s, 1), "ABCDEFG");
  // The capacity counts characters without the terminator.
  EXPECT_EQ(((VARSTRING*)s->value)->capacity, 7);
  // Writing counts from 0 and reading from 1: position 3 keeps ABC, puts xy behind it and drops
  // the rest.
  var_set_string(s, 3, "xy");
  EXPECT_STREQ(var_string_at(s, 1), "ABCxy");
  var_set_string(s, 50, "!");  // position clipped to the length
  EXPECT_STREQ(var_string_at(s, 3), "Cxy!");
  EXPECT_STREQ(var_string_at(s, 7), "");  // past the text, inside the capacity
  EXPECT_TRUE(take_messages().empty());
  EXPECT_STREQ(var_string_at(s, 8), "");
  EXPECT_EQ(take_messages(), Msgs{var_msg(5, "S")});
  // Source and target overlap, so the tail Cxy! must still be intact when it is copied behind the
  // A, giving ACxy!.
  var_set_string(s, 1, var_string_at(s, 3));  // from its own text
  EXPECT_STREQ(var_string_at(s, 1), "ACxy!");

  char buf[6] = "";
  VARIABLE* x = var_new_string(tab, "X", 6, buf);
  // An outside buffer cannot grow. Its 6 bytes hold five characters and the terminator, so the
  // text is cut without a message.
  var_set_string(x, 0, "0123456789");
  EXPECT_STREQ(buf, "01234");
  var_set_string(x, 3, "ab");
  EXPECT_STREQ(buf, "012ab");
  EXPECT_STREQ(var_string_at(x, 4), "ab");
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(VarTest, TemporaryNamesAndCompiledReferences) {
  // An argument of 0 starts the numbering over, and 1 moves on to the next name.
  EXPECT_STREQ(var_tmp_name(0), "VARTMP0");
  EXPECT_STREQ(var_tmp_name(1), "VARTMP1");
  EXPECT_STREQ(var_tmp_name(1), "VARTMP2");
  EXPECT_EQ(tab->tmp_counter, 2);

  var_new_value(tab, "A", nullptr, nullptr, 1);
  // The name becomes its entry number while the index text stays as it is, to be evaluated when
  // the reference is used. B is not in the table yet, so it is added untyped as entry 1, and the
  // later reference to B finds that same entry.
  char* r1 = var_compile_ref("B[I+1]");
  char* r2 = var_compile_ref("A");
  char* r3 = var_compile_ref("B");
  EXPECT_STREQ(r1, "$1[I+1]");
  EXPECT_STREQ(r2, "$0");
  EXPECT_STREQ(r3, "$1");
  EXPECT_EQ(tab->entries[1].kind, VAR_UNTYPED);
  EXPECT_STREQ(tab->entries[1].name, "B");
  std::free(r1);
  std::free(r2);
  std::free(r3);
}

TEST_F(VarTest, ResetKeepsCompiledNamesAndDeclareCopiesThem) {
  var_new_value(tab, "ARG1.on", nullptr, nullptr, 1);
  tab->builtin_count = 1;
  var_new_value(tab, "COMPILED", nullptr, nullptr, 1);
  var_add(tab, VAR_UNTYPED, "DECLARED", nullptr);
  // Entry 0 is built in, entries 1 and 2 belong to the compiled part, and whatever is added from
  // index 3 on is dropped by a reset.
  tab->reset_base = tab->count;
  var_set_value(var("COMPILED"), 1, 5.0f, 0);
  var_new_value(tab, "RUNTIME", nullptr, nullptr, 1);
  var_tmp_name(1);

  VARTABLE prog;
  var_table_init(&prog);
  var_new_value(&prog, "DECLARED", nullptr, nullptr, 1);
  // Copies the names between the built-in ones and the reset base. DECLARED is already there and
  // keeps its type and place, COMPILED arrives untyped, and neither ARG1.on nor RUNTIME is taken
  // over.
  var_declare(tab, &prog);
  ASSERT_EQ(prog.count, 2);
  EXPECT_STREQ(prog.entries[0].name, "DECLARED");
  EXPECT_EQ(prog.entries[0].kind, VAR_VALUE);  // kept its entry
  EXPECT_STREQ(prog.entries[1].name, "COMPILED");
  EXPECT_EQ(prog.entries[1].kind, VAR_UNTYPED);
  EXPECT_EQ(prog.reset_base, 2);
  var_table_clear(&prog, 1);
  EXPECT_EQ(prog.count, 0);
  EXPECT_EQ(prog.entries, nullptr);

  // With 0 the entries below the reset base stay, values included, and the temporary names start
  // over; with 1, as used on prog above, the whole table goes.
  var_table_clear(tab, 0);
  EXPECT_EQ(tab->count, 3);
  EXPECT_EQ(tab->tmp_counter, 0);
  EXPECT_EQ(get("COMPILED", 1), 5.0f);
  EXPECT_EQ(index_of("RUNTIME"), -1);
  EXPECT_EQ(var_new_value(tab, "RUNTIME", nullptr, nullptr, 1), &tab->entries[3]);
  EXPECT_EQ(index_of("RUNTIME"), 3);
}

// Lookups through the name index answer what a search in table order does,
// across growth, retyping, resets and names given as $n.
TEST_F(VarTest, NameIndexFollowsTheTable) {
  for (int k = 0; k < 450; k++) var_new_value(tab, ("N" + std::to_string(k)).c_str(), nullptr, nullptr, 1);
  // Each round drops the upper 150 names, adds them back in reverse and then in order again. In
  // reverse, N449 lands at 300 and N300 at 449, so Nk sits at 300 + (449 - k) = 749 - k. An index
  // that kept stale positions would answer wrongly at one of these steps.
  tab->reset_base = 300;
  for (int round = 0; round < 3; round++) {
    for (int k = 0; k < 450; k++) EXPECT_EQ(index_of(("N" + std::to_string(k)).c_str()), k);
    var_table_clear(tab, 0);
    for (int k = 300; k < 450; k++) EXPECT_EQ(index_of(("N" + std::to_string(k)).c_str()), -1);
    for (int k = 449; k >= 300; k--) var_new_value(tab, ("N" + std::to_string(k)).c_str(), nullptr, nullptr, 1);
    for (int k = 300; k < 450; k++) EXPECT_EQ(index_of(("N" + std::to_string(k)).c_str()), 749 - k);
    var_table_clear(tab, 0);
    for (int k = 300; k < 450; k++) var_new_value(tab, ("N" + std::to_string(k)).c_str(), nullptr, nullptr, 1);
  }
  var_table_clear(tab, 1);
  EXPECT_EQ(index_of("N1"), -1);
  var_new_value(tab, "N1", nullptr, nullptr, 1);
  EXPECT_EQ(index_of("N1"), 0);
}

TEST_F(VarTest, StoresAreRecordedByTheirIndexInTheTableInForce) {
  // The recording channel comes first, since the variables have to be made in the table that is in
  // force while it records. X takes index 0 so that the recorded index of A, 1, cannot be mistaken
  // for a default.
  PROG* p = recording_channel();
  var_new_value(tab, "X", nullptr, nullptr, 1);
  var_new_value(tab, "A", nullptr, nullptr, 1);
  var_set_value(var("A"), 3, 1.5f, 1);
  // The last argument decides about recording: with 0 the element changes but no record is added.
  var_set_value(var("A"), 0, 2.0f, 0);
  ASSERT_EQ(p->trajet.records.size(), 1u);
  const TREC& r = p->trajet.records[0];
  EXPECT_EQ(r.code & 0xff, TREC_VARIABLE);
  EXPECT_EQ(r.values[0], 1.0f);
  EXPECT_EQ(r.values[1], 3.0f);
  EXPECT_EQ(r.values[2], 1.5f);

  // Replay: by index, no growth, nothing recorded.
  var_set_value_at(1, 2, 8.0f);
  // Element 10 of three and entry 99 are both passed over in silence, where an ordinary write
  // would have grown the variable or reported it.
  var_set_value_at(1, 10, 9.0f);
  var_set_value_at(99, 1, 9.0f);
  EXPECT_EQ(get("A", 2), 8.0f);
  EXPECT_EQ(count_of("A"), 3);
  EXPECT_EQ(p->trajet.records.size(), 1u);
  EXPECT_TRUE(take_messages().empty());
}

TEST_F(VarTest, FloatAliasOfAKernelField) {
  float field[3] = {1, 2, 3};
  VARIABLE* v = var_new_value(tab, "V", nullptr, nullptr, 3);
  var_alias(v, 1, field);
  // The variable gave up elements of its own, which is reported although the alias takes effect.
  EXPECT_EQ(take_messages(), Msgs{var_msg(39, "V")});
  EXPECT_EQ(get("V", 2), 2.0f);
  var_set_value(var("V"), 3, 7.0f, 0);
  EXPECT_EQ(field[2], 7.0f);
  int32_t i = 0;
  VARIABLE* w = var_new_value(tab, "W", nullptr, &i, 1);
  var_alias(w, 1, field);
  EXPECT_EQ(take_messages(), Msgs{var_msg(38, "W")});
  // Key 38 is reported, but the alias is set all the same: 1 comes from the float field, while the
  // int behind W holds 0.
  EXPECT_EQ(get("W", 1), 1.0f);
}

// An alias of another variable's elements follows that variable when its
// elements move, and never reads past them or into an entry that took its place.
TEST_F(VarTest, ElementAliasesNeverDangle) {
  VARIABLE* b = var_new_value(tab, "B", nullptr, nullptr, 3);
  var_set_value(b, 2, 5.0f, 0);
  VARVALUE* ab = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  ab->count = 2;
  VARIABLE* a = var_add(tab, VAR_VALUE, "A", ab);
  // A starts at element 2 of B, so A[1] is B[2] = 5 and A[2] is B[3] = 0. The block handed to
  // var_add carries a count but no elements of its own.
  ASSERT_EQ(var_alias_element(a, tab, 0, 2), 1);
  EXPECT_EQ(get("A", 1), 5.0f);
  EXPECT_EQ(get("A", 2), 0.0f);

  // B's elements move twice (growth), the entry array too.
  var_set_value(var("B"), 500, 1.0f, 0);
  // From here on the earlier pointers a and b may be stale, so the variables are fetched by name.
  for (int k = 0; k < 250; k++) var_new_value(tab, ("F" + std::to_string(k)).c_str(), nullptr, nullptr, 1);
  var_set_value(var("A"), 2, 6.0f, 0);
  EXPECT_EQ(get("B", 3), 6.0f);
  EXPECT_EQ(*var_element_ptr(var("A"), 1), 5.0f);
  EXPECT_TRUE(take_messages().empty());

  // Past the alias's own count, and past the source's elements.
  EXPECT_EQ(get("A", 3), 0.0f);
  VARVALUE* cb = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  cb->count = 5;
  VARIABLE* c = var_add(tab, VAR_VALUE, "C", cb);
  var_new_value(tab, "D", nullptr, nullptr, 2);
  // C claims five elements but starts at the second of D's two, so C[1] is D[2] and C[2] would
  // already lie past the end.
  ASSERT_EQ(var_alias_element(c, tab, index_of("D"), 2), 1);
  EXPECT_EQ(get("C", 2), 0.0f);
  EXPECT_EQ(var_element_ptr_n(var("C"), 1, 3), nullptr);
  EXPECT_EQ(take_messages(), (Msgs{var_msg(5, "A"), var_msg(5, "C"), var_msg(5, "C")}));

  // The source is dropped by a reset and its index reused by another variable.
  tab->reset_base = index_of("C") + 1;
  var_table_clear(tab, 0);
  var_new_value(tab, "D2", nullptr, nullptr, 2);
  var_set_value(var("D2"), 2, 42.0f, 0);
  // D2 now sits at the index D had. Going by the index alone, C[1] would read D2[2] = 42, so the
  // alias has to notice that its source was replaced.
  EXPECT_EQ(get("C", 1), 0.0f);
  EXPECT_EQ(take_messages(), Msgs{var_msg(5, "C")});

  // The source retyped as a text.
  var_new_string(tab, "B", 10, nullptr);
  EXPECT_EQ(get("A", 1), 0.0f);
  EXPECT_EQ(take_messages(), Msgs{var_msg(4, "A")});
}

TEST_F(VarTest, AliasCyclesAreRefused) {
  var_new_value(tab, "B", nullptr, nullptr, 1);
  // Makes a variable of one element with nothing behind it yet, ready to be bound.
  auto alias = [&](const char* name) {
    VARVALUE* blk = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
    blk->count = 1;
    return var_add(tab, VAR_VALUE, name, blk);
  };
  VARIABLE* a = alias("A");
  EXPECT_EQ(var_alias_element(a, tab, index_of("B"), 1), 1);
  VARIABLE* c = alias("C");
  EXPECT_EQ(var_alias_element(c, tab, index_of("A"), 1), 1);
  // C already reads through A to B, so binding A to C would send a read round in a circle without
  // end. The refused calls leave the old bindings alone, as the write through C shows when it
  // reaches B.
  EXPECT_EQ(var_alias_element(var("A"), tab, index_of("C"), 1), 0);
  EXPECT_EQ(var_alias_element(var("A"), tab, index_of("A"), 1), 0);
  EXPECT_EQ(take_messages(), (Msgs{var_msg(38, "A"), var_msg(38, "A")}));
  var_set_value(var("C"), 1, 3.0f, 0);
  EXPECT_EQ(get("B", 1), 3.0f);
}

// A write of an entry its caller holds records the index the search by name
// gives in the table in force, whatever the caller claims.
TEST_F(VarTest, AWriteOfAHeldEntryRecordsTheIndexTheSearchGives) {
  // Kept before recording_channel so that one case can offer an entry that is not in the table
  // then in force.
  VARTABLE* machine = tab;
  var_new_value(machine, "B", nullptr, nullptr, 1);
  recording_channel();
  for (const char* n : {"X", "Y", "Z", "B"}) var_new_value(tab, n, nullptr, nullptr, 1);
  // Two entries named "$7": var_add makes one anew while the table has no entry 7.
  VARIABLE* d1 = var_add(tab, VAR_VALUE, "$7", var_value_block_new(nullptr, nullptr, 1, "$7"));
  VARIABLE* d2 = var_add(tab, VAR_VALUE, "$7", var_value_block_new(nullptr, nullptr, 1, "$7"));
  ASSERT_NE(d1, d2);
  // X, Y, Z and B are entries 0 to 3, so the two $7 entries become 4 and 5. No entry 7 exists, so
  // the search goes by the literal name and finds the first of them even when the second is asked
  // for.
  int i1 = (int)(d1 - tab->entries), i2 = (int)(d2 - tab->entries);
  // The reference answer: a plain search by the entry's own name in the current table, or -1 when
  // there is none.
  auto plain = [](const VARIABLE* v) {
    VARTABLE* t = var_table_current();
    return t ? var_index_of(t, std::string_view(v->name, (size_t)v->name_length)) : -1;
  };
  struct Case {
    const char* what;
    VARIABLE* v;
    int entry;
  };
  const Case cases[] = {
      {"its own place", var("Y"), index_of("Y")},
      {"the last entry", var("B"), index_of("B")},
      {"another entry's place", var("Y"), index_of("Z")},
      {"no place", var("Y"), -1},
      {"past the entries", var("Y"), tab->count},
      {"an entry of another table", &machine->entries[0], 0},
      {"the second of two $n names", d2, i2},
      {"the first of two $n names", d1, i1},
  };
  for (const Case& c : cases) EXPECT_EQ(var_write_index(c.entry, c.v), plain(c.v)) << c.what;
  EXPECT_EQ(plain(d2), i1);
  EXPECT_EQ(plain(&machine->entries[0]), index_of("B"));

  // Through the write itself: the records of both forms are the same.
  PROG* p = cn->progs.back().get();
  for (const Case& c : cases) {
    // Emptied for each case, so record 0 comes from the ordinary write and record 1 from the write
    // that was also given an entry number.
    p->trajet.records.clear();
    var_set_value(c.v, 1, 2.5f, 1);
    var_set_value_entry(c.v, c.entry, 1, 2.5f, 1);
    ASSERT_EQ(p->trajet.records.size(), 2u) << c.what;
    EXPECT_EQ(p->trajet.records[0].values[0], p->trajet.records[1].values[0]) << c.what;
  }

  // No table in force: nothing to name.
  mach_cn_cur = -1;
  EXPECT_EQ(var_write_index(0, &machine->entries[0]), -1);
  mach_cn_cur = 0;
  EXPECT_TRUE(take_messages().empty());
}

// The plain reads in line give what the full read gives, element by element,
// and leave the rest to it.
TEST_F(VarTest, PlainReadsInLineGiveTheFullRead) {
  // A negative zero and a number below the normal float range show up in the bitwise comparison if
  // a read recomputes the value instead of passing it on.
  float field[3] = {1.5f, -0.0f, 3e-39f};
  int32_t ints[2] = {7, -9};
  VARIABLE* own = var_new_value(tab, "OWN", nullptr, nullptr, 3);
  for (int k = 1; k <= 3; k++) var_set_value(own, k, 0.25f * (float)k, 0);
  var_new_value(tab, "FL", field, nullptr, 3);
  var_new_value(tab, "IN", nullptr, ints, 2);
  var_new_value(tab, "MX", nullptr, nullptr, 12);
  var_set_value(var("MX"), 12, 4.0f, 0);
  VARVALUE* ab = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  ab->count = 2;
  VARIABLE* eq = var_add(tab, VAR_VALUE, "EQ", ab);
  ASSERT_EQ(var_alias_element(eq, tab, index_of("OWN"), 2), 1);
  // Has a count of 2 but neither elements nor a source, so there is nothing to read.
  VARVALUE* none = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  none->count = 2;
  var_add(tab, VAR_VALUE, "NONE", none);
  var_new_string(tab, "S", 4, nullptr);
  var_add(tab, VAR_UNTYPED, "U", nullptr);
  for (const char* n : {"OWN", "FL", "IN", "MX", "EQ", "NONE", "S", "U"}) {
    // The indexes run from below 1 to just past the longest variable, the 12 elements of MX, so
    // the end of each shorter one is crossed as well.
    for (int k : {-1, 0, 1, 2, 3, 4, 12, 13}) {
      float fast = var_get_value(tab, var(n), k);
      // Taken between the two reads so that the messages of one are not credited to the other.
      Msgs fast_msgs = take_messages();
      float full = var_get_value_full(tab, var(n), k);
      EXPECT_EQ(std::memcmp(&fast, &full, sizeof fast), 0) << n << " " << k;
      EXPECT_EQ(fast_msgs, take_messages()) << n << " " << k;
    }
  }
  EXPECT_EQ(var_get_value(tab, nullptr, 1), 0.0f);
}

// A remembered lookup gives the entry a fresh search gives as the table
// changes under it.
TEST_F(VarTest, RememberedLookupsFollowTheTable) {
  VARMEMO memo;
  // The one memo is kept across all steps, so each check starts from whatever the previous lookup
  // left in it. The fresh search is the reference, and for a missing name both must give null.
  auto same = [&](const char* n, const char* what) {
    VARIABLE* fresh = var_lookup(tab, n, nullptr, nullptr);
    EXPECT_EQ(var_lookup_memo(tab, n, &memo), fresh) << what;
  };
  same("A", "not there");
  var_new_value(tab, "A", nullptr, nullptr, 1);
  same("A", "added");
  same("A", "again");
  for (int k = 0; k < 150; k++) var_new_value(tab, ("F" + std::to_string(k)).c_str(), nullptr, nullptr, 1);
  same("A", "the entries moved");
  same("F7", "another name");
  same("A", "back");
  // The reset drops A and everything after it, and B then takes the index A had. A memo that
  // trusted its old index would hand back B.
  tab->reset_base = index_of("A");
  var_table_clear(tab, 0);
  var_new_value(tab, "B", nullptr, nullptr, 1);
  same("A", "dropped, its place reused");
  var_new_value(tab, "A", nullptr, nullptr, 1);
  same("A", "made again elsewhere");
  VARTABLE other;
  var_table_init(&other);
  var_new_value(&other, "A", nullptr, nullptr, 1);
  VARIABLE* there = var_lookup(&other, "A", nullptr, nullptr);
  // The same name in another table must not be answered from the memory of the first, nor the
  // other way round in the next check.
  EXPECT_EQ(var_lookup_memo(&other, "A", &memo), there);
  same("A", "after another table");
  var_table_clear(&other, 1);
  EXPECT_EQ(var_lookup_memo(nullptr, "A", &memo), nullptr);
  EXPECT_EQ(var_lookup_memo(tab, nullptr, &memo), nullptr);
}

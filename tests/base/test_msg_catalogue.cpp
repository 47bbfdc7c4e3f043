/*
 * Checks the French and English message catalogue from two sides: by walking its raw tables, and
 * by calling the lookups with known keys. The walks share one index, keyed by group and number,
 * which is built on first use. Lookups that follow the language read the global msg_language, so
 * the fixture puts it back to French (1) around each test. A key with no text in the wanted
 * language yields its numbers, written into the shared msg_buffer, and several tests guard who may
 * overwrite that buffer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_texts.h"
#include "toolkit/tk_main.h"

namespace {

using Key = std::pair<int, int>;

// Flattens all tables into one sorted map. The pointers refer to the table entries themselves,
// nothing is copied. A key found twice is reported as a failure and its first entry stays in the
// map.
struct Keys {
  std::map<Key, const MSG_ENTRY*> all;
  Keys() {
    std::size_t n = 0;
    const MSG_TABLE* const* t = msg_texts_tables(&n);
    for (std::size_t i = 0; i < n; i++)
      for (std::size_t j = 0; j < t[i]->count; j++) {
        const MSG_ENTRY* e = &t[i]->entries[j];
        EXPECT_TRUE(all.emplace(Key{e->group, e->index}, e).second)
            << "key " << e->group << "." << e->index << " twice";
      }
  }
};

// Built once, at the first call, so a duplicate key is reported in whichever test happens to ask
// first.
const Keys& keys() {
  static const Keys k;
  return k;
}

// Drops every blank, also those inside the text; comparing the result with a text trimmed only at
// its end therefore reveals an inner blank.
std::string strip_blanks(const char* s) {
  std::string r;
  for (; *s; s++)
    if (*s != ' ') r += *s;
  return r;
}

class MsgCatalogue : public ::testing::Test {
 protected:
  void SetUp() override { msg_language = 1; }
  void TearDown() override { msg_language = 1; }
};

TEST_F(MsgCatalogue, KeysPerGroupAsTheCatalogueLists) {
  const std::map<int, int> expected = {{1, 9},   {2, 37},  {3, 38},  {4, 14},  {5, 53},  {6, 67},
                                       {7, 168}, {8, 10},  {9, 11},  {10, 1},  {11, 47}, {12, 34},
                                       {13, 16}, {14, 4},  {15, 4},  {16, 3},  {17, 56}, {18, 68},
                                       {19, 6},  {20, 51}, {100, 76}};
  std::map<int, int> counted;
  for (const auto& [k, e] : keys().all) {
    // An entry may lack one language but not both.
    EXPECT_TRUE(e->fr || e->en) << k.first << "." << k.second;
    counted[k.first]++;
  }
  // Comparing whole maps also catches a group that is not listed here, which a check group by
  // group would miss.
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(keys().all.size(), 773u);
  // Gaps: the first index of group 6 and the keys no table holds.
  for (Key k : {Key{6, 1}, Key{6, 18}, Key{4, 4}, Key{7, 27}, Key{7, 28}, Key{7, 29},
                Key{7, 118}, Key{7, 145}, Key{13, 13}})
    EXPECT_EQ(keys().all.count(k), 0u) << k.first << "." << k.second;
}

TEST_F(MsgCatalogue, KeysHeldByOneTableOnly) {
  std::set<Key> fr_only, en_only;
  for (const auto& [k, e] : keys().all) {
    if (!e->en) fr_only.insert(k);
    if (!e->fr) en_only.insert(k);
  }
  // Every entry with a French text has an English one too; the reverse fails for the eleven keys
  // below.
  EXPECT_TRUE(fr_only.empty());
  const std::set<Key> expected = {{6, 5},   {7, 128},  {7, 129},  {7, 130},  {7, 131}, {7, 132},
                                  {8, 8},   {18, 32},  {18, 33},  {18, 34},  {18, 35}};
  EXPECT_EQ(en_only, expected);
  EXPECT_STREQ(msg_catalogue_fr(6, 5), "? 6 5 ?");
  EXPECT_STREQ(msg_catalogue_en(6, 5), "endofbloc");
  EXPECT_STREQ(msg_catalogue_fr(8, 8), "? 8 8 ?");
  EXPECT_STREQ(msg_catalogue_en(8, 8), "display :");
}

TEST_F(MsgCatalogue, EveryTextIsShortPrintableAscii) {
  for (const auto& [k, e] : keys().all)
    for (const char* t : {e->fr, e->en}) {
      if (!t) continue;
      EXPECT_LE(std::strlen(t), 73u) << k.first << "." << k.second;
      // The range leaves out tabs, line ends and accented letters. Bytes above 127 fail whether
      // char is signed (negative) or unsigned (above 126).
      for (const char* p = t; *p; p++)
        EXPECT_TRUE(*p >= 32 && *p <= 126) << k.first << "." << k.second << ": " << t;
    }
}

TEST_F(MsgCatalogue, KeywordTextsHaveNoBlank) {
  std::set<Key> kw;
  // Adds the keys g.a to g.b, both ends included.
  auto range = [&kw](int g, int a, int b) {
    for (int i = a; i <= b; i++) kw.insert({g, i});
  };
  range(6, 3, 10), range(6, 17, 17), range(6, 20, 28), range(6, 31, 31), range(6, 33, 37);
  range(6, 40, 43), range(6, 46, 48), range(6, 52, 57), range(6, 60, 60), range(6, 64, 69);
  range(7, 2, 14), range(7, 24, 26), range(7, 116, 116), range(7, 125, 125), range(7, 160, 160);
  for (Key k : kw) {
    // at() throws when a listed key is gone from the tables, so a removed keyword fails the test
    // instead of being passed over.
    const MSG_ENTRY* e = keys().all.at(k);
    for (const char* t : {e->fr, e->en})
      if (t) {
        EXPECT_EQ(std::strchr(t, ' '), nullptr) << k.first << "." << k.second << " '" << t << "'";
      }
  }
  // The writer's section keywords are padded; blanks removed, each is a keyword
  // of group 6 in its own language, so the reader takes it back.
  const std::pair<int, int> writer[] = {{30, 31}, {31, 28}, {32, 37}, {33, 40},
                                        {34, 41}, {35, 42}, {36, 46}};
  for (auto [w, g6] : writer) {
    const MSG_ENTRY* e = keys().all.at({20, w});
    // Both pointers are used without a null test, so the writer's keys need a text in each
    // language.
    for (const char* t : {e->fr, e->en}) {
      std::string word = strip_blanks(t);
      std::string text = t;
      // The left side is trimmed at its end only: "rotation " gives "rotation" on both sides,
      // while "a b " would give "a b" against "ab".
      EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), word) << "20." << w << " has a blank inside";
      // The comparison accepts either language, so this proves that the reader takes the word
      // back, not which language matched.
      EXPECT_EQ(msg_keyword_is(word.c_str(), 6, g6), 1) << "20." << w << " '" << t << "'";
    }
  }
  EXPECT_STREQ(msg_catalogue_fr(20, 30), "axe     ");
}

// Keywords are recognised in both languages at once, so an English word equal to another group 6
// text would match two keys. A '?' at the start would mean that the key has no English text and
// its numbers came back instead.
TEST_F(MsgCatalogue, ActiveHeadAndTableKeywordsAreOwnWordsInEnglish) {
  for (int k : {68, 69}) {
    const char* en = msg_catalogue_en(6, k);
    ASSERT_EQ(std::strchr(en, ' '), nullptr);
    ASSERT_NE(en[0], '?');
    for (const auto& [key, e] : keys().all)
      if (key.first == 6 && key.second != k)
        for (const char* t : {e->fr, e->en})
          if (t) {
            EXPECT_STRNE(en, t) << "6." << k << " equals 6." << key.second;
          }
  }
}

TEST_F(MsgCatalogue, ChoiceListsHaveTheSameItemsInBothLanguages) {
  for (const auto& [k, e] : keys().all) {
    // 17.56 is exempt because its French text has two bars and its English text one. Entries with
    // a single language have nothing to compare.
    if (!e->fr || !e->en || (k == Key{17, 56})) continue;
    auto bars = [](const char* s) { return std::count(s, s + std::strlen(s), '|'); };
    EXPECT_EQ(bars(e->fr), bars(e->en)) << k.first << "." << k.second;
  }
}

// Pins texts byte for byte, with their spelling and padding as they stand: 7.48 ends in a blank in
// English only. Some rows are keywords, such as 6.21, where a changed letter would change the word
// that is recognised.
TEST_F(MsgCatalogue, ExactTexts) {
  struct Row {
    int g, i;
    const char* fr;
    const char* en;
  };
  const Row rows[] = {
      {3, 24, "Fin du traitement", "End of processing"},
      {3, 23, "Interruption du traitement", "Interrupt of processing"},
      {3, 2, "ERREUR ouverture impossible ", "ERROR can't open "},
      {6, 21, "modecirculaire", "circularmodee"},
      {6, 17, "findetexte", "endofext"},
      {6, 35, "*************", "**************"},
      {6, 43, "************", "*************"},
      {7, 9, "fontegrasse", "boldfonte"},
      {7, 48, "Info :", "Info : "},
      {7, 49, "Erreur :", "Error : "},
      {20, 2, "ERREUR a la creation de ", "ERR0R cannot open"},
      {20, 31, "rotation", "rotation "},
      {17, 22, "Outil Tete %2d        ", "Tool head  %2d        "},
      {2, 35, " Lecture macro  ", " Macro reading  "},
      {4, 13, " ERREUR le mineur n existe pas", " ERROR the minor doesn't exist"},
      {7, 168, "Oui|Non", "Yes|No"},
      {10, 1, " ATTENTION positionnement impossible", " WARNING impossible position"},
      {11, 28, "Non defini", "Undefined"},
      {17, 24, "ERREUR d'allocation SIMUL", "ERROR SIMUL allocation"},
      {17, 56, "Tout|Active|Piece active", "All|Acrive            "},
      {18, 29, "Usinage", "Manufacturing"},
      {100, 76, "Points      :", "Points      :"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(msg_catalogue_fr(r.g, r.i), r.fr) << r.g << "." << r.i;
    EXPECT_STREQ(msg_catalogue_en(r.g, r.i), r.en) << r.g << "." << r.i;
  }
}

TEST_F(MsgCatalogue, LookupFollowsTheLanguageWithNoFallBack) {
  EXPECT_STREQ(msg_text(3, 24), "Fin du traitement");
  msg_language = 2;
  EXPECT_STREQ(msg_text(3, 24), "End of processing");
  // 6.5 has only an English text. In French the lookup gives the key's numbers rather than
  // borrowing the other language.
  EXPECT_STREQ(msg_text(6, 5), "endofbloc");
  msg_language = 7;  // anything but 2 reads as French
  EXPECT_STREQ(msg_text(3, 24), "Fin du traitement");
  EXPECT_STREQ(msg_text(6, 5), "? 6 5 ?");
}

TEST_F(MsgCatalogue, MissingKeysGiveTheirNumbers) {
  // The rows cover group 0, gaps inside a group, numbers past the end of a group, an unknown
  // group, a negative group and a very large index.
  const struct {
    int g, i;
    const char* text;
  } rows[] = {{0, 0, "? 0 0 ?"},     {6, 1, "? 6 1 ?"},     {6, 18, "? 6 18 ?"},
              {13, 13, "? 13 13 ?"}, {21, 1, "? 21 1 ?"},   {100, 77, "? 100 77 ?"},
              {-3, 5, "? -3 5 ?"},   {7, 100000, "? 7 100000 ?"}};
  for (auto& r : rows) {
    EXPECT_STREQ(msg_catalogue_fr(r.g, r.i), r.text);
    // Compares pointers: the text for a missing key lives in msg_buffer itself, so the next such
    // lookup replaces it.
    EXPECT_EQ(msg_catalogue_en(r.g, r.i), msg_buffer);
    EXPECT_STREQ(msg_buffer, r.text);
  }
}

TEST_F(MsgCatalogue, KeywordsReadInEitherLanguageWhateverTheLanguage) {
  for (int lang : {1, 2}) {
    msg_language = lang;
    EXPECT_EQ(msg_keyword_is("rotation", 6, 28), 1);
    EXPECT_EQ(msg_keyword_is("rotary", 6, 28), 1);
    // Matching is exact in case; an empty word, a null word or a key without texts gives 0.
    EXPECT_EQ(msg_keyword_is("Rotation", 6, 28), 0);
    EXPECT_EQ(msg_keyword_is("", 6, 28), 0);
    EXPECT_EQ(msg_keyword_is("couleurfond", 7, 3), 1);
    EXPECT_EQ(msg_keyword_is("backgroundcolor", 7, 3), 1);
    EXPECT_EQ(msg_keyword_is("endofbloc", 6, 5), 1);  // English only
    EXPECT_EQ(msg_keyword_is("activetete", 6, 68), 1);
    EXPECT_EQ(msg_keyword_is("activehead", 6, 68), 1);
    EXPECT_EQ(msg_keyword_is("rotation", 6, 18), 0);
    EXPECT_EQ(msg_keyword_is(nullptr, 6, 28), 0);
  }
  // Comparing with a missing key leaves the shared buffer alone.
  std::strcpy(msg_buffer, "held by a caller");
  // Neither 6.18, which has no entry, nor 6.5, which has no French text, may write its "? 6 18 ?"
  // kind of answer here, or a caller's text in the buffer would be lost.
  EXPECT_EQ(msg_keyword_is("format", 6, 18), 0);
  EXPECT_EQ(msg_keyword_is("x", 6, 5), 0);
  EXPECT_STREQ(msg_buffer, "held by a caller");
}

TEST_F(MsgCatalogue, EnglishWhenTmxUsIsDefined) {
  msg_hook_language(dlg_langue);  // as the user interface's start registers it
  ::unsetenv("TMX_US");
  msg_lang_init();
  EXPECT_EQ(msg_language, 1);
  // The registered hook passes the language on, so the dialogs' own setting must follow
  // msg_language at each initialisation.
  EXPECT_EQ(dlg_langue_current(), 1);
  ::setenv("TMX_US", "", 1);  // defined, whatever its value
  msg_lang_init();
  EXPECT_EQ(msg_language, 2);
  EXPECT_EQ(dlg_langue_current(), 2);
  ::unsetenv("TMX_US");
  // The hook is global; clearing it keeps later language changes from reaching the dialogs.
  msg_hook_language(nullptr);
}

}  // namespace

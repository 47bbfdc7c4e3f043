// The text store: loading and saving whole lines at their file offsets,
// list lines, editing, sorting, colour runs and syntax colouring.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/tfile_colorer.h"
#include "kernel/run/trait_read.h"
#include "kernel/lang/vocab.h"
#include "tests/support/tmpdir.h"
#include "base/gr_color.h"
#include "base/tk_text_colours.h"
#include "base/ui_colours.h"
#include "ui/ui_message.h"

namespace {

std::string fixture(const char* name) { return std::string(KORVEL_FIXTURES) + "/tfile/" + name; }

// Reads through tfile_ligne, so a tag or colour byte in front of a line is already taken off: a
// match here says nothing about the raw bytes. Each string is built from a C string, so a line
// stops at its first zero byte.
std::vector<std::string> lines_of(TFILE* t) {
  std::vector<std::string> v;
  for (int i = 0; i < t->line_count; i++) v.push_back(tfile_ligne(t, i, nullptr));
  return v;
}

TEST(TfileLoad, WholeLinesAtTheirFileOffsets) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
    std::vector<uint32_t> offsets;
    int crlf;
  };
  // The expected text is cut from the fixture itself. A store that broke long lines into pieces
  // would give more than the two lines wanted.
  std::string long450 = test_read_file(fixture("long450.txt")).substr(0, 450);
  const Case cases[] = {
      {"long450.txt", {long450, "short"}, {0, 451}, 0},
      {"crlf.txt", {"GOTO/1,2,3", "FEDRAT/IPM,100"}, {0, 12}, 1},
      {"noeol.txt", {"first", "last"}, {0, 6}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TFILE t;
    ASSERT_EQ(tfile_ouvrir(&t, fixture(c.file).c_str()), 0);
    EXPECT_EQ(lines_of(&t), c.lines);
    ASSERT_EQ(t.line_count, (int)c.offsets.size());
    for (size_t i = 0; i < c.offsets.size(); i++) {
      EXPECT_EQ(t.line_offsets[i], c.offsets[i]);
      // Looking up the offset of a line's first byte must lead back to that line.
      EXPECT_EQ(tfile_ligne_offset(&t, c.offsets[i]), (int)i);
    }
    EXPECT_EQ(t.crlf, c.crlf);
    // Offset 3 lies inside the first line of all three files. The lookup matches line starts and
    // gives -1 here, not the line around the offset.
    EXPECT_EQ(tfile_ligne_offset(&t, 3), -1);
  }
}

TEST(TfileLoad, SavingGivesTheFileBack) {
  TestTmpDir dir;
  for (const char* name : {"long450.txt", "crlf.txt"}) {
    SCOPED_TRACE(name);
    std::string original = test_read_file(fixture(name));
    std::string copy = dir / name;
    ASSERT_TRUE(test_write_file(copy, original));
    TFILE t;
    ASSERT_EQ(tfile_ouvrir(&t, copy.c_str()), 0);
    // The copy is overwritten before saving, so the original text can come back from the loaded
    // store alone. Without this, a save that wrote nothing would pass.
    ASSERT_TRUE(test_write_file(copy, "changed"));
    ASSERT_EQ(tfile_sauver(&t), 0);
    EXPECT_EQ(test_read_file(copy), original);
  }
}

// Line ends as they were, line by line: mixed ends, a carriage return inside
// a line or before another, a last line without line end, empty lines.
TEST(TfileLoad, SavingKeepsEveryLineEndByteForByte) {
  TestTmpDir dir;
  const std::string texts[] = {
      "A\r\nB\nC\r\n\nD",
      "A\nB\r\nC\r\n",
      "X\rY\n\r\n\r\r\nlast\r",
      "only",
      "\n\n",
  };
  for (const std::string& original : texts) {
    SCOPED_TRACE(original);
    std::string copy = dir / "mixed.txt";
    ASSERT_TRUE(test_write_file(copy, original));
    TFILE t;
    ASSERT_EQ(tfile_ouvrir(&t, copy.c_str()), 0);
    ASSERT_TRUE(test_write_file(copy, "changed"));
    ASSERT_EQ(tfile_sauver(&t), 0);
    EXPECT_EQ(test_read_file(copy), original);
  }
  // Offsets and texts of the mixed file.
  TFILE t;
  ASSERT_TRUE(test_write_file(dir / "m.txt", "A\r\nB\nC\rD\r\n"));
  ASSERT_EQ(tfile_ouvrir(&t, (dir / "m.txt").c_str()), 0);
  EXPECT_EQ(lines_of(&t), (std::vector<std::string>{"A", "B", "C\rD"}));
  // A with its two end bytes takes offsets 0 to 2 and B with its line feed 3 and 4, so the third
  // line starts at 5. The lone carriage return between C and D ends no line.
  EXPECT_EQ(t.line_offsets[2], 5u);
  // An edited line takes the file's usual end (the first line's).
  ASSERT_EQ(tfile_inserer(&t, 1, -1, "2", 1), 0);
  ASSERT_EQ(tfile_sauver(&t), 0);
  // B was loaded with a line feed alone and goes out as B2 with a carriage return as well; the two
  // lines left alone are written as they came.
  EXPECT_EQ(test_read_file(dir / "m.txt"), "A\r\nB2\r\nC\rD\r\n");
}

// Every byte value, the store's own marker bytes (1 to 6) at the start of a
// line and zero bytes inside one included, is saved back as it was loaded;
// a loaded line reads as its bytes.
TEST(TfileLoad, SavingGivesEveryByteBack) {
  TestTmpDir dir;
  std::string all;
  for (int b = 0; b < 256; b++) all += (char)b;
  // Some literals are split after a hex escape, because C++ reads any hex digits that follow, such
  // as ABC, as part of that escape. The lengths given, 19, 9 and 1, keep the zero bytes at which a
  // plain C string would stop.
  std::vector<std::string> texts = {
      all,
      all + "\r\n" + all,
      std::string("\x01" "17\x02\x05" "ABC\n\x03tail\n\x06\n\x02x", 19),
      std::string("a\0b\r\n\0\r\n\0", 9),
      std::string("\0", 1),
  };
  // Each marker stands once before text at a line start and once alone as a last line without line
  // end.
  for (int b = 1; b <= 6; b++) texts.push_back(std::string(1, (char)b) + "x\n" + std::string(1, (char)b));
  for (const std::string& original : texts) {
    SCOPED_TRACE(::testing::PrintToString(original));
    std::string copy = dir / "bytes.txt";
    ASSERT_TRUE(test_write_file(copy, original));
    TFILE t;
    ASSERT_EQ(tfile_ouvrir(&t, copy.c_str()), 0);
    ASSERT_TRUE(test_write_file(copy, "changed"));
    ASSERT_EQ(tfile_sauver(&t), 0);
    EXPECT_EQ(test_read_file(copy), original);
  }
  // A loaded line reads as a stored one (a listing file's tags are tags);
  // edited, it keeps its prefix bytes, a class 1 colour byte too.
  TFILE t;
  ASSERT_TRUE(test_write_file(dir / "m.txt", "\x05" "ABC\n\x01" "2\x02Z\n\x03" "x\n"));
  ASSERT_EQ(tfile_ouvrir(&t, (dir / "m.txt").c_str()), 0);
  int colour = -7;
  EXPECT_STREQ(tfile_ligne(&t, 0, &colour), "ABC");
  // The leading byte 5 is the code of class 3, the class plus 2. It sets the colour and is left
  // out of the text.
  EXPECT_EQ(colour, tk_text_class_colour(3));
  ASSERT_EQ(tfile_inserer(&t, 0, -1, "D", 1), 0);
  // A null text splits the line. At column 0 the tag prefix stays with the empty first part and Z
  // gets a line without one, which moves the last line from index 2 to 3.
  ASSERT_EQ(tfile_inserer(&t, 1, 0, nullptr, 0), 0);
  // This line already has its colour byte 3, so the inserted 5 goes in after it and counts as
  // text: it is shown, and saved behind the 3.
  ASSERT_EQ(tfile_inserer(&t, 3, 0, "\x05", 1), 0);
  EXPECT_EQ(lines_of(&t), (std::vector<std::string>{"ABCD", "", "Z", "\x05" "x"}));
  ASSERT_EQ(tfile_sauver(&t), 0);
  EXPECT_EQ(test_read_file(dir / "m.txt"), "\x05" "ABCD\n\x01" "2\x02\nZ\n\x03\x05" "x\n");
  // A line holding a zero edited in place keeps the text before the zero.
  ASSERT_TRUE(test_write_file(dir / "z.txt", std::string("ab\0cd\nef\n", 9)));
  ASSERT_EQ(tfile_ouvrir(&t, (dir / "z.txt").c_str()), 0);
  ASSERT_EQ(tfile_effacer_car(&t, 0, 0), 0);
  ASSERT_EQ(tfile_sauver(&t), 0);
  EXPECT_EQ(test_read_file(dir / "z.txt"), "b\nef\n");
}

// Random texts over the bytes that matter to the store (its markers, zero,
// the line ends) come back whole, edited or not where nothing was edited.
TEST(TfileLoad, RandomTextsOfMarkersAndLineEndsComeBackWhole) {
  TestTmpDir dir;
  // A plain array without a terminator, so sizeof is exactly the 11 values to draw from, the zero
  // included. The digit lets a marker be followed by what looks like a tag.
  const char alphabet[] = {'\0', '\1', '\2', '\3', '\4', '\5', '\6', '\r', '\n', 'a', '1'};
  // The seed is fixed, so a failing round comes back on the next run with the same text.
  std::mt19937 rng(29);
  for (int round = 0; round < 300; round++) {
    std::string original;
    int n = (int)(rng() % 40);
    for (int i = 0; i < n; i++) original += alphabet[rng() % sizeof alphabet];
    std::string copy = dir / "r.txt";
    ASSERT_TRUE(test_write_file(copy, original));
    TFILE t;
    ASSERT_EQ(tfile_ouvrir(&t, copy.c_str()), 0);
    // An edit appended after the last line leaves the loaded lines whole.
    bool edit = round % 3 == 0 && t.line_count > 0;
    if (edit) {
      // The added line starts with a marker byte itself, so a mix-up with the loaded lines before
      // it would show.
      ASSERT_GE(tfile_ajouter_ligne(&t, "\5x", 2), 0);
    }
    ASSERT_EQ(tfile_sauver(&t), 0);
    std::string back = test_read_file(copy);
    if (!edit) {
      EXPECT_EQ(back, original) << ::testing::PrintToString(original);
    } else {
      // What follows the original belongs to the added line and its line ends, so the comparison
      // stops at the original's length.
      EXPECT_EQ(back.substr(0, original.size()), original) << ::testing::PrintToString(original);
    }
  }
}

TEST(TfileLoad, MissingFileAndEmptyPath) {
  TestTmpDir dir;
  TFILE t;
  // A failed open returns 1 but still leaves a store that can be read: one empty line and a text
  // buffer of 1000.
  EXPECT_EQ(tfile_ouvrir(&t, (dir / "none.txt").c_str()), 1);
  ASSERT_EQ(t.line_count, 1);
  EXPECT_EQ(t.text_capacity, 1000);
  EXPECT_STREQ(tfile_ligne(&t, 0, nullptr), "");
  EXPECT_EQ(tfile_ouvrir(&t, ""), 1);
  // A null path is no failure. It gives 0 and a store without name or lines, which tfile_sauver
  // then refuses with 1.
  EXPECT_EQ(tfile_ouvrir(&t, nullptr), 0);
  EXPECT_EQ(t.name, nullptr);
  EXPECT_EQ(t.line_count, 0);
  EXPECT_EQ(tfile_sauver(&t), 1);
}

TEST(TfileAppend, BufferGrowsForAnyLine) {
  TFILE t;
  std::string big(12000, 'x');
  // The result is the offset of the new line in the text buffer. The line a takes two bytes with
  // its terminator, so the long one starts at 2 and the next at 2 + 12001 = 12003.
  EXPECT_EQ(tfile_ajouter_ligne(&t, "a", 1), 0);
  EXPECT_EQ(tfile_ajouter_ligne(&t, big.data(), (int)big.size()), 2);
  // With a null text the length of 3 is ignored and the line is empty.
  EXPECT_EQ(tfile_ajouter_ligne(&t, nullptr, 3), 12003);
  for (int i = 0; i < 600; i++) tfile_ajouter_ligne(&t, "l", 1);
  EXPECT_EQ(t.line_count, 603);
  EXPECT_EQ(t.line_capacity, 750);
  EXPECT_EQ(t.text_capacity % TFILE_TEXT_STEP, 0);
  EXPECT_EQ(tfile_ligne(&t, 1, nullptr), big);
  EXPECT_STREQ(tfile_ligne(&t, 2, nullptr), "");
  // One past the last line and -1 both give null, so a caller has to test the pointer before
  // reading.
  EXPECT_EQ(tfile_ligne(&t, 603, nullptr), nullptr);
  EXPECT_EQ(tfile_ligne(&t, -1, nullptr), nullptr);
}

TEST(TfileAppend, ListLinesTagsAndClasses) {
  TFILE t;
  std::string s200(200, 'q'), s199(199, 'q');
  tfile_ajouter(&t, -1, 1, s200.c_str());
  tfile_ajouter(&t, -1, 2, s199.c_str());
  tfile_ajouter(&t, 17, 3, "ABC");
  tfile_ajouter(&t, 5, 4, "D");
  // The stored form is byte 1, the tag in digits, byte 2, the colour code, then the text: tag 17
  // and class 3 give the bytes below.
  const char raw[] = "\x01" "17" "\x02" "\x05" "ABC";
  EXPECT_STREQ(t.text + t.line_offsets[2], raw);
  int colour = -5;
  // A text of 200 characters is shown with dots after it, one of 199 as it is.
  EXPECT_EQ(tfile_ligne(&t, 0, &colour), s200 + " ...");
  EXPECT_EQ(colour, tk_color_text);
  EXPECT_EQ(tfile_ligne(&t, 1, &colour), s199);
  EXPECT_EQ(colour, tk_color_text2);
  EXPECT_STREQ(tfile_ligne(&t, 2, &colour), "ABC");
  EXPECT_EQ(colour, gr_red);
  EXPECT_STREQ(tfile_ligne(&t, 3, &colour), "D");
  EXPECT_EQ(colour, tk_color_text4);
  // Classes 2 to 4 have the code class plus 2, so 2 gives 4 and 4 gives 6. The classes outside
  // that range tried here fall back to 3, the code of class 1.
  for (int c : {0, 1, 5, -2}) EXPECT_EQ(tfile_code_couleur(c), 3);
  EXPECT_EQ(tfile_code_couleur(2), 4);
  EXPECT_EQ(tfile_code_couleur(4), 6);
}

TEST(TfileEdit, CharactersZonesInsertsAndSplits) {
  // The result an operation must return is 1 where lines were joined and 0 elsewhere, a split
  // included. A line the store does not have gives -1, as the empty store at the end shows.
  struct Case {
    const char* what;
    std::vector<std::string> before;
    int (*op)(TFILE*);
    int result;
    std::vector<std::string> after;
  };
  // Column -1 means the end of the line. A zone includes its last column: 1 to 3 of abcdef removes
  // bcd. A last column equal to the line's length takes the line break too, so def and its break
  // go and ab meets ghi. In tfile_inserer_texte a zero byte separates lines.
  const Case cases[] = {
      {"delete inside", {"abc", "de"}, [](TFILE* t) { return tfile_effacer_car(t, 0, 1); }, 0, {"ac", "de"}},
      {"delete last", {"abc"}, [](TFILE* t) { return tfile_effacer_car(t, 0, -1); }, 0, {"ab"}},
      {"join", {"abc", "de", "f"}, [](TFILE* t) { return tfile_effacer_car(t, 0, 3); }, 1, {"abcde", "f"}},
      {"end of last line", {"abc"}, [](TFILE* t) { return tfile_effacer_car(t, 0, 3); }, 0, {"abc"}},
      {"zone in a line", {"abcdef"}, [](TFILE* t) { return tfile_effacer_zone(t, 0, 1, 0, 3); }, 0, {"aef"}},
      {"zone over lines", {"abc", "def", "ghi"}, [](TFILE* t) { return tfile_effacer_zone(t, 0, 1, 2, 0); }, 1,
       {"ahi"}},
      {"zone with line break", {"abc", "def", "ghi"},
       [](TFILE* t) { return tfile_effacer_zone(t, 0, 2, 1, 3); }, 1, {"abghi"}},
      {"insert", {"abc"}, [](TFILE* t) { return tfile_inserer(t, 0, 1, "XY", 2); }, 0, {"aXYbc"}},
      {"insert at end", {"abc"}, [](TFILE* t) { return tfile_inserer(t, 0, -1, "Z", 1); }, 0, {"abcZ"}},
      {"split", {"abc", "d"}, [](TFILE* t) { return tfile_inserer(t, 0, 1, nullptr, 0); }, 0, {"a", "bc", "d"}},
      {"pieces", {"abc"}, [](TFILE* t) { return tfile_inserer_texte(t, 0, 1, "X\0YZ\0W", 6); }, 0,
       {"aX", "YZ", "Wbc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFILE t;
    for (const std::string& s : c.before) tfile_ajouter_ligne(&t, s.data(), (int)s.size());
    EXPECT_EQ(c.op(&t), c.result);
    EXPECT_EQ(lines_of(&t), c.after);
  }
  TFILE t;
  EXPECT_EQ(tfile_effacer_car(&t, 0, 0), -1);
  EXPECT_EQ(tfile_inserer(&t, 2, 0, "x", 1), -1);
}

TEST(TfileEdit, InsertKeepsAColourByteOtherThanTheFirst) {
  TFILE t;
  tfile_ajouter(&t, -1, 1, "one");
  tfile_ajouter(&t, -1, 3, "two");
  tfile_inserer(&t, 0, 0, ">", 1);
  tfile_inserer(&t, 1, 0, ">", 1);
  int colour;
  EXPECT_STREQ(tfile_ligne(&t, 0, &colour), ">one");
  // After the insertion no colour byte stands before the text of the class 1 line, unlike a line
  // loaded from a file, which keeps its byte 3. The class 3 line keeps its code.
  EXPECT_EQ(t.text[t.line_offsets[0]], '>');
  EXPECT_STREQ(tfile_ligne(&t, 1, &colour), ">two");
  EXPECT_EQ(colour, gr_red);
}

TEST(TfileSort, FoldedKeysOffsetsOnly) {
  TFILE t;
  // The length is 1, or 2 when a second character follows, which covers all four strings.
  for (const char* s : {"b", "A", "a", "B2"}) tfile_ajouter_ligne(&t, s, 1 + (s[1] != 0));
  int used = t.text_used;
  tfile_trier(&t);
  std::vector<std::string> v = lines_of(&t);
  ASSERT_EQ(v.size(), 4u);
  // A and a have the same folded key, and either order is accepted: the sort need not be stable.
  EXPECT_TRUE((v[0] == "A" && v[1] == "a") || (v[0] == "a" && v[1] == "A"));
  EXPECT_EQ(v[2], "b");
  EXPECT_EQ(v[3], "B2");
  EXPECT_EQ(t.text_used, used);
}

TEST(Tcolor, RunsSearchedForwardAndGrowing) {
  TCOLOR* c = tcolor_nouveau();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->owned, 1);
  EXPECT_EQ(tcolor_couleur(c, 0, 0), -1);
  // Two runs a line, from columns 0 and 4, with colours 2 * line and 2 * line + 1: a run's colour
  // equals its index, so the answers below also tell which run was found.
  for (uint32_t line = 0; line < 150; line++) {
    tcolor_ajouter(c, line, 0, (int)line * 2);
    tcolor_ajouter(c, line, 4, (int)line * 2 + 1);
  }
  EXPECT_EQ(c->count, 300);
  EXPECT_EQ(c->capacity, 400);
  tcolor_ajouter(c, 150, 70000, 1);
  // Column 70000 is held at 65535; cut to 16 bits it would wrap to 4464.
  EXPECT_EQ(c->columns[300], 65535);
  EXPECT_EQ(tcolor_couleur(c, 0, 3), 0);
  EXPECT_EQ(tcolor_couleur(c, 0, 4), 1);
  EXPECT_EQ(tcolor_couleur(c, 10, 2), 20);
  EXPECT_EQ(tcolor_couleur(c, 10, 50), 21);
  EXPECT_EQ(c->cursor, 21);
  // The search goes on from the cursor: an earlier position needs a rewind.
  EXPECT_EQ(tcolor_couleur(c, 0, 0), 20);
  c->cursor = 0;
  EXPECT_EQ(tcolor_couleur(c, 0, 0), 0);
  tcolor_liberer(c);
  EXPECT_EQ(c->count, 0);
  EXPECT_EQ(c->lines, nullptr);
  // tcolor_liberer empties the runs but leaves the TCOLOR itself to its holder.
  delete c;
}

// The status bar callback captures nothing and reaches the running test's list through the static
// sink. TearDown must take the callback away, or a later message would write to a list that is
// gone.
struct Colouring : ::testing::Test {
  std::vector<std::string> shown;
  static std::vector<std::string>* sink;
  void SetUp() override {
    ui_text_colours_init();
    sink = &shown;
    ui_message_set_status_bar([](const char* t) { sink->push_back(t ? t : ""); });
    mach_cn_free_all();
    CN* cn = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    vocab_add_majors(cn, 0);
  }
  void TearDown() override {
    ui_message_set_status_bar(nullptr);
    mach_cn_free_all();
  }
  // Gives each run as line, first column and colour. A store without colours gives an empty list
  // too, so a test that must tell the two apart looks at the pointer.
  std::vector<std::vector<int>> runs(TFILE* t) {
    std::vector<std::vector<int>> v;
    for (int i = 0; t->colours && i < t->colours->count; i++)
      v.push_back({(int)t->colours->lines[i], t->colours->columns[i], t->colours->colours[i]});
    return v;
  }
};
std::vector<std::string>* Colouring::sink = nullptr;

TEST_F(Colouring, NcTapeByCharacter) {
  TFILE t;
  ASSERT_EQ(tfile_ouvrir(&t, fixture("tape.nc").c_str()), 0);
  t.kind = TFILE_NCTAPE;
  tfile_colorer(&t);
  int w = ui_syntax_word, c = ui_syntax_comment;
  // A run lasts until the next one begins: the word colour covers one column at 0, 4 and 7, and -1
  // ends it. The comment run at 10 has none after it, so column 12 is still comment.
  std::vector<std::vector<int>> want = {{0, 0, w}, {0, 1, -1}, {0, 4, w}, {0, 5, -1}, {0, 7, w}, {0, 8, -1},
                                        {0, 10, c}};
  EXPECT_EQ(runs(&t), want);
  // The search goes forward from the cursor, so it is set back before asking again.
  tcolor_rembobiner(&t);
  EXPECT_EQ(tcolor_couleur(t.colours, 0, 12), c);
}

TEST_F(Colouring, AptByStatementAndColumnLimitKept) {
  TFILE t;
  ASSERT_EQ(tfile_ouvrir(&t, fixture("part.apt").c_str()), 0);
  t.kind = TFILE_APT;
  trait_set_colonne_apt(72);
  tfile_colorer(&t);
  EXPECT_EQ(trait_colonne_apt(), 72);
  // The limit lives outside the store and would outlast this test, so it is put back to 0.
  trait_set_colonne_apt(0);
  std::vector<std::vector<int>> want = {
      {0, 0, -1}, {1, 0, ui_syntax_comment}, {2, 0, ui_syntax_outside}, {3, 0, ui_syntax_word}};
  EXPECT_EQ(runs(&t), want);
  EXPECT_TRUE(shown.empty());
}

TEST_F(Colouring, AStatementTooLongForTheReaderStaysSilent) {
  TestTmpDir dir;
  std::string path = dir / "long.apt";
  std::string text = "GOTO/1,2,3\nPPRINT/";
  // The dollar at each line's end continues the statement, so PPRINT grows by 20 pieces of 60
  // characters, 1200 in all.
  for (int i = 0; i < 20; i++) text += std::string(60, 'x') + "$\n";
  text += "END\n";
  ASSERT_TRUE(test_write_file(path, text));
  TFILE t;
  ASSERT_EQ(tfile_ouvrir(&t, path.c_str()), 0);
  t.kind = TFILE_APT;
  tfile_colorer(&t);
  EXPECT_TRUE(shown.empty());
  ASSERT_NE(t.colours, nullptr);
  // The colours exist but hold no run, not even for the GOTO line before the long statement.
  EXPECT_EQ(t.colours->count, 0);
}

}  // namespace

// The start-up definition file: reading in either language, writing in the
// current one, and what a rewrite keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "view/ecran_light.h"
#include "geometry/iges_option.h"
#include "geometry/outil_colour.h"
#include "startup/startdef.h"
#include "tests/support/tmpdir.h"
#include "base/gr_color.h"
#include "toolkit/gr_font.h"
#include "base/tk_dialog.h"
#include "toolkit/tk_win.h"
#include "ui/tooldlg_colour.h"
#include "base/ui_colours.h"

namespace {

const std::string kFixtures = std::string(KORVEL_FIXTURES) + "/startdef/";

// Puts the process-wide settings that the definition file can change back to a known state. The
// fixture calls it before and after each test, and some tests call it between two readings so that
// nothing from the first can pass for a result of the second. It leaves msg_language and
// main_def_file alone.
void reset_all() {
  startdef_reset();
  ui_colours_reset();
  outil_couleur_vider();
  gr_color_init();
  gr_font_init();
  simul_clear_all();
  iges_set_depend(1);
  main_tolerance[0] = 0.05f, main_tolerance[1] = 0.5f, main_tolerance[2] = 10.0f;
  std::strcpy(main_root_dir, ".\\");
  const float light[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  ecran_lumiere(light);
  // 0 by 0 means that the screen size is unknown, and then the reader does not clamp the window
  // geometry.
  win_set_screen_size(0, 0);
  tk_win_clear_all();
  // Without a confirm box startdef_write goes ahead without asking.
  tk_dialog_set_confirm_box(nullptr);
  // These variables bear the names of record fields. Unset, they cannot mix values from the
  // caller's environment into the paths the tests expect.
  for (const char* v : {"TMX_CONTROL", "TMX_GRAMMAR", "TMX_MACRO", "TMX_MACGEN", "TMX_CLFILE",
                        "TMX_APT", "TMX_NCTAPE", "TMX_OUTIL", "TMX_MACHINE", "TMX_CONFIG",
                        "TMX_MODEL", "TMX_MATIERE", "TMX_CLTYPE"})
    unsetenv(v);
}

// Every setting the file reaches, colours by name and shades.
struct Snapshot {
  // The window's x, y, width and height. The defaulted comparison takes in each member, floats
  // exactly, so a member added here must also be filled in take().
  std::vector<int> geometry;
  int text_w, text_h, ncolor, cadds, iges;
  std::vector<float> light;
  std::vector<std::string> colours;  // "name/shades" of the ten colour settings
  std::vector<std::string> tools;
  std::string font_normal, font_bold, root;
  float axis_length, tol0, tol1;
  std::vector<std::vector<std::string>> records;
  bool operator==(const Snapshot&) const = default;
};

// Describes a ramp by its content instead of its index, so snapshots of two readings can be
// compared even if the ramps were allocated in another order.
std::string colour_text(int index) {
  COLORRAMP* r = zb_colour_rec(index);
  return r ? std::string(r->name) + "/" + std::to_string(r->nshades) : "none";
}

// The geometry is passed in because startdef_read hands it back through its argument; the rest is
// collected from globals and the record list.
Snapshot take(const int geometry[4]) {
  Snapshot s;
  s.geometry.assign(geometry, geometry + 4);
  s.text_w = startdef_text_width, s.text_h = startdef_text_height, s.ncolor = startdef_ncolor;
  s.cadds = startdef_cadds, s.iges = iges_depend;
  float light[4];
  ecran_lumiere_get(light);
  s.light.assign(light, light + 4);
  const UI_COLOURS& c = ui_colours;
  // The order of this list is the order of the expected colours in FrenchFileReadInEnglishRun:
  // background, axis, rapid, the three feeds, workpiece, rough, selection, tool.
  for (int i : {c.background, c.axis, c.rapid, c.feed1, c.feed2, c.feed3, c.workpiece, c.rough,
                c.selection, c.tool})
    s.colours.push_back(colour_text(i));
  for (int i = 0; i < outil_nb_couleurs(); i++) s.tools.push_back(tooldlg_colour_rec(i)->name);
  s.font_normal = startdef_font_normal, s.font_bold = startdef_font_bold, s.root = main_root_dir;
  s.axis_length = startdef_axis_length, s.tol0 = main_tolerance[0], s.tol1 = main_tolerance[1];
  for (int i = 0; i < simul_count(); i++) {
    SIMUL* r = simul_get(i);
    s.records.push_back({r->name, r->DATA, r->CONTROL, r->GRAMMAR, r->MACRO, r->MACGEN, r->CLFILE,
                         r->APT, r->NCTAPE, r->OUTIL, r->MACHINE, r->CONFIG, r->MODEL, r->MATIERE,
                         r->CLTYPE});
  }
  return s;
}

// Saves the language and the definition file path itself, since reset_all does not touch them, and
// restores both after the test.
class Startdef : public testing::Test {
 protected:
  void SetUp() override {
    saved_language_ = msg_language;
    std::strcpy(saved_def_, main_def_file);
    reset_all();
  }
  void TearDown() override {
    msg_language = saved_language_;
    std::strcpy(main_def_file, saved_def_);
    reset_all();
  }
  // Reads a file made of text; returns the geometry.
  std::vector<int> read_text(const std::string& text) {
    // Each call overwrites the same file. Settings are not reset in between, so a second call in
    // one test reads on top of what the first one left.
    std::string path = tmp_ / "k.def";
    test_write_file(path, text);
    // Left uninitialised on purpose of the check: startdef_read has to fill all four values, even
    // for an empty file, which gives 0, 0, 700, 600.
    int g[4];
    startdef_read(path.c_str(), g);
    return {g[0], g[1], g[2], g[3]};
  }
  TestTmpDir tmp_;
  int saved_language_ = 1;
  char saved_def_[MAIN_PATH_SIZE];
};

TEST_F(Startdef, FrenchFileReadInEnglishRun) {
  msg_language = 2;
  // With a known screen size the window is limited to it, which is why the expected width and
  // height are 1280 and 1024.
  win_set_screen_size(1280, 1024);
  int g[4];
  testing::internal::CaptureStdout();
  startdef_read((kFixtures + "fr_all.def").c_str(), g);
  testing::internal::GetCapturedStdout();
  Snapshot s = take(g);

  EXPECT_EQ(s.geometry, (std::vector<int>{10, 20, 1280, 1024}));
  EXPECT_EQ(s.text_w, 0);  // -5 is not taken
  EXPECT_EQ(s.text_h, 200);
  EXPECT_EQ(s.light, (std::vector<float>{0, 0, 0, 0.5f}));  // a null direction stays as read
  EXPECT_EQ(s.ncolor, 12);                                   // 0 was not taken
  EXPECT_EQ(s.colours, (std::vector<std::string>{"black/1", "orange/12", "#ff8000/12", "green/1",
                                                 "blue/1", "cyan/1", "grey/12", "yellow/12",
                                                 "magenta/12", "orange/12"}));
  EXPECT_EQ(ui_colours.background, gr_black);  // the start ramp is reused
  // Both settings name orange with 12 shades and share a single ramp, so the indexes are equal and
  // not just the names.
  EXPECT_EQ(ui_colours.tool, ui_colours.axis);
  ASSERT_EQ(s.tools.size(), 25u);  // the 26th line has no effect
  EXPECT_EQ(s.tools.front(), "red");
  EXPECT_EQ(s.tools.back(), "#777777");
  // The tool colour table holds ramp indexes, so an entry can be looked up like the other colour
  // settings.
  EXPECT_EQ(zb_colour_rec(static_cast<int>(outil_couleur_tab[0]))->nshades, 12);
  EXPECT_EQ(s.font_normal, "Courier.medium.14");
  EXPECT_EQ(s.font_bold, "Courier.bold.14");
  // The font text is split at its dots into face, weight and size: Courier.medium.14 gives weight
  // 400 and size 14, and bold gives 700.
  EXPECT_EQ(gr_font(0)->size, 14);
  EXPECT_EQ(gr_font(0)->weight, 400);
  EXPECT_EQ(gr_font(1)->weight, 700);
  EXPECT_STREQ(gr_font(1)->face, "Courier");
  EXPECT_FLOAT_EQ(s.axis_length, 25.5f);
  EXPECT_FLOAT_EQ(s.tol0, 0.05f);  // 0 gives the default
  EXPECT_FLOAT_EQ(s.tol1, 0.25f);
  EXPECT_EQ(s.cadds, 0);
  EXPECT_EQ(s.iges, 0);
  EXPECT_EQ(s.root, "C:\\cn\\");

  ASSERT_EQ(simul_count(), 3);
  // Record 0 does not depend on a SIMUL line: an empty file has it too, under the name Default.
  // The named records follow it in file order.
  SIMUL* d = simul_get(0);
  EXPECT_STREQ(d->name, "Default");
  EXPECT_STREQ(d->MACRO, "mac0");
  EXPECT_STREQ(d->MACHINE, "machine");
  SIMUL* m = simul_get(1);
  EXPECT_STREQ(m->name, "Mill1");
  EXPECT_STREQ(m->MACHINE, "mill");
  // The whole 91 characters of the value, not what fits in 79 of the line.
  EXPECT_STREQ(m->DATA,
               "D:\\cn\\machines\\very\\long\\path\\to\\the\\machine\\definition\\file\\of\\the\\mill"
               "\\number\\one\\mm.data");
  EXPECT_STREQ(m->CONTROL, "ctl\\mill.ctl");
  EXPECT_STREQ(m->MACGEN, "gen");
  EXPECT_STREQ(m->GRAMMAR, "gram\\mill.rel");
  EXPECT_STREQ(m->OUTIL, "tools");
  EXPECT_STREQ(m->CONFIG, "cfg");
  EXPECT_STREQ(m->MODEL, "models");
  EXPECT_STREQ(m->MATIERE, "stock");
  EXPECT_STREQ(m->CLFILE, "cl");
  EXPECT_STREQ(m->APT, "aptsrc");
  EXPECT_STREQ(m->NCTAPE, "./tapes");
  EXPECT_STREQ(m->CLTYPE, "catia");
  EXPECT_STREQ(m->MACRO, "macro");  // an empty value changes nothing
  SIMUL* l = simul_get(2);
  EXPECT_STREQ(l->name, "Lathe");
  EXPECT_STREQ(l->MACHINE, "/opt/lathe");
  EXPECT_STREQ(l->DATA, "machine/data");
}

TEST_F(Startdef, WrittenInEnglishMatchesGoldenAndReadsBackTheSame) {
  msg_language = 2;
  win_set_screen_size(1280, 1024);
  int g[4];
  testing::internal::CaptureStdout();
  startdef_read((kFixtures + "fr_all.def").c_str(), g);
  testing::internal::GetCapturedStdout();
  // Kept as the reference for the round trip: French file, settings, English file, settings again.
  Snapshot first = take(g);

  std::string out = tmp_ / "sub/korvel.def";  // the missing directory is created
  // startdef_write takes no path; it writes to main_def_file, so a test has to point that at its
  // temporary directory first.
  std::snprintf(main_def_file, sizeof main_def_file, "%s", out.c_str());
  ASSERT_EQ(startdef_write(), 0);
  EXPECT_EQ(test_read_file(out), test_read_file(kFixtures + "en_all.def"));

  // Without this reset the values of the first reading would still be in place, and a setting
  // missing from the written file would go unnoticed.
  reset_all();
  msg_language = 1;  // a French run reads the English file the same
  win_set_screen_size(1280, 1024);
  startdef_read(out.c_str(), g);
  Snapshot second = take(g);
  // Only the IGES option is not written: it is back at its default.
  EXPECT_EQ(second.iges, 1);
  // Evened out so that the comparison of the whole snapshots can still cover all the other
  // members.
  second.iges = first.iges;
  EXPECT_EQ(first, second);
}

TEST_F(Startdef, WriterWithAMainWindowAndWithoutFonts) {
  msg_language = 1;
  // With a main window present the writer takes the geometry from it: 5, 6, 640 and 480 become the
  // ecran line.
  int w = tk_win_alloc();
  tk_win_set_main(w);
  WINDOW* win = tk_win(w);
  win->used = 1, win->x = 5, win->y = 6, win->w = 640, win->h = 480;
  simul_add("A");
  std::string out = tmp_ / "k.def";
  std::snprintf(main_def_file, sizeof main_def_file, "%s", out.c_str());
  ASSERT_EQ(startdef_write(), 0);
  std::string text = test_read_file(out);
  // rfind with position 0 can only match at the very start, so this checks the beginning of the
  // file, blank lines included, and leaves the rest to the searches below.
  EXPECT_EQ(text.rfind("ecran = 5 , 6 , 640 , 480\ntexte = 0 , 100 \n\n\ndegrade = 25\n\n"
                       "couleurfond = red\n", 0),
            0u)
      << text;
  // The test sets neither the fonts nor CLFILE, and the writer leaves such lines out instead of
  // writing them empty.
  EXPECT_EQ(text.find("fonte"), std::string::npos);
  EXPECT_EQ(text.find("CLFILE"), std::string::npos);
  EXPECT_NE(text.find("\nDIR = .\n\nSIMUL = A\n  MACHINE = machine\n"), std::string::npos) << text;
}

TEST_F(Startdef, SmallFiles) {
  struct Case {
    const char* what;
    int language;
    const char* text;
    std::vector<int> geometry;
  };
  // Keywords of both languages are taken whatever the current one is. A screen line with two
  // values leaves width and height at 0, while no screen line at all gives 700 by 600. Numbers are
  // read as reals and cut towards zero, so 7.9 gives 7 and -7.9 gives -7, and 1e20 stops at the
  // largest int.
  const Case cases[] = {
      {"empty file", 2, "", {0, 0, 700, 600}},
      {"French screen, two values, English run", 2, "ecran = 10 , 20\n", {10, 20, 0, 0}},
      {"English keyword in a French run", 1, "screen=1,2,3,4\n", {1, 2, 3, 4}},
      {"case matters", 1, "Screen=1,2,3,4\n", {0, 0, 700, 600}},
      {"huge numbers saturate", 1, "screen = 1e20 , -1e20 , 7.9 , -7.9\n",
       {2147483647, -2147483647 - 1, 7, -7}},
      {"no screen clamp without a known screen", 1, "ecran=0,0,5000,5000\n", {0, 0, 5000, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts afresh, or the record count and the geometry could carry over from the row
    // before.
    reset_all();
    msg_language = c.language;
    EXPECT_EQ(read_text(c.text), c.geometry);
    ASSERT_EQ(simul_count(), 1);
    EXPECT_STREQ(simul_get(0)->name, "Default");
  }
  reset_all();
  read_text("");
  EXPECT_EQ(startdef_text_height, 100);
  EXPECT_EQ(startdef_ncolor, 25);
  EXPECT_FLOAT_EQ(startdef_axis_length, 10.0f);
  EXPECT_EQ(ui_colours.axis, 0);
  EXPECT_EQ(outil_nb_couleurs(), 0);
}

TEST_F(Startdef, Tolerances) {
  struct Case { const char* value; float expected; };
  // Three outcomes: a usable value is taken; zero, a negative or too small number, an empty value
  // or plain text gives the default 0.05; a value that is not finite, or too large for a float,
  // leaves the setting as it was.
  const Case cases[] = {
      {"0.01", 0.01f}, {"0", 0.05f}, {"-1", 0.05f}, {"0.00005", 0.05f}, {"", 0.05f},
      {"abc", 0.05f}, {"nan", 0.2f}, {"inf", 0.2f}, {"1e60", 0.2f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // 0.2 differs from the default 0.05, so a value left alone can be told from one put back to
    // the default.
    main_tolerance[0] = 0.2f;
    testing::internal::CaptureStdout();
    read_text(std::string("controlertolerance = ") + c.value + "\n");
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(main_tolerance[0], c.expected);
  }
  // The second tolerance follows the same rule with its own default, 0.5.
  main_tolerance[1] = 0.2f;
  read_text("tolerancemodel = -0.5\n");
  EXPECT_FLOAT_EQ(main_tolerance[1], 0.5f);
}

TEST_F(Startdef, LightIsNormalised) {
  // The direction 0, 0, 2 has length 2 and is divided by it, giving 0, 0, 1. The fourth number is
  // no part of the direction and stays 0.3.
  read_text("light = 0 , 0 , 2 , 0.3\n");
  float l[4];
  ecran_lumiere_get(l);
  EXPECT_FLOAT_EQ(l[2], 1.0f);
  EXPECT_FLOAT_EQ(l[3], 0.3f);
}

TEST_F(Startdef, OverlongValuesAreRefused) {
  const std::string big(300, 'v');
  testing::internal::CaptureStdout();
  // The first MACRO belongs to the Default record and is refused. The overlong SIMUL opens no
  // record, so DATA = x must not fall back into Default; SIMUL = B ends the skipping and takes
  // DATA = y. The DIR value has 255 characters, but the root also ends in a backslash, which makes
  // 256.
  read_text("MACRO = " + big + "\nSIMUL = " + big + "\nDATA = x\nSIMUL = B\nDATA = y\n" +
            "normalfont = " + big + "\nDIR = " + std::string(255, 'd') + "\n");
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(simul_count(), 2);
  EXPECT_STREQ(simul_get(0)->MACRO, "macro");
  EXPECT_STREQ(simul_get(0)->DATA, "machine/data");  // the refused block's paths are skipped
  EXPECT_STREQ(simul_get(1)->name, "B");
  EXPECT_STREQ(simul_get(1)->DATA, "y");
  EXPECT_STREQ(startdef_font_normal, "");
  EXPECT_STREQ(main_root_dir, ".\\");
  // In the language in force (French here).
  EXPECT_NE(out.find("ERREUR MACRO : valeur de 300 caracteres refusee"), std::string::npos) << out;
  EXPECT_NE(out.find("ERREUR SIMUL"), std::string::npos) << out;
  EXPECT_NE(out.find("ERREUR DIR"), std::string::npos) << out;
}

TEST_F(Startdef, OptionsAndOddKeywords) {
  // An unknown iges value changes nothing, so nodepend holds. A SIMUL with an empty name adds no
  // record. Colour names are matched with their case, so Red is not the known red.
  read_text("iges = nodepend\niges = other\ncadds\nSIMUL=\nbackgroundcolor = Red\n");
  EXPECT_EQ(iges_depend, 0);
  EXPECT_EQ(startdef_cadds, 0);
  EXPECT_EQ(simul_count(), 1);
  EXPECT_STREQ(zb_colour_rec(ui_colours.background)->name, "Red");  // unknown: a black ramp
  EXPECT_EQ(zb_colour_rec(ui_colours.background)->r, 0);
  // Read on top of the text above, without a reset. 0.5 and 0.9 are cut to 0 and ncolor = 0 is not
  // taken either, so height 100 and 25 shades remain, and the new axis ramp is made with 25.
  read_text("iges = depend\ntext = 0.5 , 0.9\nncolor = 0\naxiscolor = cyan\n");
  EXPECT_EQ(iges_depend, 1);
  EXPECT_EQ(startdef_text_height, 100);
  EXPECT_EQ(startdef_ncolor, 25);
  EXPECT_EQ(zb_colour_rec(ui_colours.axis)->nshades, 25);
}

TEST_F(Startdef, MissingFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fixed path: the threadsafe style runs the test again in a new process.
  const std::string path = std::string(KORVEL_BUILD_DIR) + "/no-such-dir/none.def";
  msg_language = 2;
  // The path is part of a regular expression here, so its dots match any character.
  EXPECT_EXIT(
      {
        int g[4];
        startdef_read(path.c_str(), g);
      },
      testing::ExitedWithCode(1), "ERROR can't open : " + path);
}

TEST_F(Startdef, DirectoryInPlaceOfTheFileEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A directory opens for reading here but holds no lines: it must not pass
  // for an empty start-up file (one "Default" record, every default).
  const std::string path = std::string(KORVEL_BUILD_DIR);
  msg_language = 2;
  // Should the reading return, exit(0) ends the child with a code other than the expected 1, and
  // the test fails.
  EXPECT_EXIT(
      {
        int g[4];
        startdef_read(path.c_str(), g);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "ERROR can't open : " + path);
}

TEST_F(Startdef, FailedWriteLeavesTheFileAndGoesOn) {
  msg_language = 2;
  simul_add("A");
  std::string blocker = tmp_ / "file";
  test_write_file(blocker, "not a directory");
  // The parent of this path is a plain file, so the directory can neither be found nor created,
  // unlike the missing sub directory of the round-trip test.
  std::string out = blocker + "/k.def";
  std::snprintf(main_def_file, sizeof main_def_file, "%s", out.c_str());
  testing::internal::CaptureStdout();
  // startdef_write returns 0 when the file is written, -1 when it cannot be opened and 1 when the
  // user refuses. A failure is reported on stdout and does not end the program, in contrast to a
  // failed reading.
  EXPECT_EQ(startdef_write(), -1);
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(shown, "ERR0R cannot open : " + out + "\n");
  EXPECT_EQ(test_read_file(blocker), "not a directory");
}

TEST_F(Startdef, RefusedConfirmationWritesNothing) {
  std::string out = tmp_ / "k.def";
  test_write_file(out, "old");
  std::snprintf(main_def_file, sizeof main_def_file, "%s", out.c_str());
  // A non-zero answer from the box is a refusal; the old content must then survive untouched.
  tk_dialog_set_confirm_box([](const char*) { return 1; });
  EXPECT_EQ(startdef_write(), 1);
  EXPECT_EQ(test_read_file(out), "old");
  // With the box removed the same call goes through, which shows that the refusal alone had held
  // the write back.
  tk_dialog_set_confirm_box(nullptr);
  simul_add("A");
  EXPECT_EQ(startdef_write(), 0);
  EXPECT_NE(test_read_file(out), "old");
}

}  // namespace

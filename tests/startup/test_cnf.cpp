// The configuration file: its own lines, saving, the three passes of
// loading, and a save and load round trip that processes the program again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/simul.h"
#include "geometry/elem_slot.h"
#include "kernel/action.h"
#include "kernel/mach.h"
#include "kernel/trajet.h"
#include "startup/cnf.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/usi_init.h"
#include "tests/support/tmpdir.h"
#include "toolkit/tk_dialog.h"
#include "ui/ui_list.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {

std::vector<std::string> g_status;
void on_status(const char* text) { g_status.push_back(text ? text : ""); }

bool has_status(const std::string& text) {
  for (const std::string& s : g_status)
    if (s == text) return true;
  return false;
}

// The demo environment copied into a temporary directory, read as the
// start-up would, with its listings kept in the directory too.
class CnfTest : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;
  std::filesystem::path old_cwd;

  // The part programs of configuration lines are named from the working
  // directory, as the program is run from its environment.
  void SetUp() override {
    env = tmp / "demo";
    std::filesystem::copy(KORVEL_SOURCE_DIR "/data/demo", env, std::filesystem::copy_options::recursive);
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(env);
    g_status.clear();
    ui_message_set_status_bar(on_status);
    main_settings_init();
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s\\", env.c_str());
    mach_listing_base_set(MACH_LISTING_INFO, (tmp / "info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (tmp / "erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (tmp / "collision").c_str());
  }

  void start(const std::string& def_text = "") {
    if (!def_text.empty()) {
      ASSERT_TRUE(test_write_file(env + "/korvel.def", def_text));
    }
    int geometry[4];
    startdef_read((env + "/korvel.def").c_str(), geometry);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_init(elem_slot(i));
    action_store_init();
    usi_init();
    ASSERT_EQ(simul_select(0), 1);
  }

  void TearDown() override {
    std::filesystem::current_path(old_cwd);
    simul_release();
    simul_clear_all();
    startdef_reset();
    ui_main_reset();
    ui_list_reset();
    ui_message_set_status_bar(nullptr);
    tk_dialog_set_confirm_box(nullptr);
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    main_settings_init();
  }

  std::string tape() { return test_read_file(env + "/apt/demo.nc"); }
};

TEST_F(CnfTest, PathIsTheConfigFieldAsStored) {
  start();
  char buf[CNF_PATH_SIZE];
  ASSERT_EQ(cnf_path(buf), 1);
  EXPECT_STREQ(buf, "config\\");
  std::string long_dir(255, 'c');
  ASSERT_EQ(simul_set_field(simul_get(-1)->CONFIG, long_dir.c_str()), 1);
  EXPECT_EQ(cnf_path(buf), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(CnfTest, ToleranceLines) {
  struct Case {
    const char* line;
    float before[3];
    float after[3];
  };
  const Case cases[] = {
      {"TOLERANCE= 0 0.2 0", {0.05f, 0.5f, 10.0f}, {0.05f, 0.2f, 10.0f}},
      {"TOLERANCE= 0.01", {0.05f, 0.3f, 7.0f}, {0.01f, 0.3f, 7.0f}},
      {"TOLERANCE=0.02 0.00005", {0.05f, 0.3f, 7.0f}, {0.02f, 0.5f, 7.0f}},
      // A negative tolerance is as unusable as a zero one.
      {"TOLERANCE= -1 -0.5 -10", {0.05f, 0.3f, 7.0f}, {0.05f, 0.5f, 10.0f}},
      // A value that is not a finite number ends the reading.
      {"TOLERANCE= 0.07 nan 0.9", {0.05f, 0.3f, 7.0f}, {0.07f, 0.3f, 7.0f}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; i++) main_tolerance[i] = c.before[i];
    EXPECT_EQ(cnf_read_tolerance(c.line), 1) << c.line;
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(main_tolerance[i], c.after[i]) << c.line << " " << i;
  }
  EXPECT_EQ(cnf_read_tolerance(" TOLERANCE= 1 1 1"), 0);
  EXPECT_EQ(cnf_read_tolerance("tolerance= 1 1 1"), 0);
}

TEST_F(CnfTest, UsintolLineAndOwnLinesRoundTrip) {
  usi_init();
  main_settings_init();
  std::string path = tmp / "own.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  cnf_write_tolerance(f);
  cnf_write_usintol(f);
  std::fclose(f);
  EXPECT_EQ(test_read_file(path),
            "TOLERANCE= 0.050000 0.500000 10.000000\nUSINTOL= 0.100000 0.999500 10.000000\n");
  EXPECT_EQ(cnf_read_usintol("USINTOL= 0.2 0.99"), 1);
  EXPECT_FLOAT_EQ(usi_tol, 0.2f);
  EXPECT_FLOAT_EQ(usi_axis_cos, 0.99f);
  EXPECT_FLOAT_EQ(usi_refresh_dist, 10.0f);
  EXPECT_EQ(cnf_read_usintol("USINTOL= 0.100000 0.999500 10.000000"), 1);
  EXPECT_FLOAT_EQ(usi_tol, 0.1f);
  EXPECT_FLOAT_EQ(usi_axis_cos, 0.9995f);
  EXPECT_EQ(cnf_read_usintol("USINE= 1"), 0);
}

TEST_F(CnfTest, SaveNamesAndRefusals) {
  start();
  // ".cnf" is added only when the name holds it nowhere.
  EXPECT_EQ(cnf_save((tmp / "shop").c_str()), 0);
  std::string saved = test_read_file(tmp / "shop.cnf");
  EXPECT_EQ(saved.rfind("TOLERANCE= 0.050000 0.500000 10.000000\nUSINTOL= 0.100000 0.999500 10.000000\n"
                        "OUTILIB= 0 outil\\defaut.lib\nCORRECTEUR= 1 2 \nMACHINAME= DEMO\n", 0), 0u)
      << saved;
  EXPECT_EQ(cnf_save((tmp / "a.cnf.bak").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(tmp / "a.cnf.bak"));
  EXPECT_FALSE(std::filesystem::exists(tmp / "a.cnf.bak.cnf"));
  // Directories are made on the way.
  EXPECT_EQ(cnf_save((tmp / "sub\\dir\\x").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(tmp / "sub/dir/x.cnf"));

  // A refusal writes nothing and says nothing.
  tk_dialog_set_confirm_box([](const char*) { return 1; });
  g_status.clear();
  EXPECT_EQ(cnf_save((tmp / "no").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(tmp / "no.cnf"));
  EXPECT_TRUE(g_status.empty());
  tk_dialog_set_confirm_box(nullptr);

  // A file that cannot be written: 15.1, and the old file stays whole.
  ASSERT_TRUE(test_write_file(tmp / "blocker", "x"));
  EXPECT_EQ(cnf_save((tmp / "blocker/in.cnf").c_str()), -1);
  EXPECT_TRUE(has_status(" Impossible de creer le fichier config ") ||
              has_status(" Can't create the config file "));
  std::filesystem::create_directory(tmp / "ro");
  ASSERT_TRUE(test_write_file(tmp / "ro/keep.cnf", "OLD\n"));
  std::filesystem::permissions(tmp / "ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (!test_write_file(tmp / "ro/probe", "x")) {   // not running with every right
    EXPECT_EQ(cnf_save((tmp / "ro/keep.cnf").c_str()), -1);
    EXPECT_EQ(test_read_file(tmp / "ro/keep.cnf"), "OLD\n");
  }
  std::filesystem::permissions(tmp / "ro", std::filesystem::perms::owner_all);
  // A name too long for a path once ".cnf" is added is refused whole.
  std::string long_name = tmp.path + "/" + std::string(254 - tmp.path.size(), 'n');
  EXPECT_EQ(cnf_save(long_name.c_str()), -1);
}

TEST_F(CnfTest, LoadPassesAndKeptLines) {
  start();
  EXPECT_EQ(cnf_load((tmp / "missing").c_str()), -1);
  EXPECT_TRUE(cnf_unread_lines().empty());

  std::string long_line = "UNKNOWN= " + std::string(291, 'x');
  ASSERT_EQ(long_line.size(), 300u);
  ASSERT_TRUE(test_write_file(tmp / "s.cnf",
                              "TOLERANCE= 0.01\n"
                              "REPERE= 1 2 3\n" +
                                  long_line +
                                  "\r\n"
                                  "\n"
                                  "MACHINAME= NOPE\n"
                                  "USINTOL= 0.3 0.9 4\n"));
  main_tolerance[1] = 0.4f;
  CN* before = mach_cn_current();
  EXPECT_EQ(cnf_load((tmp / "s").c_str()), 0);
  EXPECT_FLOAT_EQ(main_tolerance[0], 0.01f);
  EXPECT_FLOAT_EQ(main_tolerance[1], 0.4f);
  EXPECT_FLOAT_EQ(usi_tol, 0.3f);
  EXPECT_FLOAT_EQ(usi_refresh_dist, 4.0f);
  // No MACHINAME= line names a record: the machine stays as it was.
  EXPECT_EQ(mach_cn_current(), before);
  // The lines no reader takes are kept whole, in file order.
  ASSERT_EQ(cnf_unread_lines().size(), 2u);
  EXPECT_EQ(cnf_unread_lines()[0], "REPERE= 1 2 3");
  EXPECT_EQ(cnf_unread_lines()[1], long_line);
}

TEST_F(CnfTest, MachineLineSelectsTheFirstKnownRecord) {
  std::string def = test_read_file(env + "/korvel.def");
  std::string second = def.substr(def.find("SIMUL = DEMO"));
  second.replace(0, 12, "SIMUL = B");
  start(def + "\n" + second);
  ASSERT_EQ(simul_count(), 2);
  ASSERT_TRUE(test_write_file(tmp / "m.cnf", "MACHINAME= NOPE\nMACHINAME= B\nMACHINAME= DEMO\n"));
  EXPECT_EQ(cnf_load((tmp / "m.cnf").c_str()), 0);
  EXPECT_EQ(simul_current(), 1);
  ASSERT_NE(mach_cn_current(), nullptr);
  EXPECT_EQ(mach_cn_current()->simul, simul_get(1));
  // Named again, the record is built again.
  CN* old = mach_cn_current();
  ASSERT_TRUE(test_write_file(tmp / "m.cnf", "MACHINAME= B\n"));
  EXPECT_EQ(cnf_load((tmp / "m.cnf").c_str()), 0);
  EXPECT_EQ(mach_cn_count(), 1);
  EXPECT_EQ(simul_current(), 1);
  (void)old;
}

int g_inner = 1;
bool g_inner_running = false;
void load_again() {
  g_inner_running = cnf_load_running() != 0;
  g_inner = cnf_load("ignored.cnf");
}

TEST_F(CnfTest, LoadCannotStartAgainFromInsideItself) {
  start();
  ASSERT_TRUE(test_write_file(tmp / "r.cnf", "TOLERANCE= 0.02\n"));
  ui_set_event_dispatch(load_again);
  EXPECT_EQ(cnf_load((tmp / "r.cnf").c_str()), 0);
  ui_set_event_dispatch(nullptr);
  EXPECT_EQ(g_inner, -2);
  EXPECT_TRUE(g_inner_running);
  EXPECT_EQ(cnf_load_running(), 0);
  EXPECT_FLOAT_EQ(main_tolerance[0], 0.02f);
}

TEST_F(CnfTest, SavedAfterARunLoadsAgainAndPositionsTheList) {
  start();
  ASSERT_EQ(cnf_load((env + "/config/demo.cnf").c_str()), 0);
  std::string first = tape();
  ASSERT_FALSE(first.empty());
  TRAJET* t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  ASSERT_GT(t->links.size(), 4u);
  // The user moves to the third statement of the file, then saves.
  int link = trajet_naviguer(0, 0, 1, 0);
  link = trajet_naviguer(0, 0, 0, 2) >= 0 ? trajet_naviguer(0, 0, 0, 2) : link;
  ui_show_block(0, 0, link);
  ASSERT_EQ(t->current_link, link);
  ASSERT_EQ(cnf_save((tmp / "saved").c_str()), 0);
  std::string saved = test_read_file(tmp / "saved.cnf");
  EXPECT_NE(saved.find("MACHINAME= DEMO\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("FICHIER= 0 2 0 " + std::to_string(link) + " "), std::string::npos) << saved;

  // A fresh machine: nothing processed, no tape.
  std::filesystem::remove(env + "/apt/demo.nc");
  ASSERT_EQ(simul_select(0), 1);
  ASSERT_EQ(mach_trajet_of_prog(0), nullptr);
  g_status.clear();
  ASSERT_EQ(cnf_load((tmp / "saved.cnf").c_str()), 0);
  EXPECT_EQ(tape(), first);
  EXPECT_TRUE(has_status("End of processing") || has_status("Fin du traitement")) << g_status.size();
  t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->current_level, 0);
  EXPECT_EQ(t->current_link, link);
  UI_LIST_POS pos = ui_list_position();
  EXPECT_EQ(pos.channel, 0);
  EXPECT_EQ(pos.link, link);
}

}  // namespace

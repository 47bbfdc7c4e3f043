// The configuration file: its own lines, saving, the three passes of
// loading, and a save and load round trip that processes the program again.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/simul.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/expr/var.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "startup/cnf.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/usi_init.h"
#include "tests/support/tmpdir.h"
#include "base/tk_dialog.h"
#include "kernel/record/ui_list.h"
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
    ecran_view_reset();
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
                        "OUTILIB= 0 outil\\defaut.lib\nCORRECTEUR= 1 2 \n"
                        "REPERE= ", 0), 0u)
      << saved;
  // The machine's line follows the views.
  size_t machine = saved.find("MACHINAME= DEMO\n");
  ASSERT_NE(machine, std::string::npos) << saved;
  EXPECT_LT(saved.rfind("ECRAN0Z= 2 "), machine);
  // The models follow the views.
  size_t models = saved.find("EPAISm= -10.000000 -10.000000 -10.000000\n"
                             "EPAISM= 10.000000 10.000000 10.000000\nMODEL= 0\n"
                             "MACHINAME= DEMO\n");
  ASSERT_NE(models, std::string::npos) << saved;
  EXPECT_EQ(saved.rfind("\nECRAN0Z= 2 ", models), saved.rfind('\n', models - 2)) << saved;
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
  // The views take theirs in the last pass.
  EXPECT_EQ(ecran_mode(-1), 1);
  EXPECT_EQ(ecran_vue_index[1], 3);
  ASSERT_EQ(cnf_unread_lines().size(), 1u);
  EXPECT_EQ(cnf_unread_lines()[0], long_line);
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
  // Named again, the record is built again: what the old machine held is gone.
  ASSERT_NE(var_new_value(&mach_cn_current()->vars, "OLDMARK", nullptr, nullptr, 1), nullptr);
  ASSERT_TRUE(test_write_file(tmp / "m.cnf", "MACHINAME= B\n"));
  EXPECT_EQ(cnf_load((tmp / "m.cnf").c_str()), 0);
  EXPECT_EQ(mach_cn_count(), 1);
  EXPECT_EQ(simul_current(), 1);
  ASSERT_NE(mach_cn_current(), nullptr);
  EXPECT_EQ(mach_cn_current()->simul, simul_get(1));
  EXPECT_EQ(var_lookup(&mach_cn_current()->vars, "OLDMARK", nullptr, nullptr), nullptr);
  // A file naming no record leaves the machine as it is.
  ASSERT_NE(var_new_value(&mach_cn_current()->vars, "KEPT", nullptr, nullptr, 1), nullptr);
  ASSERT_TRUE(test_write_file(tmp / "m.cnf", "MACHINAME= NOPE\n"));
  EXPECT_EQ(cnf_load((tmp / "m.cnf").c_str()), 0);
  EXPECT_NE(var_lookup(&mach_cn_current()->vars, "KEPT", nullptr, nullptr), nullptr);
}

TEST_F(CnfTest, ToolLinesRoundTrip) {
  start();
  ASSERT_TRUE(test_write_file(tmp / "shop tools.lib", " 1*      21*                   A* 10.000\n"));
  CN* m = mach_cn_current();
  ASSERT_NE(m, nullptr);
  std::snprintf(m->tools.lib_path, sizeof m->tools.lib_path, "%s", (tmp / "shop tools.lib").c_str());
  outil_mode_rayon = 2;
  outil_mode_longueur = 3;
  ASSERT_EQ(cnf_save((tmp / "t.cnf").c_str()), 0);
  outil_mode_rayon = 1;
  outil_mode_longueur = 2;
  outil_lib_vider(&m->tools);
  ASSERT_EQ(cnf_load((tmp / "t.cnf").c_str()), 0);
  m = mach_cn_current();
  EXPECT_EQ(outil_mode_rayon, 2);
  EXPECT_EQ(outil_mode_longueur, 3);
  EXPECT_EQ(std::string(m->tools.lib_path), tmp / "shop tools.lib");
  ASSERT_EQ(outil_lib_count(&m->tools), 1);
  EXPECT_EQ(m->tools.tools[0].number, 21);
  EXPECT_TRUE(cnf_unread_lines().empty());
  outil_mode_rayon = 1;
  outil_mode_longueur = 2;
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
  EXPECT_NE(saved.find("FICHIER= 1 4 0 "), std::string::npos) << saved;
  // The lines come in their fixed order: own lines, views, machine, programs.
  std::vector<std::string> keywords;
  for (size_t p = 0; p < saved.size();) {
    size_t e = saved.find('\n', p);
    if (e == std::string::npos) e = saved.size();
    std::string line = saved.substr(p, e - p);
    keywords.push_back(line.substr(0, line.find(' ')));
    p = e + 1;
  }
  // Each group's first line, in the order of the file: own lines, tools,
  // views, models, machine, programs.
  const std::vector<std::string> order{"TOLERANCE=", "USINTOL=", "OUTILIB=", "CORRECTEUR=", "REPERE=",
                                       "EPAISm=", "MACHINAME=", "FICHIER=", "FICHAFF=", "TRAJ="};
  size_t last = 0;
  for (const std::string& k : order) {
    auto at = std::find(keywords.begin(), keywords.end(), k);
    ASSERT_NE(at, keywords.end()) << k << "\n" << saved;
    size_t i = static_cast<size_t>(at - keywords.begin());
    EXPECT_GE(i, last) << k << "\n" << saved;
    last = i;
  }
  EXPECT_EQ(keywords.back(), "TRAJ=") << saved;
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "TOLERANCE= 0.050000 0.500000 10.000000");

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
  // The demo configuration ends by reading its tape back on channel 1: the
  // list shows that channel where it was saved.
  TRAJET* read_back = mach_trajet_of_prog(1);
  ASSERT_NE(read_back, nullptr);
  EXPECT_EQ(read_back->files[0]->kind, TFILE_NCTAPE);
  UI_LIST_POS pos = ui_list_position();
  EXPECT_EQ(pos.channel, 1);
  EXPECT_EQ(pos.link, read_back->current_link);
}

TEST_F(CnfTest, ModelsComeBackIntoFreshSlotsAfterSave) {
  start();
  ASSERT_EQ(cnf_load((env + "/config/demo.cnf").c_str()), 0);
  // The program's BOX made the first free slot its stock; the STLA= line
  // filled slot 1 before.
  ASSERT_EQ(elem_slot(0)->kind, ELEM_BOX);
  EXPECT_STREQ(elem_slot(0)->file_name, "demo0apt");
  ASSERT_EQ(elem_slot(1)->kind, ELEM_STL_ASCII);
  EXPECT_EQ(elem_slot(1)->solid.facet_count, 60);
  elem_slot(1)->position[2] = 40;
  ASSERT_EQ(cnf_save((tmp / "models").c_str()), 0);
  std::string saved = test_read_file(tmp / "models.cnf");
  EXPECT_NE(saved.find("MODELNOM= demo0apt\nBOITEm= 0 -5.000000 -5.000000 -10.000000\n"
                       "BOITEM= 0 52.500000 36.250000 0.000000\nSOLID= 0\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("STLA= 1 model\\demo_part.stl\nSOLID= 1\n"
                       "POSELEM= 1 0.000000 0.000000 40.000000"),
            std::string::npos)
      << saved;

  ASSERT_EQ(simul_select(0), 1);  // releases every slot
  ASSERT_EQ(elem_slot(0)->kind, ELEM_FREE);
  ASSERT_EQ(cnf_load((tmp / "models.cnf").c_str()), 0);
  EXPECT_EQ(elem_slot(0)->kind, ELEM_BOX);
  EXPECT_FLOAT_EQ(elem_slot(0)->solid.bounds_max[1], 36.25f);
  EXPECT_EQ(elem_slot(1)->kind, ELEM_STL_ASCII);
  EXPECT_EQ(elem_slot(1)->solid.facet_count, 60);
  EXPECT_FLOAT_EQ(elem_slot(1)->solid.local_offset[2], 40.0f);
  EXPECT_EQ(elem_slot(2)->kind, ELEM_FREE);  // the run found its stock again
}

}  // namespace

namespace {

TEST_F(CnfTest, MachineStateLinesAreSavedAndComeBackOnTheRebuiltMachine) {
  start();
  CN* m = mach_cn_current();
  ASSERT_NE(m, nullptr);
  m->etat.xyzabc[0] = 123.5f;
  m->collision[0] = 1;
  m->affichetete = 1;
  ASSERT_FALSE(m->etat.origines.empty());
  m->etat.origines[0].offsets[2] = 42.0f;
  ASSERT_EQ(cnf_save((tmp / "state").c_str()), 0);
  std::string text = test_read_file(tmp / "state.cnf");
  EXPECT_NE(text.find("XYZABC= 0 0 123.500000 \n"), std::string::npos) << text;
  EXPECT_NE(text.find("COLLISION= 0 1 1 1 0\n"), std::string::npos) << text;
  EXPECT_LT(text.find("MACHINAME= DEMO\nXYZABC="), text.find("FICHIER=")) << text;
  // The machine named by the file is built again, then takes the lines.
  EXPECT_EQ(cnf_load((tmp / "state").c_str()), 0);
  m = mach_cn_current();
  EXPECT_FLOAT_EQ(m->etat.xyzabc[0], 123.5f);
  EXPECT_EQ(m->collision[0], 1);
  EXPECT_EQ(m->affichetete, 1);
  EXPECT_FLOAT_EQ(m->etat.origines[0].offsets[2], 42.0f);
  EXPECT_TRUE(cnf_unread_lines().empty());
}

}  // namespace

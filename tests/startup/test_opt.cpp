// Start-up settings from the environment and the command-line options.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "startup/main_startup.h"
#include "startup/opt.h"

namespace {

// A null pointer stands for an unset variable, which is not the same as an empty one: TMX_US set
// to an empty string still gives English.
struct Env {
  const char* tmx = nullptr;
  const char* tmx_data = nullptr;
  const char* tmx_us = nullptr;
};

void set_or_unset(const char* name, const char* value) {
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

struct Result {
  std::string root, def, config;
  int index, toolbar, language, debug, echo, macro;
};

// Sets or unsets the three variables, puts the globals back to known values, calls the start-up
// and gathers what it left behind. The variables keep their state afterwards, so a test that sets
// one has to clear it.
Result run(const Env& env, std::vector<std::string> words) {
  set_or_unset("TMX", env.tmx);
  set_or_unset("TMX_DATA", env.tmx_data);
  set_or_unset("TMX_US", env.tmx_us);
  // 1 is French and 2 English. Starting from 1, a result of 2 can only come from the options or
  // TMX_US of this call.
  msg_language = 1;
  opt_debug = opt_echo = opt_macro_step = 0;
  std::vector<char*> argv{const_cast<char*>("korvel")};
  for (std::string& w : words) argv.push_back(w.data());
  // The stale name here and the -7 below are values no case expects, so an output left unwritten
  // shows up even where the expected value is empty or 0.
  char config[MAIN_PATH_SIZE] = "stale";
  int index = -7, toolbar = -7;
  main_settings_startup(static_cast<int>(argv.size()), argv.data(), config, &index, &toolbar);
  msg_lang_init();  // the start of the interface: TMX_US comes after the options
  return {main_root_dir, main_def_file, config, index, toolbar, msg_language,
          opt_debug, opt_echo, opt_macro_step};
}

// One row of the table. Rows are filled by position, so the field order matters; toolbar comes
// last here but right after index in Result.
struct Case {
  const char* what;
  Env env;
  std::vector<std::string> words;
  const char* root;
  const char* def;
  const char* config;
  int index;
  int language;
  int debug, echo, macro, toolbar;
};

TEST(OptParseArgs, TableOfEnvironmentsAndWords) {
  const std::string long_word(300, 'x');
  // Digits build the index as index * 10 + digit, whatever stands between them: -1d2 gives 1,
  // turns debug on, then 1 * 10 + 2 = 12. L waits in the same way for its F or U, so -LdU means
  // English plus debug, while U without an L does nothing. D takes just the next word, even an
  // empty one, and a refused long word is still used up: the shop after it becomes the
  // configuration name.
  const Case cases[] = {
      {"nothing", {}, {}, ".\\", ".\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"TMX", {"C:\\cn"}, {}, "C:\\cn\\", "C:\\cn\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"TMX ending in a backslash", {"C:\\cn\\"}, {}, "C:\\cn\\\\", "C:\\cn\\\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"TMX_DATA", {"C:\\cn", "D:\\x.def"}, {}, "C:\\cn\\", "D:\\x.def", "", 0, 1, 0, 0, 0, 0},
      {"option D beats TMX_DATA", {"C:\\cn", "D:\\x.def"}, {"-D", "E:\\y.def"}, "C:\\cn\\", "E:\\y.def", "", 0, 1, 0, 0, 0, 0},
      {"-12", {}, {"-12"}, ".\\", ".\\korvel.def", "", 12, 1, 0, 0, 0, 0},
      {"-1 -2", {}, {"-1", "-2"}, ".\\", ".\\korvel.def", "", 12, 1, 0, 0, 0, 0},
      {"-1d2", {}, {"-1d2"}, ".\\", ".\\korvel.def", "", 12, 1, 1, 0, 0, 0},
      {"digits saturate", {}, {"-99999999999999999999"}, ".\\", ".\\korvel.def", "", INT_MAX, 1, 0, 0, 0, 0},
      {"-LU", {}, {"-LU"}, ".\\", ".\\korvel.def", "", 0, 2, 0, 0, 0, 0},
      {"-L -U", {}, {"-L", "-U"}, ".\\", ".\\korvel.def", "", 0, 2, 0, 0, 0, 0},
      {"-LdU", {}, {"-LdU"}, ".\\", ".\\korvel.def", "", 0, 2, 1, 0, 0, 0},
      {"-U alone", {}, {"-U"}, ".\\", ".\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"-LU then -LF", {}, {"-LU", "-LF"}, ".\\", ".\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"TMX_US beats -LF", {nullptr, nullptr, ""}, {"-LF"}, ".\\", ".\\korvel.def", "", 0, 2, 0, 0, 0, 0},
      {"flags", {}, {"-imw"}, ".\\", ".\\korvel.def", "", 0, 1, 0, 1, 1, 1},
      {"a b", {}, {"a", "b"}, ".\\", ".\\korvel.def", "b", 0, 1, 0, 0, 0, 0},
      {"a -D b", {}, {"a", "-D", "b"}, ".\\", "b", "a", 0, 1, 0, 0, 0, 0},
      {"-D a b: D names one word", {}, {"-D", "a", "b"}, ".\\", "a", "b", 0, 1, 0, 0, 0, 0},
      {"-LU -D a b", {}, {"-LU", "-D", "a", "b"}, ".\\", "a", "b", 0, 2, 0, 0, 0, 0},
      {"- and -xyz", {}, {"-", "-xyz"}, ".\\", ".\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"empty word empties the name", {}, {"shop", ""}, ".\\", ".\\korvel.def", "", 0, 1, 0, 0, 0, 0},
      {"empty word after D", {}, {"-D", ""}, ".\\", "", "", 0, 1, 0, 0, 0, 0},
      {"too long plain word refused", {}, {"shop", long_word}, ".\\", ".\\korvel.def", "shop", 0, 1, 0, 0, 0, 0},
      {"too long word after D refused", {}, {"-D", long_word, "shop"}, ".\\", ".\\korvel.def", "shop", 0, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = run(c.env, c.words);
    EXPECT_EQ(r.root, c.root);
    EXPECT_EQ(r.def, c.def);
    EXPECT_EQ(r.config, c.config);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.language, c.language);
    EXPECT_EQ(r.debug, c.debug);
    EXPECT_EQ(r.echo, c.echo);
    EXPECT_EQ(r.macro, c.macro);
    EXPECT_EQ(r.toolbar, c.toolbar);
  }
  unsetenv("TMX_US");
}

TEST(MainSettings, StartValues) {
  // Wrong values first, so the defaults checked below must have been set by the start-up.
  main_tolerance[0] = main_tolerance[1] = main_tolerance[2] = 1.0f;
  run({}, {});
  EXPECT_FLOAT_EQ(main_tolerance[0], 0.05f);
  EXPECT_FLOAT_EQ(main_tolerance[1], 0.5f);
  EXPECT_FLOAT_EQ(main_tolerance[2], 10.0f);
  EXPECT_STREQ(main_title, "KORVEL 2.9g");
}

TEST(MainSettings, OverlongVariablesAreRefused) {
  const std::string root(250, 'r');  // fits alone, but not with "\korvel.def"
  // The root reaches 250 + 11 = 261 characters with the file name; this value is too long by
  // itself at 256.
  const std::string data(256, 'd');
  testing::internal::CaptureStdout();
  Result r = run({root.c_str(), data.c_str()}, {});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.root, ".\\");
  EXPECT_EQ(r.def, ".\\korvel.def");
  EXPECT_NE(out.find("TMX :"), std::string::npos) << out;
  EXPECT_NE(out.find("TMX_DATA :"), std::string::npos) << out;
  // run leaves both overlong values in the environment, where later tests in this process would
  // find them.
  unsetenv("TMX");
  unsetenv("TMX_DATA");
}

}  // namespace

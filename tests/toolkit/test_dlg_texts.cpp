// The toolkit's labels and month names, and the debug channel.
#include <gtest/gtest.h>

#include <string>

#include "base/msg.h"
#include "tests/support/tmpdir.h"
#include "toolkit/dbg_channel.h"
#include "toolkit/dlg_texts.h"

namespace {

// The language is process-wide state that the later tests change with dlg_langue, so this test has
// to run before them.
TEST(DlgTexts, BeforeTheLanguageIsSetLabelsAreFrenchAndMonthsEnglish) {
  // A fresh process: nothing has set the language yet.
  EXPECT_EQ(dlg_langue_current(), 0);
  // Language 0 reads labels from the French side but months from the English side, so the two
  // fallbacks differ.
  EXPECT_STREQ(dlg_libelle(4), "Tout");
  EXPECT_STREQ(dlg_mois(1), "Feb ");
}

TEST(DlgTexts, LabelsByLanguage) {
  struct Case {
    int language, n;
    const char* text;
  };
  // A number without a label comes back as "? n ?", and which numbers lack one depends on the
  // language: 8 has a label in 5 but not in 4. Languages 9 and -1 still answer a label. The last
  // case is the longest number an int can print.
  const Case cases[] = {
      {2, 4, "All"},          {1, 4, "Tout"},           {3, 4, "Tutto"},         {4, 4, "Todo"},
      {5, 4, "Alle"},         {1, 16, "? 16 ?"},        {2, 0, "? 0 ?"},         {2, 7, "? 7 ?"},
      {4, 8, "? 8 ?"},        {5, 8, "BlocK :"},        {3, 13, "File      :"}, {5, 15, "Dateipfad. :"},
      {9, 2, "Ferme"},        {-1, 3, "ATTENTION"},     {4, 9, "Parada"},        {2, -2147483647 - 1, "? -2147483648 ?"},
  };
  for (const Case& c : cases) {
    dlg_langue(c.language);
    EXPECT_STREQ(dlg_libelle(c.n), c.text) << c.language << " " << c.n;
  }
}

TEST(DlgTexts, MonthsByLanguage) {
  struct Case {
    int language, month;
    const char* text;
  };
  // Months count from 0, so 11 is December; 12 and -1 come back as plain digits. Trailing blanks
  // belong to the names.
  const Case cases[] = {
      {2, 1, "Feb "},  {1, 1, "Fev "}, {1, 0, "Jan "}, {3, 6, "Lug"}, {4, 4, "Mayo"}, {5, 11, "Dez "},
      {0, 5, "June"},  {7, 7, "Aug "}, {2, 12, "12"},  {1, -1, "-1"},
  };
  for (const Case& c : cases) {
    dlg_langue(c.language);
    EXPECT_STREQ(dlg_mois(c.month), c.text) << c.language << " " << c.month;
  }
}

TEST(DbgChannel, ClosedByDefaultThenOneLinePerWrite) {
  TestTmpDir tmp;
  std::string path = tmp / "trace.txt";
  EXPECT_EQ(dbg_is_open(), 0);
  dbg_write("nowhere");  // closed: nothing happens
  dbg_print("nowhere");
  EXPECT_EQ(dbg_open(path.c_str()), 0);
  EXPECT_EQ(dbg_is_open(), 1);
  dbg_write("button release");
  dbg_print("initmenupopup");
  msg_trace("from the messages");
  dbg_open(nullptr);
  dbg_write("after");
  msg_trace("after");
  // One INIT line per opening, then the lines in call order, with msg_trace writing into the same
  // channel. Neither "after" is there, because dbg_open(nullptr) had closed it.
  EXPECT_EQ(test_read_file(path), "INIT debug\nbutton release\ninitmenupopup\nfrom the messages\n");
  // Opened again, the file is appended to.
  dbg_open(path.c_str());
  dbg_open("");
  EXPECT_EQ(test_read_file(path), "INIT debug\nbutton release\ninitmenupopup\nfrom the messages\nINIT debug\n");
  // A failed open answers 1 and leaves the channel closed.
  EXPECT_EQ(dbg_open((tmp / "no/such/dir/trace").c_str()), 1);
  EXPECT_EQ(dbg_is_open(), 0);
}

}  // namespace

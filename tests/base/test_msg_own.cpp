/*
 * Checks the table of keyed messages for unique keys and for French and English texts that agree,
 * then the lookup by key. The agreement rests on taking the printf conversions out of both texts
 * and comparing them in order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/msg_own.h"

namespace {

// The printf conversions of a text, in order ("%%" is not one).
std::vector<std::string> conversions(const char* text) {
  // "%d%% of %5.2f" gives "%d" and "%5.2f": flags, width and length letters are kept up to the
  // conversion letter.
  std::vector<std::string> out;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    const char* q = p + 1;
    while (*q && std::string("diouxXfeEgGcsp").find(*q) == std::string::npos) ++q;
    out.emplace_back(p, *q ? q + 1 : q);
    // A '%' with no conversion letter runs to the end of the text; stepping back one lets the
    // loop's ++p land on the final NUL, not past it.
    p = *q ? q : q - 1;
  }
  return out;
}

}  // namespace

TEST(MsgOwn, EveryKeyOnceWithBothTextsAndTheSameConversions) {
  int count = 0;
  const MSG_OWN* t = msg_own_table(&count);
  ASSERT_GT(count, 0);
  std::set<std::string> keys;
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(t[i].key);
    EXPECT_TRUE(keys.insert(t[i].key).second) << "key twice";
    ASSERT_NE(t[i].fr, nullptr);
    ASSERT_NE(t[i].en, nullptr);
    EXPECT_STRNE(t[i].fr, "");
    EXPECT_STRNE(t[i].en, "");
    // The same arguments are printed with either text, so a different type or order would misread
    // them.
    EXPECT_EQ(conversions(t[i].fr), conversions(t[i].en));
  }
}

TEST(MsgOwn, FollowsTheLanguageInForce) {
  const int saved = msg_language;
  msg_language = 1;
  EXPECT_STREQ(msg_own("base.too_long"),
               "ERREUR %s : valeur de %d caracteres refusee (au plus 255) : %s...");
  msg_language = 2;
  EXPECT_STREQ(msg_own("base.too_long"),
               "ERROR %s : value of %d characters refused (at most 255): %s...");
  EXPECT_STREQ(msg_own("no.such.key"), "? no.such.key ?");
  msg_language = saved;
}

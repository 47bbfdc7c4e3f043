/*
 * Checks the readers that turn the start of a text into an int, float or double. The scan
 * functions return 1 or 0 and report through used how many characters they took; on failure the
 * caller's value stays as it was. util_plain_decimal takes a whole text or refuses it, and
 * util_plain_decimal_prefix looks for the longest such start. Tables pin the edge cases, strtof is
 * the reference on random decimals, and the two plain readers are checked against each other.
 */
#include "base/util_num.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/random_decimal.h"

TEST(UtilNum, IntegersReadLikePercentDAndSaturate) {
  struct Case {
    const char* text;
    int result;
    int value;
    // Counts leading blanks and the sign, so "  -7x" gives 4, and is 0 after a failure. Digits
    // past the int range still count: the 23 nines give INT_MAX with 23 used.
    int used;
  } cases[] = {
      {"12", 1, 12, 2},          {"  -7x", 1, -7, 4},     {"\t+5", 1, 5, 3},
      {"-", 0, -99, 0},          {"+", 0, -99, 0},        {"", 0, -99, 0},
      {"abc", 0, -99, 0},        {"1e5", 1, 1, 1},        {"3.9", 1, 3, 1},
      {"2147483647", 1, INT_MAX, 10},   {"2147483648", 1, INT_MAX, 10},
      {"-2147483648", 1, INT_MIN, 11},  {"-2147483649", 1, INT_MIN, 11},
      {"99999999999999999999999", 1, INT_MAX, 23},
  };
  for (const Case& c : cases) {
    int v = -99, used = -1;
    EXPECT_EQ(util_scan_int(c.text, &v, &used), c.result) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
}

TEST(UtilNum, RealsReadLongestDecimalPrefixAndRefuseNonFinite) {
  struct Case {
    const char* text;
    int result;
    double value;
    // An exponent without digits is left out, so "1e" reads 1 with one character used, and "0x10"
    // stops after the 0. Too large for a float (1e39) is a failure, too small (1e-50) is a good
    // read of 0.
    int used;
  } cases[] = {
      {"1.5", 1, 1.5, 3},     {" -.5", 1, -0.5, 4},   {"5.", 1, 5.0, 2},
      {"+7", 1, 7.0, 2},      {"1e3", 1, 1000.0, 3},  {"1.5E-1x", 1, 0.15, 6},
      {"1e", 1, 1.0, 1},      {"1e+", 1, 1.0, 1},     {"0x10", 1, 0.0, 1},
      {".", 0, -99, 0},       {"-", 0, -99, 0},       {"", 0, -99, 0},
      {"nan", 0, -99, 0},     {"NaN", 0, -99, 0},     {"inf", 0, -99, 0},
      {"-Infinity", 0, -99, 0}, {"1e39", 0, -99, 0},  {"-1e39", 0, -99, 0},
      {"1e-50", 1, 0.0, 5},
  };
  for (const Case& c : cases) {
    float v = -99.0f;
    int used = -1;
    EXPECT_EQ(util_scan_float(c.text, &v, &used), c.result) << c.text;
    EXPECT_FLOAT_EQ(v, (float)c.value) << c.text;
    EXPECT_EQ(used, c.used) << c.text;
  }
  double d = -99;
  // 1e39 fits a double, so only the float reader refuses it; 1e400 is beyond double too.
  EXPECT_EQ(util_scan_double("1e39", &d), 1);
  EXPECT_DOUBLE_EQ(d, 1e39);
  d = -99;
  EXPECT_EQ(util_scan_double("1e400", &d), 0);
  EXPECT_EQ(util_scan_double("infinity", &d), 0);
  EXPECT_EQ(d, -99);
  EXPECT_EQ(util_scan_double("0.1", &d), 1);
  EXPECT_EQ(d, 0.1);
}

TEST(UtilNum, ReadsInTheCLocaleWhateverTheProgramLocale) {
  // A locale with a decimal comma must not change how files are read.
  const char* set = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!set) set = setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  if (!set) GTEST_SKIP() << "no locale with a decimal comma installed";
  float v = 0;
  EXPECT_EQ(util_scan_float("2.25", &v), 1);
  EXPECT_EQ(v, 2.25f);
  v = 0;
  // The comma must end the number even where the locale makes it the decimal point.
  EXPECT_EQ(util_scan_float("2,25", &v), 1);
  EXPECT_EQ(v, 2.0f);
  // The locale belongs to the whole process; left changed, it would make strtof in a later test
  // stop at the point.
  setlocale(LC_NUMERIC, "C");
}

TEST(UtilNum, VeryLongNumbersAreReadWhole) {
  std::string digits = "1." + std::string(5000, '0') + "5";
  double d = 0;
  int used = 0;
  EXPECT_EQ(util_scan_double(digits.c_str(), &d, &used), 1);
  // The value rounds to 1.0 whether or not the last digit is seen, so only the count, 5003, shows
  // that the text was read to its end.
  EXPECT_EQ(used, (int)digits.size());
  EXPECT_EQ(d, 1.0);
  std::string big = std::string(5000, '9');
  int i = 0;
  EXPECT_EQ(util_scan_int(big.c_str(), &i), 1);
  EXPECT_EQ(i, INT_MAX);
  float f = 0;
  EXPECT_EQ(util_scan_float(big.c_str(), &f), 0);  // beyond the float range
  std::string small = "0." + std::string(300, '0') + "1";
  EXPECT_EQ(util_scan_float(small.c_str(), &f), 1);
  EXPECT_EQ(f, 0.0f);
}

TEST(UtilNum, FloatsMatchTheLibraryConversionBitForBit) {
  // Edges of the exact path (2^24, ten decimals, signed zeros) and texts it
  // leaves to the library; then random plain decimals of every length.
  std::vector<std::string> texts = {
      "0", "-0", "+0", "-0.0", "5.", ".5", "-.5", "+.25", "0.1", "0.3", "2.675", "16777215", "16777216",
      "16777217", "-16777216.0", "1677721.6", "1.6777216", "0.0000000001", "0.00000000001", "9999999999",
      "0.9999999999", "123456789", "1e3", "2.5E-2x", "1.5.2", "7,5", "3 4", "-0.0000000001", "00000000001.5"};
  std::mt19937 rng(24);
  for (int i = 0; i < 50000; i++) texts.push_back(test_random_decimal(rng));
  for (const std::string& t : texts) {
    char* end = nullptr;
    float want = std::strtof(t.c_str(), &end);
    float got = -99.0f;
    int used = -1;
    ASSERT_EQ(util_scan_float(t.c_str(), &got, &used), 1) << t;
    // Compares the bytes because == holds between 0 and -0.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << ": " << got << " " << want;
    ASSERT_EQ(used, (int)(end - t.c_str())) << t;
  }
}

TEST(UtilNum, PlainDecimalsTakeOnlyWholeExactTexts) {
  struct Case {
    const char* text;
    // Without its point 1677721.6 has the digits 16777216, which is 2^24 and still accepted;
    // 16777217 has no exact float and is refused. Ten decimals pass, eleven do not.
    bool exact;
  } cases[] = {{"16777216", true},   {"1677721.6", true},     {"-.5", true},     {"5.", true},
               {"0.0000000001", true}, {"16777217", false},   {"0.00000000001", false},
               {"1e3", false},       {"1.5.2", false},        {"", false},       {"-", false},
               {".", false},         {" 1", false},           {"1 ", false},     {"+-1", false}};
  for (const Case& c : cases) {
    float v = -99.0f;
    EXPECT_EQ(util_plain_decimal(c.text, (int)std::strlen(c.text), &v), c.exact) << c.text;
    if (!c.exact) {
      EXPECT_EQ(v, -99.0f) << c.text;
    }
  }
  float v = 0;
  ASSERT_TRUE(util_plain_decimal("-0", 2, &v));
  // -0 == 0 is true, so the sign bit itself is looked at.
  EXPECT_TRUE(std::signbit(v));
  // Only the n characters given count.
  ASSERT_TRUE(util_plain_decimal("2.5,7", 3, &v));
  EXPECT_EQ(v, 2.5f);
}

// The prefix reader stops where the plain number stops: what it takes reads
// whole as the same value, and one more character never does.
TEST(UtilNum, PlainDecimalPrefixIsTheLongestPlainStart) {
  std::vector<std::string> texts = {"0.1,0.25,-1.5", "-3.5", "12.5.3", "1.5e3", "+.5 ", "16777217,1", "-,",
                                    ".,", "7", "", "-0.0000000001,2", "5.,x", "99999999999"};
  std::mt19937 rng(7);
  const char alphabet[] = "0123456789.-+, eX";
  for (int i = 0; i < 20000; i++) {
    std::string t;
    // Lengths run from 0 to 11; the -1 keeps the terminating null out of the draw.
    for (int k = (int)(rng() % 12); k > 0; k--) t += alphabet[rng() % (sizeof alphabet - 1)];
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    float got = -99.0f;
    int n = util_plain_decimal_prefix(t.data(), (int)t.size(), &got);
    // Differs from the -99 in got, so two values left unset cannot pass as equal.
    float whole = -77.0f;
    if (n == 0) {
      EXPECT_EQ(got, -99.0f) << t;
      for (size_t k = 1; k <= t.size(); k++) {
        float w = 0;
        // No start of the text is a plain number either, but for one that
        // a longer run of digits and points spoils.
        if (util_plain_decimal(t.data(), (int)k, &w) && k < t.size()) {
          char c = t[k];
          // In "12.5.3" the start "12.5" is plain, but a second point follows it, so a result of 0
          // is right for that text.
          EXPECT_TRUE((c >= '0' && c <= '9') || c == '.') << t << " at " << k;
        }
      }
      continue;
    }
    ASSERT_TRUE(util_plain_decimal(t.data(), n, &whole)) << t;
    EXPECT_EQ(std::memcmp(&got, &whole, sizeof got), 0) << t;
    if ((size_t)n < t.size()) {
      float w = 0;
      EXPECT_FALSE(util_plain_decimal(t.data(), n + 1, &w)) << t;
    }
  }
}

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "base/msg.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_format.h"
#include "tests/kernel/test_expr_eval_sink.h"

namespace {

FORMAT make(int sign, int zero, int idig, int point, int keep, int dec) {
  FORMAT f;
  post_format_init(&f);
  EXPECT_EQ(post_format_define(&f, sign, zero, idig, point, keep, dec), 0);
  return f;
}

std::string text(const FORMAT& f, float v) {
  std::string out = "junk";
  post_format_value(&f, v, out);
  return out;
}

TEST(PostFormat, NumberTextTable) {
  const struct { int sign, zero, idig, point, keep, dec; float value; const char* expected; } cases[] = {
      {0, 0, 4, 1, 0, 3, 12.5f, "12.5"},
      {0, 0, 4, 1, 0, 3, 12.0f, "12."},
      {0, 0, 4, 1, 0, 3, 0.0005f, "0.001"},
      {0, 0, 4, -1, 0, 3, 12.0f, "12"},
      {0, 0, 4, -1, 0, 3, 12.25f, "12.25"},
      {0, 0, 4, 0, 0, 2, 1.5f, "150"},
      {1, 1, 4, 1, 1, 3, -3.14159f, "-0003.142"},
      {1, 0, 4, 1, 0, 3, 0.0f, "+0."},
      {1, 1, 4, 1, 1, 3, 2.0f, "+0002.000"},
      {0, -1, 5, 1, 0, 2, -7.005f, "   -7.01"},
      {0, -1, 2, 1, 0, 1, -123.5f, "-123.5"},
      {0, 1, 2, 1, 0, 1, -123.5f, "-123.5"},
      {0, 0, 4, 1, 0, 2, 0.125f, "0.12"},
      {0, 0, 4, 1, 0, 2, -0.125f, "-0.12"},
      {0, 0, 4, -1, 0, 0, 2.5f, "2"},
      {0, 0, 4, -1, 0, 0, 3.5f, "3"},
      {0, 0, 4, -1, 0, 0, 12.5f, "12"},
      {0, 0, 4, -1, 0, 0, -12.5f, "-12"},
      {0, 0, 0, 1, 0, 0, -2.0f, "-"},
      {0, 0, 0, 1, 0, 0, 2.0f, ""},
      {1, 0, 0, 1, 0, 0, 2.0f, "+"},
      {0, 0, 4, 2, 0, 3, 1.05f, "1,05"},
      {0, 0, 4, -2, 0, 3, 1.0f, "1"},
      {0, 0, 1, 0, 0, 0, 0.0f, "0"},
      {0, 0, 1, 0, 1, 3, 0.0f, "0000"},
      {0, 0, 1, 0, 0, 3, -0.0001f, "0000"},
      {0, 0, 4, 1, 0, 3, -0.0001f, "0."},
      {0, 1, 3, 1, 0, 3, 0.5f, "000.5"},
      {1, -1, 6, 1, 1, 2, 7.0f, "    +7.00"},
      // Reading modes write what reads back under them: 3 as implied
      // decimals with their zeros, 4 with its point.
      {0, 0, 1, 3, 0, 3, 1.5f, "1500"},
      {0, 0, 1, 3, 0, 3, 0.0f, "0000"},
      {0, 0, 1, 4, 0, 3, 1.5f, "1.5"},
      {0, 0, 1, 4, 0, 3, 12.0f, "12."},
      {0, 0, 1, 4, 1, 3, 1.5f, "1.500"},
      // Beyond 32 bits once scaled: exact text all the same.
      {0, 0, 1, 1, 1, 3, 99999.0f, "99999.000"},
      {0, 0, 1, 1, 1, 3, 3000000.0f, "3000000.000"},
      {0, 0, 1, 1, 1, 4, 1e9f, "1000000000.0000"},
      {0, 0, 1, 1, 1, 9, -1e9f, "-1000000000.000000000"},
      {0, 0, 1, 1, 0, 9, 0.5f, "0.5"},
  };
  ExprTestTable sink;
  for (const auto& c : cases) {
    FORMAT f = make(c.sign, c.zero, c.idig, c.point, c.keep, c.dec);
    EXPECT_EQ(text(f, c.value), c.expected)
        << c.value << " sign " << c.sign << " zero " << c.zero << " int " << c.idig << " point "
        << c.point << " keep " << c.keep << " dec " << c.dec;
  }
  EXPECT_TRUE(expr_test_messages().empty());
}

// The text of a value under "point, dec decimals, zeros kept or dropped",
// built from the rounded integer by printf, for a sweep of values whose
// digits the table above does not reach one by one.
std::string model_point_text(int64_t n, int dec, bool keep, bool plus) {
  uint64_t m = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  uint64_t scale = 1;
  for (int i = 0; i < dec; i++) scale *= 10;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%llu.", n < 0 ? "-" : plus ? "+" : "",
                static_cast<unsigned long long>(m / scale));
  std::string t = buf;
  if (dec > 0) {
    std::string frac = std::to_string(m % scale);
    frac.insert(0, static_cast<size_t>(dec) - frac.size(), '0');
    if (!keep)
      while (!frac.empty() && frac.back() == '0') frac.pop_back();
    t += frac;
  }
  return t;
}

TEST(PostFormat, DigitSweepMatchesAPrintfModel) {
  ExprTestTable sink;
  int checked = 0;
  for (int dec = 0; dec <= POST_FORMAT_MAX_DECIMALS; dec++)
    for (int keep = 0; keep <= 1; keep++)
      for (int sign = 0; sign <= 1; sign++) {
        FORMAT f = make(sign, 0, 5, 1, keep, dec);
        for (float v : {0.0f, 1.0f, -1.0f, 0.001f, 7.25f, -0.5f, 10.0f, 99.999f, 123456.789f, -98765.4321f,
                        0.1f, 1e-9f, 5e8f, -999999999.0f, 1000.0f, 0.0625f}) {
          int64_t n = post_round64(v, f.scale);
          std::string want = model_point_text(n, dec, keep != 0, sign != 0);
          EXPECT_EQ(text(f, v), want) << v << " dec " << dec << " keep " << keep << " sign " << sign;
          checked++;
        }
      }
  EXPECT_EQ(checked, 10 * 2 * 2 * 16);
  EXPECT_TRUE(expr_test_messages().empty());
}

// post_format_append writes the common formats a shorter way: for every
// field of a format line, odd scales set by hand and values up to the clamp
// and past it, its text and its messages are those of the general writer.
TEST(PostFormat, ShortWayMatchesTheGeneralWriter) {
  ExprTestTable sink;
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.0005f, -0.0005f, 0.0004999f, 1.25f,
                               12.0f, 99.9995f, 123456.789f, -98765.4321f, 1e-9f, 5e8f, 1e9f, -1e9f, 1.0000001e9f,
                               -2e9f, 3e38f, std::nanf(""), INFINITY, -INFINITY, 0.1f, 2.675f, 1e6f + 0.5f,
                               // decimals ending in zeros at every place, and zeros in front of the last
                               0.25f, -0.125f, 10.05f, 0.001f, 100.1f, 7.5f, 0.01f, 123.4567f, 0.000102f,
                               4.0203f, 0.30000001f, 1.000001f, 0.0000001f, 99.99f, 0.0625f};
  uint32_t seed = 12345;
  for (int i = 0; i < 200; i++) {
    seed = seed * 1664525u + 1013904223u;
    float v = static_cast<float>(static_cast<int32_t>(seed)) / static_cast<float>(1 << (seed % 31));
    values.push_back(v);
  }
  int compared = 0, fast = 0;
  for (int sign : {0, 1})
    for (int zero : {-1, 0, 1})
      for (int idig : {-1, 0, 1, 3, 5, 64, 65})
        for (int point : {-2, -1, 0, 1, 2, 3, 4})
          for (int keep : {0, 1})
            for (int dec : {-1, 0, 1, 2, 3, 4, 9}) {
              FORMAT f = make(sign, zero, idig, point, keep, dec);
              FORMAT odd = f;
              odd.scale = 7;  // a scale no format line gives
              for (const FORMAT* g : {&f, &odd})
                for (float v : values) {
                  std::string a = "x", b = "x";
                  // The writer into a block, where it takes the case, gives
                  // the same text and no message.
                  char block[POST_FORMAT_FAST_ROOM];
                  char* end = post_format_write_fast(g, v, block);
                  ASSERT_TRUE(expr_test_messages().empty()) << v;
                  post_format_append(g, v, a);
                  if (end) {
                    ASSERT_EQ("x" + std::string(block, end), a) << v << " int " << idig << " dec " << dec;
                    fast++;
                  }
                  size_t na = expr_test_messages().size();
                  post_format_append_general(g, v, b);
                  ASSERT_EQ(a, b) << v << " sign " << sign << " zero " << zero << " int " << idig << " point "
                                  << point << " keep " << keep << " dec " << dec << " scale " << g->scale;
                  ASSERT_EQ(expr_test_messages().size(), 2 * na) << v;
                  expr_test_messages().clear();
                  compared++;
                }
            }
  EXPECT_EQ(compared, 2 * 3 * 7 * 7 * 2 * 7 * 2 * static_cast<int>(values.size()));
  EXPECT_GT(fast, compared / 4);
}

// Fractions of one to three decimals are written from a table of three
// digits: every fraction on a fine grid, the ties between two of them, both
// signs and zero, in every mode a format line gives, are the general
// writer's text.
TEST(PostFormat, FewDecimalsFromTheTableMatchTheGeneralWriter) {
  ExprTestTable sink;
  int compared = 0;
  for (int dec = 1; dec <= 3; dec++)
    for (int keep : {0, 1})
      for (int point : {-2, -1, 0, 1, 2, 3, 4})
        for (int sign : {0, 1})
          for (int zero : {-1, 0, 1}) {
            FORMAT f = make(sign, zero, 3, point, keep, dec);
            for (int k = -4100; k <= 4100; k++) {
              // k / 2000 steps over every tie of three decimals; k * 0.001
              // and k / 16 are the values a program's coordinates take.
              for (float v : {static_cast<float>(k) / 2000.0f, static_cast<float>(k) * 0.001f,
                              static_cast<float>(k) / 16.0f, -0.0f}) {
                char block[POST_FORMAT_FAST_ROOM];
                char* end = post_format_write_fast(&f, v, block);
                ASSERT_NE(end, nullptr) << v;
                std::string b;
                post_format_append_general(&f, v, b);
                ASSERT_EQ(std::string(block, end), b) << v << " dec " << dec << " keep " << keep << " point "
                                                      << point << " sign " << sign << " zero " << zero;
                compared++;
              }
            }
          }
  EXPECT_EQ(compared, 3 * 2 * 7 * 2 * 3 * 8201 * 4);
  EXPECT_TRUE(expr_test_messages().empty());
}

// Format n of a machine written into a block: the text of the format found
// in the table (empty past it or undefined), null where the FORMAT function
// writes a text or a message of its own.
TEST(PostFormat, BlockWriterByNumber) {
  ExprTestTable sink;
  CN cn;
  post_format_define(post_format_get(&cn, 1), 0, 0, 5, 1, 0, 3);
  post_format_define(post_format_get(&cn, 2), 1, 1, 4, 0, 0, 0);
  char block[POST_FORMAT_FAST_ROOM];
  for (int n : {0, 1, 2, 3, 4, 5, 7, POST_FORMAT_MAX - 1})
    for (float v : {0.0f, -1.25f, 12.3456f, 99999.9f}) {
      std::string want;
      post_format_append(post_format_find(&cn, n), v, want);
      char* end = post_format_write_fast_n(&cn, n, v, block);
      ASSERT_NE(end, nullptr) << n;
      EXPECT_EQ(std::string(block, end), want) << n << " " << v;
    }
  EXPECT_EQ(post_format_write_fast_n(&cn, -1, 1.0f, block), nullptr);
  EXPECT_EQ(post_format_write_fast_n(&cn, POST_FORMAT_MAX, 1.0f, block), nullptr);
  EXPECT_EQ(post_format_write_fast_n(&cn, 1, 2e9f, block), nullptr);   // beyond the clamp: a message
  EXPECT_EQ(post_format_write_fast_n(nullptr, 1, 1.0f, block), block);
  EXPECT_TRUE(expr_test_messages().empty());
}

// The writer by number takes the short case in line: for the short formats
// a format line gives (and a scale set by hand), a table of hard values
// (ties of every place, both zeros, the clamp and past it, not a number)
// and a million random floats of every magnitude and of a tape's range,
// its text is the general writer's, with no message.
TEST(PostFormat, ShortCaseByNumberMatchesTheGeneralWriter) {
  ExprTestTable sink;
  CN cn;
  std::vector<FORMAT> formats;
  for (int dec = 0; dec <= 3; dec++)
    for (int point : {-1, 0, 1, 2, 3, 4})
      for (int keep : {0, 1})
        for (int sign : {0, 1}) formats.push_back(make(sign, 0, 5, point, keep, dec));
  FORMAT odd = make(0, 0, 5, 1, 0, 3);
  odd.scale = 100;  // a scale no format line gives: the general way
  formats.push_back(odd);
  for (size_t k = 0; k < formats.size(); k++) *post_format_get(&cn, static_cast<int>(k)) = formats[k];
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 0.05f, 0.005f, -0.0005f, 0.0015f, 2.5f, 1e9f, -1e9f,
                               std::nextafter(1e9f, 2e9f), -std::nextafter(1e9f, 2e9f), INFINITY, -INFINITY,
                               std::nanf(""), -std::nanf(""), 1e-45f, 99999.9995f, 123.4565f, 0.9995f};
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  int written = 0;
  char block[POST_FORMAT_FAST_ROOM];
  for (int i = 0; i < 1000000 + static_cast<int>(values.size()); i++) {
    float v;
    if (i < static_cast<int>(values.size()))
      v = values[static_cast<size_t>(i)];
    else if (i % 2)
      v = std::bit_cast<float>(next());
    else
      v = static_cast<float>(static_cast<int32_t>(next()) % 4000000) / 2000.0f;
    int n = i % static_cast<int>(formats.size());
    char* end = post_format_write_fast_n(&cn, n, v, block);
    if (!end) continue;  // the general writer's own case (a message)
    std::string want;
    post_format_append_general(&formats[static_cast<size_t>(n)], v, want);
    ASSERT_EQ(std::string(block, end), want) << v << " format " << n;
    written++;
  }
  EXPECT_GT(written, 700000);
  EXPECT_TRUE(expr_test_messages().empty());
}

// The decoder reads a tape's numbers in line: for every field of a format
// line, widths and scales set by hand and number texts of every kind (signs,
// no digits, too many digits, exponents, blanks, overflow), at the start of
// a text and after a letter, its fields are those of the general reader (9007201939095553
// is 2^53 + 2^31 + 2^29 + 1: through a double it would round to the float
// below, the nearest is above).
TEST(PostFormat, InLineReaderMatchesTheGeneralReader) {
  std::vector<std::string> texts = {"", "0", "7", "-", "+", "-5", "+5", ".", ",", ".5", ",5", "5.", "5,", "12.5",
                                    "12,5", "1.2.3", "1..2", "0.000", "000123", "12345", "123456", "123456789",
                                    "1234567890", "123456789012345", "1234567890123456", "12345678.1234567",
                                    "12345678.12345678", "0000000000000000001", "00000000000000.01", "1e5",
                                    "1.5e-3", "1E5", " 12", "12 ", "12a", "12X3.5", "=12", "1,234.5", "\t5",
                                    "5\n", "5\r\n", "999999999999999.9", "9999999999999999999999",
                                    "340282356779733661637539395458142568448", "3.4028236e38",
                                    "123456789.123456789", ".000000000000000000000001", "0.5000000000000001",
                                    "16777217", "9007201939095553", "900720193909555.3", "0.1", "2.675", "99999.999", "-0.0", "00.00",
                                    // digit runs that cross a short width before and after the point
                                    "1234.5", "12.3456", "123.45.6", "0.1234567"};
  texts.push_back(std::string(400, '9'));
  texts.push_back("1" + std::string(40, '0'));
  texts.push_back("0." + std::string(30, '0') + "1");
  texts.push_back(std::string(30, '0') + "5.25");
  std::vector<FORMAT> formats;
  for (int sign : {0, 1, 2})
    for (int zero : {-1, 0, 1})
      for (int idig : {-1, 0, 1, 3, 5, 14, 30, 64})
        for (int point : {-3, -2, -1, 0, 1, 2, 3, 4, 5})
          for (int keep : {0, 1})
            for (int dec : {-1, 0, 1, 2, 3, 4, 9}) {
              FORMAT f = make(sign, zero, idig, point, keep, dec);
              formats.push_back(f);
              f.scale = 7;  // a scale no format line gives
              formats.push_back(f);
            }
  for (int point : {-2, -1, 0, 1, 3, 4})
    for (int width : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 15, 16, 17, 31, 32, 33, 400}) {
      FORMAT f = make(0, 0, 5, point, 0, 3);
      f.width = width;
      formats.push_back(f);
    }
  int compared = 0;
  for (const FORMAT& f : formats)
    for (const std::string& t : texts)
      for (int at : {0, 1})
        for (int sign : {-1, 0, 1}) {
          std::string line = at ? "X" + t : t;
          POST_READ a, b;
          a.sign = b.sign = sign;
          int ra = post_format_read_number(&f, line.c_str(), at, &a);
          int rb = post_format_read_number_general(&f, line.c_str(), at, &b);
          ASSERT_EQ(ra, rb) << "'" << t << "' point " << f.point_mode << " width " << f.width;
          ASSERT_EQ(a.used, b.used) << "'" << t << "' point " << f.point_mode << " width " << f.width;
          ASSERT_EQ(a.point, b.point) << "'" << t << "' point " << f.point_mode << " width " << f.width;
          ASSERT_EQ(a.missing_dot, b.missing_dot) << "'" << t << "' point " << f.point_mode;
          ASSERT_EQ(a.too_long, b.too_long) << "'" << t << "' point " << f.point_mode << " width " << f.width;
          ASSERT_EQ(a.start, b.start);
          ASSERT_EQ(a.sign, b.sign);
          ASSERT_EQ(std::bit_cast<uint32_t>(a.value), std::bit_cast<uint32_t>(b.value))
              << "'" << t << "' point " << f.point_mode << " width " << f.width << " scale " << f.scale << ": "
              << a.value << " against " << b.value;
          compared++;
        }
  EXPECT_EQ(compared, static_cast<int>(formats.size() * texts.size()) * 2 * 3);
}

TEST(PostFormat, DefineDerivesFields) {
  FORMAT f = make(1, 0, 4, 1, 0, 3);
  EXPECT_EQ(f.defined, 1);
  EXPECT_EQ(f.scale, 1000);
  EXPECT_EQ(f.width, 9);
  FORMAT g = make(0, 0, 3, 0, 0, 2);
  EXPECT_EQ(g.keep_zeros, 1);  // implied decimals keep their zeros
  EXPECT_EQ(g.width, 5);
  FORMAT h = make(0, 0, 3, 1, 0, -2);
  EXPECT_EQ(h.scale, 1);
  FORMAT x;
  post_format_init(&x);
  EXPECT_EQ(post_format_define(&x, 0, 0, 3, 1, 0, 10), -1);
  EXPECT_EQ(x.defined, 0);
  EXPECT_EQ(x.scale, 1);
  EXPECT_EQ(text(x, 1.0f), "");  // undefined
  std::string out = "junk";
  post_format_value(nullptr, 1.0f, out);
  EXPECT_EQ(out, "");
}

TEST(PostFormat, Rounding) {
  EXPECT_EQ(post_round(12.5f, 1), 12);
  EXPECT_EQ(post_round(-12.5f, 1), -12);
  EXPECT_EQ(post_round(12.51f, 1), 13);
  EXPECT_EQ(post_round(-12.51f, 1), -13);
  EXPECT_EQ(post_round(0.0005f, 1000), 1);
  EXPECT_EQ(post_round(5e9f, 1), 1000000000);
  EXPECT_EQ(post_round(1e9f, 1000), INT32_MAX);   // saturated
  EXPECT_EQ(post_round(-1e9f, 1000), INT32_MIN);
  EXPECT_EQ(post_round64(1e9f, 1000), 1000000000000LL);
  EXPECT_EQ(post_round64(-1e9f, 1000000000), -1000000000000000000LL);
}

TEST(PostFormat, ValuesBeyondTheFormatAreReported) {
  ExprTestTable sink;
  FORMAT f = make(0, 0, 1, 1, 0, 3);
  EXPECT_EQ(text(f, 5e9f), "1000000000.");
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_NE(expr_test_messages()[0].find("too large"), std::string::npos);
  expr_test_messages().clear();
  EXPECT_EQ(text(f, std::nanf("")), "0.");
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_NE(expr_test_messages()[0].find("ERROR the value to format is not a number"), std::string::npos);
  expr_test_messages().clear();
  // Our own messages follow the language in force, as the catalogue's do.
  int language = msg_language;
  msg_language = 1;
  EXPECT_EQ(text(f, std::nanf("")), "0.");
  msg_language = language;
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_NE(expr_test_messages()[0].find("ERREUR la valeur a formater n'est pas un nombre"), std::string::npos);
  expr_test_messages().clear();
  FORMAT g = make(0, 0, 1, 1, 0, 3);
  g.decimals = 12;  // set past the reader's check
  EXPECT_EQ(text(g, 1.0f), "");
  EXPECT_EQ(expr_test_messages().size(), 1u);
  expr_test_messages().clear();
  // A mistyped integer width: no text of a million fill characters.
  FORMAT w = make(0, 1, 1000000, 1, 0, 3);
  EXPECT_EQ(text(w, 1.0f), "");
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_NE(expr_test_messages()[0].find("integer digits"), std::string::npos);
  EXPECT_EQ(make(1, 0, INT32_MAX, 1, 0, 3).width, INT32_MAX);
  EXPECT_EQ(text(make(0, 1, 255, 1, 0, 0), 7.0f), std::string(254, '0') + "7.");
}

TEST(PostFormat, TableOfTheMachine) {
  CN cn;
  EXPECT_EQ(post_format_count(&cn), 0);
  EXPECT_EQ(post_format_find(&cn, 0), nullptr);
  FORMAT* f = post_format_get(&cn, 2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(post_format_count(&cn), 5);
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(cn.formats[i].defined, 0);
    EXPECT_EQ(cn.formats[i].scale, 1);
  }
  ASSERT_NE(post_format_get(&cn, 7), nullptr);
  EXPECT_EQ(post_format_count(&cn), 8);
  EXPECT_EQ(post_format_get(&cn, -1), nullptr);
  EXPECT_EQ(post_format_get(&cn, POST_FORMAT_MAX), nullptr);
  EXPECT_EQ(post_format_count(&cn), 8);
  EXPECT_EQ(post_format_find(&cn, 7), &cn.formats[7]);
  EXPECT_EQ(post_format_find(&cn, 8), nullptr);
  EXPECT_EQ(post_format_get(nullptr, 1), nullptr);
}

}  // namespace

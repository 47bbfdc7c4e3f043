/*
 * Checks the readers that take a line apart piece by piece: tokens, fields of a definition line,
 * fields with escapes, and numbers. Each gets the line and a position and moves the position past
 * what it took, so repeated calls walk along the line. The token readers return a status, while
 * util_field_next and util_field_next_text return the length of the field. The character classes
 * and the EBCDIC conversion are checked over all 256 byte values.
 */
#include "base/util_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(UtilText, TokenNextWithAndWithoutDelimiter) {
  struct Case {
    const char* line;
    int start;
    char delim;
    const char* token;
    // -1 is an empty token; otherwise the first character decides, 0 for a letter and 1 for
    // anything else, which is why "\tq" gives 1 despite its q.
    int result;
    int pos;
  } cases[] = {
      {"  ab c", 0, '\0', "ab", 0, 4},   // ending blank not consumed
      {"a b,c", 0, ',', "ab", 0, 4},     // blanks left out, delim consumed
      {"a b,c", 4, ',', "c", 0, 5},      // the end of the line is not consumed
      {"12\r\n", 0, '\0', "12", 1, 4},
      {"  ", 0, '\0', "", -1, 2},
      {",x", 0, ',', "", -1, 1},
      {"\tq r", 0, '\0', "\tq", 1, 2},   // a tab is an ordinary character
      {"\xC9t", 0, '\0', "\xC9t", 1, 2}, // bytes of 128 and above are no letters
      {"", 0, ',', "", -1, 0},
  };
  for (const Case& c : cases) {
    std::string out = "junk";
    int pos = c.start;
    EXPECT_EQ(util_token_next(c.line, &pos, c.delim, out), c.result) << c.line;
    EXPECT_EQ(out, c.token) << c.line;
    EXPECT_EQ(pos, c.pos) << c.line;
  }
}

TEST(UtilText, TokenNumbers) {
  struct Case {
    const char* line;
    char delim;
    // 0 accepts the token, 1 refuses an empty one or one with a letter. When nothing is read, the
    // -1 set before the call stays: "-.25" has no digits before the point, so the int is still -1.
    int result;
    int ivalue;
    float fvalue;
  } cases[] = {
      {"12", '\0', 0, 12, 12.0f},
      {"1e5", '\0', 1, -1, -1.0f},     // holds a letter
      {"", '\0', 1, -1, -1.0f},
      {"-", '\0', 0, -1, -1.0f},       // accepted, nothing read
      {" 2.5 ,", ',', 0, 2, 2.5f},
      {"3x", ',', 1, -1, -1.0f},
      {"nan", '\0', 1, -1, -1.0f},
      {"-.25", '\0', 0, -1, -0.25f},
      {"99999999999", '\0', 0, 2147483647, 99999999999.0f},
  };
  for (const Case& c : cases) {
    int pos = 0, iv = -1;
    EXPECT_EQ(util_token_int(c.line, &pos, c.delim, &iv), c.result) << c.line;
    EXPECT_EQ(iv, c.ivalue) << c.line;
    pos = 0;
    float fv = -1.0f;
    EXPECT_EQ(util_token_float(c.line, &pos, c.delim, &fv), c.result) << c.line;
    EXPECT_FLOAT_EQ(fv, c.fvalue) << c.line;
  }
  float f = -1.0f;
  int pos = 0;
  // Refused for the letter e, not for its size: a plain digit string beyond the float range gives
  // 0 in the last test.
  EXPECT_EQ(util_token_float("1e39", &pos, '\0', &f), 1);
}

TEST(UtilText, CharacterClasses) {
  for (int c = 0; c < 256; c++) {
    char ch = (char)c;
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    EXPECT_EQ(util_not_letter(ch), letter ? 0 : 1) << c;
    bool num = (c >= '0' && c <= '9') || c == '.' || c == '-';
    EXPECT_EQ(util_is_numchar(ch), num ? 1 : 0) << c;
    bool stop = std::string(" +-*/\"'[,)").find(ch) != std::string::npos || c == 0;
    EXPECT_EQ(util_is_namechar(ch), stop ? 0 : 1) << c;
  }
  EXPECT_EQ(util_is_namechar('('), 1);
  EXPECT_EQ(util_is_namechar(']'), 1);
  EXPECT_EQ(util_is_namechar('_'), 1);
}

TEST(UtilText, FieldsOfADefinitionLine) {
  const char* line = "A = 1 , 2";
  int pos = 0;
  std::string out;
  EXPECT_EQ(util_field_next(line, &pos, out, 1), 1);
  EXPECT_EQ(out, "A");
  EXPECT_EQ(util_field_next(line, &pos, out, 1), 1);
  EXPECT_EQ(out, "1");
  EXPECT_EQ(util_field_next(line, &pos, out, 1), 1);
  EXPECT_EQ(out, "2");
  EXPECT_EQ(pos, 9);
  EXPECT_EQ(util_field_next(line, &pos, out, 1), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(pos, 9);
  // Without stop_at_equal the equals sign belongs to the field.
  pos = 0;
  EXPECT_EQ(util_field_next("K=v w,\r\n", &pos, out, 0), 4);
  EXPECT_EQ(out, "K=vw");
  EXPECT_EQ(pos, 6);
}

TEST(UtilText, TextFieldsEscapes) {
  struct Case {
    const char* line;
    int stop_at_equal;
    const char* field;
    // An underscore stands for a blank and a point for a comma; a caret takes the next character
    // as it is. So "^^^_ ^ q" becomes a caret, an underscore, a blank and q, while the unescaped
    // blank is dropped.
    int pos;
  } cases[] = {
      {"a_b^.c.d", 0, "a b.c,d", 8},
      {"^,x,y", 0, ",x", 4},
      {"^^^_ ^ q", 0, "^_ q", 8},
      {"x=y", 1, "x", 2},
      {"x^=y=z", 1, "x=y", 5},
      {"ab^", 0, "ab", 3},  // a caret at the end ends the field
  };
  for (const Case& c : cases) {
    int pos = 0;
    std::string out;
    EXPECT_EQ(util_field_next_text(c.line, &pos, out, c.stop_at_equal),
              (int)std::string(c.field).size())
        << c.line;
    EXPECT_EQ(out, c.field) << c.line;
    EXPECT_EQ(pos, c.pos) << c.line;
  }
}

TEST(UtilText, FieldFloat) {
  const char* line = ",5";
  int pos = 0;
  float v = 7.0f;
  EXPECT_EQ(util_field_float(line, &pos, &v), 0);
  // Unlike util_token_float, a field with no readable number sets the value to 0. The result only
  // tells whether the field was empty, so "nan" gives 1 with 0.
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(util_field_float(line, &pos, &v), 1);
  EXPECT_EQ(v, 5.0f);
  struct Case {
    const char* line;
    int result;
    // Blanks drop out before the number is read, so "1 .5e1" is 15. The equals sign stays in the
    // field, so "=3" is not empty and gives 1.
    float value;
  } cases[] = {{"nan", 1, 0.0f}, {"inf,", 1, 0.0f}, {"abc", 1, 0.0f},  {"1 .5e1", 1, 15.0f},
               {"=3", 1, 0.0f},  {"2=3", 1, 2.0f},  {"1e39", 1, 0.0f}, {"\r\n", 0, 0.0f}};
  for (const Case& c : cases) {
    pos = 0;
    v = 9.0f;
    EXPECT_EQ(util_field_float(c.line, &pos, &v), c.result) << c.line;
    EXPECT_EQ(v, c.value) << c.line;
  }
}

TEST(UtilText, Ebcdic) {
  std::string letters, digits;
  for (int c = 0xC1; c <= 0xC9; c++) letters += util_ebcdic_to_ascii((unsigned char)c);
  for (int c = 0xD1; c <= 0xD9; c++) letters += util_ebcdic_to_ascii((unsigned char)c);
  // The letters lie in three runs of 9, 9 and 8 codes, the last starting at 0xE2 and not 0xE1.
  for (int c = 0xE2; c <= 0xE9; c++) letters += util_ebcdic_to_ascii((unsigned char)c);
  for (int c = 0xF0; c <= 0xF9; c++) digits += util_ebcdic_to_ascii((unsigned char)c);
  EXPECT_EQ(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(digits, "0123456789");
  const unsigned char punct[] = {0x40, 0x4B, 0x4E, 0x50, 0x5A, 0x5B, 0x5E,
                                 0x60, 0x6B, 0x6C, 0x6F, 0x7C, 0x7D, 0x7E};
  std::string p;
  for (unsigned char c : punct) p += util_ebcdic_to_ascii(c);
  EXPECT_EQ(p, " .+&;$;-,%?@'=");
  int others = 0;
  for (int c = 0; c < 256; c++)
    if (util_ebcdic_to_ascii((unsigned char)c) == '_') others++;
  // The remaining 206 codes all become '_'.
  EXPECT_EQ(others, 256 - 26 - 10 - 14);
  EXPECT_EQ(util_ebcdic_to_ascii(0x81), '_');  // lower-case a
  EXPECT_EQ(util_ebcdic_to_ascii(0x4D), '_');  // opening parenthesis
}

TEST(UtilText, VeryLongLinesGoThroughEveryReader) {
  std::string longtok(10000, '7');
  std::string line = longtok + "," + std::string(10000, 'x') + " " + longtok;
  int pos = 0;
  std::string out;
  EXPECT_EQ(util_token_next(line.c_str(), &pos, ',', out), 1);
  EXPECT_EQ(out, longtok);
  // Goes on from 10001, after the comma, and ends at the blank; the next call starts there and
  // reaches the end at 30001.
  EXPECT_EQ(util_token_next(line.c_str(), &pos, '\0', out), 0);
  EXPECT_EQ(out.size(), 10000u);
  int iv = 0;
  EXPECT_EQ(util_token_int(line.c_str(), &pos, '\0', &iv), 0);
  EXPECT_EQ(iv, 2147483647);
  EXPECT_EQ(pos, (int)line.size());
  pos = 0;
  float fv = 0;
  EXPECT_EQ(util_token_float(line.c_str(), &pos, ',', &fv), 0);
  EXPECT_EQ(fv, 0.0f);  // beyond the float range: nothing read, value kept
  std::string small = "0." + std::string(10000, '0') + "1,";
  pos = 0;
  fv = 5;
  EXPECT_EQ(util_field_float(small.c_str(), &pos, &fv), 1);
  EXPECT_EQ(fv, 0.0f);
  std::string dec = "1." + std::string(10000, '5');
  pos = 0;
  EXPECT_EQ(util_field_float(dec.c_str(), &pos, &fv), 1);
  EXPECT_FLOAT_EQ(fv, 1.5555556f);
  pos = 0;
  EXPECT_EQ(util_field_next(line.c_str(), &pos, out, 0), 10000);
  // The blank between the x run and the second 7 run is dropped, so the two join into one field of
  // 20000.
  EXPECT_EQ(util_field_next_text(line.c_str(), &pos, out, 0), 20000);
}

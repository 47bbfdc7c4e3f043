// The one-pass reading of plain blocks against the general reading: tapes
// of plain blocks and of blocks that must not take it, read both ways, give
// the same statements, words, lines, state, messages and records.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/input/iso_internal.h"
#include "kernel/record/trajet.h"
#include "tests/kernel/test_iso_env.h"

namespace {

// A controller whose G and M codes are one letter with no chain behind
// them, so that G and M words can be plain; Q is chained, T sets a context.
const char* kPlainControl =
    "format = 1 , 0 , 0 , 5 , 1 , 0 , 3\n"
    "format = 2 , 0 , 0 , 5 , 0 , 0 , 0\n"
    "format = 3 , 0 , 0 , 4 , 4 , 0 , 3\n"
    "code = 1 , N , 2 , 0 , NCODE\ncode = 2 , G , 2 , 0 , GCODE\ncode = 3 , X , 1 , 0 , XCODE\n"
    "code = 4 , Y , 1 , 0 , YCODE\ncode = 5 , Z , 3 , 0 , ZCODE\ncode = 6 , A , 1 , 0 , ACODE\n"
    "code = 7 , I , 1 , 0 , ICODE\ncode = 8 , J , 1 , 0 , JCODE\ncode = 9 , R , 1 , 0 , RCODE\n"
    "code = 10 , F , 1 , 0 , FCODE\ncode = 11 , S , 2 , 0 , SCODE\ncode = 12 , M , 2 , 0 , MCODE\n"
    "code = 13 , # , 2 , 0 , VAR\ncode = 14 , Q , 2 , 0 , , CTXT1\ncode = 15 , Q , 1 , 0 , , CTXT2\n"
    "code = 16 , T , 2 , 0 , , , CTXT2\ncode = 17 , EVAL , 1 , 0 , EVAL\ncode = 18 , [ , 1 , 0 , OP[\n"
    "code = 19 , ] , 2 , 0 , OP]\ncode = 20 , + , 1 , 0 , OP+\ncode = 21 , K , 1 , 0 , KCODE\n"
    "gcode = 0 , 0 , 1\ngcode = 1 , 1 , 1\ngcode = 2 , 2 , 1\ngcode = 3 , 3 , 1\n"
    "gcode = 17 , 17 , 0\ngcode = 18 , 18 , 0\ngcode = 90 , 90 , 0\ngcode = 91 , 91 , 0\n"
    "gcode = 94 , 94 , 0\ngcode = 95 , 95 , 0\n"
    "mcode = 3 , 3\nmcode = 5 , 5\nmcode = 6 , 6 , CTXT1\nmcode = 8 , 8\n"
    "comment = 1 , ( , )\ncomment = 2 , ; ,\nendofext = %\nnextline = &\ncircularmodee = 1\nuppermode = 1\n";

// Blocks in the order of a tape: modal G words repeated and changed, odd
// spacing and case, and blocks that must go the general way (comments,
// marks, references, expressions, rotaries, chains, malformed numbers,
// undefined codes, stray characters, too many words for the one pass).
const char* kBlocks[] = {
    "G90\n", "G1 X1 Y2 Z3.\n", "G1 X1.5 Y-2.25 Z.5\n", "G1X2Y3\n", "G01 X3\n", "G1 X3\n",
    "  G1   X 4   Y = 5\n", "g1 x5 y6\n", "G1 X+7 Y-0\n", "G1 X- Y.\n", "G2 X10 Y10 I5 J0\n",
    "G3 X15 Y15 R5\n", "G91\n", "G1 X1\n", "G1 X1 Y1\n", "G90\n", "N10 G1 X1 F200\n", "N20 X2 S1000\n",
    "X3 N30\n", "G1 X1 M3\n", "M5 G0 X0\n", "M6 X1 T1\n", "M8\n", "G17 G1 X1\n", "G18 G2 X1 Y1 I1 K1\n",
    "G1 G2 G3 G1 X2 Y2 I1 J1\n", "G1.7 X2\n", "G 1 X3\n", "G95 F0.2\n", "G94 F300\n", "G999 X1\n",
    "M77 X1\n", "X1.2.3\n", "Z1\n", "X1234567890123456789\n", "X123456\n", "X1 @ Y2\n",
    "X1 (comment) Y2\n", "X1 ; the rest\n", "/X5\n", "X#1\n", "#1=5\n", "G1 X[1+2]\n", "EVAL 3\n",
    "A10 X1\n", "G1 A5\n", "Q1 X2\n", "T1 Q2 X3\n", "X1\rY2\n", "X4\r\n", "X1 &\nY2\n", "G1\tX7\n",
    "-5\n", "X1 +2\n", "N1 N2 N3 N4 N5 N6 N7 N8 N9 X1\n", "G1 G1 G1 G1 G1 G1 G1 G1 G1 X1\n",
    "X.5 Y-.25 Z=.125\n", "X=-3 Y = +4\n", "X=  7\n", "N123456 X1\n", "X12345.6789\n", "X1234.56789\n",
    "X1234.5678\n", "Z1234.5\n", "Z12345.\n", "X000000000000001\n", "X0000000000000001\n",
    "X12345678.\n", "X1..2\n", "X.\n", "X-\n", "S1.5 F.5\n",
    "\n", "   \n", "G1 X1 Y2 Z3.\n", "G1 X1 Y2 Z3.\n", "%\n", "X99\n",
};

std::string hex(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%08x ", std::bit_cast<uint32_t>(v));
  return b;
}

// A block's text and what follows its first end, up to the next: the
// words after a carriage return take their texts from there.
std::string texts(const char* line) {
  std::string first = line;
  return "[" + first + "|" + std::string(line + first.size() + 1) + "]";
}

struct IsoPlain : IsoEnv {
  // The machine anew, with the plain controller, in capitals or not.
  void machine(bool upper) {
    std::string control = kPlainControl;
    if (!upper) control.replace(control.find("uppermode = 1"), 13, "uppermode = 0");
    tape("../plain_control", control);
    for (auto& m : mach_cn_tab)
      for (MAJOR& w : m->majors) macro_free(&w);
    mach_cn_free_all();
    std::snprintf(simul_get(0)->CONTROL, sizeof simul_get(0)->CONTROL, "plain_control");
    mach_cn_new(simul_get(0));
    mach_cn_cur = 0;
    cn = mach_cn_current();
    ASSERT_NE(cn, nullptr);
    cn->text_start[0] = '\0';
    iso_init();
  }
  // Everything the tape's statements show, one way of reading.
  std::string trace(const std::string& text, bool upper, bool plain) {
    machine(upper);
    iso_plain_reading = plain;
    iso_test_shown().clear();
    std::string out;
    FILE* f = std::fopen(tape("p.nc", text).c_str(), "rb");
    // Both buffers emptied: what lies past a block's text is then the same
    // for both readings whenever they wrote the same.
    char line[ISO_LINE_SIZE] = {};
    std::memset(const_cast<char*>(iso_ligne()), 0, ISO_LINE_SIZE);
    long position = 0;
    ACTION* a = &action_pile[0];
    for (int n = 0; f && n < 2000 && iso_read_action(f, line, &position, -1, a) == 0; n++) {
      out += std::string(a->major ? a->major->name : "-") + " [" + a->text + "] ";
      if (a->slot_count > 0)
        for (int k = 0; k < a->slots[0].count; k++) out += hex(a->slots[0].values[k]);
      ETAT* e = mach_etat_current();
      for (float v : e->xyzabc) out += hex(v);
      for (float v : iso_valeurs) out += hex(v);
      char b[160];
      std::snprintf(b, sizeof b, "| %ld %x %d %d %d %d %d ", position, (unsigned)iso_attente, (int)iso_bloc_illisible,
                    e->move, e->mode, e->plane, e->FEDRAT.mode);
      out += b + hex(e->FEDRAT.upm) + hex(e->FEDRAT.upr);
      for (int i = 0; i < iso_mots_count(); i++) {
        const BUF& w = iso_mots()[i];
        std::snprintf(b, sizeof b, "{%d %d %d %d %d %d %d %d ", w.kind, w.code, w.comment_kind, w.start, w.end,
                      w.sign, w.point, w.sub_code);
        out += b + hex(w.value) + "}";
      }
      out += texts(iso_ligne()) + texts(line) + "\n";
    }
    if (f) std::fclose(f);
    for (const std::string& s : iso_test_shown()) out += "shown: " + s + "\n";
    iso_plain_reading = true;
    return out;
  }
  // The records and links of a run of the tape through its macros.
  std::string records(const std::string& text, bool upper, bool plain) {
    machine(upper);
    iso_plain_reading = plain;
    iso_test_shown().clear();
    trait_executer(0, TRAIT_KIND_NCTAPE, tape("r.nc", text).c_str(), 0);
    iso_plain_reading = true;
    std::string out;
    const TRAJET* t = mach_trajet_of_prog(0);
    if (!t) return out;
    for (const TLIEN& l : t->links) {
      char b[96];
      std::snprintf(b, sizeof b, "L%d %u %u %u ", l.first_record, l.source_offset, l.record_count, l.level);
      out += b + hex(l.time) + "\n";
    }
    for (const TREC& r : t->records) {
      out += "R" + std::to_string((long long)r.code) + " ";
      for (float v : r.values) out += hex(v);
      out += "\n";
    }
    for (const std::string& s : iso_test_shown()) out += "shown: " + s + "\n";
    return out;
  }
};

TEST_F(IsoPlain, PlainBlocksReadInOnePassGiveWhatTheGeneralReadingGives) {
  std::string tape;
  for (const char* b : kBlocks) tape += b;
  // The blocks one by one after a G90 G1 start, and as one tape.
  for (bool upper : {true, false}) {
    const char* mode = upper ? "capitals: " : "as written: ";
    for (const char* b : kBlocks) {
      std::string one = std::string("G90 G1 X0\n") + b + "G1 X1 Y1\n";
      EXPECT_EQ(trace(one, upper, true), trace(one, upper, false)) << mode << b;
    }
    EXPECT_EQ(trace(tape, upper, true), trace(tape, upper, false)) << mode;
    EXPECT_EQ(records(tape, upper, true), records(tape, upper, false)) << mode;
  }
  // A '\0' inside a line ends its text for both readings.
  for (bool upper : {true, false}) {
    const std::string nul = std::string("G90 G1 X0\nG1 X2\0Y5\nX3 Y\0\n", 25) + "G1 X1 Y1\n";
    EXPECT_EQ(trace(nul, upper, true), trace(nul, upper, false));
  }
  // The comparison sees what it compares: the tape moves, records and
  // reports its malformed blocks.
  std::string general = trace(tape, true, false);
  EXPECT_NE(general.find("MOVE"), std::string::npos);
  EXPECT_NE(general.find("shown:"), std::string::npos);
  EXPECT_NE(records(tape, true, false).find("R"), std::string::npos);
}

}  // namespace

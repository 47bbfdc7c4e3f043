// Codes of the built-in vocabulary that every machine receives before its
// grammar files are read. The kernel tests these codes directly; a grammar
// file may add words but cannot rename a built-in code.
#pragma once
#include <cstdint>

// Gives names to the numbers by which words are recognised, and describes the rows from which a
// machine's word lists are filled. Other code compares the code field of a major word with these
// constants, as macro_line_echo_test_skip does with IF and LOOP, or passes one to a lookup such as
// gram_find_major_code. Major and minor codes are two separate number spaces, so a number alone
// does not identify a word. Major and relation rows also carry a variant, which ties them to the
// CL type given when the rows are added.
struct CN;

// Major words.
constexpr int32_t MAJOR_INIT = 14001;
constexpr int32_t MAJOR_FINI = 14000;
constexpr int32_t MAJOR_GOTO = 9003;
constexpr int32_t MAJOR_GOCIR = 9004;
constexpr int32_t MAJOR_FROM = 9002;
constexpr int32_t MAJOR_MOVE = 9014;
// The same number as MINOR_DRILL: 163 is a major or a minor word depending on which lookup
// receives it. RAPID, 5, shares its number with MINOR_INTOF in the same way.
constexpr int32_t MAJOR_DRILL = 163;
constexpr int32_t MAJOR_GODLTA = 9005;
constexpr int32_t MAJOR_GOCYCL = 9012;
constexpr int32_t MAJOR_GOLFT = 9006;
constexpr int32_t MAJOR_GORGT = 9007;
constexpr int32_t MAJOR_GOFWD = 9008;
constexpr int32_t MAJOR_GOBACK = 9009;
constexpr int32_t MAJOR_AUTOPS = 9010;
constexpr int32_t MAJOR_INDIRV = 9011;
constexpr int32_t MAJOR_PSIS = 9013;
constexpr int32_t MAJOR_MULTAX = 9001;
constexpr int32_t MAJOR_RAPID = 5;
constexpr int32_t MAJOR_TLON = 6004;
constexpr int32_t MAJOR_TLLFT = 6005;
constexpr int32_t MAJOR_TLRGT = 6006;
constexpr int32_t MAJOR_TLDEF = 6022;
constexpr int32_t MAJOR_TLREF = 6026;
constexpr int32_t MAJOR_END = 1;
constexpr int32_t MAJOR_STOP = 2;
constexpr int32_t MAJOR_HEAD = 1002;
constexpr int32_t MAJOR_OPSTOP = 3;
constexpr int32_t MAJOR_CUTCOM = 1007;
constexpr int32_t MAJOR_FEDRAT = 1009;
constexpr int32_t MAJOR_DELAY = 1010;
constexpr int32_t MAJOR_OPSKIP = 1012;
constexpr int32_t MAJOR_MACHIN = 1015;
constexpr int32_t MAJOR_SEQNO = 1019;
constexpr int32_t MAJOR_AUXFUN = 1022;
constexpr int32_t MAJOR_ROTABL = 1026;
constexpr int32_t MAJOR_ORIGIN = 1027;
constexpr int32_t MAJOR_COOLNT = 1030;
constexpr int32_t MAJOR_SPINDL = 1031;
constexpr int32_t MAJOR_ROTHED = 1035;
constexpr int32_t MAJOR_TRANS = 1037;
constexpr int32_t MAJOR_TRACUT = 1038;
constexpr int32_t MAJOR_INDEX = 1039;
constexpr int32_t MAJOR_PARTNO = 1045;
constexpr int32_t MAJOR_INSERT = 1046;
constexpr int32_t MAJOR_PREFUN = 1048;
constexpr int32_t MAJOR_CYCLE = 1054;
// The list is not in numeric order (1040 stands after 1054), so search the whole of it before
// giving a number to a new major word.
constexpr int32_t MAJOR_COPY = 1040;
constexpr int32_t MAJOR_PPRINT = 1044;
constexpr int32_t MAJOR_LOADTL = 1055;
constexpr int32_t MAJOR_TOOLNO = 1025;
constexpr int32_t MAJOR_ROTATE = 1066;
constexpr int32_t MAJOR_OFSTNO = 1083;
constexpr int32_t MAJOR_POSITN = 1072;
constexpr int32_t MAJOR_LINTOL = 1067;
constexpr int32_t MAJOR_TABLE = 6034;
// Compared with the condition word of a macro line. While lines are skipped, an IF line is echoed
// on one condition: its other word must be THEN.
constexpr int32_t MAJOR_IF = 3000;
// Compared with the line's word, not with its condition word as IF, ELSEIF and LOOP are.
constexpr int32_t MAJOR_THEN = 3001;
constexpr int32_t MAJOR_ELSE = 3003;
// A skipped line with this condition word is echoed whatever its other word is; ELSE and ENDIF as
// condition words get no echo there.
constexpr int32_t MAJOR_ELSEIF = 3002;
constexpr int32_t MAJOR_ENDIF = 3004;
constexpr int32_t MAJOR_LOOP = 3067;
constexpr int32_t MAJOR_ENDLOOP = 3068;
// An IF line whose word is JUMPTO fails the THEN test, so it is neither echoed nor linked while
// skipping.
constexpr int32_t MAJOR_JUMPTO = 3005;
constexpr int32_t MAJOR_PRINT = 3006;
constexpr int32_t MAJOR_APTSRC = 3008;
constexpr int32_t MAJOR_CLFILE = 3009;
constexpr int32_t MAJOR_NCTAPE = 3010;
constexpr int32_t MAJOR_COMMENT = 3011;
constexpr int32_t MAJOR_UNITS = 3012;
constexpr int32_t MAJOR_ERROR = 3040;
constexpr int32_t MAJOR_STATUS = 3052;
constexpr int32_t MAJOR_OPENR = 3069;
constexpr int32_t MAJOR_OPENW = 3071;
constexpr int32_t MAJOR_WRITEF = 3072;
constexpr int32_t MAJOR_CLOSER = 3073;
constexpr int32_t MAJOR_CLOSEW = 3074;
constexpr int32_t MAJOR_SGPLAN = 9015;
constexpr int32_t MAJOR_CUTTER = 6000;
constexpr int32_t MAJOR_INTOL = 6001;
constexpr int32_t MAJOR_OUTTOL = 6002;
// Also used without a source statement: expand_args gives this word to a temporary action so that
// expr_assign can evaluate an expression argument.
constexpr int32_t MAJOR_OP_ASSIGN = 7000;  // "OP="
// VALUE and the geometry words from STRING to PLANE have the same number as major and as minor
// word; changing one side alone would break that match.
constexpr int32_t MAJOR_VALUE = 6013;
constexpr int32_t MAJOR_STRING = 7001;
constexpr int32_t MAJOR_POINT = 7002;
constexpr int32_t MAJOR_LINE = 7003;
constexpr int32_t MAJOR_CIRCLE = 7004;
constexpr int32_t MAJOR_MATRIX = 7005;
// Spelled differently from MINOR_CYLNDR, though both are 7007.
constexpr int32_t MAJOR_CYCLNDR = 7007;
constexpr int32_t MAJOR_VECTOR = 7008;
constexpr int32_t MAJOR_PLANE = 7009;
constexpr int32_t MAJOR_BOX = 7010;
constexpr int32_t MAJOR_TUBE = 7012;
constexpr int32_t MAJOR_CODE = 6500;
constexpr int32_t MAJOR_NCODE = 6501;
constexpr int32_t MAJOR_GCODE = 6502;
constexpr int32_t MAJOR_XCODE = 6503;
constexpr int32_t MAJOR_YCODE = 6504;
constexpr int32_t MAJOR_ZCODE = 6505;
constexpr int32_t MAJOR_ACODE = 6506;
constexpr int32_t MAJOR_BCODE = 6507;
constexpr int32_t MAJOR_CCODE = 6508;
constexpr int32_t MAJOR_UCODE = 6509;
constexpr int32_t MAJOR_VCODE = 6510;
constexpr int32_t MAJOR_WCODE = 6511;
constexpr int32_t MAJOR_ICODE = 6512;
constexpr int32_t MAJOR_JCODE = 6513;
constexpr int32_t MAJOR_KCODE = 6514;
constexpr int32_t MAJOR_RCODE = 6515;
constexpr int32_t MAJOR_SCODE = 6516;
constexpr int32_t MAJOR_MCODE = 6517;
constexpr int32_t MAJOR_FCODE = 6518;
constexpr int32_t MAJOR_FICODE = 6519;
constexpr int32_t MAJOR_FSCODE = 6520;
// Out of sequence: 6523 follows EOF, 6522, and the numbers up to 6526 are taken by GETVAR, SETVAR
// and LABEL further down.
constexpr int32_t MAJOR_GFCODE = 6523;
constexpr int32_t MAJOR_EOB = 6521;
constexpr int32_t MAJOR_EOF = 6522;
constexpr int32_t MAJOR_VAR = 7006;
constexpr int32_t MAJOR_LABEL = 6526;
constexpr int32_t MAJOR_GETVAR = 6524;
constexpr int32_t MAJOR_SETVAR = 6525;
constexpr int32_t MAJOR_RETURN = 3057;
constexpr int32_t MAJOR_EXIT = 3059;
// An operator sign cannot stand in a C++ identifier, so the constant spells it out and the quoted
// text beside it shows the sign.
constexpr int32_t MAJOR_OP_PLUS = 3030;  // "OP+"
constexpr int32_t MAJOR_OP_MINUS = 3031;  // "OP-"
constexpr int32_t MAJOR_OP_MUL = 3032;  // "OP*"
constexpr int32_t MAJOR_OP_DIV = 3033;  // "OP/"
constexpr int32_t MAJOR_OPCOS = 3013;
constexpr int32_t MAJOR_OPSIN = 3014;
constexpr int32_t MAJOR_OPTAN = 3015;
constexpr int32_t MAJOR_OPABS = 3016;
constexpr int32_t MAJOR_OPINT = 3018;
constexpr int32_t MAJOR_OPSQRT = 3017;
constexpr int32_t MAJOR_OPATAN = 3019;
constexpr int32_t MAJOR_EVAL = 3077;
constexpr int32_t MAJOR_OP_LBRACKET = 3080;  // "OP["
constexpr int32_t MAJOR_OP_RBRACKET = 3081;  // "OP]"

// Minor words.
constexpr int32_t MINOR_VALUE = 6013;
// Minor codes share the arg_codes array of a macro line with the MACRO_ARG_ markers. expand_args
// tests the markers first, so a minor word whose code equalled one of them would be taken for a
// number, an expression or a variable.
constexpr int32_t MINOR_VALUE3 = 6014;
constexpr int32_t MINOR_VALUE6 = 6015;
constexpr int32_t MINOR_VALUE12 = 6016;
constexpr int32_t MINOR_POINT = 7002;
constexpr int32_t MINOR_LINE = 7003;
constexpr int32_t MINOR_CIRCLE = 7004;
constexpr int32_t MINOR_MATRIX = 7005;
constexpr int32_t MINOR_CYLNDR = 7007;
constexpr int32_t MINOR_VECTOR = 7008;
constexpr int32_t MINOR_PLANE = 7009;
constexpr int32_t MINOR_STRING = 7001;
constexpr int32_t MINOR_IGNORE = 7011;
constexpr int32_t MINOR_CENTER = 2;
constexpr int32_t MINOR_INTOF = 5;
constexpr int32_t MINOR_INVERS = 6;
constexpr int32_t MINOR_LEFT = 8;
constexpr int32_t MINOR_LENGTH = 9;
constexpr int32_t MINOR_PARLEL = 17;
constexpr int32_t MINOR_PERPTO = 18;
constexpr int32_t MINOR_RADIUS = 23;
constexpr int32_t MINOR_RIGHT = 24;
constexpr int32_t MINOR_TANTO = 27;
constexpr int32_t MINOR_TRANSL = 29;
// In each of the three pairs the ROT code is the PLAN code plus one, and the pairs are four apart:
// 33 and 34, 37 and 38, 41 and 42.
constexpr int32_t MINOR_XYPLAN = 33;
constexpr int32_t MINOR_XYROT = 34;
constexpr int32_t MINOR_YZPLAN = 37;
constexpr int32_t MINOR_YZROT = 38;
constexpr int32_t MINOR_ZXPLAN = 41;
constexpr int32_t MINOR_ZXROT = 42;
constexpr int32_t MINOR_ALL = 51;
constexpr int32_t MINOR_LAST = 52;
constexpr int32_t MINOR_MODIFY = 55;
constexpr int32_t MINOR_MIRROR = 56;
constexpr int32_t MINOR_START = 57;
constexpr int32_t MINOR_SAME = 54;
constexpr int32_t MINOR_NOMORE = 53;
constexpr int32_t MINOR_CCLW = 59;
constexpr int32_t MINOR_CLW = 60;
constexpr int32_t MINOR_INCR = 66;
constexpr int32_t MINOR_TO = 69;
constexpr int32_t MINOR_PAST = 70;
constexpr int32_t MINOR_ON = 71;
constexpr int32_t MINOR_OFF = 72;
constexpr int32_t MINOR_IPM = 73;
constexpr int32_t MINOR_IPR = 74;
constexpr int32_t MINOR_RPM = 78;
constexpr int32_t MINOR_MAXRPM = 79;
constexpr int32_t MINOR_TURN = 80;
constexpr int32_t MINOR_BORE = 82;
// The axis words form three separate runs: 84 to 86, 140 to 142 and 227 to 229. Adding an index
// works within one run, so ZAXIS is XAXIS + 2, but XAXIS + 3 is not AAXIS.
constexpr int32_t MINOR_XAXIS = 84;
constexpr int32_t MINOR_YAXIS = 85;
constexpr int32_t MINOR_ZAXIS = 86;
constexpr int32_t MINOR_FLOOD = 89;
constexpr int32_t MINOR_MIST = 90;
constexpr int32_t MINOR_STEP = 92;
constexpr int32_t MINOR_SFM = 115;
constexpr int32_t MINOR_AAXIS = 140;
constexpr int32_t MINOR_BAXIS = 141;
constexpr int32_t MINOR_CAXIS = 142;
constexpr int32_t MINOR_RANGE = 145;
constexpr int32_t MINOR_FULL = 147;
constexpr int32_t MINOR_MILL = 151;
constexpr int32_t MINOR_DEEP = 153;
constexpr int32_t MINOR_NOW = 161;
constexpr int32_t MINOR_NEXT = 162;
constexpr int32_t MINOR_DRILL = 163;
constexpr int32_t MINOR_TAP = 168;
constexpr int32_t MINOR_MM = 171;
constexpr int32_t MINOR_CM = 172;
constexpr int32_t MINOR_INCH = 173;
constexpr int32_t MINOR_FT = 174;
constexpr int32_t MINOR_UAXIS = 227;
constexpr int32_t MINOR_VAXIS = 228;
constexpr int32_t MINOR_WAXIS = 229;
constexpr int32_t MINOR_ORIENT = 246;
constexpr int32_t MINOR_DWELL = 279;
constexpr int32_t MINOR_RAPTO = 280;
constexpr int32_t MINOR_FEDTO = 281;
constexpr int32_t MINOR_BRKCHP = 288;
constexpr int32_t MINOR_RTRCTO = 295;
constexpr int32_t MINOR_MMPM = 315;
constexpr int32_t MINOR_MMPR = 316;
constexpr int32_t MINOR_CSS = 319;
constexpr int32_t MINOR_FPM = 322;
constexpr int32_t MINOR_FPR = 323;
constexpr int32_t MINOR_SMM = 505;
constexpr int32_t MINOR_OSETNO = 508;

// Which rows of the tables a machine receives: the CL types of PTC, GOELAN
// and UG read circles from the CL file and get the other CIRCLE word.
enum VOCAB_VARIANT : int8_t { VOCAB_ALL = 0, VOCAB_CL_CIRCLE = 1, VOCAB_NO_CL_CIRCLE = 2 };

// One row of the major table. The variant stands last and VOCAB_ALL is 0, so a row whose
// initialiser leaves it out applies to each CL type.
struct VOCAB_MAJOR {
  int32_t code;
  const char* name;
  uint32_t flags;
  VOCAB_VARIANT variant;
};
// Has no variant, unlike the other two row types, so a minor word cannot be limited to some CL
// types.
struct VOCAB_MINOR {
  int32_t code;
  const char* name;
};
// Links a major word to a minor word by their codes. The two fields belong to different number
// spaces, so swapping them may still name two existing words and go unnoticed.
struct VOCAB_RELATION {
  int32_t major_code;
  int32_t minor_code;
  int32_t max_values;
  VOCAB_VARIANT variant;
};

// The tables in the order they are added (both CIRCLE variants included).
const VOCAB_MAJOR* vocab_majors(int* count);
// The number of rows comes back through count, as for the other two tables.
const VOCAB_MINOR* vocab_minors(int* count);
const VOCAB_RELATION* vocab_relations(int* count);

// 1 when the CL type (clfile_type) takes the CL-circle variant: 4, 5 and 8.
int vocab_cl_circle(int cl_type);
// 1 when a row of that variant is added for the CL type.
int vocab_row_applies(VOCAB_VARIANT variant, int cl_type);

// Add the built-in words and relations to a machine, in table order (the
// loaders of kernel/gram.h call them before reading the grammar files).
void vocab_add_majors(CN* cn, int cl_type);
// Takes no CL type because the minor rows have no variant to compare it with.
void vocab_add_minors(CN* cn);
// Give it the same CL type as vocab_add_majors; otherwise the machine would get the words of one
// variant and the relations of the other.
void vocab_add_relations(CN* cn, int cl_type);

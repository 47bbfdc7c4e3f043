// Built-in functions of the macro language: numeric functions inside numeric
// expressions, string functions inside string expressions, vector and matrix
// functions as the whole right side of an assignment.
#pragma once
#include <string>

struct VARTABLE;

// Function codes. Most are not words of the vocabulary; they are plain
// constants. EXPR_FN_CHAR (3022) is also the macro-argument code
// "expression", which is a different constant elsewhere.
constexpr int EXPR_FN_COS = 3013;
constexpr int EXPR_FN_SIN = 3014;
constexpr int EXPR_FN_TAN = 3015;
constexpr int EXPR_FN_ABS = 3016;
constexpr int EXPR_FN_SQRT = 3017;
constexpr int EXPR_FN_AINT = 3018;
constexpr int EXPR_FN_ATAN = 3019;
constexpr int EXPR_FN_STRLEN = 3020;
constexpr int EXPR_FN_FORMAT = 3021;
constexpr int EXPR_FN_CHAR = 3022;
constexpr int EXPR_FN_STRCMP = 3037;
constexpr int EXPR_FN_STRVAL = 3038;
constexpr int EXPR_FN_ISOVAL = 3048;
constexpr int EXPR_FN_ISODEF = 3049;
constexpr int EXPR_FN_GETENV = 3051;
constexpr int EXPR_FN_ISOPOS = 3055;
constexpr int EXPR_FN_ISOCODE = 3056;
constexpr int EXPR_FN_MODULO = 3062;
constexpr int EXPR_FN_ARG = 3063;
constexpr int EXPR_FN_NVAL = 3064;
constexpr int EXPR_FN_VAL = 3065;
constexpr int EXPR_FN_MAJOR = 3066;
constexpr int EXPR_FN_READF = 3070;
constexpr int EXPR_FN_READN = 3075;
constexpr int EXPR_FN_STRSTR = 3076;
constexpr int EXPR_FN_UPPER = 3078;
constexpr int EXPR_FN_LOWER = 3079;
constexpr int EXPR_FN_ABC = 6009;
constexpr int EXPR_FN_XYZM = 6010;
constexpr int EXPR_FN_XYZL = 6012;
constexpr int EXPR_FN_ABCM = 6018;
constexpr int EXPR_FN_ABCL = 6019;
constexpr int EXPR_FN_PTS = 6020;
constexpr int EXPR_FN_IJK = 6021;
constexpr int EXPR_FN_STRGET = 6023;
constexpr int EXPR_FN_PLAN = 6024;
constexpr int EXPR_FN_STRXGET = 6027;
constexpr int EXPR_FN_VEC = 6028;
constexpr int EXPR_FN_VECLIN = 6029;
constexpr int EXPR_FN_VECADD = 6030;
constexpr int EXPR_FN_VECDIF = 6031;
constexpr int EXPR_FN_VECLEN = 6032;
constexpr int EXPR_FN_VECLEN1 = 6033;
constexpr int EXPR_FN_MATMAT = 6035;
constexpr int EXPR_FN_GETVAR = 6524;

// Code of the family's function named at text (name up to the first blank
// or "(", exact, case-sensitive), 0 when none. A name counts only when the
// next character after blanks is "(".
int expr_numfunc_code(const char* text);
int expr_vecfunc_code(const char* text);
int expr_matfunc_code(const char* text);
int expr_strfunc_code(const char* text);

// Numeric function code at text + *pos (the name): 1 when evaluated (*pos
// past its arguments), 0 with *pos unchanged when its arguments cannot be
// read. table: the variable table of reference arguments (null: in force).
int expr_numfunc(VARTABLE* table, int code, const char* text, int* pos, float* out);
// Vector / matrix function starting at text: out zeroed first, then filled.
// Returns the function's code, 0 when text names none.
int expr_vecfunc(VARTABLE* table, const char* text, float out[3]);
int expr_matfunc(VARTABLE* table, const char* text, float out[9]);
// String function code at text + *pos: result into out (emptied first),
// at most 1023 characters.
void expr_strfunc(int code, const char* text, int* pos, std::string& out);

// Address of the element that a reference names in a VALUE or MATRIX
// variable, or null (5.27 for an unknown name).
float* expr_vector_arg(VARTABLE* table, const char* ref);
// The same, also null with 5.5 when fewer than count elements follow it.
float* expr_vector_arg_n(VARTABLE* table, const char* ref, int count);

// Value written with format n: "%.4f" for n < 0, else post-processor
// FORMAT n of the current machine (empty text when undefined).
void expr_format(int n, float value, std::string& out);
// The same text appended to out.
void expr_format_append(int n, float value, std::string& out);
// Field n (from 1) of text split by the characters of separators, into out
// (at least 1024 bytes; the field is cut to 1023 characters).
void expr_field(const char* text, int n, const char* separators, char* out);

// Expressions of the macro language: numeric expressions, IF/ELSEIF
// conditions and string expressions, evaluated straight from their text.
// All arithmetic is in 32-bit floats; comparisons and logic use the fixed
// tolerance 0.0001f and give 1.0 for true, 0.0 for false.
//
// Texts are never written to (the evaluator works on ranges), so a caller may
// pass read-only text. Positions are byte offsets into the text, in and out.
#pragma once
#include <cstddef>
#include <string>

struct VARTABLE;
struct EXPRCODE;

// Operator codes returned by expr_operator / expr_str_operator.
constexpr int EXPR_OP_NONE = 0;
constexpr int EXPR_OP_EQ = 7000;   // "=" ".EQ." (also the assignment word OP=)
constexpr int EXPR_OP_NE = 3023;   // "#" ".NE."
constexpr int EXPR_OP_GT = 3024;   // ">" ".GT."
constexpr int EXPR_OP_GE = 3025;   // ">=" ".GE."
constexpr int EXPR_OP_LT = 3026;   // "<" ".LT."
constexpr int EXPR_OP_LE = 3027;   // "<=" ".LE."
constexpr int EXPR_OP_AND = 3028;  // "&" ".AND."
constexpr int EXPR_OP_OR = 3029;   // "|" ".OR."
constexpr int EXPR_OP_ADD = 3030;  // "+"
constexpr int EXPR_OP_SUB = 3031;  // "-"

constexpr float EXPR_TOL = 0.0001f;
// A variable reference read by an expression (index part included).
constexpr int EXPR_NAME_MAX = 31;
// Longest text of a string function result and of a string term.
constexpr int EXPR_TEXT_MAX = 1023;
// Nesting of brackets, function arguments and sub-expressions beyond which
// an expression is refused (message 5.29) instead of exhausting the stack.
constexpr int EXPR_MAX_DEPTH = 200;

// Results of expr_strterm / expr_strterm_req.
constexpr int EXPR_TERM_STRING = 0;
constexpr int EXPR_TERM_NUMERIC = 1;
constexpr int EXPR_TERM_UNKNOWN = -1;

float expr_eval(const char* text);
// Value of the text of an IF / ELSEIF condition (the text inside its brackets).
float expr_condition(const char* text);
// String expression: newly allocated (malloc) text to release with free(),
// or null for an empty result.
char* expr_string(const char* text);
// The same into out (replaced), without allocating once out has grown.
void expr_string_to(const char* text, std::string& out);
// expr_string_to for a text that stays as it is while its owner lives (a
// compiled macro line's): its compiled form is made at the first call into
// *code (*tried set), for the owner to free with expr_code_free. With the
// cache off, the text is read as expr_string_to reads it.
void expr_string_kept_to(const char* text, EXPRCODE** code, int* tried, std::string& out);
// The same text written into out (NUL-terminated, cut to size - 1
// characters) when its compiled form is plain (expr_code_plain): such a text
// runs no macro, so the caller needs no guard of what it builds. False, with
// nothing written, for every other text: the caller takes expr_string_kept_to.
bool expr_string_kept_block(const char* text, EXPRCODE** code, int* tried, char* out, size_t size);

// The levels of expr_eval, reading from text at *pos and advancing it.
float expr_term(const char* text, int* pos);
float expr_factor(const char* text, int* pos);
int expr_operator(const char* text, int* pos);
// "=" / ".EQ." -> EXPR_OP_EQ, "#" / ".NE." -> EXPR_OP_NE, else 0.
int expr_str_operator(const char* text, int* pos);

// One argument: after blanks, "(" or "," then an expression up to the ")"
// that closes it (consumed) or a "," at depth 1 (left). 1 when read.
int expr_arg(const char* text, int* pos, float* out);
// "(" or "," followed by a string term; blanks and one ")" after it consumed.
int expr_name_arg(const char* text, int* pos, std::string& out);
// "(" or "," followed by a variable reference; blanks and one ")" consumed.
int expr_name_in_parens(const char* text, int* pos, std::string& name);
// Reads a variable reference (name and an optional bracketed index part).
void expr_read_name(const char* text, int* pos, std::string& name);

// One string term into out: EXPR_TERM_STRING, EXPR_TERM_NUMERIC or
// EXPR_TERM_UNKNOWN (name not in the table); the _req form reports 5.27 for
// an unknown name.
int expr_strterm(const char* text, int* pos, std::string& out);
int expr_strterm_req(const char* text, int* pos, std::string& out);

// The variable table the evaluator reads: the one in force unless a table
// was set here (tests and tools without a machine). Null restores the default.
void expr_set_table(VARTABLE* table);
VARTABLE* expr_table();

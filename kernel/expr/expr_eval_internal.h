// Readers shared by the evaluator and the built-in functions. They work on
// the range [*pos, end) of a text, so that an argument is evaluated in place
// without cutting the text.
#pragma once
#include <string>

struct VARTABLE;

inline bool expr_is_blank(char c) { return c == ' '; }
inline int expr_skip_blanks(const char* s, int p, int end) {
  while (p < end && s[p] == ' ') p++;
  return p;
}
// Where the next term of a string expression starts, past blanks and one
// joining '+'; end when none is left.
inline int expr_next_strterm(const char* s, int p, int end) {
  p = expr_skip_blanks(s, p, end);
  if (p < end && s[p] == '+') p = expr_skip_blanks(s, p + 1, end);
  return p;
}

float expr_eval_range(const char* s, int begin, int end);
float expr_term_r(const char* s, int* pos, int end);
float expr_factor_r(const char* s, int* pos, int end);
int expr_operator_r(const char* s, int* pos, int end);
int expr_arg_r(const char* s, int* pos, int end, float* out);
// Both leave *pos unchanged when nothing was read.
int expr_name_arg_r(const char* s, int* pos, int end, std::string& out);
int expr_name_in_parens_r(const char* s, int* pos, int end, std::string& name);
// String term into out (replaced). *pos is left unchanged when nothing was
// read (an opening bracket or a character that starts no term).
int expr_strterm_r(const char* s, int* pos, int end, std::string& out, bool req);

// Reads a variable reference at *pos: the name, then (after blanks) one
// bracketed index part. Copies at most size - 1 characters of it into buf
// (NUL-terminated) and returns its whole length; 0 when there is no name
// (*pos unchanged).
int expr_read_ref_r(const char* s, int* pos, int end, char* buf, int size);

bool expr_is_num_char(char c);
bool expr_is_name_char(char c);
// Number characters from *pos (an optional leading minus at *pos): the value
// of the longest decimal prefix.
float expr_read_number_r(const char* s, int* pos, int end);
// Finds the argument after blanks at p: "(" or "," up to the ")" that closes
// it or a "," at depth 1. 1 with its text [*start, *stop) (s[*stop] is that
// ")" or ","), 0 when there is none (or it is blank and !allow_empty), -1
// when it is not closed.
int expr_arg_scan_r(const char* s, int p, int end, bool allow_empty, int* start, int* stop);
// Binary operators of an expression and the term's guarded division.
float expr_apply_op(int op, float v, float b);
float expr_divide(float v, float b);
// Value of a numeric reference (5.27 and false when it is unknown).
bool expr_var_value(const char* name, float* out);
// The same for a compiled reference that remembers its entry.
struct VARMEMO;
bool expr_var_value_memo(const char* name, float* out, VARMEMO* memo);
// The same for name[index] written with a constant index: the entry of the
// name part remembered, written the reference as the text gives it (for
// the message when the name is unknown).
bool expr_var_value_memo_at(const char* name, int index, const char* written, float* out, VARMEMO* memo);
// String term of a reference (out empty on entry): 5.27 with the whole text
// when unknown and req. With number_text false a numeric reference leaves
// out empty (its value is still read, for that read's messages): for a
// caller that only needs the kind.
int expr_strterm_var(const char* whole, const char* name, std::string& out, bool req, bool number_text = true);
// The same for a plain name (no index part, no "$") through the memo of a
// compiled term.
int expr_strterm_var_memo(const char* whole, const char* name, std::string& out, bool req, bool number_text,
                          VARMEMO* memo);

// Code of the function of one family named at s + p, 0 when none; *name_len
// receives the name's length.
enum { EXPR_FAMILY_NUM, EXPR_FAMILY_VEC, EXPR_FAMILY_MAT, EXPR_FAMILY_STR };
int expr_func_code_r(int family, const char* s, int p, int end, int* name_len);
// Arguments of a function call, by position.
constexpr int EXPR_ARGS_MAX = 3;
struct EXPRARGS {
  float n[EXPR_ARGS_MAX] = {0.0f, 0.0f, 0.0f};
  std::string t[EXPR_ARGS_MAX];
};
// Arguments of a function, one character each in the order they are read:
// 'N' number, 'n' optional number (1.0 when absent), 'S' string term, 'R'
// variable reference. Null for an unknown code.
const char* expr_func_sig(int code);
int expr_func_name_len(int code);
// Reads the arguments of sig at *pos (advanced past what was read): 0 when
// one is missing.
int expr_func_args_r(const char* sig, const char* s, int* pos, int end, EXPRARGS& args);
// A numeric / string function on its arguments once all were read.
float expr_numfunc_apply(VARTABLE* table, int code, const EXPRARGS& args);
void expr_strfunc_apply(int code, const EXPRARGS& args, std::string& out);
// Message (group 5) of a string function whose arguments are missing, 0 none.
int expr_strfunc_fail_msg(int code);

int expr_numfunc_r(VARTABLE* table, int code, const char* s, int* pos, int end, float* out);
void expr_strfunc_r(int code, const char* s, int* pos, int end, std::string& out);

// The table expr_set_table put in force, null: the machine's (expr_table).
extern VARTABLE* expr_table_override;

// Nesting guard: false (and 5.29 reported) when the nesting is too deep.
bool expr_depth_enter();
// The nesting in force; inline, as the compiled form enters and leaves it
// at every term.
extern int expr_depth_level;
inline void expr_depth_leave() { expr_depth_level--; }
inline int expr_depth_now() { return expr_depth_level; }
// Entering without the check, for the compiled form: expr_code_fits made
// room for its whole depth before it runs.
inline void expr_depth_enter_fitted() { expr_depth_level++; }

void expr_report(int group, int index);
void expr_report_str(int group, int index, const char* text);
void expr_report_range(int group, int index, const char* s, int begin, int end);

// "%.4f" of v appended to out.
void expr_append_f4(float v, std::string& out);

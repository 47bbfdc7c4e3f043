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

// Code of the function of one family named at s + p, 0 when none; *name_len
// receives the name's length.
enum { EXPR_FAMILY_NUM, EXPR_FAMILY_VEC, EXPR_FAMILY_MAT, EXPR_FAMILY_STR };
int expr_func_code_r(int family, const char* s, int p, int end, int* name_len);
int expr_numfunc_r(VARTABLE* table, int code, const char* s, int* pos, int end, float* out);
void expr_strfunc_r(int code, const char* s, int* pos, int end, std::string& out);

// Nesting guard: false (and 5.29 reported) when the nesting is too deep.
bool expr_depth_enter();
void expr_depth_leave();

void expr_report(int group, int index);
void expr_report_str(int group, int index, const char* text);
void expr_report_range(int group, int index, const char* s, int begin, int end);

// "%.4f" of v appended to out.
void expr_append_f4(float v, std::string& out);

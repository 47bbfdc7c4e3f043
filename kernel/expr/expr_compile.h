// Expressions compiled once from their text and evaluated from that form,
// with the values, messages and order of messages of the text evaluator.
// A text is compiled only when its reading is certain: one that the text
// evaluator would read with an error (an operator missing, a bracket not
// closed, a function missing an argument, a name too long) is not compiled,
// so the error is still reported when the text is evaluated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct EXPRCODE;

enum { EXPR_CODE_NUMBER, EXPR_CODE_STRING, EXPR_CODE_CONDITION, EXPR_CODE_KINDS };

// The compiled form of text read as expr_eval, expr_string_to or
// expr_condition would read it, or null when it cannot be compiled.
EXPRCODE* expr_compile(int kind, const char* text);
void expr_code_free(EXPRCODE* code);
// False when the nesting in force leaves too little room for the form (the
// text evaluator then reports it as it reads).
bool expr_code_fits(const EXPRCODE* code);
float expr_code_eval(const EXPRCODE* code);
void expr_code_string(const EXPRCODE* code, std::string& out);
float expr_code_condition(const EXPRCODE* code);
// A string form of literals and FORMAT terms of a constant format whose
// values read only constants, plain names and the running call's arguments
// (ABS, VAL, NVAL, ARG, operators): it runs no macro.
bool expr_code_plain(const EXPRCODE* code);
// A plain form's text written at out, NUL-terminated, cut to size - 1
// characters as a longer text would be cut there; returns its length.
size_t expr_code_string_block(const EXPRCODE* code, char* out, size_t size);

// The compiled form of a text seen before (compiled on its second sighting,
// so that a text evaluated once costs no compilation), null when there is
// none. The cache holds a few hundred texts, by content.
std::shared_ptr<const EXPRCODE> expr_cache_get(int kind, const char* text, int len);
// Off: every text is evaluated from its text (tests compare both ways).
void expr_cache_enable(bool on);
bool expr_cache_enabled();
void expr_cache_clear();
// The cache's hash of a text: a few words of it, for a caller's own set of
// texts (the whole text is compared after).
uint64_t expr_text_hash(int kind, const char* text, int len);

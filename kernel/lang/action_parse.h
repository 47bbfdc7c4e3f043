// The APT parser's two ways: the one-pass reading of the plain statement
// "WORD/number,MINOR,number,..." and the general parser every other text
// goes to. action_parse_text (kernel/lang/action.h) tries the first and falls
// back on the second; both give the same ACTION, messages included, for
// every text the first accepts.
#pragma once
#include <cstddef>

struct ACTION;
struct CN;

// A word of at most 11 characters without blanks or "=", a "/", then items
// each followed by a comma or the end: plain decimals (as
// util_plain_decimal_prefix reads them) and minor words. Parsed as
// action_parse_general would, and true. False, with the ACTION untouched,
// for any other text: a blank, a parenthesis, a number of another form, a
// word that names no minor (a variable), a word that names no major or
// whose prefix major is IGNORE or takes a text argument, a name that goes on
// from the word with a "/".
bool action_parse_plain(CN* cn, ACTION* a, const char* statement);
// The same when the reader found the word: statement[word_len] is the "/"
// that ends it, no character before is a blank, "=" or "\0", and the
// statement's buffer holds 1024 bytes (ACTION_TEXT_SIZE): it is read in
// blocks, past the statement's end.
bool action_parse_plain_word(CN* cn, ACTION* a, const char* statement, std::size_t word_len);
// The parser of every statement.
void action_parse_general(CN* cn, ACTION* a, const char* statement);

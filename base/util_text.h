// Tokens and comma-separated fields read from a line with an index that moves
// along it, character classes and EBCDIC conversion. Blank means the space
// character only; a tab is an ordinary character. Letters are ASCII A-Z, a-z.
// Every routine accepts lines of any length.
#pragma once
#include <string>

// Token from *pos. delim != 0: characters up to the next delim or the end of
// the line, blanks / LF / CR left out, a delim that ends the token consumed.
// delim == 0: blanks skipped, then up to the next blank (not consumed) or the
// end, LF / CR left out. Result: -1 empty token, 0 begins with a letter,
// 1 otherwise.
int util_token_next(const char* line, int* pos, char delim, std::string& out);
// Next token as a number: 1 (value unchanged) when the token is empty or holds
// a letter anywhere; otherwise 0, the value being what "%d" / "%f" read from
// it (unchanged when nothing was read). See base/util_num.h for the rules.
int util_token_int(const char* line, int* pos, char delim, int* value);
int util_token_float(const char* line, int* pos, char delim, float* value);

int util_not_letter(char c);   // 0 for a letter, 1 otherwise
int util_is_numchar(char c);   // 1 for a digit, '.', '-'; else 0
int util_is_namechar(char c);  // 0 for ' ' + - * / " ' [ , )  ; else 1

// Field from *pos up to the end of the line, a comma, or (stop_at_equal != 0)
// an equals sign; blanks / LF / CR left out; the comma or equals sign that
// ends the field is consumed. Result: the number of characters in out.
int util_field_next(const char* line, int* pos, std::string& out, int stop_at_equal);
// As util_field_next, inside the field '_' gives a blank, '.' a comma and '^'
// takes the next character as it is ('^' at the end of the line ends the field).
int util_field_next_text(const char* line, int* pos, std::string& out, int stop_at_equal);
// Value set to 0, then the next field up to the end or a comma ('=' ordinary):
// 0 when the field is empty, else 1 and the value "%f" reads (0 when nothing).
int util_field_float(const char* line, int* pos, float* value);

// ASCII of an EBCDIC code: upper-case letters, digits and fourteen punctuation
// codes; every other code gives '_'.
char util_ebcdic_to_ascii(unsigned char c);

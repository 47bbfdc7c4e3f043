// An address code of the post-processor: binds an address text ("X", "G")
// to a grammar word and to a number format.
#pragma once
#include <cstdint>

struct FORMAT;

struct CODE {
  int32_t state = 0;          // 0 undefined, 1 defined, 2 defined and chained behind an earlier code
  char letters[20] = "";      // address text, at most 19 characters
  int32_t format = -1;        // index into the machine's FORMAT table (-1 none); an index stays valid when the table grows
  int32_t value = 0;
  int32_t word = 0;           // code of the bound grammar word, 0 none
  int32_t use_count = 0;
  uint32_t ctx_required = 0;  // contexts in which the code applies (0: none required)
  uint32_t ctx_set = 0;       // contexts switched on for the following words of the block
  int32_t next = -1;          // next code with the same letters, -1 at the end
  int32_t number = 0;
};

struct CN;

// Codes past this number are refused (a typo must not allocate gigabytes).
constexpr int POST_CODE_MAX = 10000;
constexpr int POST_VARCODE_MAX = 20;

// State 0, letters empty, no format, value 0, word 0, use count 0, both
// context masks 0, next -1, number set.
void post_code_init(CODE* c, int number);
// Record n of the machine; when n is at or past the end the table grows to
// max(40, n + 1) records, the new ones initialised. Null for n < 0 or
// n >= POST_CODE_MAX (the caller reports it, 6.15).
CODE* post_code_get(CN* cn, int n);
// Record n when the table holds it, else null; never grows the table.
CODE* post_code_find(CN* cn, int n);
int post_code_count(const CN* cn);
// First code in number order whose word is that code, defined or not.
CODE* post_code_by_word(CN* cn, int32_t word);
// Longest-letters match of the beginning of text among the defined codes of
// the current machine (ties: the lower number); a code with empty letters
// matches a text beginning with a digit, '.' or '-' and then wins.
CODE* post_code_by_text(const char* text);
CODE* post_code_by_text_in(CN* cn, const char* text);
// The same match among the codes of those table indexes, in number order
// (a reader's index of the codes that may match at a character).
CODE* post_code_by_text_among(CN* cn, const int32_t* numbers, int n, const char* text);
// Use count of every code of the current machine back to 0.
void post_code_clear_used();
// Code of VAR list entry i of the current machine (null for i < 0 or past
// the list); count (optional) receives the length of the list.
CODE* post_varcode_get(int i, int* count);
// The format of a code, null when it has none or the table lacks it.
FORMAT* post_code_format(CN* cn, const CODE* c);

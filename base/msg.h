// The message catalogue in French and English, the formatted messages built
// from it, the processing errors and notes with their listings, fatal errors
// and the trace channel.
#pragma once

struct PROG;

// 1 French (start value), 2 English; any other value reads as French.
extern int msg_language;

// Shared result of the formatting operations and of the missing-key text;
// valid until the next message operation.
extern char msg_buffer[1024];

// Sets English when TMX_US is defined (whatever its value), then tells the
// toolkit's common dialogs the language.
void msg_lang_init();

// Text of a key in the current language; a key the table does not hold gives
// "? group index ?" in msg_buffer. The result is read-only.
const char* msg_text(int group, int index);
const char* msg_catalogue_fr(int group, int index);
const char* msg_catalogue_en(int group, int index);

// 1 when the word equals the English text of the key, else when it equals the
// French text; 0 otherwise. Never touches msg_buffer.
int msg_keyword_is(const char* word, int group, int index);

// Message text, " : " and the value, into msg_buffer (which they return).
// Results are cut at 1023 characters; msg_buffer may be an argument.
char* msg_fmt_long(int group, int index, long value);
char* msg_fmt_float(int group, int index, float value);
// Cuts the caller's text in place at its first line end (every CR and LF byte
// of it becomes a NUL), then formats "%s : %s".
char* msg_fmt_str(int group, int index, char* text);
// Same result for a text that must not be written: only the copy is cut.
char* msg_fmt_str(int group, int index, const char* text);
// No text: the message text and " : ".
char* msg_fmt_str(int group, int index, decltype(nullptr) text);
// "%s : %s macro %s" with the message text, the text and the macro name.
char* msg_fmt_macro(int group, int index, const char* text, const char* macro);

// One line on the debug trace channel (nothing while it is closed).
void msg_trace(const char* text);

// Opens the error and information listings of the channel, each with the
// header "\n---> title\n\n"; listings still open from an earlier run are
// closed first. A listing that cannot be opened stays closed ("can't open").
void msg_listing_open(PROG* channel, const char* title);
void msg_listing_close();
// 1 while the error (resp. information) listing is open.
int msg_error_listing_open();
int msg_info_listing_open();

// Error box, toolkit shut down, exit code 1.
[[noreturn]] void msg_fatal(const char* text);

// A processing error: the macro's word is appended inside a macro level
// (" : WORD", whole text at most 259 characters), the error is counted, shown
// on the status line and listed with the listing code.
void msg_error(const char* text);
// A processing note: counted, shown, listed in the information listing.
void msg_warning(const char* text);

// Listing code of a channel and the last link of its recorded program:
// channel * 2^27 + link, computed without overflow. Before a channel's first
// link (link -1) the link part is 0 for channels above 0, so the code always
// decodes to its own channel; channel 0 then gives -1. A negative channel
// (no machine) counts as channel 0.
long msg_listing_code(int channel, long last_link);
// Splits a listing code into its channel and link (code -1: channel 0, link -1).
void msg_listing_code_split(long code, int* channel, long* link);
// The listing code of the running channel now.
long msg_current_code();

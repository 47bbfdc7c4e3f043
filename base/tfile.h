// A text held as lines in one character buffer, with optional colour runs
// for syntax colouring: the processed source files of a recorded program,
// and the texts of the toolkit's text lists and the source editor. The
// colouring by the grammar is the kernel's (kernel/record/tfile_colorer.h).
#pragma once
#include <cstdint>

// Colour runs in the order of the text; a run holds from its position up to
// the position of the next run.
struct TCOLOR {
  uint32_t* lines = nullptr;     // line index of each run
  uint16_t* columns = nullptr;   // column at which the run starts
  int16_t* colours = nullptr;    // colour of the run; -1: the line's own class colour
  int32_t count = 0;
  int32_t capacity = 0;          // 0, 200, then +200
  int32_t cursor = 0;            // run found last, where the next search starts
  int32_t owned = 0;             // 1 when made by tcolor_nouveau
};

constexpr int TCOLOR_STEP = 200;

// File kinds of a text.
enum : uint8_t {
  TFILE_TEXT = 0,
  TFILE_CL = 1,
  TFILE_APT = 2,
  TFILE_MACRO = 3,
  TFILE_NCTAPE = 4,
};

// A stored line: an optional tag prefix (byte 1, a decimal number, byte 2),
// an optional colour byte 3 to 6 (classes 1 to 4), then the visible text,
// ended by a zero. A loaded line starts at its byte offset in the file and
// holds its file bytes as they are (a listing file's tags read as tags). A
// loaded text (raw) saves every line as its stored bytes, markers included,
// and its edits keep a line's prefix bytes; a loaded line holding zero bytes
// keeps its length in zero_lines. So every byte of a file comes back.
// The record owns its storage: it is released on destruction and cannot be
// copied.
struct TFILE {
  char* title = nullptr;           // display title, null by default
  char* name = nullptr;            // file name (path), or null
  uint8_t kind = TFILE_TEXT;
  uint32_t* line_offsets = nullptr;
  int32_t line_count = 0;
  int32_t line_capacity = 0;       // 250, then +250
  char* text = nullptr;
  int32_t text_used = 0;
  int32_t text_capacity = 0;       // 5000, then +5000 (or what one line needs)
  TCOLOR* colours = nullptr;
  // The loaded file's first line ended with CR LF; saving writes the lines so
  // again, except the loaded lines whose end was the other one (odd_ends:
  // their offsets, ascending) and the last line when it had no line end.
  uint8_t crlf = 0;
  uint32_t* odd_ends = nullptr;
  int32_t odd_count = 0;
  int64_t open_line = -1;          // offset of the line without line end
  uint8_t raw = 0;                 // loaded from a file: every line is saved as its bytes
  // Loaded lines holding a zero byte: (offset, length) pairs, by offset; an
  // entry goes when its line is edited in place.
  uint32_t* zero_lines = nullptr;
  int32_t zero_count = 0;

  TFILE() = default;
  TFILE(const TFILE&) = delete;
  TFILE& operator=(const TFILE&) = delete;
  ~TFILE();
};

// Line ends as loaded.
enum : uint8_t { TFILE_END_NONE = 0, TFILE_END_LF = 1, TFILE_END_CRLF = 2 };

constexpr int TFILE_LINE_STEP = 250;
constexpr int TFILE_TEXT_STEP = 5000;
constexpr int TFILE_LIST_TEXT_MAX = 200;   // characters of a list line (tfile_ajouter)

// Marker bytes: tag prefix and the colour bytes of the four classes.
constexpr char TFILE_TAG_START = 1;
constexpr char TFILE_TAG_END = 2;
constexpr char TFILE_COLOUR_1 = 3;

// Empty text of that kind with a private copy of the name (null: none).
// 0, or 1 when the name cannot be copied.
int tfile_init(TFILE* t, int kind, const char* name);
// Releases everything (the runs' record too when owned), then an empty text
// of kind 0 without name.
void tfile_free(TFILE* t);
// A private copy of name becomes t's name; false when it cannot be had (the
// name stays).
bool tfile_renommer(TFILE* t, const char* name);
// Moves whenever a text's name is set or released (tfile_init, tfile_free,
// tfile_renommer, the only writers of a name): a text kept with the stamp
// read then still has the name it had while the stamp reads the same.
extern unsigned long tfile_name_stamp;
// Releases lines, text and runs; title, name and kind stay.
void tfile_clear(TFILE* t);
// The title when set, else the name; "" when neither.
const char* tfile_titre(const TFILE* t);
// Sets the title (a private copy; null clears it). 0, or 1 on allocation failure.
int tfile_set_titre(TFILE* t, const char* title);
// Room for lines more lines and bytes more bytes of text at once, so that
// a text whose size is known is filled without growing step by step. 0, or
// 1 when the room cannot be had (the text is unchanged).
int tfile_reserver(TFILE* t, int lines, int64_t bytes);
// Appends a line of length characters (text null: the room only). Offset of
// the new line, -1 when the text buffer cannot be had, -2 when the offset
// array cannot be had.
int tfile_ajouter_ligne(TFILE* t, const char* text, int length);
// tfile_free, then with a path: tfile_init with kind 0 and that name and
// tfile_charger (an empty path gives 1). Without a path 0.
int tfile_ouvrir(TFILE* t, const char* path);
// Loads the file `name`, whole lines, each line at its byte offset.
// 0 loaded, 1 file missing (one empty line), 2 no memory, 3 line store full.
int tfile_charger(TFILE* t);
// Writes every line's visible text (in a loaded text: its stored bytes,
// markers and zero bytes included), one line each (the file is replaced
// whole). 0, or 1 when the file cannot be written.
int tfile_sauver(TFILE* t);
// Visible text of line index (0-based) and the toolkit colour of its class
// in colour (optional); null (colour of class 1) outside 0 .. line_count - 1.
// The text points into the buffer: the byte before it is the colour byte
// when the line has one.
char* tfile_ligne(TFILE* t, int index, int* colour);
// The line that starts at that offset is about to change in place: it stops
// being the file's bytes (its text up to the first zero stays).
void tfile_ligne_changee(TFILE* t, uint32_t offset);
// Index of the line that starts at that byte offset, -1 when none.
int tfile_ligne_offset(const TFILE* t, long offset);
// Colour byte of a class: 2 gives 4, 3 gives 5, 4 gives 6, anything else 3.
int tfile_code_couleur(int classe);
// Appends a list line: tag prefix when tag >= 0, the class's colour byte, at
// most 200 characters of the text (" ..." added when it reaches 200).
// Offset of the new line, negative as tfile_ajouter_ligne on failure.
int tfile_ajouter(TFILE* t, long tag, int classe, const char* text);

// Editing; columns count in the visible text. A changed line is appended at
// the end of the buffer and takes its offset entry.
// Column < 0: the last character. At the end of a line: joined with the next
// (1), nothing on the last line (0); otherwise the character goes (0).
// -1 for a line out of range or an allocation failure.
int tfile_effacer_car(TFILE* t, int line, int column);
// Deletes from (line1, column1) through the character at (line2, column2),
// the line break too when column2 is at the end of line2. 1 when lines
// disappeared, 0 otherwise, -1 for a bad zone or an allocation failure.
int tfile_effacer_zone(TFILE* t, int line1, int column1, int line2, int column2);
// Inserts length characters at the column (< 0 or past the end: the end);
// a null text splits the line there. 0, or -1 on failure.
int tfile_inserer(TFILE* t, int line, int column, const char* text, int length);
// Inserts pieces separated by zero bytes (length bytes in all), a line split
// after each piece but the last. 0, or -1 on failure.
int tfile_inserer_texte(TFILE* t, int line, int column, const char* text, int length);
// Sorts the lines by their first 50 visible characters, A-Z folded to a-z
// (not stable); the text bytes stay where they are.
void tfile_trier(TFILE* t);
// Order of two sort entries of tfile_trier: their keys position by position
// as signed values.
int tfile_comparer(const void* a, const void* b);

// Colour runs.
TCOLOR* tcolor_nouveau();                   // null when it cannot be had
void tcolor_vider(TCOLOR* c);               // every field zero (storage forgotten)
void tcolor_liberer(TCOLOR* c);             // releases the arrays, zeroes the record
// Appends a run; the column is kept within 0 .. 65535. 0, or -1 when the
// arrays cannot grow (" error TCOLOR cannot allocate\n" on standard output).
int tcolor_ajouter(TCOLOR* c, uint32_t line, int column, int colour);
// Colour in force at (line, column), -1 when none; searches forward from the
// cursor, so callers rewind before asking from the top of the text.
int tcolor_couleur(TCOLOR* c, uint32_t line, int column);
void tcolor_rembobiner(TFILE* t);
// Puts the cursor on the last run of a line before that one (0 when none),
// found by a binary search: the next tcolor_couleur on that line or a later
// one answers as after a rewind, without walking the runs before it. The
// runs are in text order, as tcolor_ajouter's callers append them.
void tcolor_chercher(TCOLOR* c, uint32_t line);
// tcolor_chercher on the runs of a text.
void tcolor_chercher_ligne(TFILE* t, int line);

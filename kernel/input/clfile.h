// The CL-file readers: the binary cutter-location files of the CAM systems
// (blocks of segments, CATIA's records, IBM System/370 floats and EBCDIC
// text) and the CONTROLDATA fixed-field text, decoded record by record into
// statements, each echoed as a readable line with its link.
#pragma once
#include <cstdint>
#include <cstdio>

struct ACTION;

constexpr int CLFILE_MOTS = 1024;          // words of one logical record
constexpr int CLFILE_BLOC_MAX = 3228;      // block size of every type but CADDS
constexpr int CLFILE_ECHO_SIZE = 1024;

// Record classes.
enum : int32_t {
  CLFILE_SEQUENCE = 1000,
  CLFILE_POST = 2000,
  CLFILE_SURFACE = 3000,
  CLFILE_MOTION = 5000,
  CLFILE_CUTTER = 6000,
  CLFILE_MODE = 9000,
  CLFILE_END = 14000,
};
// Class words of the header record, as read little-endian: "DC/N" and its
// EBCDIC form of IBM-370 files.
constexpr uint32_t CLFILE_HEADER_DCN = 0x4E2F4344u;
constexpr uint32_t CLFILE_HEADER_IBM = 0xC1D7E3C4u;

// The reader state of one CL level. Each input level has its own, so a CL
// file nested in another one leaves the outer file's reading intact.
struct CLFILE_ETAT {
  int32_t type = 0;
  FILE* file = nullptr;
  int32_t block_left = 0;     // bytes left in the current block
  int32_t padding = 0;        // bytes to skip before the next block
  int32_t multax = 0;         // points of 6 values
  int32_t sequence = -1;      // records started so far, wrapping at 65535
  int32_t ibm370 = 0;         // values are IBM System/370 floats, text EBCDIC
  int32_t record_seq = 0;     // sequence number of the current record
  int32_t classe = 0;         // class of the current record
  int32_t next = 0;           // index of the next unread word
  int32_t count = 0;          // words of the current record
  int32_t fresh = 0;          // the current record waits for its decoder
  int32_t ended = 0;          // the file cannot be read further
  uint32_t mots[CLFILE_MOTS] = {};  // word 0 is the record's subtype
  char echo[CLFILE_ECHO_SIZE] = {};  // text of the last record echoed
};

// The state of the current input level (null outside levels).
CLFILE_ETAT* clfile_etat();

// Called when a CL level is opened on f: the type of the environment record,
// a cleared state, the header checked (4.1, 4.2, 4.14; reading goes on) and
// the file at its first record.
void clfile_entete(FILE* f);
// The next statement of the current CL level into a; an ACTION left without
// major does nothing. At the end record, at the end of the file or at a
// record that cannot be read the level is closed (a becomes EOF).
void clfile_lire_bloc(ACTION* a);

// Lower layers, on one state.
// The next block header (skipping the previous block's padding): 0, 1 at the
// end of the file, -1 for a block that cannot be (message given).
int clfile_entete_enreg(CLFILE_ETAT* s);
// One segment into out (room words): its word count, flag in *flag; -1 at
// the end of the file, -2 when it cannot be read (message given).
int clfile_lire_enreg(CLFILE_ETAT* s, uint32_t* out, int room, int* flag);
// The next logical record of any type: 0, 1 at the end of the file, -1 when
// it cannot be read (message given). continuation: only a continuation
// segment is taken (its words after the unread ones, from word 5); anything
// else is left unread and 2 is returned.
int clfile_lire_logique(CLFILE_ETAT* s, int continuation);
// CONTROLDATA: the words of one request of nfields fields appended to out
// (room words left); the number of words, -1 at the end, -2 on a field
// that does not fit.
int clfile_controldata(CLFILE_ETAT* s, uint32_t* out, int room, int nfields);

// A value word as a float: IEEE single, or the IBM System/370 hexadecimal
// float when ibm370 is set. *finite is 0 when it is no number.
float clfile_ibm_reel(uint32_t word, int ibm370, int* finite = nullptr);
// Text of words [from, to): the first 6 bytes of every 8, from EBCDIC when
// ibm370, trailing blanks cut; out holds size bytes.
void clfile_ebcdic(const uint32_t* words, int from, int to, int ibm370, char* out, int size);
// Values and minors from word i into a's slots, with their echo after the
// word's name.
void clfile_valeurs(CLFILE_ETAT* s, ACTION* a, int i);
// The echo of a statement: trace channel with option -i, source line and
// link unless a forward search runs, then the block flags.
void clfile_echo(const char* text);

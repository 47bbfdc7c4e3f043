// The recorded program of a channel: source files, one link per processed
// statement, and the records each statement produced.
#pragma once
#include <cstdint>
#include <vector>

struct TFILE;

// One processed statement.
struct TLIEN {
  int16_t record_count = 0;   // at most 32001
  int16_t file = 0;
  int32_t first_record = -1;
  uint32_t source_offset = 0;
  float time = 0;
  int32_t next = -1;
  uint8_t level = 0;
};

// One recorded point or event.
constexpr uint16_t TREC_INTERMEDIATE = 0x100;
struct TREC {
  uint16_t code = 0;          // low byte: record type
  uint16_t colour = 0;
  float values[3] = {0, 0, 0};
};

// Record types.
enum : uint16_t {
  TREC_VARIABLE = 1, TREC_POSITION = 2, TREC_RAPID = 3, TREC_FEED = 4,
  TREC_ARC_CW = 5, TREC_ARC_CCW = 6, TREC_TOOL_AXIS = 7, TREC_ARC_CENTRE = 8,
  TREC_ARC_AXIS = 9, TREC_ARC_START = 10, TREC_ARC_END = 11, TREC_ARC_PARAMS = 12,
  TREC_ARC_STEPS = 13, TREC_BLOCK = 14, TREC_AXES_456 = 15, TREC_AXES_789 = 16,
  TREC_ARC_TOOL_START = 19, TREC_ARC_TOOL_END = 20, TREC_TRANSLATION = 21,
  TREC_OFFSET = 22, TREC_HEAD_X = 23, TREC_STOP = 24, TREC_RESTART = 25,
};

constexpr int TREC_LINK_MAX = 32001;   // records of one link
constexpr int TRAJET_FILE_STEP = 20;
constexpr int TRAJET_LINK_STEP = 1000;
constexpr int TRAJET_RECORD_STEP = 2000;

// The store; an empty one is what a default-constructed record holds.
struct TRAJET {
  std::vector<TFILE*> files;  // owned, in order of first use (file count = size)
  std::vector<TLIEN> links;   // in order of recording (link count = size)
  std::vector<TREC> records;  // in order of recording (record count = size)
  int32_t current_link = -1;
  int32_t current_file = -1;
  int32_t current_level = -1;
  int32_t error_count = 0;
  int32_t warning_count = 0;
  int32_t recording = 0;
  int32_t display = 1;
  float translation[3] = {0, 0, 0};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Appends a variable-assignment record (type 1: variable index, element
// index, value) to the current channel's store, when it is recording.
void trec_variable(int var_index, int element, float value);

struct VARTABLE;
// Declares FICHIER.nom (an owned text of 80 characters) and FICHIER.format
// (one value), then the table's builtin_count becomes its count.
void trajet_variables_fichier(VARTABLE* t);

// The machine collision test: at a machine position the solids of the
// machine's elements, of the heads' tools and holders and of the workpiece
// elements are placed and tested pair by pair in a fixed order; the first
// contact stops the test, is kept as the collision pair, shown on the status
// line and written into the channel's collision report when one is open.
#pragma once
#include <cstdint>

#include "geometry/colli_pair.h"

struct CN;
struct SOLID;
struct ECRAN;

// Kinds of a side of the collision pair.
enum : int32_t {
  COLLI_NONE = 0, COLLI_MACHINE = 1, COLLI_ELEMENT = 2, COLLI_TOOL = 3, COLLI_HOLDER = 4,
  COLLI_TOOL_AXIS = 5, COLLI_TABLE = 6,
};

// Indexes of the four switches of CN::collision.
enum { COLLI_SW_TOOL = 0, COLLI_SW_WORKPIECE = 1, COLLI_SW_MACHINE = 2, COLLI_SW_MOVEMENT = 3 };

// Clears the pair; 1 when the display shows the machine and one of the
// first three switches is on.
int colli_enabled(CN* m);
// 1 at the first contact (pair recorded, reported with that line), else 0.
// position: tool tip, axis and reference direction (null: the state in
// force); axes: the nine axis values (null: those of the state in force).
int colli_test(CN* m, int line, const float* position, const float* axes);
// Tests the machine's own state at its present position, then redraws.
void colli_run(CN* m);
// Places every element solid; out: the active table's frame and the tool
// frame with its tip.
void colli_place(CN* m, const float* position, const float* axes, float table_R[9], float table_O[3],
                 float tool_R[9], float tool_tip[3]);
// Places the tool and holder solids of head h; returns the tool solid (null
// when none), the holder solid goes to *holder.
SOLID* colli_head_solids(CN* m, int head, SOLID** holder);
// 1 when s touches a head part (with_tool: the tools too); side 1 is set.
int colli_test_heads(CN* m, SOLID* s, int with_tool);

// The collision report of a channel (one open at a time).
void colli_report_open(int channel);
// Text of the pair to the status line (with a beep) and to the report.
void colli_report_write(int channel, int line);
// The count and end records, then the report is closed.
void colli_report_close(int interrupted, int line);
// Forgets the report (an open one is closed first, so its lines are kept).
void colli_report_reset();
int colli_count();
// Placements tested by colli_test since the program started (benchmarks).
long long colli_tests_run();
// 1 while a report is open.
int colli_report_is_open();
// The text of the recorded pair ("Collision element with tool "); out holds
// at least COLLI_TEXT_SIZE bytes.
enum { COLLI_TEXT_SIZE = 160 };
void colli_pair_text(char* out);

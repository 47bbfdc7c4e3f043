// Reading a machine's definition files: the machine definition file, then
// the controller definition file.
#pragma once
#include <cstdint>
#include <string>

struct CN;
struct AXE;
struct SOLID;

// Reads the machine definition file (optional), then the controller
// definition file (required), into the machine being built.
void mach_read_def(CN* m);
// Path of a definition file field: explicit, else below the root directory.
// Empty when the field is empty (it would name the root directory itself).
std::string mach_def_path(const char* field);
// Reference tool axis: with every axis value 0, the head's Z axis in the
// active table's frame. The inverse kinematics measures from it.
void mach_tool_axis_ref(CN* m, float out[3]);

// Reading state of one machine, kept from the machine file into the
// controller file.
struct MACH_DEF_STATE {
  int32_t current = -1;             // current element, -1 none
  float offset[3] = {0, 0, 0};      // carried offset
  int32_t machine_file = 0;         // the machine definition file was read
  int32_t has_origins = 0;          // it held a work-offset line
};
// The state of the reading in progress (or of the last one).
MACH_DEF_STATE* mach_def_state();

// Display steps read from "pasdaffichage" (linear, angular); the display
// takes them when it exists. Defaults 1.0 and 1.0.
extern float mach_def_step_linear;
extern float mach_def_step_angular;

// Element flags of the line operations.
constexpr uint32_t MACH_DEF_LINEAR = 2;
constexpr uint32_t MACH_DEF_ROTARY = 4;
constexpr uint32_t MACH_DEF_TABLE = 8;
constexpr uint32_t MACH_DEF_HEAD = 0x10;
constexpr uint32_t MACH_DEF_FRAME = 0x40;

// Line operations: line is one line of a definition file, *pos the index of
// its next unread character, left after the fields consumed.
// Axis word and value: stores the value at the axis index.
void mach_def_axisvals(const char* line, int* pos, CN* m, float values[9]);
// Element line (flags 2 linear, 4 rotary).
void mach_def_axis(const char* line, int* pos, CN* m, int32_t* current, float offset[3], uint32_t flags);
// Frame line (flags 0x40).
void mach_def_frame(const char* line, int* pos, CN* m, int32_t* current, float offset[3], uint32_t flags);
// Holder line (0x10 head, 8 table, 0 the link orientation line only).
void mach_def_holder(const char* line, int* pos, CN* m, int32_t current, const float offset[3], uint32_t flags);
void mach_def_link(const char* line, int* pos, CN* m, int32_t* current, float offset[3]);
void mach_def_collision(const char* line, int* pos, CN* m);
// Element reference: -3 none, 0 frame, -1 tool, -2 workpiece, or the first
// element with the axis.
int32_t mach_elem_by_name(const char* line, int* pos, CN* m);
// Direction word or three numbers (normalised; null is fatal 6.32).
void mach_def_dir(const char* line, int* pos, float out[3]);
// Solid fields into the element; what mach_axe_solid returns when a solid
// loader is registered, else 0 (the names are kept).
int mach_def_solid(CN* m, AXE* a, const char* line, int* pos);
// (Re)loads the element's solid from its fields; 1 when a solid was loaded.
int mach_axe_solid(CN* m, AXE* a);

// The solid module registers its operations here; without them no solid is
// loaded and mach_axe_solid reports it.
struct MACH_SOLIDS {
  // Loads a solid file with a colour ramp, null when it cannot.
  SOLID* (*load)(const char* path, int colour);
  void (*free)(SOLID* solid);
  // Local offset and rotation of a solid in its element's frame.
  void (*place)(SOLID* solid, const float offset[3], const float rotation[9]);
  // Display mode of a solid (a frame's solid gets 0).
  void (*display_mode)(SOLID* solid, int mode);
};
void mach_solids_register(const MACH_SOLIDS* s);
// Gives the machine definition's element solids their loader.
void elem_solids_register();
// Releases the element's solid through the registered module; the element
// then has none.
void mach_axe_solid_free(AXE* a);

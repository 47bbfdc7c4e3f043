// The assignment statement (name = right side) and the geometry definitions
// (P = POINT/..., L = LINE/..., ...).
#pragma once
#include <cstdint>

struct ACTION;
struct ASSIGNPLAN;
struct VARIABLE;
struct VARTABLE;

// Executes an OP= statement: target name in act->text, right side in
// act->args. With record set every numeric store is also recorded in the
// current program. Returns the target, or null when nothing was assigned.
VARIABLE* expr_assign(ACTION* act, int record);
// Releases the plan an assignment keeps on its macro line (null: none).
void expr_assign_plan_free(ASSIGNPLAN* plan);

// Definition of kind VAR_POINT .. VAR_PLANE from the text after "/", made in
// the table in force of the current machine. Never recorded.
VARIABLE* expr_geometry(ACTION* act, const char* text, uint32_t kind);

// Builders: read the parsed slots of def (target name in def->text) and make
// the variable in tab.
VARIABLE* expr_def_point(VARTABLE* tab, ACTION* def);
VARIABLE* expr_def_vector(VARTABLE* tab, ACTION* def);
VARIABLE* expr_def_line(VARTABLE* tab, ACTION* def);
VARIABLE* expr_def_plane(VARTABLE* tab, ACTION* def);
VARIABLE* expr_def_circle(VARTABLE* tab, ACTION* def);
VARIABLE* expr_def_cylndr(VARTABLE* tab, ACTION* def);
VARIABLE* expr_def_matrix(VARTABLE* tab, ACTION* def);

// 1 and message 5.29 with the slot name when count < expected, else 0.
int expr_check_count(const char* slot_name, int count, int expected);

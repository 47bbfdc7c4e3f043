// The tree's stamp: a number that every change of the elements, of their
// kinds, axes and directions or of their links replaces by one it never had
// (the writer calls mach_tree_changed), so that what the chain's memo took
// from a tree holds while the stamp is the one it saw. A writer that does
// not call it leaves the memo giving the frames of the tree before.
#pragma once
#include <cstdint>

extern uint64_t mach_tree_stamp;
inline void mach_tree_changed() { ++mach_tree_stamp; }

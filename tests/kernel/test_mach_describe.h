// Everything the definition files set in a machine, as text, so that two
// machines can be compared whole.
#pragma once
#include <cmath>
#include <sstream>
#include <string>

#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/post/post_def.h"
#include "kernel/lang/vocab.h"

// Turns a machine into one long text, so that two machines can be compared by comparing strings.
// mach_describe walks the settings, limits, axis elements, state, formats, codes and words in a
// fixed order, and passes its float arrays to mach_describe_put, which writes into the same
// stream. There a number smaller in size than 5e-7 comes out as 0, so -3e-8 in one machine and 0
// in the other give equal text. The machine is only read, and must not be null.
inline void mach_describe_put(std::ostringstream& o, const float* v, int n) {
  for (int i = 0; i < n; i++) o << ' ' << (std::fabs(v[i]) < 5e-7f ? 0.0f : v[i]);
}

inline std::string mach_describe(CN* m) {
  std::ostringstream o;
  // Seven significant digits, also for the floats mach_describe_put writes: 1234.5678 becomes
  // 1234.568, so differences beyond a float's precision mostly vanish.
  o.precision(7);
  o << "type " << m->type << " modes " << m->modecirculaire << m->modeoptimum << m->modemajuscule
    << m->moderapide << " display " << m->affichetete << m->affichetable << " block " << m->block_time
    << "\ncomp";
  mach_describe_put(o, m->compensation, 6);
  o << "\nfeed";
  mach_describe_put(o, m->max_feed, 9);
  o << "\nmax";
  mach_describe_put(o, m->LIMIT0.max, 9);
  o << "\nmin";
  mach_describe_put(o, m->LIMIT0.min, 9);
  // The index is written with each element, so the same elements in another order give a different
  // text.
  for (size_t i = 0; i < m->axes.size(); i++) {
    const AXE& a = m->axes[i];
    o << "\nelem " << i << " flags " << a.flags << " axis " << a.axis << " parent " << a.parent << " scale "
      << a.scale << " wrap " << a.wrap << " origin " << a.origin_value << " solid " << a.solid_file << "/"
      << a.colour << " dir";
    mach_describe_put(o, a.direction, 3);
    o << " world";
    mach_describe_put(o, a.world_matrix, 9);
    o << " place";
    mach_describe_put(o, a.placement, 6);
    o << " colli " << a.colli_tool << a.colli_workpiece;
    for (int p : a.partners) o << " " << p;
    for (const LIEN& l : a.links) {
      o << "\n  link " << l.child;
      mach_describe_put(o, l.offset, 3);
      mach_describe_put(o, l.rotation, 9);
    }
  }
  o << "\nchain";
  for (int i = 0; i < m->chain_count; i++) o << " " << m->chain[i];
  const ETAT& e = m->etat;
  o << "\netat head " << e.head << " table " << e.table << " rtcp " << e.rtcp << e.rtcp1 << e.bloc_rtcp
    << e.bloc_rtcp1 << " ofst " << e.ofstno1 << e.ofstno2 << e.bloc_ofstno1 << e.bloc_ofstno2 << " cutter "
    << e.CUTTER.ON << " tool " << e.loadtl.num << "/" << e.loadtl.osetno << " axes";
  mach_describe_put(o, e.xyzabc, 9);
  for (const ORIGINE& g : e.origines) {
    o << "\norigin " << g.slot << " " << g.name;
    mach_describe_put(o, g.offsets, 9);
  }
  for (const TETE& t : e.tetes) o << "\nhead " << t.id << " " << t.element << " " << t.loadtl.num << "/" << t.loadtl.osetno;
  for (const TABLE& t : e.tables) {
    o << "\ntable " << t.id << " " << t.element;
    mach_describe_put(o, t.base_offset, 3);
    mach_describe_put(o, t.base_matrix, 9);
  }
  for (size_t i = 0; i < m->formats.size(); i++) {
    const FORMAT& f = m->formats[i];
    o << "\nformat " << i << " " << f.defined << f.sign_mode << f.zero_mode << f.int_digits << f.point_mode
      << f.keep_zeros << f.decimals << " " << f.scale << " " << f.width;
  }
  // Entries whose state is 0 are skipped, whatever their other fields hold; the rest are told
  // apart by their own number, not by their place in the table.
  for (const CODE& c : m->codes)
    if (c.state)
      o << "\ncode " << c.number << " " << c.state << " '" << c.letters << "' " << c.format << " " << c.value
        << " " << c.word << " " << c.ctx_required << " " << c.ctx_set << " " << c.next;
  o << "\nvar";
  for (int i = 0; i < m->varcode_count; i++) o << " " << m->varcodes[i];
  for (int i = 0; i < 100; i++) {
    // An entry with code -1 and context 0 is left out, so only the M and G numbers that carry
    // something take a line.
    if (m->mcode[i] != -1 || m->mcode_ctx[i]) o << "\nM" << i << " " << m->mcode[i] << " " << m->mcode_ctx[i];
    if (m->gcode[i] != -1 || m->gcode_ctx[i] || m->gcode_aux[i])
      o << "\nG" << i << " " << m->gcode[i] << " " << m->gcode_aux[i] << " " << m->gcode_ctx[i];
  }
  o << "\ntexts '" << m->text_start << "' '" << m->text_end << "' '" << m->text_next << "'";
  for (int k = 0; k < 4; k++) o << " '" << m->comment[k][0] << "' '" << m->comment[k][1] << "'";
  // Only words in the 100 codes from POST_WORD_FIRST are listed, and of their relations just the
  // count.
  for (const MAJOR& w : m->majors)
    if (w.code >= POST_WORD_FIRST && w.code < POST_WORD_FIRST + 100)
      o << "\nword " << w.name << " " << w.code << " " << w.flags << " " << w.relations.size();
  // These two steps are globals, not members of m: the text holds their values at the moment of
  // the call.
  o << "\nsteps " << mach_def_step_linear << " " << mach_def_step_angular;
  return o.str();
}


// Built-in execution of a statement by its major code.
#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"
#include "base/msg_hooks.h"

// The restart marker is a word of the machine's major-word file.
constexpr int32_t MAJEUR_RESTART = 1006;

void majeur_texte(ACTION* a) { msg_status(a->text); }

// Only spaces are trimmed, and inner ones stay: "  part one.cl " gives "part one.cl". A blank text
// passes an empty name on to trait_ouvrir.
void majeur_fichier(ACTION* a, int kind) {
  // The name is the statement's text without its surrounding blanks.
  const char* s = a->text;
  while (*s == ' ') s++;
  char name[ACTION_TEXT_SIZE];
  int n = 0;
  // The bound leaves room for the final zero, so a longer name is cut at ACTION_TEXT_SIZE - 1
  // characters.
  while (s[n] && n < ACTION_TEXT_SIZE - 1) {
    name[n] = s[n];
    n++;
  }
  while (n > 0 && name[n - 1] == ' ') n--;
  name[n] = '\0';
  trait_ouvrir(kind, name, nullptr, nullptr);
}

// A statement without a major word is ignored. The others go to one handler by code, and the
// handlers read their arguments from the same action.
void majeur_executer(ACTION* a) {
  if (!a || !a->major) return;
  // Done before the switch, so that lines gathered by WRITEF can reach the disk even during a long
  // stretch of words that write nothing.
  majeur_tape_tick();
  switch (a->major->code) {
    case 0:
      break;
    case MAJOR_END:
      // END, STOP and OPSTOP share trec_arret and differ only in its argument: 2, 0 and 1.
      trec_arret(2);
      break;
    case MAJOR_STOP:
      trec_arret(0);
      break;
    case MAJOR_OPSTOP:
      trec_arret(1);
      break;
    case MAJEUR_RESTART:
      majeur_reprise(a);
      break;
    case MAJOR_RAPID:
      // RAPID moves nothing itself: it sets move to 0 in the state in force, and does nothing when
      // there is none.
      if (ETAT* e = mach_etat_current()) e->move = 0;
      break;
    case MAJOR_MACHIN:
    case MAJOR_PPRINT:
    case MAJOR_PARTNO:
    case MAJOR_COMMENT:
      majeur_texte(a);
      break;
    case MAJOR_PRINT:
      msg_warning(a->text);
      break;
    case MAJOR_ERROR:
      msg_error(a->text);
      break;
    case MAJOR_APTSRC:
      majeur_fichier(a, TRAIT_KIND_APT);
      break;
    case MAJOR_CLFILE:
      majeur_fichier(a, TRAIT_KIND_CL);
      break;
    case MAJOR_NCTAPE:
      majeur_nctape(a);
      break;
    case MAJOR_CODE:
      iso_exec_code(a);
      break;
    case MAJOR_LABEL:
      majeur_label(a);
      break;
    case MAJOR_POSITN:
      majeur_positn(a);
      break;
    case MAJOR_OPENR:
      // The file words pass their text as it stands; the blanks are not trimmed here as they are
      // in majeur_fichier.
      majeur_openr(a->text);
      break;
    case MAJOR_OPENW:
      majeur_openw(a->text);
      break;
    case MAJOR_WRITEF:
      majeur_writef(a->text);
      break;
    case MAJOR_CLOSER:
      majeur_closer();
      break;
    case MAJOR_CLOSEW:
      majeur_closew();
      break;
    case MAJOR_BOX:
      majeur_box_tube(1, a);
      break;
    case MAJOR_TUBE:
      majeur_box_tube(2, a);
      break;
    // Words whose built-in does nothing.
    case MAJOR_AUXFUN:
    // These words must stay listed although they do nothing, since one taken out would fall to the
    // default and raise an error.
    case MAJOR_INSERT:
    case MAJOR_PREFUN:
    case MAJOR_UNITS:
    case MAJOR_OUTTOL:
    case MAJOR_TLON:
    case MAJOR_TLLFT:
    case MAJOR_TLRGT:
    case MAJOR_EOF:
    case MAJOR_MULTAX:
    case MAJOR_AUTOPS:
    case MAJOR_INDIRV:
    case MAJOR_PSIS:
    case MAJOR_FINI:
      break;
    // Machine, program and motion words.
    case MAJOR_CUTCOM:
      majeur_cutcom(a);
      break;
    case MAJOR_DELAY:
      majeur_delay(a);
      break;
    case MAJOR_TRANS:
      majeur_trans(a);
      break;
    case MAJOR_TRACUT:
      majeur_tracut(a);
      break;
    case MAJOR_INDEX:
      majeur_index(a);
      break;
    case MAJOR_COPY:
      majeur_copy(a);
      break;
    case MAJOR_CUTTER:
      majeur_cutter(a);
      break;
    case MAJOR_INTOL:
      majeur_intol(a);
      break;
    case MAJOR_HEAD:
      majeur_head(a);
      break;
    case MAJOR_TABLE:
      majeur_table(a);
      break;
    case MAJOR_TLDEF:
      majeur_tldef(a);
      break;
    case MAJOR_TLREF:
      majeur_tlref(a);
      break;
    case MAJOR_FROM:
      // FROM is a GOTO with known cleared first; the order matters because majeur_goto must run
      // with the flag already at 0.
      if (ETAT* e = mach_etat_current()) e->known = 0;
      majeur_goto(a);
      break;
    case MAJOR_GOTO:
    case MAJOR_GOCYCL:
      majeur_goto(a);
      break;
    case MAJOR_GODLTA:
      majeur_godlta(a);
      break;
    case MAJOR_GOCIR:
      majeur_gocir(a);
      break;
    case MAJOR_DRILL:
    case MAJOR_MOVE:
      majeur_move(a);
      break;
    default:
      // A word that has a code but no case here is reported by name with message 3.17, so a new
      // major word needs its own case.
      msg_error(msg_fmt_str(3, 17, a->major->name));
      break;
  }
}

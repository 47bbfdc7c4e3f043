/*
 * Looks up dialog labels and month names in the language last given to dlg_langue. The code is
 * stored unchecked; each lookup maps it to a column or row itself, and the two fall back
 * differently. Numbers without a text are written into one shared buffer, so such a result lasts
 * only until the next one.
 */
#include "toolkit/dlg_texts.h"

#include <cstdio>

namespace {
int code = 0;
char spare[24];

// One row per label 1..15, one column per language (French first); null
// where the language has no text.
const char* const labels[15][5] = {
    {"OK", "OK", "Ok", "OK", "OK"},
    {"Ferme", "Close", "Annulla", "ANULAR", "Ende"},
    {"ATTENTION", "WARNING", "Attenzione", "ATENCION", "WARNUNG"},
    {"Tout", "All", "Tutto", "Todo", "Alle"},
    {"Remplacer", "Replace", "Sostituisci", "Substituir", "Ersetzen"},
    {"Creer", "Create", "Crea", "Creer", "Erstellen"},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Bloc :", "Bloc :", "Blocco :", nullptr, "BlocK :"},
    {"Stop", "Stop", "Stop", "Parada", "STOP"},
    {"Ferme", "Close", "Fine", "FIN", "ENDE"},
    {"Information", "Information", "Informazioni", "INFORMACION", "INFORMATION"},
    {"Recherche", "Search", "Ricerca", "Investigacion", "Suchen"},
    {"Fichier :", "File :", "File      :", "Archivo :", "Datei :"},
    {"Masque  :", "Mask :", "Maschera  :", "Mascara :", "Maske :"},
    {"Repert. :", "Dir. :", "Directory :", "Dir. :", "Dateipfad. :"},
};

const char* const months[5][12] = {
    {"Jan ", "Fev ", "Mars", "Avr ", "Mai ", "Juin", "Juil", "Aout", "Sept", "Oct ", "Nov ", "Dec "},
    {"Jan ", "Feb ", "Mars", "Apr ", "Mai ", "June", "July", "Aug ", "Sept", "Oct ", "Nov ", "Dec "},
    {"Gen ", "Feb ", "Marz", "Apr ", "Mag ", "Gui ", "Lug", "Ago ", "Sept", "Otto", "Nov ", "Dic "},
    {"ene ", "Feb ", "Marz", "Abr ", "Mayo", "jun ", "jul", "Ago ", "Sept", "Oct ", "Nov ", "Dic "},
    {"Jan ", "Feb ", "Marz", "Apr ", "Mai ", "Juni", "Juli", "Aug ", "Sept", "Okt ", "Nov ", "Dez "},
};
}  // namespace

void dlg_langue(int language) { code = language; }

int dlg_langue_current() { return code; }

const char* dlg_libelle(int n) {
  // Codes 2 to 5 take columns 1 to 4 and the rest French: code 3 gives column 2, where label 2 is
  // "Annulla".
  int column = code >= 2 && code <= 5 ? code - 1 : 0;
  if (n >= 1 && n <= 15 && labels[n - 1][column]) return labels[n - 1][column];
  std::snprintf(spare, sizeof spare, "? %d ?", n);
  return spare;
}

const char* dlg_mois(int month) {
  // Unlike the labels, unknown codes fall to row 1: at the initial code 0, label 4 is "Tout" but
  // month 1 is "Feb ". Months count from 0.
  int row = code == 1 ? 0 : code >= 3 && code <= 5 ? code - 1 : 1;
  if (month >= 0 && month <= 11) return months[row][month];
  std::snprintf(spare, sizeof spare, "%d", month);
  return spare;
}

// The toolkit's own labels and month names, in five languages.
#pragma once

// 1 French, 2 English, 3 Italian, 4 Spanish, 5 German; 0 until set. Labels
// are French for any code outside 2..5, month names English for any code
// other than 1, 3, 4 and 5.
void dlg_langue(int code);
int dlg_langue_current();
// Label n of the toolkit's boxes; "? n ?" for a number outside the table
// (and label 8 in Spanish). That answer lives until the next one.
const char* dlg_libelle(int n);
// Short month name of month 0..11 (four characters, three for some); the
// number itself for another month.
const char* dlg_mois(int month);

// Random plain decimals for the number readers' tests: a minus one time in
// two, up to 9 whole digits and up to 11 decimals, a digit at least, and a
// point now and then where no decimal follows.
#pragma once
#include <random>
#include <string>

inline std::string test_random_decimal(std::mt19937& rng) {
  std::string t = rng() % 2 ? "-" : "";
  int whole = (int)(rng() % 10), decimals = (int)(rng() % 12);
  if (whole + decimals == 0) whole = 1;
  for (int k = 0; k < whole; k++) t += (char)('0' + rng() % 10);
  if (decimals || rng() % 2) t += '.';
  for (int k = 0; k < decimals; k++) t += (char)('0' + rng() % 10);
  return t;
}

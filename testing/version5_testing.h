// Test helper: version-5 input files built from a valid template, one read
// a line; a test replaces the lines it is about by key.
#ifndef DOREK_TESTING_VERSION5_TESTING_H_
#define DOREK_TESTING_VERSION5_TESTING_H_

#include <string>
#include <utility>
#include <vector>

namespace dorek::testing {

using V5Lines = std::vector<std::pair<std::string, std::string>>;

// The template's reads by key, in file order (read n on line n). An empty
// value leaves the line out; a value may hold several lines. The series is
// a logistic stock (K 250, r 0.32, q 0.25) with a little noise, so the
// converted template fits in dorek7.
inline const V5Lines& version5_template() {
  static const V5Lines k = {
      {"RUN", "FIT"},                 // 1
      {"TITLE", "\"Test stock\""},    // 2
      {"MODEL", "LOGISTIC YLD SSE"},  // 3
      {"VERBOSE", "0"},               // 4
      {"BOOT", "100"},                // 5
      {"SEARCH", "1 1000"},           // 6
      {"EPS1", "1e-8"},               // 7
      {"EPS2", "3e-8 5"},             // 8
      {"EPS3", "1e-4"},               // 9
      {"MAXF", "5.0"},                // 10
      {"B1WT", "0.5"},                // 11
      {"NQ", "1"},                    // 12
      {"EMPH", "1.0"},                // 13
      {"B1K", "0.8"},                 // 14
      {"MSY", "20"},                  // 15
      {"K", "250"},                   // 16
      {"Q", "0.25"},                  // 17
      {"FLAGS", "1 1 1 1"},           // 18
      {"MSYBOUNDS", "5 100"},         // 19
      {"KBOUNDS", "50 1000"},         // 20
      {"SEED", "1234"},               // 21
      {"NYR", "5"},                   // 22
      {"SERIES",                      // 23 on
       "\"Index\"\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35\n1993 36.33 25\n"
       "1994 36.59 15"},
  };
  return k;
}

inline std::string make_version5(const V5Lines& changes) {
  std::string text;
  for (const auto& [key, value] : version5_template()) {
    std::string v = value;
    for (const auto& [k, changed] : changes)
      if (k == key) v = changed;
    if (!v.empty()) text += v + "\n";
  }
  return text;
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_VERSION5_TESTING_H_

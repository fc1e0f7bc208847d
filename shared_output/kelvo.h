// Kelvo: writes one nested R object as text that R reads back with dget.
//
// The file is a top-level list whose members are named lists, information
// lists, named vectors, "true" vectors, matrices with dimension names and
// data frames. Every group is written as structure(...) and gets its
// .Names attribute from a registry of the names written at each nesting
// level, filled as the members are written and read back when the group is
// closed. Callers only call the routines below in the order of the object
// tree:
//
//   OutputFile file;                  // base/output_file.h
//   file.open(name, console);
//   KelvoState r(file, console);
//   wrt_r_open(r, name);
//   wrt_r_begin_info(r, "info");
//   wrt_r_item(r, "program", {.cval = "DOREK", .last = true});
//   wrt_r_begin_df(r, "t.series");
//   wrt_r_df_col(r, "year", {.idata = years});
//   wrt_r_df_col(r, "B", {.rdata = b, .last = true, .rowbounds = {{y1, y2}}});
//   wrt_r_close(r);
//   file.commit();
//
// Levels: 1 is the file's top-level list; a begin routine registers its
// name at the current level and raises the level by one, the members
// register at the raised level, and the closing routine (wrt_r_end_list, or
// the member passed with last = true) writes the group's .Names and lowers
// the level again. wrt_r_matrix and wrt_r_truevector write a whole object
// in one call.
//
// Values: reals in the layout "(esW.De3,2a)" with W = digits + 8 (es15.7e3
// by default), Inf, -Inf and NaN when not finite; integers in i0; texts as
// R string literals ('"' and '\' escaped, control characters and bytes
// that are not UTF-8 as \xNN escapes, NUL dropped), so that every text
// reads back unchanged; a missing value as NA. Names that are not
// syntactic R names are written as string literals, so every name parses.
//
// Errors are the caller's bugs (no data, a mask of the wrong size, columns
// of unequal length, too deep a nesting ...): the message goes to the
// console and the program stops (dorek::fatal_stop); the file, written
// through an OutputFile, is then never put in place.
#ifndef DOREK_SHARED_OUTPUT_KELVO_H_
#define DOREK_SHARED_OUTPUT_KELVO_H_

#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "numerics/fortran_format.h"

namespace dorek {

inline constexpr std::string_view kKelvoVersion = "1.24";
// Names are registered cut to this many characters.
inline constexpr int kKelvoNameLength = 32;
// The third comment line of every file.
inline constexpr std::string_view kKelvoCredit =
    "Kelvo was written by the dorek developers (dorek-devel@example.org). "
    "Please credit the author and report bugs and improvements.";

// Optional settings of wrt_r_open.
struct KelvoSettings {
  int max_levels = 6;   // deepest nesting level allowed
  int max_names = 128;  // names a level can hold
  int digits = 7;       // decimals of a real value (1 or more)
};

// What kind of group is open at a level (the top level is a list).
enum class KelvoGroup { kList, kInfo, kVector, kDataFrame };

// The writer's state from wrt_r_open to wrt_r_close. One file at a time per
// state; the stream stays owned by the caller.
struct KelvoState {
  KelvoState(std::ostream& out_stream, Console& messages) : out(out_stream), console(messages) {}

  std::ostream& out;  // the R file
  Console& console;   // error messages
  // Local date and time for the date item of wrt_r_begin_info.
  std::function<LocalDateTime()> clock = local_now;

  bool is_open = false;
  std::string filename;                      // as passed to wrt_r_open, for messages
  std::string REAL_FMT;                      // "(es15.7e3,2a)" for 7 digits
  std::optional<FortranFormat> real_format;  // REAL_FMT parsed
  std::optional<FortranFormat> int_format;   // "(i0)"
  int LEVEL = 0;                             // current nesting level; 1 is the top-level list
  int PREV_LEVEL = 0;                        // level of the previous reg_rnames
  int MAX_LEVELS = 0;
  int MAX_NAMES = 0;
  // NAMES[l - 1][k]: name k + 1 registered at level l, cut or blank-padded
  // to 32 characters; NNAMES[l - 1] of them are in use.
  std::vector<std::vector<std::string>> NAMES;
  std::vector<int> NNAMES;
  bool FIRST_ITEM = true;  // the next object of the group needs no comma
  int DF_NROW = 0;         // length of the first column of the open data frame
  // Per level l (index l - 1): the kind of group open there and how many
  // members it has received; lets a misuse stop with a message instead of
  // leaving a file that R cannot read.
  std::vector<KelvoGroup> group_kind;
  std::vector<int> group_members;
};

// A column-major matrix: element (i, j), 0-based, is data[i + j * ld]; ld 0
// means nrow.
template <class T>
struct RMatrixRef {
  std::span<const T> data = {};
  int nrow = 0;
  int ncol = 0;
  int ld = 0;
};

// Value of wrt_r_item: the first present of rval, ival, cval; none of them,
// or missing = true, writes NA. last = true closes the group.
struct RItem {
  std::optional<double> rval = std::nullopt;
  std::optional<int> ival = std::nullopt;
  std::optional<std::string_view> cval = std::nullopt;
  bool missing = false;
  bool last = false;
};

// Data of wrt_r_truevector: the first present of rdata, idata, cdata; isna
// (same size) marks missing values; element names el_names, else el_ids
// (as decimal digits), else none. Only the first n names are used.
struct RVector {
  std::optional<std::span<const double>> rdata = std::nullopt;
  std::optional<std::span<const int>> idata = std::nullopt;
  std::optional<std::span<const std::string>> cdata = std::nullopt;
  std::optional<std::span<const bool>> isna = std::nullopt;
  std::optional<std::span<const std::string>> el_names = std::nullopt;
  std::optional<std::span<const int>> el_ids = std::nullopt;
};

// Data of wrt_r_matrix: rdata, else idata; isna of the same extents; row
// and column names as texts or as integer ids.
struct RMatrix {
  std::optional<RMatrixRef<double>> rdata = std::nullopt;
  std::optional<RMatrixRef<int>> idata = std::nullopt;
  std::optional<RMatrixRef<bool>> isna = std::nullopt;
  std::optional<std::span<const std::string>> rownames = std::nullopt;
  std::optional<std::span<const std::string>> colnames = std::nullopt;
  std::optional<std::span<const int>> rowids = std::nullopt;
  std::optional<std::span<const int>> colids = std::nullopt;
};

// Data of wrt_r_df_col: the first present of rdata, idata, cdata; isna of
// the same size. last = true closes the data frame with row names
// rownames, else the row numbers rowbounds[0]:rowbounds[1], else 1 to n.
struct RColumn {
  std::optional<std::span<const double>> rdata = std::nullopt;
  std::optional<std::span<const int>> idata = std::nullopt;
  std::optional<std::span<const std::string>> cdata = std::nullopt;
  std::optional<std::span<const bool>> isna = std::nullopt;
  bool last = false;
  std::optional<std::span<const std::string>> rownames = std::nullopt;
  std::optional<std::array<int, 2>> rowbounds = std::nullopt;
};

// Starts the file: three comment lines (version, how to read the file with
// filename's "\" shown as "/", credit), an empty line and "structure(list(".
void wrt_r_open(KelvoState& st, std::string_view filename, const KelvoSettings& settings = {});
// "### " and the text without trailing blanks; a text of several lines
// gives one comment line each.
void wrt_r_comment(KelvoState& st, std::string_view text);
// An information list; with withdate its first item is "date", the local
// date and time ("Monday, 05 Feb 2024 at 09:03:07").
void wrt_r_begin_info(KelvoState& st, std::string_view name, bool withdate = true);
void wrt_r_begin_list(KelvoState& st, std::string_view name);
void wrt_r_end_list(KelvoState& st);
void wrt_r_begin_vector(KelvoState& st, std::string_view name);
// One value of a vector, information list or list.
void wrt_r_item(KelvoState& st, std::string_view name, const RItem& item);
void wrt_r_truevector(KelvoState& st, std::string_view name, const RVector& data);
void wrt_r_matrix(KelvoState& st, std::string_view name, const RMatrix& data);
// A data frame; it is never the first object of its list.
void wrt_r_begin_df(KelvoState& st, std::string_view name);
// One column of the data frame begun last; all columns have the same length.
void wrt_r_df_col(KelvoState& st, std::string_view name, const RColumn& column);
// Writes the top-level .Names, flushes the stream and releases the registry;
// a fatal stop when the stream has failed.
void wrt_r_close(KelvoState& st);

// Registers name at the current level (see the level rules above).
void reg_rnames(KelvoState& st, std::string_view name);
// Weekday name of a date, 9 characters blank-padded ("Monday   "); February
// has 29 days in every year. A day outside its month leaves out unchanged.
void kelvo_day_name(int year, int month, int day, std::string& out);
// Every old_char in text becomes new_char.
void kelvo_replace_chars(std::string& text, char old_char, char new_char);

// The text as an R string literal, quotes included.
std::string r_string_literal(std::string_view text);
// The name as R source: itself when it is a syntactic R name, else a
// string literal.
std::string r_name_token(std::string_view name);

}  // namespace dorek

#endif  // DOREK_SHARED_OUTPUT_KELVO_H_

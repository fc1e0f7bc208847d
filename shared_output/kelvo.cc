/*
 * Writes nested R objects as text that R's dget reads back, with all progress kept in one
 * KelvoState. wrt_r_open starts a top-level list, and each later call appends one object to the
 * group open at the current level. Every object first registers its name with reg_rnames at that
 * level. The begin routines then raise LEVEL and open a list, info list, vector or data frame, and
 * the matching end (wrt_r_end_list, a wrt_r_item marked last, a wrt_r_df_col marked last) writes
 * that level's .Names and lowers LEVEL again. wrt_r_close needs LEVEL back at 1, writes the
 * top-level names and clears the state.
 */
#include "shared_output/kelvo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/text.h"

namespace dorek {
namespace {

// Twelve three-letter month names laid end to end: month m starts at offset 3*(m-1), so month 3
// gives offset 6 and "Mar".
constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Integers in the written data go through the format set by wrt_r_open; the second overload builds
// an "(i0)" format on each call and serves messages and element ids.
std::string i0(const KelvoState& st, int64_t value) { return fortran_write(*st.int_format, value); }
std::string i0(int64_t value) { return fortran_format("(i0)", value); }

// The output is flushed first, so everything written so far reaches the file before fatal_stop
// ends the program.
[[noreturn]] void stop(KelvoState& st, std::string_view message) {
  st.out.flush();
  fatal_stop(st.console, message);
}

void require_open(KelvoState& st, std::string_view routine) {
  if (!st.is_open) stop(st, " Error: No R file is open in " + std::string(routine) + ".");
}

// The open group's kind; the top level counts as a list.
KelvoGroup current_group(const KelvoState& st) {
  // LEVEL is 0 once the file is closed and can run past the array's size only on misuse; both
  // cases read as a plain list.
  if (st.LEVEL < 1 || st.LEVEL > static_cast<int>(st.group_kind.size())) return KelvoGroup::kList;
  return st.group_kind[st.LEVEL - 1];
}

// Members of the group open at the current level.
int current_members(const KelvoState& st) {
  if (st.LEVEL < 1 || st.LEVEL > static_cast<int>(st.group_members.size())) return 0;
  return st.group_members[st.LEVEL - 1];
}

// Objects other than columns cannot stand inside a data frame.
void require_not_in_df(KelvoState& st, std::string_view routine, std::string_view name) {
  if (current_group(st) == KelvoGroup::kDataFrame)
    stop(st, " Error: " + std::string(routine) + " called inside a data frame for object name " +
                 std::string(name));
}

// The begin routines: the level rises by one and a group of that kind
// opens there with no members yet.
void raise_level(KelvoState& st, KelvoGroup kind) {
  // The parent's name was already registered by reg_rnames one level down, so this only opens the
  // new group; its member count starts at 0 and grows as reg_rnames registers children.
  ++st.LEVEL;
  // A begin at a level beyond MAX_LEVELS has already stopped in reg_rnames,
  // so the level is at most MAX_LEVELS + 1, which the arrays hold.
  st.group_kind[st.LEVEL - 1] = kind;
  st.group_members[st.LEVEL - 1] = 0;
}

// Before a group's .Names are written: a group without members would get
// stale or no names, and the top level is closed by wrt_r_close only.
void check_closable(KelvoState& st, std::string_view routine) {
  // Members are counted in group_members and not NNAMES, because a group's NNAMES slot keeps the
  // names of an earlier sibling group until reg_rnames clears it on the first child.
  if (st.LEVEL <= 1) stop(st, " Error: No open group to close in " + std::string(routine) + ".");
  if (current_members(st) == 0)
    stop(st, " Error: Group closed without members in " + std::string(routine) + ".");
}

void write_value_real(KelvoState& st, double x) {
  // NaN and the infinities are written as R's own tokens, never through the Fortran format.
  if (std::isnan(x)) {
    st.out << "NaN";
  } else if (std::isinf(x)) {
    st.out << (x > 0 ? "Inf" : "-Inf");
  } else {
    st.out << fortran_write(*st.real_format, x);
  }
}

// The data of a vector or column: the first present of real, integer,
// text.
struct VectorData {
  // kind records which of the three spans holds the data; the other two stay empty.
  enum class Kind { kNone, kReal, kInteger, kText } kind = Kind::kNone;
  std::span<const double> r;
  std::span<const int> i;
  std::span<const std::string> c;
  size_t size = 0;
};

// Precedence is real, then integer, then text; with none given, kind stays kNone and size 0, and
// the callers stop on that.
VectorData select_data(const std::optional<std::span<const double>>& r,
                       const std::optional<std::span<const int>>& i,
                       const std::optional<std::span<const std::string>>& c) {
  VectorData d;
  if (r) {
    d.kind = VectorData::Kind::kReal;
    d.r = *r;
    d.size = d.r.size();
  } else if (i) {
    d.kind = VectorData::Kind::kInteger;
    d.i = *i;
    d.size = d.i.size();
  } else if (c) {
    d.kind = VectorData::Kind::kText;
    d.c = *c;
    d.size = d.c.size();
  }
  return d;
}

// Value rule for element k.
void write_value(KelvoState& st, const VectorData& d, size_t k, bool missing) {
  // A missing element is written as NA whatever the kind, and text loses its trailing blanks
  // before quoting.
  if (missing)
    st.out << "NA";
  else if (d.kind == VectorData::Kind::kReal)
    write_value_real(st, d.r[k]);
  else if (d.kind == VectorData::Kind::kInteger)
    st.out << i0(st, d.i[k]);
  else
    st.out << r_string_literal(trim_right(d.c[k]));
}

// R's empty vector of the data's type, for data of length 0.
std::string_view empty_vector(VectorData::Kind kind) {
  // An empty vector still needs its type in R; without it the structure would lose its mode.
  switch (kind) {
    case VectorData::Kind::kReal:
      return "numeric(0)";
    case VectorData::Kind::kInteger:
      return "integer(0)";
    default:
      return "character(0)";
  }
}

// Separator rule.
void separator(KelvoState& st) {
  // The first object of a group gets no leading comma; every later one does.
  if (st.FIRST_ITEM)
    st.FIRST_ITEM = false;
  else
    st.out << ",";
}

// Name-list rule over the names registered at the current level.
void write_name_list(KelvoState& st) {
  // NAMES holds fixed-length, blank-padded names, so each is trimmed before quoting.
  const int l = st.LEVEL - 1;
  for (int k = 0; k < st.NNAMES[l]; ++k) {
    if (k > 0) st.out << ",";
    st.out << r_string_literal(trim_right(st.NAMES[l][k]));
  }
}

// Quoted-list rule for n >= 1 names; closing follows the last one.
void write_quoted_list(KelvoState& st, const std::vector<std::string>& names,
                       std::string_view closing) {
  // A line break goes in after every tenth name, but only when at least two names remain, so the
  // last name never starts a line alone: with 11 names there is no break, with 12 there is one
  // after the tenth.
  const size_t n = names.size();
  for (size_t k = 0; k + 1 < n; ++k) {
    st.out << r_string_literal(trim_right(names[k])) << ",";
    // k + 2 < n keeps a break from falling just before the last name.
    if ((k + 1) % 10 == 0 && k + 2 < n) st.out << "\n";
  }
  st.out << r_string_literal(trim_right(names[n - 1])) << closing;
}

// The first n of the names, else of the ids as decimal digits; nullopt
// when neither is given. Fewer entries than n is a fatal stop.
std::optional<std::vector<std::string>> element_names(
    KelvoState& st, const std::optional<std::span<const std::string>>& names,
    const std::optional<std::span<const int>>& ids, size_t n, std::string_view what) {
  // Names win over ids when both are given, and only the first n entries are used, so longer lists
  // are cut.
  if (!names && !ids) return std::nullopt;
  // Here at least one of names and ids is present, so the dereference of ids holds.
  size_t have = names ? names->size() : ids->size();
  if (have < n)
    stop(st, " Error: " + std::string(what) + ": " + i0(static_cast<int64_t>(have)) +
                 " names for " + i0(static_cast<int64_t>(n)) + " elements");
  std::vector<std::string> out;
  out.reserve(n);
  // An id of 7 becomes the name "7".
  for (size_t k = 0; k < n; ++k) out.push_back(names ? (*names)[k] : i0((*ids)[k]));
  return out;
}

bool is_reserved_word(std::string_view s) {
  // These words cannot stand bare as R names, so is_syntactic_name sends them to quoting.
  static constexpr std::string_view kReserved[] = {
      "if",          "else",     "repeat",        "while",       "function", "for", "next",
      "break",       "TRUE",     "FALSE",         "NULL",        "Inf",      "NaN", "NA",
      "NA_integer_", "NA_real_", "NA_character_", "NA_complex_", "in"};
  for (std::string_view r : kReserved)
    if (s == r) return true;
  return false;
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Letters, digits, "." and "_", starting with a letter or with a "." not
// followed by a digit; not a reserved word, "..." or "..1".
bool is_syntactic_name(std::string_view s) {
  // Examples: "x.1" and ".a" pass; "1x", ".5x", "if", "my name" and anything starting with ".."
  // are quoted by r_name_token.
  if (s.empty() || is_reserved_word(s)) return false;
  unsigned char c0 = static_cast<unsigned char>(s[0]);
  if (!is_letter(c0) && c0 != '.') return false;
  if (c0 == '.' && s.size() > 1 && is_digit(static_cast<unsigned char>(s[1]))) return false;
  if (s.starts_with("..")) return false;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (!is_letter(c) && !is_digit(c) && c != '.' && c != '_') return false;
  }
  return true;
}

std::string to_hex_escape(unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Two lowercase hex digits for the high and low half of the byte: byte 0x1F gives \x1f.
  return std::string{'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

}  // namespace

// Builds a double-quoted R string literal byte by byte: the text a"b becomes "a\"b", a tab becomes
// \t and byte 0x01 becomes \x01.
std::string r_string_literal(std::string_view text) {
  std::string s = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else if (c == 0) {
      // R strings cannot hold NUL; the byte is dropped.
    } else if (c < 0x20 || c == 0x7F) {
      s += to_hex_escape(c);
    } else if (c < 0x80) {
      // Printable ASCII is copied unchanged.
      s += static_cast<char>(c);
    } else if (size_t len = utf8_sequence_length(text, i); len > 0) {
      // Kept as is: R reads it in a UTF-8 and in a C locale alike.
      s.append(text.substr(i, len));
      // The loop's own increment adds the last 1, so i lands on the byte after the sequence.
      i += len - 1;
    } else {
      // A byte that is not UTF-8 would stop R's parser in a UTF-8 locale.
      s += to_hex_escape(c);
    }
  }
  s += '"';
  return s;
}

std::string r_name_token(std::string_view name) {
  // A name R can parse bare is written bare; any other name is quoted, so it still reads as the
  // element's tag.
  return is_syntactic_name(name) ? std::string(name) : r_string_literal(name);
}

void kelvo_replace_chars(std::string& text, char old_char, char new_char) {
  replace_chars(text, old_char, new_char);
}

void kelvo_day_name(int year, int month, int day, std::string& out) {
  // day_name gives blanks exactly for a day outside its month.
  std::string name = day_name(year, month, day);
  // out keeps what it held, nine blanks from wrt_r_begin_info, when the date has no day name.
  if (name != std::string(9, ' ')) out = name;
}

void wrt_r_open(KelvoState& st, std::string_view filename, const KelvoSettings& settings) {
  // A second open would overwrite the level arrays of the file still being written.
  if (st.is_open) stop(st, " Error: wrt_r_open called while an R file is open.");
  std::string shown(filename);
  // Only the copy shown in the dget hint has its backslashes turned into slashes; st.filename
  // keeps the name as given.
  kelvo_replace_chars(shown, '\\', '/');
  const std::string comments[3] = {
      "This file written with Kelvo version " + std::string(kKelvoVersion) + ".",
      "Read this file into R or S with x=dget('" + std::string(trim_right(shown)) + "').",
      std::string(kKelvoCredit)};

  st.filename = std::string(filename);
  // Builds the real-number format from the digits setting: with 6 digits it becomes
  // "(es14.6e3,2a)".
  st.REAL_FMT = fortran_format("(A, i0, A, i0, A)", "(es", settings.digits + 8, ".",
                               settings.digits, "e3,2a)");
  st.real_format.emplace(st.REAL_FMT);
  st.int_format.emplace("(i0)");
  st.LEVEL = 1;
  st.PREV_LEVEL = 0;
  st.MAX_LEVELS = settings.max_levels;
  st.MAX_NAMES = settings.max_names;
  st.FIRST_ITEM = true;
  st.DF_NROW = 0;
  // At least one level is kept, so the top level has a NAMES slot even when max_levels is below 1.
  const size_t levels = static_cast<size_t>(std::max(settings.max_levels, 1));
  st.NAMES.assign(levels, std::vector<std::string>(static_cast<size_t>(settings.max_names),
                                                   std::string(kKelvoNameLength, ' ')));
  st.NNAMES.assign(levels, 0);
  // group_kind and group_members get one extra slot, because a begin at level MAX_LEVELS raises
  // LEVEL to MAX_LEVELS + 1.
  st.group_kind.assign(levels + 1, KelvoGroup::kList);
  st.group_members.assign(levels + 1, 0);
  // is_open is set before the header comments because wrt_r_comment requires an open file.
  st.is_open = true;

  for (const std::string& c : comments) wrt_r_comment(st, c);
  st.out << "\n"
         << "structure(list(\n";
}

// Each line becomes "### " plus its text without trailing blanks: "a\r\nb" gives "### a" and "###
// b", a final line end adds no empty comment, and an empty text still writes one "### " line.
void wrt_r_comment(KelvoState& st, std::string_view text) {
  require_open(st, "wrt_r_comment");
  // A line end inside the text would end the comment: each line of it
  // becomes a comment line of its own.
  size_t start = 0;
  while (true) {
    size_t end = text.find_first_of("\r\n", start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    st.out << "### " << trim_right(line) << "\n";
    if (end == std::string_view::npos) break;
    start = end + 1;
    // CR followed by LF counts as a single line end.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    if (start >= text.size()) break;
  }
}

// Registers name as the next member of the group at LEVEL and counts it in group_members.
// PREV_LEVEL is the level of the previous registration and decides whether this level's name list
// starts anew.
void reg_rnames(KelvoState& st, std::string_view name) {
  if (st.LEVEL > st.MAX_LEVELS)
    stop(st, " Error: Too many levels in reg_rnames. Level=" + i0(st.LEVEL) +
                 " and max=" + i0(st.MAX_LEVELS));
  if (st.LEVEL == 0) stop(st, "Error: Level can't be zero in reg_rnames.");
  require_open(st, "reg_rnames");
  const int l = st.LEVEL - 1;
  // Same level: another member of the same group, so its names are kept.
  if (st.LEVEL == st.PREV_LEVEL) {
  } else if (st.LEVEL < st.PREV_LEVEL) {
    // Back from a deeper group: the names registered here before it opened are still valid, so the
    // parent's name follows them.
    st.PREV_LEVEL = st.LEVEL;
  } else if (st.LEVEL == st.PREV_LEVEL + 1) {
    // One level deeper: the first member of a new group, so the names left by an earlier sibling
    // group at this level are wiped.
    for (std::string& n : st.NAMES[l]) n.assign(kKelvoNameLength, ' ');
    st.NNAMES[l] = 0;
    st.PREV_LEVEL = st.LEVEL;
  } else {
    // A jump of more than one level only gets a note; the names at this level are not cleared.
    st.console.write_line("Note: Level change unexpected in reg_rnames. Current level=" +
                          i0(st.LEVEL) + ", and previous level=" + i0(st.PREV_LEVEL));
    st.PREV_LEVEL = st.LEVEL;
  }
  if (st.NNAMES[l] >= st.MAX_NAMES)
    stop(st, " Error: Too many names in reg_rnames. Level=" + i0(st.LEVEL) +
                 " and max names=" + i0(st.MAX_NAMES));
  // Names longer than kKelvoNameLength are cut and shorter ones padded with blanks.
  st.NAMES[l][st.NNAMES[l]] = fixed_length(name, kKelvoNameLength);
  ++st.NNAMES[l];
  ++st.group_members[l];
}

void wrt_r_begin_info(KelvoState& st, std::string_view name, bool withdate) {
  require_open(st, "wrt_r_begin_info");
  require_not_in_df(st, "wrt_r_begin_info", name);
  // The name goes into the parent's list before the level rises, so the parent's .Names lists this
  // group.
  reg_rnames(st, name);
  raise_level(st, KelvoGroup::kInfo);
  separator(st);
  st.out << "\n";
  if (!name.empty()) st.out << r_name_token(name) << "=";
  st.out << " structure(list\n(";
  // Without a date the group has no members yet, so its first object needs no comma.
  if (!withdate) {
    st.FIRST_ITEM = true;
    return;
  }
  LocalDateTime now = st.clock();
  std::string day(9, ' ');
  kelvo_day_name(now.year, now.month, now.day, day);
  // A month outside 1..12 gives three blanks in place of a name.
  std::string_view month =
      now.month >= 1 && now.month <= 12 ? kMonths.substr(3 * (now.month - 1), 3) : "   ";
  // The date reads as the day name, a comma, a two-digit day, the month abbreviation, a four-digit
  // year, then "at" and hours:minutes:seconds.
  std::string date =
      fortran_format("(a,',',1x,i2.2,1x,a,1x,i4.4,' at ',i2.2,':',i2.2,':',i2.2)", trim_right(day),
                     now.day, month, now.year, now.hour, now.minute, now.second);
  st.out << "date =" << r_string_literal(date) << "\n";
  // "date" is registered after the raise, so it is a member of the info group, and FIRST_ITEM
  // false puts a comma before the next object.
  reg_rnames(st, "date");
  st.FIRST_ITEM = false;
}

void wrt_r_begin_list(KelvoState& st, std::string_view name) {
  require_open(st, "wrt_r_begin_list");
  require_not_in_df(st, "wrt_r_begin_list", name);
  reg_rnames(st, name);
  raise_level(st, KelvoGroup::kList);
  separator(st);
  st.out << "\n";
  if (!name.empty()) st.out << r_name_token(name) << "=";
  st.out << "structure(list(\n";
  st.FIRST_ITEM = true;
}

void wrt_r_end_list(KelvoState& st) {
  require_open(st, "wrt_r_end_list");
  check_closable(st, "wrt_r_end_list");
  if (current_group(st) == KelvoGroup::kDataFrame)
    stop(st, " Error: A data frame is closed by its last column, not by wrt_r_end_list.");
  // Writes the names registered at this level, then lowers LEVEL so the next object joins the
  // parent group.
  st.out << ")\n,.Names = c(";
  write_name_list(st);
  st.out << "))\n";
  --st.LEVEL;
}

void wrt_r_begin_vector(KelvoState& st, std::string_view name) {
  require_open(st, "wrt_r_begin_vector");
  require_not_in_df(st, "wrt_r_begin_vector", name);
  reg_rnames(st, name);
  raise_level(st, KelvoGroup::kVector);
  separator(st);
  st.out << "\n";
  if (!name.empty()) st.out << r_name_token(name) << "=";
  st.out << "structure(\nc(";
  st.FIRST_ITEM = true;
}

void wrt_r_item(KelvoState& st, std::string_view name, const RItem& item) {
  require_open(st, "wrt_r_item");
  require_not_in_df(st, "wrt_r_item", name);
  // A last item closes its group, so it needs a group above the top level.
  if (item.last && st.LEVEL <= 1)
    stop(st, " Error: No open group to close in wrt_r_item for object name " + std::string(name));
  reg_rnames(st, name);
  separator(st);
  // Precedence is missing, then real, integer and text; an item with no value at all is written as
  // NA.
  if (item.missing || (!item.rval && !item.ival && !item.cval)) {
    st.out << "NA";
  } else if (item.rval) {
    write_value_real(st, *item.rval);
  } else if (item.ival) {
    st.out << i0(st, *item.ival);
  } else {
    st.out << r_string_literal(trim_right(*item.cval));
  }
  // The last item closes the vector opened by wrt_r_begin_vector, with the names of all items at
  // this level.
  if (item.last) {
    st.out << "),\n.Names=c(";
    write_name_list(st);
    st.out << "))\n";
    --st.LEVEL;
  }
}

void wrt_r_truevector(KelvoState& st, std::string_view name, const RVector& data) {
  require_open(st, "wrt_r_truevector");
  require_not_in_df(st, "wrt_r_truevector", name);
  reg_rnames(st, name);
  const VectorData values = select_data(data.rdata, data.idata, data.cdata);
  if (values.kind == VectorData::Kind::kNone)
    stop(st, " Error: no data supplied to wrt_r_truevector for object name " + std::string(name));
  const size_t n = values.size;
  // Missing flags must match the data one for one, since flag k marks element k.
  if (data.isna && data.isna->size() != n)
    stop(st,
         " Error: Size of missing-values array does not match size of data array in "
         "wrt_r_truevector for object name " +
             std::string(name));
  auto names = element_names(st, data.el_names, data.el_ids, n,
                             "wrt_r_truevector for object name " + std::string(name));

  separator(st);
  st.out << "\n";
  if (!name.empty()) st.out << r_name_token(name) << "=";
  st.out << "structure(c(\n";
  // Length 0 writes the type's empty vector, and the loop below writes nothing.
  if (n == 0) st.out << empty_vector(values.kind) << "),";
  for (size_t k = 0; k < n; ++k) {
    write_value(st, values, k, data.isna && (*data.isna)[k]);
    st.out << (k + 1 < n ? "," : "),");
  }
  st.out << "\n";
  // write_quoted_list needs at least one name, so an empty vector always gets .Names = NULL.
  if (names && n > 0) {
    st.out << ".Names = c(\n";
    write_quoted_list(st, *names, "))\n");
  } else {
    st.out << ".Names = NULL)\n";
  }
}

void wrt_r_matrix(KelvoState& st, std::string_view name, const RMatrix& data) {
  require_open(st, "wrt_r_matrix");
  require_not_in_df(st, "wrt_r_matrix", name);
  reg_rnames(st, name);
  if (!data.rdata && !data.idata)
    stop(st, " Error: no data supplied to wrt_r_matrix for object name " + std::string(name));
  // Real data takes precedence over integer data when both are given.
  const int nrow = data.rdata ? data.rdata->nrow : data.idata->nrow;
  const int ncol = data.rdata ? data.rdata->ncol : data.idata->ncol;
  if (data.isna && (data.isna->nrow != nrow || data.isna->ncol != ncol))
    stop(st,
         " Error: Size of missing-values matrix does not match size of data matrix in "
         "wrt_r_matrix for object name " +
             std::string(name));
  // A view whose span is shorter than its extents is the caller's bug.
  auto fits = [](auto const& m) {
    // Column-major with leading dimension ld (0 means nrow); the last element is at
    // ld*(ncol-1)+nrow-1, so nrow 3, ncol 2, ld 5 needs 8 values.
    const size_t ld = static_cast<size_t>(m.ld > 0 ? m.ld : m.nrow);
    return m.nrow >= 0 && m.ncol >= 0 && (m.ld == 0 || m.ld >= m.nrow) &&
           (m.nrow == 0 || m.ncol == 0 ||
            m.data.size() >= ld * static_cast<size_t>(m.ncol - 1) + static_cast<size_t>(m.nrow));
  };
  if ((data.rdata && !fits(*data.rdata)) || (data.idata && !fits(*data.idata)) ||
      (data.isna && !fits(*data.isna)))
    stop(st, " Error: Matrix extents exceed its data in wrt_r_matrix for object name " +
                 std::string(name));
  const std::string what = "wrt_r_matrix for object name " + std::string(name);
  auto rownames = element_names(st, data.rownames, data.rowids, static_cast<size_t>(nrow), what);
  auto colnames = element_names(st, data.colnames, data.colids, static_cast<size_t>(ncol), what);

  auto at = [](auto const& m, int i, int j) {
    const size_t ld = static_cast<size_t>(m.ld > 0 ? m.ld : m.nrow);
    // Element (i, j) sits at i + ld*j, as in column-major storage.
    return m.data[static_cast<size_t>(i) + ld * static_cast<size_t>(j)];
  };
  separator(st);
  st.out << "\n";
  if (!name.empty()) st.out << r_name_token(name) << "=";
  st.out << "structure(c(\n";
  if (nrow == 0 || ncol == 0)
    st.out << empty_vector(data.rdata ? VectorData::Kind::kReal : VectorData::Kind::kInteger)
           << "),\n";
  // Values go out column by column, the order R fills a matrix from .Dim.
  for (int j = 0; j < ncol && nrow > 0; ++j) {
    for (int i = 0; i < nrow; ++i) {
      if (data.isna && at(*data.isna, i, j))
        st.out << "NA";
      else if (data.rdata)
        write_value_real(st, at(*data.rdata, i, j));
      else
        st.out << i0(st, at(*data.idata, i, j));
      // Every value is followed by a comma except the very last, which closes the data with "),".
      st.out << (i + 1 < nrow || j + 1 < ncol ? "," : "),");
    }
    st.out << "\n";
  }
  st.out << ".Dim = c(" << i0(st, nrow) << "," << i0(st, ncol) << "), .Dimnames = list(";
  if (rownames && nrow > 0) {
    st.out << "c(";
    write_quoted_list(st, *rownames, "),\n");
  } else {
    st.out << "NULL,\n";
  }
  if (colnames && ncol > 0) {
    st.out << "c(";
    write_quoted_list(st, *colnames, ")))\n");
  } else {
    st.out << "NULL))\n";
  }
}

// A data frame is a list of columns; the columns come through wrt_r_df_col, and the one marked
// last closes the frame.
void wrt_r_begin_df(KelvoState& st, std::string_view name) {
  require_open(st, "wrt_r_begin_df");
  require_not_in_df(st, "wrt_r_begin_df", name);
  reg_rnames(st, name);
  raise_level(st, KelvoGroup::kDataFrame);
  // The frame's row count is set by its first column.
  st.DF_NROW = 0;
  st.out << "\n";
  // The comma is written always, as the frame is meant to follow another
  // object; as the first object of its list it gets none (a leading comma
  // would leave the list unreadable), and the next object then needs one.
  if (st.FIRST_ITEM)
    st.FIRST_ITEM = false;
  else
    st.out << ",";
  if (!name.empty()) st.out << r_name_token(name) << "=";
  // No "(" yet: the first column writes it.
  st.out << "structure(list\n";
}

void wrt_r_df_col(KelvoState& st, std::string_view name, const RColumn& column) {
  require_open(st, "wrt_r_df_col");
  const std::string_view col_name = trim_right(name);
  // Each column needs a name, as the frame's .Names and R's column access depend on it.
  if (col_name.empty()) stop(st, "ERROR: Name must be specified in wrt_r_df_col.");
  if (current_group(st) != KelvoGroup::kDataFrame || st.LEVEL <= 1)
    stop(st,
         " Error: wrt_r_df_col called outside a data frame for column " + std::string(col_name));
  reg_rnames(st, name);
  const VectorData values = select_data(column.rdata, column.idata, column.cdata);
  if (values.kind == VectorData::Kind::kNone) stop(st, " Error: no data supplied to wrt_r_df_col.");
  const size_t n = values.size;
  if (column.isna && column.isna->size() != n) {
    st.console.write_line(
        " Error: Size of missing-values array does not match size of data array in "
        "wrt_r_df_col.");
    stop(st, " Sizes are " + i0(static_cast<int64_t>(column.isna->size())) + " and " +
                 i0(static_cast<int64_t>(n)));
  }
  // reg_rnames cleared this level's names at the first column, so a count of 1 means this is the
  // first column.
  const bool first = st.NNAMES[st.LEVEL - 1] == 1;
  if (first) {
    st.DF_NROW = static_cast<int>(n);
  } else if (static_cast<int>(n) != st.DF_NROW) {
    st.console.write_line(" Error: Column lengths do not match in wrt_r_df_col.");
    stop(st, " Lengths of column 1 is " + i0(st.DF_NROW) + " and current length is " +
                 i0(static_cast<int64_t>(n)));
  }
  // Row names or bounds count only on the last column, which writes the frame's row.names.
  if (column.last) {
    if (column.rownames && column.rownames->size() < n)
      stop(st, " Error: " + i0(static_cast<int64_t>(column.rownames->size())) + " row names for " +
                   i0(static_cast<int64_t>(n)) + " rows in wrt_r_df_col.");
    // Bounds a:b must span exactly n rows: 3:7 fits 5 rows.
    if (!column.rownames && column.rowbounds &&
        static_cast<int64_t>((*column.rowbounds)[1]) - (*column.rowbounds)[0] + 1 !=
            static_cast<int64_t>(n))
      stop(st, " Error: Row bounds " + i0((*column.rowbounds)[0]) + ":" +
                   i0((*column.rowbounds)[1]) + " do not match " + i0(static_cast<int64_t>(n)) +
                   " rows in wrt_r_df_col.");
  }

  st.out << (first ? "(" : ",") << r_name_token(col_name) << "=c(";
  if (n == 0) st.out << empty_vector(values.kind);
  for (size_t k = 0; k < n; ++k) {
    // A line break goes in before every tenth value of the column.
    if ((k + 1) % 10 == 0) st.out << "\n";
    write_value(st, values, k, column.isna && (*column.isna)[k]);
    if (k + 1 < n) st.out << ",";
  }
  st.out << ")\n";

  // Columns before the last leave the frame open for more.
  if (!column.last) return;
  st.out << "),\n.Names = c(";
  write_name_list(st);
  st.out << "),\nrow.names=";
  // Row names take precedence over row bounds; with neither, the row names are written as c(NA,
  // n).
  if (column.rownames) {
    if (n == 0) {
      st.out << "character(0),\n";
    } else {
      st.out << "c(";
      for (size_t k = 0; k < n; ++k) {
        if (k > 0) st.out << ",";
        st.out << r_string_literal(trim_right((*column.rownames)[k]));
      }
      st.out << "),\n";
    }
  } else if (column.rowbounds) {
    if (n == 0)
      st.out << "integer(0), ";
    else
      st.out << i0(st, (*column.rowbounds)[0]) << ":" << i0(st, (*column.rowbounds)[1]) << ", ";
  } else {
    st.out << "c(NA," << i0(st, static_cast<int64_t>(n)) << "), ";
  }
  // The class attribute is what makes R read the list as a data frame.
  st.out << "class=\"data.frame\")\n";
  --st.LEVEL;
}

void wrt_r_close(KelvoState& st) {
  require_open(st, "wrt_r_close");
  // Every group opened by a begin must have been closed, or the R text would not parse.
  if (st.LEVEL != 1)
    stop(st, " Error: wrt_r_close called with " + i0(st.LEVEL - 1) + " group(s) still open.");
  st.out << "),\n\n .Names = c(";
  write_name_list(st);
  st.out << "))\n";
  st.out.flush();
  // The stream state is read after the flush, so a failed write of buffered text is caught too.
  const bool ok = static_cast<bool>(st.out);
  st.is_open = false;
  st.LEVEL = 0;
  st.PREV_LEVEL = 0;
  st.NAMES.clear();
  st.NAMES.shrink_to_fit();
  st.NNAMES.clear();
  st.NNAMES.shrink_to_fit();
  st.group_kind.clear();
  st.group_members.clear();
  // The state is cleared before this stop, so the writer is left closed either way.
  if (!ok) fatal_stop(st.console, " Error: Writing the R file " + st.filename + " failed.");
}

}  // namespace dorek

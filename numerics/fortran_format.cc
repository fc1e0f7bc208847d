/*
 * Parses a Fortran-style list of edit descriptors once into a tree of items, then walks that tree
 * to write values into text records or to read typed fields out of them. The constructor parses
 * the format and records the index of the last top-level group as the reversion point. Writer and
 * Reader each run the item list; when values or fields remain after the list ends, they start a
 * new record and resume at that point. Writer tracks the current line's start and column, so tabs
 * can move back over text already written, while Reader tracks the record index and column. Reals
 * are converted with snprintf and laid out in fixed, exponent or general form, and asterisks fill
 * any field too narrow for its value.
 */
#include "numerics/fortran_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "base/text.h"

namespace dorek {
namespace {

enum class Op : uint8_t {
  // Data items, in the order is_data() relies on.
  kInteger,     // iW, iW.M, i0
  kFixed,       // fW.D, f0.D
  kExponent,    // eW.D, eW.DeE
  kDExponent,   // dW.D
  kScientific,  // esW.D, esW.DeE
  kGeneral,     // gW.D, gW.DeE
  kLogical,     // lW
  kText,        // aW, a
  // Control items.
  kSkip,       // nX
  kTab,        // tN
  kTabLeft,    // tlN
  kTabRight,   // trN
  kSlash,      // /
  kColon,      // :
  kLiteral,    // 'text' or "text"
  kSignPlus,   // sp
  kSignNone,   // ss, s
  kBlankNull,  // bn
  kBlankZero,  // bz
  kGroup,      // n(...)
};

// Every data op must come before kText in the enum; a data op added after it would be treated as a
// control item.
bool is_data(Op op) { return op <= Op::kText; }

// One parsed descriptor. Fields that its op does not use keep -1, and a group keeps its children
// in items and its count in repeat.
struct Item {
  Op op;
  int repeat = 1;  // data items, groups and "/"
  int w = -1;      // width, count of nX, column of tN; -1: a without width
  int d = -1;      // decimals
  int e = -1;      // exponent digits; -1: none given
  int m = -1;      // minimum digits of iW.M; -1: none given
  std::string literal;
  std::vector<Item> items;  // kGroup
};

// Every parse error names the format as the caller gave it, blanks included, together with the
// reason.
[[noreturn]] void bad_format(std::string_view format, std::string_view why) {
  throw std::invalid_argument("bad format \"" + std::string(format) + "\": " + std::string(why));
}

// Recursive-descent parser over the format with its blanks outside
// literals removed.
class Parser {
 public:
  // Drops blanks and tabs outside quoted literals, so "f 10 . 3" parses as f10.3 while blanks
  // inside 'text' remain. A doubled quote closes and reopens the literal, so both of its
  // characters are kept, as the literal parser expects.
  explicit Parser(std::string_view format) : format_(format) {
    char quote = 0;
    for (char c : format) {
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == ' ' || c == '\t') {
        continue;
      }
      s_.push_back(c);
    }
  }

  // The whole format must sit inside one outer pair of parentheses; the items come back without
  // that outer group, and "()" gives an empty list.
  std::vector<Item> parse() {
    if (!eat('(')) fail("it must begin with \"(\"");
    std::vector<Item> items = parse_list();
    if (!eat(')')) fail("unbalanced parentheses");
    if (i_ != s_.size()) fail("text after the closing parenthesis");
    return items;
  }

 private:
  [[noreturn]] void fail(std::string_view why) const { bad_format(format_, why); }

  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[i_]; }
  char lower() const {
    char c = peek();
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i_;
    return true;
  }
  bool eat_letter(char c) {
    if (lower() != c) return false;
    ++i_;
    return true;
  }
  bool at_digit() const { return peek() >= '0' && peek() <= '9'; }
  // The cap of 1000000 keeps the value within int. A position without a digit fails here, which
  // makes widths, counts and columns mandatory wherever this is called.
  int number() {
    if (!at_digit()) fail("a number is missing");
    long v = 0;
    while (at_digit()) {
      v = v * 10 + (s_[i_++] - '0');
      if (v > 1000000) fail("a number is too large");
    }
    return static_cast<int>(v);
  }

  // Commas are optional separators, and any number of them (leading, doubled or trailing) are
  // skipped. The closing ")" is left for the caller to check.
  std::vector<Item> parse_list() {
    std::vector<Item> items;
    while (true) {
      while (eat(',')) {
      }
      if (at_end() || peek() == ')') return items;
      items.push_back(parse_item());
    }
  }

  Item parse_item() {
    Item item{};
    // A leading number is either the count of nX or the repeat count of the following group, slash
    // or data item: "3f8.2" gives one kFixed item with repeat 3, and "2x" gives a kSkip with w 2.
    if (at_digit()) {
      int r = number();
      if (eat_letter('x')) {
        if (r == 0) fail("0x");
        item.op = Op::kSkip;
        item.w = r;
        return item;
      }
      if (r == 0) fail("a repeat count of 0");
      // P and H after a count get their own messages instead of reaching "unknown item".
      if (lower() == 'p') fail("the P scale factor is not supported");
      if (lower() == 'h') fail("Hollerith items are not supported");
      item = parse_repeatable();
      item.repeat = r;
      return item;
    }
    char c = peek();
    // The quote that opened the literal also closes it, and a doubled one inside stands for a
    // single quote: 'it''s' gives it's.
    if (c == '\'' || c == '"') {
      ++i_;
      item.op = Op::kLiteral;
      while (true) {
        if (at_end()) fail("unterminated literal");
        char ch = s_[i_++];
        if (ch == c) {
          if (peek() != c) break;
          ++i_;  // a doubled quote stands for one
        }
        item.literal.push_back(ch);
      }
      return item;
    }
    if (eat(':')) {
      item.op = Op::kColon;
      return item;
    }
    if (eat_letter('x')) {  // a lone x is 1x
      item.op = Op::kSkip;
      item.w = 1;
      return item;
    }
    // tl and tr are tested before a plain t, and the column or count that follows must be present
    // and nonzero.
    if (eat_letter('t')) {
      item.op = eat_letter('l') ? Op::kTabLeft : eat_letter('r') ? Op::kTabRight : Op::kTab;
      item.w = number();
      if (item.w == 0) fail("a tab of 0");
      return item;
    }
    // An s followed by e is left for the es data item. Otherwise sp sets the plus sign, and ss or
    // a lone s clears it; the | 0x20 lowercases the next letter.
    if (lower() == 's' && (i_ + 1 >= s_.size() || (s_[i_ + 1] | 0x20) != 'e')) {
      ++i_;
      item.op = eat_letter('p') ? Op::kSignPlus : Op::kSignNone;
      if (item.op == Op::kSignNone) eat_letter('s');
      return item;
    }
    // Only bn and bz are accepted here; any other letter after b fails.
    if (lower() == 'b') {
      ++i_;
      if (eat_letter('n')) {
        item.op = Op::kBlankNull;
      } else if (eat_letter('z')) {
        item.op = Op::kBlankZero;
      } else {
        fail("b, o and z items are not supported");
      }
      return item;
    }
    return parse_repeatable();
  }

  // A group, a "/" or a data item, after its repeat count.
  Item parse_repeatable() {
    Item item{};
    if (eat('(')) {
      item.op = Op::kGroup;
      item.items = parse_list();
      if (!eat(')')) fail("unbalanced parentheses");
      return item;
    }
    if (eat('/')) {
      item.op = Op::kSlash;
      return item;
    }
    // The letter is consumed before the switch, so an unknown one fails at that letter.
    char c = lower();
    ++i_;
    switch (c) {
      case 'i':
        item.op = Op::kInteger;
        item.w = number();
        if (eat('.')) item.m = number();
        return item;
      case 'f':
        item.op = Op::kFixed;
        item.w = number();
        if (!eat('.')) fail("fW.D needs its decimals");
        item.d = number();
        return item;
      case 'e':
        // en is rejected, and es is told apart from e by the s that follows.
        if (eat_letter('n')) fail("en items are not supported");
        item.op = eat_letter('s') ? Op::kScientific : Op::kExponent;
        break;
      case 'd':
        item.op = Op::kDExponent;
        break;
      case 'g':
        item.op = Op::kGeneral;
        break;
      case 'l':
        item.op = Op::kLogical;
        item.w = number();
        if (item.w == 0) fail("l0");
        return item;
      case 'a':
        item.op = Op::kText;
        if (at_digit()) {
          item.w = number();
          if (item.w == 0) fail("a0");
        }
        return item;
      default:
        fail("unknown item");
    }
    // e, es, d, g: W.D with an optional exponent width.
    item.w = number();
    // Only i0 and f0.D may have a width of zero; e, es, d and g need a positive width and their
    // decimals.
    if (item.w == 0) fail("a width of 0 is supported only for i and f");
    if (!eat('.')) fail("the item needs its decimals");
    item.d = number();
    // The exponent width is taken only from an e followed by a digit, and never for d. Thus
    // "e12.4e3" gives e = 3, while in "e10.3es12.4" the es is left to start the next item.
    if (item.op != Op::kDExponent && lower() == 'e' && i_ + 1 < s_.size() && s_[i_ + 1] >= '0' &&
        s_[i_ + 1] <= '9') {
      ++i_;
      item.e = number();
    }
    return item;
  }

  // format_ keeps the original text for error messages; s_ is the copy with blanks removed, which
  // i_ indexes.
  std::string_view format_;
  std::string s_;
  size_t i_ = 0;
};

// ---------------------------------------------------------------------------
// Number conversion. printf converts the exact binary value and rounds it to
// the digits asked for, ties to even, as gfortran does (it calls the same
// conversion).

class Printed {
 public:
  // fixed: "%.*f" (no "." when prec is 0); otherwise "%.*e".
  Printed(bool fixed, int prec, double x) {
    // snprintf returns the length it needs. A longer result, such as "%.2f" of 1e300 with its 301
    // integer digits, is produced again into a heap buffer of that length plus the terminator.
    n_ = fixed ? std::snprintf(stack_, sizeof stack_, "%.*f", prec, x)
               : std::snprintf(stack_, sizeof stack_, "%.*e", prec, x);
    if (n_ < static_cast<int>(sizeof stack_)) {
      p_ = stack_;
      return;
    }
    heap_.resize(static_cast<size_t>(n_) + 1);
    if (fixed) {
      std::snprintf(heap_.data(), heap_.size(), "%.*f", prec, x);
    } else {
      std::snprintf(heap_.data(), heap_.size(), "%.*e", prec, x);
    }
    p_ = heap_.data();
  }
  // n_ excludes the terminator, and p_ points at whichever buffer holds the text.
  std::string_view view() const { return {p_, static_cast<size_t>(n_)}; }

 private:
  char stack_[128];
  std::string heap_;
  const char* p_ = nullptr;
  int n_ = 0;
};

void stars(std::string& f, int w) { f.append(static_cast<size_t>(w), '*'); }

// Inf and NaN in a field of width w (0: as narrow as possible).
void write_infnan(std::string& f, bool nan, bool negative, int w, bool plus) {
  // A width of zero picks the narrowest field: 3 for NaN or for an unsigned Inf, 4 for a signed
  // Inf. Fields narrower than 3, and a 3-wide field for a negative Inf, are starred. A plus sign
  // that does not fit is dropped.
  bool signed_ = negative || plus;
  int nb = w;
  if (nb == 0) nb = (!nan && signed_) ? 4 : 3;
  if (nb < 3 || (!nan && negative && nb == 3)) {
    stars(f, nb);
    return;
  }
  size_t start = f.size();
  f.append(static_cast<size_t>(nb), ' ');
  char* p = f.data() + start;
  if (nan) {
    std::memcpy(p + nb - 3, "NaN", 3);
    return;
  }
  // "Infinity" is written only when there is room for it and its sign: more than 8 columns when
  // signed, more than 7 otherwise.
  int mark = signed_ ? 8 : 7;
  if (nb > mark) {
    std::memcpy(p + nb - 8, "Infinity", 8);
  } else {
    std::memcpy(p + nb - 3, "Inf", 3);
  }
  if (signed_) {
    char s = negative ? '-' : '+';
    // The sign goes just before the word: in widths 4 to 8 before "Inf", above 8 before
    // "Infinity". For example, w = 10 with sp gives " +Infinity".
    if (nb < 9 && nb > 3) {
      p[nb - 4] = s;
    } else if (nb > 8) {
      p[nb - 9] = s;
    }
  }
}

// fW.D of a finite x.
void write_fixed(std::string& f, double x, int w, int d, bool plus) {
  // signbit makes -0.0, and negatives that round to zero, print with a minus sign.
  bool negative = std::signbit(x);
  double a = std::fabs(x);
  bool sign = negative || plus;
  Printed p(true, d, a);
  std::string_view s = p.view();
  size_t dot = s.find('.');
  std::string_view before = s.substr(0, dot);
  std::string_view after = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  // A lone leading zero is dropped and comes back only if a blank remains for it.
  if (before == "0") before = {};  // the leading zero is written only where room is left
  // zero holds when all printed digits are 0, for example 0.001 under f5.2.
  bool zero = before.empty() && after.find_first_not_of('0') == std::string_view::npos;
  long nbefore = static_cast<long>(before.size());
  long width = w;
  // f0.D uses the smallest width that fits: the digits before the point, the point, d decimals and
  // any sign. A zero with d = 0 gets room for "0.".
  if (width == 0) {
    if (zero) {
      width = d + (sign ? 2 : 1) + (d == 0 ? 1 : 0);
    } else {
      width = nbefore + d + (sign ? 2 : 1);
      if (width == 1) width = 2;
    }
  }
  // Blanks are what remains of the width after the digits, point and sign. When nothing precedes
  // the point, one blank becomes the leading 0: 0.5 under f5.2 gives 2 blanks, then " 0.50".
  long nblanks = width - (nbefore + d + 1) - (sign ? 1 : 0);
  bool lead_zero = nbefore == 0 && nblanks > 0;
  if (lead_zero) --nblanks;
  // The field is starred when it is too narrow, or when only a point, or a sign and a point, would
  // fit.
  if (nblanks < 0 || width == 1 || (width == 2 && sign)) {
    stars(f, static_cast<int>(width));
    return;
  }
  f.append(static_cast<size_t>(nblanks), ' ');
  if (sign) f.push_back(negative ? '-' : '+');
  if (lead_zero) f.push_back('0');
  f.append(before);
  f.push_back('.');
  f.append(after);
}

// eW.D[eE], dW.D and esW.D[eE] of a finite x. For e and d, d >= 1.
void write_exponent(std::string& f, double x, Op op, int w, int d, int ew, bool plus) {
  bool negative = std::signbit(x);
  double a = std::fabs(x);
  bool sign = negative || plus;
  bool sci = op == Op::kScientific;
  // e and d write 0.DDD with d significant digits, and es writes D.DDD with d + 1. "%.*e" with one
  // decimal fewer than the significant digits rounds to exactly that many; for example, 1234.56
  // under e12.4 prints "1.235e+03".
  int significant = sci ? d + 1 : d;
  Printed p(false, significant - 1, a);
  std::string_view s = p.view();  // "D.DDDe+XX", or "De+XX" for one digit
  size_t epos = s.find('e');
  // more holds the digits after "D.". It is empty when only one significant digit is asked for,
  // since %e then writes no point.
  std::string_view more = epos > 2 ? s.substr(2, epos - 2) : std::string_view();  // after "D."
  int e = 0;
  // The printed exponent is shifted by one for the 0.DDD form, except for zero, which keeps
  // exponent 0 and writes 0.000E+00.
  if (a != 0) {
    e = std::atoi(s.data() + epos + 1);
    if (!sci) ++e;  // 0.DDD form
  }
  int ae = e < 0 ? -e : e;
  int edigits_needed = ae >= 100 ? 3 : ae >= 10 ? 2 : 1;
  int edigits;  // the exponent field: letter (if any), sign and digits
  bool letter = true;
  // Without an exponent width the field is 4 characters, "E+dd". A three-digit exponent drops the
  // letter and writes "+ddd". An explicit width that the exponent's digits exceed stars the whole
  // field.
  if (ew < 0) {
    if (ae > 999) {
      edigits = -1;
    } else {
      edigits = 4;
      if (ae > 99) letter = false;  // "+100": the letter gives way to the third digit
    }
  } else if (ew == 0) {
    edigits = edigits_needed + 2;
  } else {
    edigits = edigits_needed > ew ? -1 : ew + 2;
  }
  if (edigits < 0) {
    stars(f, w);
    return;
  }
  int nbefore = sci ? 1 : 0;
  // The width holds the sign, the optional leading 0 (e and d form only), the point, d digits and
  // the exponent field. For 1234.56 under e12.4 that leaves 3 blanks, one of which becomes the 0:
  // "  0.1235E+04".
  long nblanks = static_cast<long>(w) - (nbefore + d + edigits + 1) - (sign ? 1 : 0);
  bool lead_zero = nbefore == 0 && nblanks > 0;
  if (lead_zero) --nblanks;
  if (nblanks < 0 || w == 1 || (w == 2 && sign)) {
    stars(f, w);
    return;
  }
  f.append(static_cast<size_t>(nblanks), ' ');
  if (sign) f.push_back(negative ? '-' : '+');
  if (lead_zero) f.push_back('0');
  if (sci) {
    f.push_back(s[0]);
    f.push_back('.');
    f.append(more);
  } else {
    f.push_back('.');
    f.push_back(s[0]);
    f.append(more);
  }
  if (letter) f.push_back(op == Op::kDExponent ? 'D' : 'E');
  // ndig is the number of exponent digits after its sign, padded with zeros: exponent 4 in a
  // four-character field gives "E+04".
  int ndig = edigits - 1 - (letter ? 1 : 0);
  f.push_back(e < 0 ? '-' : '+');
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", ae);
  if (ndig > n) f.append(static_cast<size_t>(ndig - n), '0');
  f.append(buf, static_cast<size_t>(n));
}

// 10^d computed as gfortran computes it, in the value's own precision.
template <class T>
T power_of_ten(int d) {
  // Built by repeated multiplication in T. A negative d takes the double reciprocal of 10^|d| and
  // narrows it to T, so the bounds below carry T's own rounding.
  T r = 1;
  for (int i = 0; i < (d >= 0 ? d : -d); ++i) r *= 10;
  return d >= 0 ? r : static_cast<T>(1.0 / r);
}

// gW.D[eE] of a finite x held in precision T (float for a REAL(4)). The
// choice between the fixed and the exponent form follows gfortran to the
// bit: its magnitude bounds 10^k (1 - 0.5/10^d) are computed in T, and a
// value equal to a bound goes to the upper class, so that for example
// 9.95 (binary 9.9499...) in g10.2 is "   10.    ", not "   9.9    ".
template <class T>
void write_general(std::string& f, T x, int w, int d, int ew, bool plus) {
  T m = std::signbit(x) ? -x : x;
  const T r = static_cast<T>(0.5);
  T exp_d = power_of_ten<T>(d);
  // r_sc = 1 - 0.5 / 10^d: a magnitude at or above 10^k r_sc rounds up to 10^k at d significant
  // digits.
  T r_sc = static_cast<T>(1 - r / exp_d);
  T lower = static_cast<T>(0.1 * r_sc);
  // The exponent form is used below 0.1 r_sc, or where rounding to d digits would reach 10^d. For
  // g10.3, 0.05 and 999.5 both take it. Zero always goes to the fixed form.
  if (m > 0 && (m < lower || r >= static_cast<T>(exp_d - m))) {
    write_exponent(f, static_cast<double>(x), Op::kExponent, w, d, ew, plus);
    return;
  }
  // Binary search for the magnitude class mid: 10^(mid-2) r_sc <= m < 10^(mid-1) r_sc.
  int mid = 0, low = 0, high = d + 1, lbound = 0, ubound = d + 1;
  while (low <= high) {
    mid = (low + high) / 2;
    T bound = static_cast<T>(power_of_ten<T>(mid - 1) * r_sc);
    if (m < bound) {
      ubound = mid;
      if (ubound == lbound + 1) break;
      high = mid - 1;
    } else if (m > bound) {
      lbound = mid;
      if (ubound == lbound + 1) {
        ++mid;
        break;
      }
      low = mid + 1;
    } else {
      ++mid;
      break;
    }
  }
  // npad blanks take the place of the exponent field, 4 or ew + 2 of them, and at most w - 1 so
  // that one column stays for the number.
  int npad = ew <= 0 ? 4 : ew + 2;
  if (npad >= w) npad = w - 1;
  // Zero has no magnitude class and always gets d - 1 decimals.
  int decimals = m == 0 ? d - 1 : d + 1 - mid;
  if (decimals < 0) decimals = 0;
  size_t start = f.size();
  write_fixed(f, static_cast<double>(x), w - npad, decimals, plus);
  // If the fixed part does not fit, the whole field of w columns is starred, not just its first w
  // - npad.
  if (f[start] == '*') {
    f.resize(start);
    stars(f, w);
  } else {
    f.append(static_cast<size_t>(npad), ' ');
  }
}

// iW.M of v.
void write_integer(std::string& f, int64_t v, int w, int m, bool plus) {
  // Under iW.0 a zero is written as blanks, and i0.0 writes a single blank.
  if (v == 0 && m == 0) {  // iW.0 writes zero as blanks
    f.append(static_cast<size_t>(w == 0 ? 1 : w), ' ');
    return;
  }
  bool negative = v < 0;
  // Negating in uint64_t gives the magnitude of INT64_MIN without signed overflow.
  uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char buf[24];
  int nd = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(u));
  int nsign = (negative || plus) ? 1 : 0;
  // M pads the digits with zeros: -7 under i6.4 gives " -0007".
  int nzero = m > nd ? m - nd : 0;
  int width = w == 0 ? nsign + nzero + nd : w;
  int nblanks = width - (nsign + nzero + nd);
  if (nblanks < 0) {
    stars(f, width);
    return;
  }
  f.append(static_cast<size_t>(nblanks), ' ');
  if (nsign != 0) f.push_back(negative ? '-' : '+');
  f.append(static_cast<size_t>(nzero), '0');
  f.append(buf, static_cast<size_t>(nd));
}

// item_name and kind_name supply only the wording of the type-mismatch message that wrong_kind
// throws.
const char* item_name(Op op) {
  switch (op) {
    case Op::kInteger:
      return "i";
    case Op::kFixed:
      return "f";
    case Op::kExponent:
      return "e";
    case Op::kDExponent:
      return "d";
    case Op::kScientific:
      return "es";
    case Op::kGeneral:
      return "g";
    case Op::kLogical:
      return "l";
    case Op::kText:
      return "a";
    default:
      return "control";
  }
}

const char* kind_name(FortranValue::Kind kind) {
  switch (kind) {
    case FortranValue::Kind::kInteger:
      return "an integer";
    case FortranValue::Kind::kDouble:
      return "a double";
    case FortranValue::Kind::kFloat:
      return "a float";
    case FortranValue::Kind::kText:
      return "a text";
    case FortranValue::Kind::kLogical:
      return "a logical";
  }
  return "a value";
}

[[noreturn]] void wrong_kind(const Item& item, const FortranValue& v) {
  throw std::invalid_argument(std::string(kind_name(v.kind)) + " cannot be written with an " +
                              item_name(item.op) + " item");
}

}  // namespace

// Holds the parsed items and the reversion index, plus the source text for messages.
struct FortranFormat::Impl {
  std::string source;
  std::vector<Item> items;
  size_t reversion = 0;  // index in items where reversion restarts
};

namespace {

// One write: the output so far, the current line and column, the values.
class Writer {
 public:
  // Output continues on the last line of out: the line starts after the last newline, and the
  // column is that line's length, so write_to can add to a partly written line.
  Writer(std::string& out, std::span<const FortranValue> values) : out_(out), values_(values) {
    size_t nl = out_.rfind('\n');
    line_start_ = nl == std::string::npos ? 0 : nl + 1;
    pos_ = out_.size() - line_start_;
  }

  // Each pass runs from `from`. A pass that consumes no values throws, since repeating it would
  // never end. Otherwise a new record starts and the next pass runs from the reversion point, so
  // "(i3)" with values 1, 2, 3 writes "  1\n  2\n  3".
  void run(const FortranFormat::Impl& impl) {
    size_t from = 0;
    while (true) {
      size_t before = next_;
      if (!run_list(impl.items, from)) break;
      if (next_ == values_.size()) break;
      if (next_ == before) {
        throw std::invalid_argument("format \"" + impl.source +
                                    "\" has no data item for the values left");
      }
      new_record();  // reversion
      from = impl.reversion;
    }
    end_record();
  }

 private:
  // Returns false when the write ends (a data item or colon with no values
  // left).
  bool run_list(const std::vector<Item>& items, size_t from) {
    // Control items after the last value still run until the next data item or colon. Thus "(i3,'
    // end')" writes its literal, while "(i3,:,' end')" does not.
    for (size_t k = from; k < items.size(); ++k) {
      const Item& item = items[k];
      if (is_data(item.op)) {
        for (int r = 0; r < item.repeat; ++r) {
          if (next_ == values_.size()) return false;
          write_value(item, values_[next_++]);
        }
        continue;
      }
      switch (item.op) {
        case Op::kGroup:
          for (int r = 0; r < item.repeat; ++r) {
            if (!run_list(item.items, 0)) return false;
          }
          break;
        case Op::kColon:
          if (next_ == values_.size()) return false;
          break;
        case Op::kSlash:
          for (int r = 0; r < item.repeat; ++r) new_record();
          break;
        case Op::kLiteral:
          put(item.literal);
          break;
        // nX and trN only move the column; their blanks come from put or end_record.
        case Op::kSkip:
        case Op::kTabRight:
          pos_ += static_cast<size_t>(item.w);
          break;
        // tN counts columns from 1, while pos_ counts from 0.
        case Op::kTab:
          pos_ = static_cast<size_t>(item.w - 1);
          break;
        case Op::kTabLeft:
          // tlN stops at the start of the line.
          pos_ = pos_ >= static_cast<size_t>(item.w) ? pos_ - static_cast<size_t>(item.w) : 0;
          break;
        case Op::kSignPlus:
          plus_ = true;
          break;
        case Op::kSignNone:
          plus_ = false;
          break;
        default:  // bn, bz: input only
          break;
      }
    }
    return true;
  }

  void write_value(const Item& item, const FortranValue& v) {
    using Kind = FortranValue::Kind;
    // Text items take only text values. Without a width the whole text is written; with one,
    // shorter text is right-justified after blanks.
    if (item.op == Op::kText) {
      if (v.kind != Kind::kText) wrong_kind(item, v);
      std::string_view t = v.text;
      if (item.w < 0) {
        put(t);
      } else if (t.size() >= static_cast<size_t>(item.w)) {
        // Cut to its first W bytes, but never inside a UTF-8 character:
        // blanks take the place of a character that does not fit whole.
        field_.assign(utf8_prefix(t, static_cast<size_t>(item.w)));
        field_.resize(static_cast<size_t>(item.w), ' ');
        put(field_);
      } else {
        field_.assign(static_cast<size_t>(item.w) - t.size(), ' ');
        field_.append(t);
        put(field_);
      }
      return;
    }
    // field_ is a scratch buffer reused for every value of the write.
    field_.clear();
    switch (item.op) {
      case Op::kInteger:
        if (v.kind != Kind::kInteger) wrong_kind(item, v);
        write_integer(field_, v.integer, item.w, item.m, plus_);
        break;
      case Op::kLogical:
        if (v.kind != Kind::kLogical) wrong_kind(item, v);
        // lW is w - 1 blanks followed by T or F.
        field_.assign(static_cast<size_t>(item.w - 1), ' ');
        field_.push_back(v.logical ? 'T' : 'F');
        break;
      default:
        write_real(item, v);
        break;
    }
    put(field_);
  }

  void write_real(const Item& item, const FortranValue& v) {
    using Kind = FortranValue::Kind;
    // Every real item writes Inf and NaN the same way, before its own form is considered.
    if (v.kind != Kind::kDouble && v.kind != Kind::kFloat) wrong_kind(item, v);
    // A float converts to double exactly: the digits are its own.
    double x = v.kind == Kind::kFloat ? static_cast<double>(v.single) : v.real;
    if (!std::isfinite(x)) {
      write_infnan(field_, std::isnan(x), std::signbit(x), item.w, plus_);
      return;
    }
    switch (item.op) {
      case Op::kFixed:
        write_fixed(field_, x, item.w, item.d, plus_);
        break;
      case Op::kExponent:
      case Op::kDExponent:
      case Op::kScientific:
        // e and d with zero decimals parse but fail here, at the first real written; es.0 is
        // allowed.
        if (item.d == 0 && item.op != Op::kScientific) {
          throw std::invalid_argument("eW.0 and dW.0 cannot write a real");
        }
        write_exponent(field_, x, item.op, item.w, item.d, item.e, plus_);
        break;
      case Op::kGeneral:
        // g is dispatched on the value's own precision, so a float's bounds are computed in float.
        if (item.d == 0) throw std::invalid_argument("gW.0 cannot write a real");
        if (v.kind == Kind::kFloat) {
          write_general<float>(field_, v.single, item.w, item.d, item.e, plus_);
        } else {
          write_general<double>(field_, v.real, item.w, item.d, item.e, plus_);
        }
        break;
      default:
        break;
    }
  }

  // Writes text at the current column: appended at the end of the line,
  // after blanks up to the column, or over earlier text after a tab left.
  void put(std::string_view text) {
    // len is the current line's length. A column past it is reached by padding with blanks; a
    // column inside it, which only a tab left can produce, overwrites.
    size_t len = out_.size() - line_start_;
    if (pos_ >= len) {
      out_.append(pos_ - len, ' ');
      out_.append(text);
    } else {
      size_t over = std::min(text.size(), len - pos_);
      const size_t at = line_start_ + pos_;
      // Text written over part of a UTF-8 character leaves no piece of it:
      // the bytes of that character on either side become blanks.
      size_t lead = at;
      while (lead > line_start_ && utf8_continuation(out_[lead])) --lead;
      out_.replace(lead, at - lead, at - lead, ' ');
      out_.replace(at, over, text.substr(0, over));
      for (size_t i = at + over; i < out_.size() && utf8_continuation(out_[i]); ++i) out_[i] = ' ';
      out_.append(text.substr(over));
    }
    // The column advances by bytes, not characters.
    pos_ += text.size();
  }

  // nX and tN write their blanks also at the end of a record.
  void end_record() {
    // Pads the line out to the column, so a trailing nX or tN still leaves its blanks.
    size_t len = out_.size() - line_start_;
    if (pos_ > len) out_.append(pos_ - len, ' ');
  }

  void new_record() {
    end_record();
    out_.push_back('\n');
    line_start_ = out_.size();
    pos_ = 0;
  }

  std::string& out_;
  std::span<const FortranValue> values_;
  // next_ indexes the next value. pos_ is the column in bytes from line_start_. plus_ is set by sp
  // and ss and keeps its value across reversion within one write.
  size_t next_ = 0;
  size_t line_start_ = 0;
  size_t pos_ = 0;
  bool plus_ = false;
  std::string field_;
};

// ---------------------------------------------------------------------------
// Reading.

class RecordSource {
 public:
  // Lets one reader serve spans of std::string or std::string_view. It keeps the span's data
  // pointer and a function that views element i, so the records must outlive the read.
  template <class S>
  explicit RecordSource(std::span<const S> records)
      : data_(records.data()), size_(records.size()), get_([](const void* d, size_t i) {
          return std::string_view(static_cast<const S*>(d)[i]);
        }) {}
  size_t size() const { return size_; }
  std::string_view operator[](size_t i) const { return get_(data_, i); }

 private:
  const void* data_;
  size_t size_;
  std::string_view (*get_)(const void*, size_t);
};

// The second argument of FortranReadError is false for a field that cannot be read and true for
// end of file.
[[noreturn]] void bad_field(std::string_view field, const char* what) {
  throw FortranReadError("cannot read \"" + std::string(field) + "\" as " + what, false);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The field without its blanks, or with them read as zeros (bz).
void squeeze(std::string_view field, bool blank_zero, std::string& out) {
  out.clear();
  for (char c : field) {
    if (c != ' ') {
      out.push_back(c);
    } else if (blank_zero) {
      out.push_back('0');
    }
  }
}

int64_t read_integer(std::string_view field, bool blank_zero, std::string& s) {
  squeeze(field, blank_zero, s);
  // A field that is all blanks reads as 0, and a sign without digits fails.
  if (s.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    ++i;
  }
  if (i == s.size()) bad_field(field, "an integer");
  uint64_t u = 0;
  // The limit is 2^63 for a negative value, so INT64_MIN can be read. u * 10 + digit <= limit
  // holds exactly when u <= (limit - digit) / 10, which is tested before the multiplication.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) bad_field(field, "an integer");
    uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    if (u > (limit - digit) / 10) bad_field(field, "an integer of 64 bits");
    u = u * 10 + digit;
  }
  return negative ? static_cast<int64_t>(0 - u) : static_cast<int64_t>(u);
}

bool equals_lower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// A real field under fW.D (and e, es, d, g): [sign] digits [. digits]
// [exponent], blanks ignored; without a decimal point the last d digits are
// decimals.
void read_real(std::string_view field, int d, bool blank_zero, std::string& s, std::string& c,
               FortranField& out) {
  squeeze(field, blank_zero, s);
  out.real = 0;
  out.single = 0;
  // A blank field reads as 0 in both precisions.
  if (s.empty()) return;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    ++i;
  }
  std::string_view rest = std::string_view(s).substr(i);
  // inf, infinity and nan are recognized in any case, after an optional sign.
  if (equals_lower(rest, "inf") || equals_lower(rest, "infinity")) {
    out.real = negative ? -HUGE_VAL : HUGE_VAL;
    out.single = negative ? -HUGE_VALF : HUGE_VALF;
    return;
  }
  if (equals_lower(rest, "nan")) {
    out.real = std::numeric_limits<double>::quiet_NaN();
    out.single = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  // The decimal digits go to a C number "[-]DDDDe<exponent>" for strtod and
  // strtof, which round correctly.
  c.clear();
  if (negative) c.push_back('-');
  size_t ndigits = 0;
  long decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      c.push_back(s[i]);
      ++ndigits;
      if (point) ++decimals;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  long exponent = 0;
  // The exponent starts with e, d or q, or with a bare sign as in "1.5-3". Digits must follow the
  // optional sign.
  if (i < s.size()) {
    char e = s[i];
    if (e == 'e' || e == 'E' || e == 'd' || e == 'D' || e == 'q' || e == 'Q')
      ++i;
    else if (e != '+' && e != '-')
      bad_field(field, "a real");
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      eneg = s[i] == '-';
      ++i;
    }
    if (i == s.size()) bad_field(field, "a real");
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) bad_field(field, "a real");
      // The exponent stops growing past 100000, which keeps the long from overflowing and is
      // already enough to drive strtod to infinity or zero.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (eneg) exponent = -exponent;
  }
  // The exponent has been checked before this point, so "e5" without digits is still rejected.
  if (ndigits == 0) return;  // "." or a lone sign reads as 0, as gfortran reads it
  // Without a point the last d digits are decimals: "1234" under f6.2 becomes "1234e-2", that is
  // 12.34. With a point the explicit count is used and the exponent applies on top: "1.5e2" gives
  // "15e1".
  if (!point) decimals = d;
  c.push_back('e');
  c.append(std::to_string(exponent - decimals));
  // double and float are each rounded once from the decimal text, not the float from the double.
  out.real = std::strtod(c.c_str(), nullptr);
  out.single = std::strtof(c.c_str(), nullptr);
}

class Reader {
 public:
  Reader(RecordSource records, size_t count) : records_(records), count_(count) {}

  // An empty record list is end of file. The loop matches the writer's: a pass that reads nothing
  // throws, and each later pass moves to the next record and starts at the reversion point.
  FortranFormat::ReadResult run(const FortranFormat::Impl& impl) {
    if (records_.size() == 0) throw FortranReadError("end of file", true);
    line_ = records_[0];
    if (count_ != FortranFormat::kOnePass) result_.fields.reserve(count_);
    size_t from = 0;
    while (true) {
      size_t before = result_.fields.size();
      if (!run_list(impl.items, from)) break;
      if (count_ == FortranFormat::kOnePass || result_.fields.size() == count_) break;
      if (result_.fields.size() == before) {
        throw std::invalid_argument("format \"" + impl.source +
                                    "\" has no data item for the fields asked for");
      }
      next_record();  // reversion
      from = impl.reversion;
    }
    // records is the number of records used, counting the current one.
    result_.records = record_ + 1;
    return std::move(result_);
  }

 private:
  bool done() const { return result_.fields.size() == count_; }

  bool run_list(const std::vector<Item>& items, size_t from) {
    for (size_t k = from; k < items.size(); ++k) {
      const Item& item = items[k];
      if (is_data(item.op)) {
        for (int r = 0; r < item.repeat; ++r) {
          if (done()) return false;
          read_field(item);
        }
        continue;
      }
      switch (item.op) {
        case Op::kGroup:
          for (int r = 0; r < item.repeat; ++r) {
            if (!run_list(item.items, 0)) return false;
          }
          break;
        case Op::kColon:
          if (done()) return false;
          break;
        case Op::kSlash:
          for (int r = 0; r < item.repeat; ++r) next_record();
          break;
        case Op::kLiteral:
          throw std::invalid_argument("a literal cannot be read");
        case Op::kSkip:
        case Op::kTabRight:
          pos_ += static_cast<size_t>(item.w);
          break;
        case Op::kTab:
          pos_ = static_cast<size_t>(item.w - 1);
          break;
        case Op::kTabLeft:
          pos_ = pos_ >= static_cast<size_t>(item.w) ? pos_ - static_cast<size_t>(item.w) : 0;
          break;
        // bn and bz hold for the rest of this read, across records.
        case Op::kBlankNull:
          blank_zero_ = false;
          break;
        case Op::kBlankZero:
          blank_zero_ = true;
          break;
        default:  // sp, ss: output only
          break;
      }
    }
    return true;
  }

  // The next w characters of the record (fewer where the record ends).
  std::string_view take(size_t w) {
    // A field starting past the record's end is empty, and one that runs over the end is short. In
    // both cases the column advances by the full width, and a short numeric field reads as if
    // padded with blanks.
    std::string_view f;
    if (pos_ < line_.size()) f = line_.substr(pos_, w);
    pos_ += w;
    return f;
  }

  void read_field(const Item& item) {
    FortranField& f = result_.fields.emplace_back();
    switch (item.op) {
      case Op::kText:
        f.kind = FortranField::Kind::kText;
        if (item.w < 0) {
          // An a item without a width takes the rest of the record; the column moves to the end,
          // or stays where it is if already beyond.
          if (pos_ < line_.size()) f.text = line_.substr(pos_);
          pos_ = std::max(pos_, line_.size());
        } else {
          f.text = take(static_cast<size_t>(item.w));
          f.text.resize(static_cast<size_t>(item.w), ' ');
        }
        break;
      case Op::kInteger:
        f.kind = FortranField::Kind::kInteger;
        f.integer = read_integer(take(static_cast<size_t>(item.w)), blank_zero_, scratch_);
        break;
      case Op::kLogical: {
        f.kind = FortranField::Kind::kLogical;
        std::string_view t = take(static_cast<size_t>(item.w));
        size_t i = t.find_first_not_of(' ');
        // Only the first character that is not a blank or the optional point counts, so both
        // ".TRUE." and "F" can be read.
        if (i != std::string_view::npos && t[i] == '.') ++i;
        if (i >= t.size()) bad_field(t, "a logical");
        char c = t[i];
        if (c == 'T' || c == 't') {
          f.logical = true;
        } else if (c != 'F' && c != 'f') {
          bad_field(t, "a logical");
        }
        break;
      }
      default:
        f.kind = FortranField::Kind::kReal;
        // e, es, d and g read exactly like fW.D with their own d; only f0.D cannot read.
        if (item.op == Op::kFixed && item.w == 0) throw std::invalid_argument("f0.D cannot read");
        read_real(take(static_cast<size_t>(item.w)), item.d, blank_zero_, scratch_, number_, f);
        break;
    }
  }

  // Moving past the last record throws end of file, whether the move comes from a slash or from
  // reversion.
  void next_record() {
    ++record_;
    if (record_ >= records_.size()) throw FortranReadError("end of file", true);
    line_ = records_[record_];
    pos_ = 0;
  }

  RecordSource records_;
  size_t count_;
  size_t record_ = 0;
  std::string_view line_;
  size_t pos_ = 0;
  bool blank_zero_ = false;
  std::string scratch_;  // the field squeezed
  std::string number_;   // the field as a C number
  FortranFormat::ReadResult result_;
};

}  // namespace

// Parse errors throw std::invalid_argument here. Without any group, the reversion point stays 0
// and reversion restarts the whole list.
FortranFormat::FortranFormat(std::string_view format) : impl_(std::make_unique<Impl>()) {
  impl_->source = format;
  impl_->items = Parser(format).parse();
  for (size_t k = 0; k < impl_->items.size(); ++k) {
    if (impl_->items[k].op == Op::kGroup) impl_->reversion = k;
  }
}

// Defined here, where Impl is complete, as std::unique_ptr needs for its deleter.
FortranFormat::~FortranFormat() = default;
FortranFormat::FortranFormat(FortranFormat&&) noexcept = default;
FortranFormat& FortranFormat::operator=(FortranFormat&&) noexcept = default;

std::string FortranFormat::write(std::span<const FortranValue> values) const {
  std::string out;
  write_to(out, values);
  return out;
}

// Appends to out, continuing its last partial line rather than starting a new one.
void FortranFormat::write_to(std::string& out, std::span<const FortranValue> values) const {
  Writer(out, values).run(*impl_);
}

FortranFormat::ReadResult FortranFormat::read(std::span<const std::string_view> records,
                                              size_t count) const {
  return Reader(RecordSource(records), count).run(*impl_);
}

FortranFormat::ReadResult FortranFormat::read(std::span<const std::string> records,
                                              size_t count) const {
  return Reader(RecordSource(records), count).run(*impl_);
}

// Reads a single record; reading past it, by slash or reversion, throws end of file.
FortranFormat::ReadResult FortranFormat::read(std::string_view record, size_t count) const {
  return read(std::span<const std::string_view>(&record, 1), count);
}

namespace fortran_detail {

namespace {
[[noreturn]] void wrong_field(const char* want) {
  throw std::invalid_argument(std::string("the data item does not read ") + want);
}
}  // namespace

// Each store checks the field's kind and throws std::invalid_argument on a mismatch. A float
// receives the separately rounded single, and a double the real.
void store(const FortranField& field, std::string& out) {
  if (field.kind != FortranField::Kind::kText) wrong_field("a text");
  out = field.text;
}
void store(const FortranField& field, bool& out) {
  if (field.kind != FortranField::Kind::kLogical) wrong_field("a logical");
  out = field.logical;
}
void store(const FortranField& field, double& out) {
  if (field.kind != FortranField::Kind::kReal) wrong_field("a real");
  out = field.real;
}
void store(const FortranField& field, float& out) {
  if (field.kind != FortranField::Kind::kReal) wrong_field("a real");
  out = field.single;
}
void store_integer(const FortranField& field, int64_t& out) {
  if (field.kind != FortranField::Kind::kInteger) wrong_field("an integer");
  out = field.integer;
}

}  // namespace fortran_detail
}  // namespace dorek

#include "numerics/fortran_format.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/outside_programs.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using Kind = FortranValue::Kind;

// ---------------------------------------------------------------------------
// Cases: a format and its values, written by the formatter and by a Fortran
// program compiled with gfortran.

// One value of a case: plain data, so that the tables below are constant
// data rather than code that builds them (which compiles for minutes).
struct Val {
  Kind kind = Kind::kInteger;
  int64_t i = 0;
  double d = 0;
  float f = 0;
  const char* s = "";
  bool b = false;
};

constexpr Val I(int64_t v) { return {Kind::kInteger, v, 0, 0, "", false}; }
constexpr Val D(double v) { return {Kind::kDouble, 0, v, 0, "", false}; }
constexpr Val F(float v) { return {Kind::kFloat, 0, 0, v, "", false}; }
constexpr Val S(const char* v) { return {Kind::kText, 0, 0, 0, v, false}; }
constexpr Val L(bool v) { return {Kind::kLogical, 0, 0, 0, "", v}; }

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A case as a table row: a format, its values and, where the formatter
// differs from gfortran on purpose, the text expected.
struct Row {
  const char* format;
  std::initializer_list<Val> values;
  const char* expected = nullptr;
};

struct Case {
  Case(std::string f, std::vector<Val> v, std::optional<std::string> e = std::nullopt)
      : format(std::move(f)), values(std::move(v)), expected(std::move(e)) {}
  explicit Case(const Row& r) : format(r.format), values(r.values) {
    if (r.expected != nullptr) expected = r.expected;
  }
  std::string format;
  std::vector<Val> values;
  // Set where the formatter differs from gfortran on purpose (nX and tN
  // write blanks at the end of a record): the text expected. gfortran's
  // text must then equal it without trailing blanks on each line.
  std::optional<std::string> expected;
};

std::vector<FortranValue> to_values(const std::vector<Val>& vals) {
  std::vector<FortranValue> out;
  for (const Val& v : vals) {
    FortranValue f{};
    f.kind = v.kind;
    f.integer = v.i;
    f.real = v.d;
    f.single = v.f;
    f.text = v.s;
    f.logical = v.b;
    out.push_back(f);
  }
  return out;
}

std::string written(const Case& c) { return FortranFormat(c.format).write(to_values(c.values)); }

// ---------------------------------------------------------------------------
// The Fortran side.

std::string fortran_int64(int64_t v) {
  if (v == std::numeric_limits<int64_t>::min()) return "(-huge(1_8)-1_8)";
  return std::to_string(v) + "_8";
}

std::string fortran_quoted(std::string_view text, char quote) {
  std::string out(1, quote);
  for (char c : text) {
    out.push_back(c);
    if (c == quote) out.push_back(c);
  }
  out.push_back(quote);
  return out;
}

// Reals go over by their bits, so that gfortran sees exactly the same value
// (negative zero, NaN and subnormals included).
std::string fortran_expression(const Val& v) {
  switch (v.kind) {
    case Kind::kInteger:
      return fortran_int64(v.i);
    case Kind::kDouble:
      return "transfer(" + fortran_int64(std::bit_cast<int64_t>(v.d)) + ", 1.0_8)";
    case Kind::kFloat: {
      int32_t bits = std::bit_cast<int32_t>(v.f);
      std::string b =
          bits == std::numeric_limits<int32_t>::min() ? "(-huge(1)-1)" : std::to_string(bits);
      return "transfer(" + b + ", 1.0_4)";
    }
    case Kind::kText:
      return fortran_quoted(v.s, '\'');
    case Kind::kLogical:
      return v.b ? ".true." : ".false.";
  }
  return "";
}

// Writes every case with gfortran: a program with one WRITE statement per
// case, each after a marker line. Returns the text of each case, lines
// joined by "\n" as FortranFormat::write joins them.
std::vector<std::string> gfortran_output(const std::string& gfortran,
                                         const std::vector<Case>& cases, const std::string& name) {
  fs::path dir = fs::path(DOREK_BINARY_DIR) / "fortran_format_test" /
                 (name + "_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream src(dir / "cases.f90");
  src << "program cases\n  implicit none\n";
  for (size_t k = 0; k < cases.size(); ++k) {
    src << "  write(*,'(a,i0)') '@@case ', " << k << "\n";
    src << "  write(*," << fortran_quoted(cases[k].format, '"') << ")";
    for (size_t j = 0; j < cases[k].values.size(); ++j) {
      src << (j == 0 ? " " : ", ") << fortran_expression(cases[k].values[j]);
    }
    src << "\n";
  }
  src << "  write(*,'(a)') '@@end'\nend program cases\n";
  src.close();
  std::string compile = gfortran + " -ffree-line-length-none -o " + (dir / "cases").string() + " " +
                        (dir / "cases.f90").string() + " > " + (dir / "compile.log").string() +
                        " 2>&1";
  if (std::system(compile.c_str()) != 0) {
    ADD_FAILURE() << "gfortran failed:\n" << testing::read_file(dir / "compile.log");
    return {};
  }
  std::string run = (dir / "cases").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  int status = std::system(run.c_str());
  std::string out = testing::read_file(dir / "out.txt");
  if (status != 0) {
    ADD_FAILURE() << "the gfortran program failed:\n"
                  << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
    return {};
  }
  std::vector<std::string> texts;
  std::stringstream lines(out);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (line.rfind("@@case ", 0) == 0 || line == "@@end") {
      texts.emplace_back();
      first = true;
      continue;
    }
    if (texts.empty()) continue;
    if (!first) texts.back().push_back('\n');
    texts.back().append(line);
    first = false;
  }
  if (texts.size() != cases.size() + 1) {
    ADD_FAILURE() << "gfortran wrote " << texts.size() << " sections for " << cases.size()
                  << " cases";
    return {};
  }
  texts.pop_back();  // after "@@end"
  fs::remove_all(dir);
  return texts;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

std::string without_trailing_blanks(const std::string& text) {
  std::string out;
  for (std::string& line : split_lines(text)) {
    line.erase(line.find_last_not_of(' ') + 1);
    out.append(line).push_back('\n');
  }
  out.pop_back();  // split_lines gives at least one line
  return out;
}

std::string describe(const std::vector<Val>& values) {
  std::string s;
  for (const Val& v : values) s.append(" ").append(fortran_expression(v));
  return s;
}

// Compares the formatter with gfortran case by case. Needs gfortran: fails
// without it under CI=true, else skips.
void expect_like_gfortran(const std::vector<Case>& cases, const std::string& name) {
  DOREK_REQUIRE_PROGRAM("gfortran");
  const std::optional<std::string> gfortran = testing::find_program("gfortran");
  std::vector<std::string> theirs = gfortran_output(*gfortran, cases, name);
  if (theirs.size() != cases.size()) return;
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    std::string ours = written(c);
    if (c.expected) {
      EXPECT_EQ(ours, *c.expected) << "format " << c.format << describe(c.values);
      EXPECT_EQ(without_trailing_blanks(theirs[k]), without_trailing_blanks(*c.expected))
          << "gfortran, format " << c.format << describe(c.values);
    } else if (ours != theirs[k]) {
      std::vector<std::string> a = split_lines(ours), b = split_lines(theirs[k]);
      if (a.size() == c.values.size() && b.size() == a.size()) {
        // One value a record: name the value of each line that differs.
        for (size_t j = 0; j < a.size(); ++j) {
          EXPECT_EQ(a[j], b[j]) << "format " << c.format << " value "
                                << fortran_expression(c.values[j]);
        }
      } else {
        EXPECT_EQ(ours, theirs[k]) << "format " << c.format << describe(c.values);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The table.

// The cases written as they stand. Values of special bit patterns first.
constexpr double kNegZero = -0.0;
constexpr double kSubnormal = std::bit_cast<double>(int64_t{1});
constexpr double kNegNaN = -kNaN;
constexpr float kFloatSubnormal = std::bit_cast<float>(int32_t{1});

constexpr Row kRows[] = {
      // iW, iW.M, i0: sign, zero, overflow asterisks, int64 limits.
      {"(i5)", {I(42)}},
      {"(i5)", {I(-42)}},
      {"(i5)", {I(0)}},
      {"(i3)", {I(1000)}},  // too wide: ***
      {"(i3)", {I(-100)}},  // the sign makes it too wide
      {"(i5.3)", {I(7)}},   // "  007"
      {"(i5.3)", {I(-7)}},  // " -007"
      {"(i5.0)", {I(0)}},   // zero in iW.0 is blanks
      {"(i0.0)", {I(0)}},
      {"(i2.2)", {I(5)}},  // clock fields: "05"
      {"(i0)", {I(0)}},
      {"(i0)", {I(-123)}},
      {"(i0)", {I(std::numeric_limits<int64_t>::max())}},
      {"(i0)", {I(std::numeric_limits<int64_t>::min())}},
      {"(i20)", {I(std::numeric_limits<int64_t>::min())}},
      {"(i19)", {I(std::numeric_limits<int64_t>::min())}},  // asterisks
      {"(i0.4)", {I(12)}},
      {"(sp,i4,i0,i3.0)", {I(7), I(0), I(0)}},
      {"(A, i0, A, i0, A)", {S("Trial "), I(12), S(" of "), I(500), S(".")}},
      {"(i0,2x,i0)", {I(3), I(-4)}},
      // fW.D: ties to even on the exact binary value, the optional leading
      // zero, negative values that round to zero.
      {"(f5.2)", {D(0.125)}},   // " 0.12"
      {"(f5.2)", {D(0.375)}},   // " 0.38"
      {"(f5.2)", {D(0.135)}},   // binary 0.13500000000000000888: " 0.14"
      {"(f3.0)", {D(2.5)}},     // " 2."
      {"(f3.0)", {D(3.5)}},     // " 4."
      {"(f3.0)", {D(0.5)}},     // " 0."
      {"(f3.0)", {D(-0.5)}},    // "-0."
      {"(f5.2)", {D(-0.001)}},  // "-0.00"
      {"(f5.2)", {D(kNegZero)}},
      {"(f5.2)", {D(0.0)}},
      {"(f4.2)", {D(0.5)}},   // "0.50"
      {"(f4.2)", {D(-0.5)}},  // "-.50": no room for the zero
      {"(f3.2)", {D(0.5)}},   // ".50"
      {"(f3.2)", {D(-0.5)}},  // asterisks
      {"(f1.0)", {D(0.0)}},   // "*": no room for "0."
      {"(f1.0)", {D(0.4)}},   // "*"
      {"(f2.0)", {D(-0.4)}},
      {"(f2.1)", {D(0.04)}},
      {"(f3.1)", {D(-0.04)}},
      {"(f4.1)", {D(9.96)}},
      {"(f4.1)", {D(-9.96)}},
      {"(f5.2)", {D(1e10)}},
      {"(f45.1)", {D(1e40)}},
      {"(f0.3)", {D(0.5)}},
      {"(f0.3)", {D(-0.5)}},
      {"(f0.3)", {D(1234.5678)}},
      {"(f0.0)", {D(0.4)}},
      {"(f0.0)", {D(-0.4)}},
      {"(f0.0)", {D(12.6)}},
      {"(f0.2)", {D(0.0)}},
      {"(f0.2)", {D(kNegZero)}},
      {"(f0.2)", {D(-0.001)}},
      {"(sp,f0.2,1x,f4.2,1x,f6.2)", {D(0.5), D(0.5), D(0.0)}},
      {"(f8.3)", {D(1.0005)}},  // binary 1.000499999...: "   1.000"
      {"(f8.3)", {F(1.0005f)}},
      {"(f8.3)", {D(0.0005)}},  // binary 0.000500000...01: "   0.001"
      {"(f25.20)", {F(0.1f)}},  // a float's own digits: 0.10000000149011611938
      {"(f25.20)", {D(0.1)}},
      {"(f45.1)", {F(1e38f)}},
      {"(f8.0)", {D(123.5)}},
      {"(f8.0)", {D(124.5)}},
      {"(' offset',f10.0)", {D(-12345.5)}},
      // esW.D, esW.DeE, eW.D, eW.DeE, dW.D.
      {"(es15.8)", {D(1.23456789e100)}},  // " 1.23456789+100"
      {"(es15.8)", {D(-1.23456789e-100)}},
      {"(es15.8)", {D(0.0)}},
      {"(es15.8)", {D(kNegZero)}},
      {"(es15.8)", {D(kSubnormal)}},
      {"(es15.8)", {D(std::numeric_limits<double>::max())}},
      {"(es15.8)", {D(12345.678901234)}},
      {"(es12.4)", {D(1.5e-300)}},
      {"(es11.3)", {D(9.9996e-100)}},  // rounds up into a two-digit exponent
      {"(es11.3)", {D(9.9996e99)}},    // and into three digits
      {"(es11.3)", {D(1e300)}},
      {"(es11.3e2)", {D(1e300)}},  // exponent too wide: asterisks
      {"(es10.3e1)", {D(1234.5)}},
      {"(es10.3e1)", {D(1234.5e10)}},
      {"(es12.3e3)", {D(1234.5e10)}},
      {"(es12.3e4)", {D(0.0)}},
      {"(es12.3e0)", {D(1.5e5)}},
      {"(es12.3e0)", {D(1.5e-105)}},
      {"(es8.2)", {D(9.996)}},
      {"(es8.2)", {D(-9.996)}},  // asterisks
      {"(es8.0)", {D(15.0)}},    // " 2.E+01": 1.5 ties to even
      {"(es8.0)", {D(25.0)}},
      {"(es8.2,2x,es8.2,2x,es8.2)", {D(1.5e-3), D(250.0), D(7.0)}},
      {"(es12.4)", {F(3.4028235e38f)}},
      {"(es12.4)", {F(kFloatSubnormal)}},
      {"(es16.8)", {F(0.1f)}},
      {"(e12.4)", {D(1.23456789e100)}},  // "  0.1235+101"
      {"(e10.4)", {D(1234.5)}},          // "0.1234E+04": the tie goes to even
      {"(e10.4)", {D(-1234.5)}},         // "-.1234E+04"
      {"(e11.4)", {D(-1234.5)}},
      {"(e8.2)", {D(-9.996)}},
      {"(e7.2)", {D(-9.996)}},
      {"(e9.2)", {D(0.0)}},
      {"(e8.2)", {D(0.0)}},
      {"(e7.2)", {D(0.0)}},
      {"(e12.3)", {D(kNegZero)}},
      {"(e12.4e3)", {D(1.5e-5)}},
      {"(e12.4e1)", {D(1.5e-15)}},
      {"(d12.4)", {D(1.5e20)}},
      {"(d12.4)", {D(-1.5e-200)}},
      // gW.D: fixed or exponent form by magnitude, with gfortran's bounds.
      {"(g12.3)", {D(0.0)}},
      {"(g12.3)", {D(kNegZero)}},
      {"(g12.3)", {D(0.09996)}},
      {"(g12.3)", {D(0.09994)}},
      {"(g12.3)", {D(999.4)}},
      {"(g12.3)", {D(999.6)}},
      {"(g12.3)", {D(1.5)}},
      {"(g12.3)", {D(-12.5)}},
      {"(g12.3)", {D(1.5e200)}},
      {"(g10.2)", {D(9.95)}},   // binary 9.9499..., yet "   10.    "
      {"(g10.2)", {D(0.995)}},  // "   1.0    "
      {"(g10.2)", {D(99.5)}},
      {"(g10.2)", {D(0.0995)}},
      {"(g10.2)", {D(9.949999999999998)}},
      {"(g10.3)", {F(9.995f)}},  // float bounds: "  10.0    "
      {"(g10.3)", {F(0.09995f)}},
      {"(g10.3)", {D(9.995)}},
      {"(g10.1)", {D(0.0)}},
      {"(g10.1)", {D(0.25)}},
      {"(g10.1)", {D(9.5)}},
      {"(g12.3e3)", {D(1.5)}},
      {"(g12.3e3)", {D(1.5e-30)}},
      {"(g5.3)", {D(1.5)}},  // asterisks over the whole width
      {"(g8.3)", {D(1.5)}},
      {"(g8.3)", {D(-1.5)}},
      {"(g4.1)", {D(1.5)}},
      {"(g13.5)", {D(12345.678)}},
      {"(g13.6)", {D(1999.0)}},
      {"(g12.6)", {D(-0.000123456)}},
      {"(sp,g12.4)", {D(3.0)}},
      // lW, aW, a.
      {"(l3,l1)", {L(true), L(false)}},
      {"(a3)", {S("abcdef")}},  // cut to its first 3
      {"(a8)", {S("abcdef")}},  // right-aligned
      {"(a6)", {S("abcdef")}},
      {"(a)", {S("abc  ")}},
      {"(a,a)", {S(""), S("x")}},
      {"(A12)", {S("Number of years analyzed:")}},
      // Literals: both quotes, doubled quotes inside.
      {"('it''s',1x,\"say \"\"hi\"\"\")", {}},
      {"('Note:',i4,' iterations in PRODG2.')", {I(250)}},
      {"(\"'\",a,'\"')", {S("q")}},
      // Sign control.
      {"(sp,i3,f6.2,ss,i3,s,f6.2,sp,es10.2,e11.3)", {I(5), D(1.0), I(5), D(1.0), D(2.0), D(0.5)}},
      {"(sp,f8.3,es12.3)", {D(kNegZero), D(0.0)}},
      // Slashes and records.
      {"(a110,/)", {S("Stock title")}},
      {"(a110,/,i4,2x,a1,2(/,i4),2x,es10.3)",
       {S("Run title"), I(500), S("G"), I(1960), I(2011), D(12345.6)}},
      {"('x',3/)", {}},
      {"(2/,a)", {S("after two")}},
      {"(/A)", {S("x")}},
      {"(a,/,/,a)", {S("one"), S("three")}},
      // Colon, and the end of the values before a data item.
      {"(3(i3,:,','))", {I(1), I(2)}},
      {"(3(i3,','))", {I(1), I(2)}},
      {"(i4,18(:,1x,es15.8))", {I(1990), D(1.0), D(2.5), D(-3.25)}},
      {"('Plotting failure in SCATPL -- code is ',I6)", {}},
      // Reversion: to the last top-level group with its repeat count, or to
      // the whole format.
      {"(2i3)", {I(1), I(2), I(3), I(4), I(5)}},
      {"(i3,2(1x,i2))", {I(1), I(2), I(3), I(4), I(5), I(6), I(7)}},
      {"(a,2(i2,3(f5.1)))", {S("r"), I(1), D(1), D(2), D(3), I(2), D(4), D(5), D(6), I(3), D(7)}},
      {"(i2,(i3),2x,(i4))", {I(1), I(2), I(3), I(4), I(5)}},
      // Tabs inside a record.
      {"(t10,a,t2,a)", {S("x"), S("b")}},
      {"(a,tl2,a)", {S("abcd"), S("X")}},
      {"(a,tl9,a)", {S("abcd"), S("X")}},
      {"(a,tr3,a)", {S("ab"), S("c")}},
      {"(t5,i3)", {I(7)}},
      {"(i3,1x,i6,t21,es12.3,t99,es12.3)", {I(31), I(1990), D(1234.5), D(0.875)}},
      {"(i4,3x,f8.4,t61,'|',40('='),'>')", {I(1991), D(1.25)}},
      {"(i4,3x,f8.4,t20,'<',40('='),'|')", {I(1991), D(-1.25)}},
      {"(i4,3x,f8.4,t59,2('='),'|')", {I(1991), D(-0.05)}},
      {"(i4,3x,f8.4,t60,'=|')", {I(1991), D(-0.025)}},
      {"(t21,'|',8(4x,'.',4x,'|'))", {}},
      {"('Year',t8,'Residual',t20,84('-'))", {}},
      // Case, blanks and the formats of the reports.
      {"(I4,ES15.8,F8.3,A,L2)", {I(1), D(2), D(3), S("x"), L(true)}},
      {"( i 4 , e s 15 . 8 )", {I(5), D(1.5)}},
      {"(a, t8, es8.2, 2x, i0, 3(2x, es8.2), 2x, a, 2(2x, es8.2) )",
       {S("GENFIT"), D(0.25), I(3), D(1e5), D(2e-3), D(0.5), S("OK"), D(1), D(2)}},
      {"(a,t114,'Page 1')", {S("Short title")}},
      {"(1x,a,f5.2)", {S("B1/K ="), D(0.755)}},
      {"(10x,es12.5,2x,i2)", {D(3.14159265), I(0)}},
      {"(3x,'Iter:',i4,3x,'F1:',es12.6,3x,'F2:',es13.6)", {I(12), D(1.5), D(-2.5)}},
      {"(A,I4,4x,A,2(1x,F9.5))", {S("Year"), I(1990), S("limits"), D(0.1), D(-0.2)}},
      {"(i4,3x,es11.3,2x,es11.3,3x,F8.2,'%',5(2x,es11.3),4x,F7.3)",
       {I(2012), D(0.95), D(-0.01), D(-1.05), D(0.8), D(1.1), D(0.9), D(1.0), D(0.1), D(0.105)}},
      {"(' ',f8.0,1x,152a1)", {D(1990.0), S("*"), S(" "), S("."), S("+")}},
      {"(' ',10x,':',151a1)", {S("-"), S("-")}},
      {"(' ',14x,'times 10**',i3)", {I(-4)}},
      {"(i6, 3(3x, es12.4))", {I(7), D(1.0), D(2.0), D(3.0)}},
};

// nX and tN write blanks at the end of a record; gfortran leaves them out.
constexpr Row kDifferingRows[] = {
      {"(3x)", {}, "   "},
      {"(i4,3x)", {I(5)}, "   5   "},
      {"(a,tr3)", {S("ab")}, "ab   "},
      {"(a,2x,/,a)", {S("ab"), S("cd")}, "ab  \ncd"},
      // The values end at the 1x before a data item: its blank is written.
      {"(i4,18(1x,es15.8))", {I(1990), D(1.0), D(2.5)}, "1990  1.00000000E+00  2.50000000E+00 "},
      {"(2(i2,2x))", {I(1)}, " 1  "},
      {"(' ',2x,16(9x,a1))",
       {S("|"), S("|"), S("|")},
       "   "
       "         |"
       "         |"
       "         |"
       "         "},
      // A trajectory row: each es12.3 followed by a blank, the last one too.
      {"(i3,1x,i6,1x,f9.3,7(es12.3,1x))",
       {I(1), I(1990), D(0.25), D(1e5), D(1.1e5), D(2e4), D(2.1e4), D(3e3), D(0.8), D(1.2)},
       "  1   1990     0.250"
       "   1.000E+05    1.100E+05    2.000E+04    2.100E+04"
       "    3.000E+03    8.000E-01    1.200E+00 "},
      {"(i3,1x,i6,1x,f9.3,2(es12.3,1x),7x,\"*\",5x,4(es12.3,1x))",
       {I(1), I(1990), D(0.25), D(1e5), D(1.1e5), D(2.1e4), D(3e3), D(0.8), D(1.2)},
       "  1   1990     0.250"
       "   1.000E+05    1.100E+05 "
       "       *     "
       "   2.100E+04    3.000E+03    8.000E-01    1.200E+00 "},
};

std::vector<Case> table() {
  std::vector<Case> t;
  for (const Row& r : kRows) t.emplace_back(r);
  // A title of 110 characters.
  static const std::string kLongTitle(110, 'T');
  t.push_back({"(a,t114,'Page 1')", {S(kLongTitle.c_str())}});
  // (i4,18(1x,es15.8)) with all 18 values: the record ends with the format.
  {
    Case full{"(i4,18(1x,es15.8))", {I(1990)}};
    for (int k = 1; k <= 18; ++k) full.values.push_back(D(k * 1234.5678 * std::pow(-10.0, k % 5)));
    t.push_back(full);
  }
  // 152a1: one character each.
  {
    static constexpr const char* kMarks[] = {"*", ".", " ", "+"};
    Case c{"(' ',f8.3,1x,152a1)", {D(-1.5)}};
    for (int k = 0; k < 152; ++k) c.values.push_back(S(kMarks[k % 4]));
    t.push_back(c);
  }
  // Inf and NaN of both signs in every width from 1 to 10 and f0.1.
  for (const char* item : {"f", "es", "e", "g"}) {
    for (double v : {kInf, -kInf, kNaN, kNegNaN}) {
      for (int w = 1; w <= 10; ++w) {
        std::string fmt = std::string(item) + std::to_string(w) + ".1";
        t.push_back({"(" + fmt + ")", {D(v)}});
        t.push_back({"(sp," + fmt + ")", {D(v)}});
      }
      t.push_back({"(f0.1)", {D(v)}});
      t.push_back({"(sp,f0.1)", {D(v)}});
      t.push_back({"(es9.2)", {F(static_cast<float>(v))}});
    }
  }
  // nX and tN write blanks at the end of a record; gfortran leaves them out.
  std::vector<Case> differ;
  for (const Row& r : kDifferingRows) differ.emplace_back(r);
  differ.push_back({"(625(2x))", {}, std::string(1250, ' ')});
  differ.push_back({"(a,t20)", {S("ab")}, "ab" + std::string(17, ' ')});  // up to column 19
  // 1, 10, ..., 1e17 in es15.8 after 1x.
  auto powers = [](int n) {
    std::string s;
    for (int k = 0; k < n; ++k)
      s += std::string("  1.00000000E+") + (k < 10 ? "0" : "") + std::to_string(k);
    return s;
  };
  {
    // 18 + 3 values: reversion to the group, on a new record, without i4.
    Case more{"(i4,18(1x,es15.8))", {I(1990)}};
    for (int k = 0; k < 18; ++k) more.values.push_back(D(std::pow(10.0, k)));
    for (double x : {0.5, -0.25, 2.0}) more.values.push_back(D(x));
    more.expected = "1990" + powers(18) + "\n  5.00000000E-01 -2.50000000E-01  2.00000000E+00 ";
    differ.push_back(more);
    Case wide{"(1x, 250(1x,es15.8))", {}};
    for (int k = 0; k < 20; ++k) wide.values.push_back(D(std::pow(10.0, k)));
    wide.expected = " " + powers(20) + " ";
    differ.push_back(wide);
  }
  t.insert(t.end(), differ.begin(), differ.end());
  return t;
}

TEST(FortranFormat, WritesAsGfortranDoes) { expect_like_gfortran(table(), "table"); }

// Random values in the formats of every numeric item, as doubles and as
// floats, against gfortran: ties, rounding carries and the bounds of g.
TEST(FortranFormat, RandomValuesAsGfortranWritesThem) {
  std::mt19937_64 gen(20261215);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-8, 12);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int64_t> bits(0, std::numeric_limits<int64_t>::max());
  auto value = [&]() -> double {
    double sign = gen() % 2 == 0 ? 1.0 : -1.0;
    switch (pick(gen)) {
      case 0:  // a decimal of few digits, often halfway in binary and decimal
        return sign * static_cast<double>(gen() % 100000) /
               std::pow(10.0, static_cast<double>(gen() % 7));
      case 1:  // an exact binary fraction: ties in every format
        return sign * static_cast<double>(gen() % 100000) /
               std::pow(2.0, static_cast<double>(gen() % 12));
      case 2:  // near a power of ten, where g switches form and roundings carry
        return sign * std::pow(10.0, exponent(gen)) *
               (1.0 - 0.5 * std::pow(10.0, -static_cast<double>(gen() % 8)) *
                          (1 + (static_cast<double>(gen() % 5) - 2) * 1e-3));
      case 3: {  // any finite double
        double x;
        do x = std::bit_cast<double>(bits(gen));
        while (!std::isfinite(x));
        return sign * x;
      }
      default:
        return sign * unit(gen) * std::pow(10.0, exponent(gen));
    }
  };
  const char* formats[] = {
      "(f8.3)",   "(f10.5)",     "(f5.2)",   "(f3.0)",   "(f0.2)",    "(f0.0)",     "(f12.0)",
      "(f30.20)", "(sp,f9.3)",   "(es12.4)", "(es15.8)", "(es8.2)",   "(es9.1e1)",  "(es14.5e3)",
      "(es8.0)",  "(sp,es12.4)", "(e12.4)",  "(e9.2)",   "(e13.5e3)", "(sp,e11.4)", "(d13.5)",
      "(g12.5)",  "(g10.2)",     "(g13.6)",  "(g8.1)",   "(g11.3e3)", "(g7.3)",     "(sp,g12.4)",
      "(g15.7)",  "(g25.16)",    "(g13.5)",  "(g10.1)",  "(f1.0)",    "(f2.1)",     "(e7.2)",
      "(es6.1)",  "(g4.1)",      "(g6.2)",   "(e8.1e1)", "(f0.5)",    "(es10.3e0)", "(sp,g7.2)",
      "(g40.30)", "(es40.30)"};
  std::vector<Case> cases;
  for (const char* fmt : formats) {
    Case doubles{fmt, {}}, floats{fmt, {}};
    for (int k = 0; k < 80; ++k) {
      doubles.values.push_back(D(value()));
      double x;
      do x = value();
      while (std::fabs(x) > std::numeric_limits<float>::max());
      floats.values.push_back(F(static_cast<float>(x)));
    }
    cases.push_back(doubles);
    cases.push_back(floats);
  }
  std::uniform_int_distribution<int> digits(0, 19);
  for (const char* fmt : {"(i6)", "(i6.4)", "(i0)", "(sp,i8)", "(i20)", "(i3)", "(i0.5)"}) {
    Case c{fmt, {}};
    for (int k = 0; k < 80; ++k) {
      int64_t v = static_cast<int64_t>(bits(gen) >> (gen() % 63));
      c.values.push_back(I(gen() % 2 == 0 ? v : -v));
    }
    cases.push_back(c);
  }
  expect_like_gfortran(cases, "random");
}

// A write continuing a line left open by an earlier write counts tab
// positions from the start of the line (gfortran counts from the start of
// the continuing write).
TEST(FortranFormat, TabsCountFromTheStartOfAContinuedLine) {
  struct Row {
    std::string before;  // output so far; its last line is open
    const char* format;
    std::string expected;
  } rows[] = {
      {"abc", "(t6,'x')", "abc  x"},
      {"abc", "(t2,'X')", "aXc"},  // a tab to the left overwrites
      {"one\nabc", "(t5,'x',/,t3,'y')", "one\nabc x\n  y"},
      {"", "(t3,'x')", "  x"},
      {"ab", "(2x)", "ab  "},
  };
  for (const Row& r : rows) {
    std::string out = r.before;
    FortranFormat(r.format).write_to(out, {});
    EXPECT_EQ(out, r.expected) << r.format;
  }
  std::string line;
  FortranFormat value("(a,t10,i4)");
  fortran_append(line, FortranFormat("(a)"), "Run:");
  fortran_append(line, value, " fit", 42);
  EXPECT_EQ(line, "Run: fit   42");
}

TEST(FortranFormat, HelpersTakeValuesOfEveryKind) {
  std::vector<double> span = {1.5, -2.25};
  std::string title = "T";
  EXPECT_EQ(fortran_format("(i4,2f6.2,a2,l2,f5.1,i3)", 1990, span, title, true, 2.5f, int64_t{-7}),
            "1990  1.50 -2.25 T T  2.5 -7");
  FortranFormat f("(f8.3)");
  EXPECT_EQ(fortran_write(f, 1.0), "   1.000");
  EXPECT_EQ(fortran_write(f, 2.0), "   2.000");
  FortranFormat moved = std::move(f);
  EXPECT_EQ(fortran_write(moved, 3.0), "   3.000");
  EXPECT_EQ(fortran_format("(a,x,a)", "a", "b"), "a b");  // a lone x is 1x
  // aW cuts a longer text to W bytes without splitting a UTF-8 character;
  // a blank takes the place of the one that does not fit.
  EXPECT_EQ(fortran_format("(a3,'|')", "ab\xC3\xA9"), "ab |");
  EXPECT_EQ(fortran_format("(a4,'|')", "ab\xC3\xA9x"), "ab\xC3\xA9|");
  // A tab back into a UTF-8 character: what is written over part of it
  // leaves blanks for the rest of it, on either side.
  EXPECT_EQ(fortran_format("(a4,t4,'|')", "ab\xC3\xA9"), "ab |");
  EXPECT_EQ(fortran_format("(a4,t3,'|')", "ab\xC3\xA9"), "ab| ");
  EXPECT_EQ(fortran_format("(a,tl1,'||')", "\xE2\x82\xAC\xC3\xA9"), "\xE2\x82\xAC ||");
  EXPECT_EQ(fortran_format("()"), "");
  EXPECT_EQ(fortran_format("(i3)"), "");
}

TEST(FortranFormat, CallerBugsThrow) {
  struct Bad {
    const char* format;
    std::vector<Val> values;
  } bad[] = {
      {"(f8.3)", {I(1)}},  // an integer for a real item
      {"(es12.4)", {I(1)}},
      {"(g12.4)", {I(1)}},
      {"(i4)", {D(1.0)}},  // a real for an integer item
      {"(i4)", {F(1.0f)}},
      {"(i4)", {S("1")}},
      {"(a)", {I(1)}},
      {"(a)", {D(1.0)}},
      {"(l2)", {I(1)}},
      {"(f8.3)", {L(true)}},
      {"(e8.0)", {D(15.0)}},  // gfortran stops on these as well
      {"(g7.0)", {D(15.0)}},
      {"('x')", {I(1)}},            // no data item for the value
      {"(i3,(1x))", {I(1), I(2)}},  // the reverted part has no data item
  };
  for (const Bad& b : bad) {
    EXPECT_THROW(FortranFormat(b.format).write(to_values(b.values)), std::invalid_argument)
        << b.format;
  }
  for (const char* format :
       {"i4", "(i4", "(i4))", "(i4)x", "(f8)", "(q5)", "(0i4)", "(1p,e12.4)", "(3hab)", "('abc)",
        "(t0)", "(es0.3)", "(g0)", "(a0)", "(en12.3)", "(i)", "(e10)", "(z8)"}) {
    EXPECT_THROW(FortranFormat{format}, std::invalid_argument) << format;
  }
}

// ---------------------------------------------------------------------------
// Reading.

struct Want {
  FortranField::Kind kind;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  bool logical = false;
};
Want WI(int64_t v) { return {FortranField::Kind::kInteger, v, 0, "", false}; }
Want WR(double v) { return {FortranField::Kind::kReal, 0, v, "", false}; }
Want WT(std::string v) { return {FortranField::Kind::kText, 0, 0, std::move(v), false}; }
Want WL(bool v) { return {FortranField::Kind::kLogical, 0, 0, "", v}; }

void expect_fields(const std::vector<FortranField>& got, const std::vector<Want>& want,
                   const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t k = 0; k < want.size(); ++k) {
    const FortranField& g = got[k];
    const Want& w = want[k];
    ASSERT_EQ(static_cast<int>(g.kind), static_cast<int>(w.kind)) << where << " field " << k;
    switch (w.kind) {
      case FortranField::Kind::kInteger:
        EXPECT_EQ(g.integer, w.integer) << where << " field " << k;
        break;
      case FortranField::Kind::kReal:
        if (std::isnan(w.real)) {
          EXPECT_TRUE(std::isnan(g.real)) << where;
        } else {
          // Exact: strtod of the same decimal digits.
          EXPECT_EQ(g.real, w.real) << where << " field " << k;
        }
        break;
      case FortranField::Kind::kText:
        EXPECT_EQ(g.text, w.text) << where << " field " << k;
        break;
      case FortranField::Kind::kLogical:
        EXPECT_EQ(g.logical, w.logical) << where << " field " << k;
        break;
    }
  }
}

TEST(FortranFormat, ReadsFixedColumns) {
  struct Row {
    const char* format;
    const char* line;
    std::vector<Want> want;
  } rows[] = {
      {"(i4)", "  12", {WI(12)}},
      {"(i4)", " -12", {WI(-12)}},
      {"(i4)", "", {WI(0)}},            // an empty field is 0
      {"(i4)", "1 2 ", {WI(12)}},       // blanks are ignored
      {"(bz,i4)", "1 2 ", {WI(1020)}},  // or zeros under bz
      {"(i4,i2)", "123456", {WI(1234), WI(56)}},
      {"(i20)", "-9223372036854775808", {WI(std::numeric_limits<int64_t>::min())}},
      {"(f8.3)", "  12.345", {WR(12.345)}},
      {"(f8.3)", "   12345", {WR(12.345)}},  // no point: the last 3 digits are decimals
      {"(f7.2)", " 1 2 3 ", {WR(1.23)}},
      {"(f7.2)", " 1.5 +3", {WR(1500)}},  // exponent without its letter
      {"(f7.2)", " 15 e 3", {WR(150)}},   // 0.15 E3
      {"(f7.2)", " 15d-3", {WR(1.5e-4)}},
      {"(f7.2)", "   -   ", {WR(0)}},  // a lone sign, as gfortran reads it
      {"(f8.2)", ".", {WR(0)}},
      {"(f8.2)", "", {WR(0)}},
      {"(f7.2)", " -Inf", {WR(-kInf)}},
      {"(f8.2)", "Infinity", {WR(kInf)}},
      {"(f7.2)", "NaN", {WR(kNaN)}},
      {"(es11.3)", "  1.234E+05", {WR(1.234e5)}},
      {"(e12.4)", "  0.1235+101", {WR(0.1235e101)}},
      {"(g13.5)", "    1.234E+05", {WR(1.234e5)}},
      {"(g13.5)", "             ", {WR(0)}},
      {"(t6,g7.0,t100,g13.6)", "  31   1990", {WR(1990), WR(0)}},  // short record: blanks
      {"(8x, g12.6, t46, 2(g12.6, 1x))", "", {WR(0), WR(0), WR(0)}},
      {"(t46,i8)", "Number of years analyzed:                        31", {WI(31)}},
      {"(A12)", "Number of years analyzed:", {WT("Number of ye")}},
      {"(A12)", "abc", {WT("abc         ")}},  // blank-padded
      {"(t26,a2,t77,a43)", "RESULTS FOR DATA SERIES # 3", {WT(" 3"), WT(std::string(43, ' '))}},
      {"(t14,a13,1x,a13)",
       "             "
       "  1.000E+00  "
       "x"
       "      *      ",
       {WT("  1.000E+00  "), WT("      *      ")}},
      {"(a)", "whole line  ", {WT("whole line  ")}},
      {"(a4,a)", "ab", {WT("ab  "), WT("")}},
      {"(3x,a2,tl4,a2,tr1,a1)", "abcdefg", {WT("de"), WT("bc"), WT("e")}},
      {"(l4,l2,1x,l3)", " .T.f  true", {WL(true), WL(false), WL(true)}},
      {"(sp,i3,ss,i3)", " +1 -2", {WI(1), WI(-2)}},
  };
  for (const Row& r : rows) {
    FortranFormat::ReadResult got = FortranFormat(r.format).read(std::string_view(r.line));
    expect_fields(got.fields, r.want, std::string(r.format) + " on \"" + r.line + "\"");
    EXPECT_EQ(got.records, 1u) << r.format;
  }
}

// The readers of the reports read back the rows the writers write.
TEST(FortranFormat, ReadsTheColumnsTheReportsWrite) {
  std::string prj = fortran_format("(i4,3x,es11.3,2x,es11.3,3x,F8.2,'%',5(2x,es11.3),4x,F7.3)",
                                   2012, 0.95, -0.01, -1.05, 0.8, 1.1, 0.9, 1.0, 0.1, 0.105);
  FortranFormat::ReadResult r =
      FortranFormat("(G6.0, 2x, g12.6, t46, 2(g12.6, 1x))").read(std::string_view(prj));
  expect_fields(r.fields, {WR(2012), WR(0.95), WR(0.8), WR(1.1)}, prj);

  std::string row = fortran_format("(i3,1x,i6,1x,f9.3,7(es12.3,1x))", 3, 1992, 0.25, 1e5, 1.1e5,
                                   2e4, 2.1e4, 3e3, 0.8125, 1.25);
  r = FortranFormat("(t6,g7.0,t87,2(g13.6))").read(std::string_view(row));
  expect_fields(r.fields, {WR(1992), WR(0.8125), WR(1.25)}, row);

  std::string last = fortran_format("(i3,1x,i6,t21,es12.3,t99,es12.3)", 4, 1993, 1.5e5, 0.75);
  r = FortranFormat("(t6,g7.0,t100,g13.6)").read(std::string_view(last));
  expect_fields(r.fields, {WR(1993), WR(0.75)}, last);
}

TEST(FortranFormat, ReadsRecordsAndReverts) {
  std::vector<std::string> lines = {"line one", "line two", "Title of the projection", "skip",
                                    "next"};
  FortranFormat title("(//A110,/)");
  FortranFormat::ReadResult r = title.read(std::span<const std::string>(lines));
  expect_fields(r.fields, {WT("Title of the projection" + std::string(87, ' '))}, "(//A110,/)");
  EXPECT_EQ(r.records, 4u);

  std::vector<std::string_view> header = {"", "   Year", "                    CPUE", "", "row"};
  FortranFormat::ReadResult h = FortranFormat("(2/,t21,a4,/)").read(std::span(header));
  expect_fields(h.fields, {WT("CPUE")}, "(2/,t21,a4,/)");
  EXPECT_EQ(h.records, 4u);

  // Five fields from a format of two: reversion goes on to the next record.
  std::vector<std::string> rows = {"  1.5  2.5", "  3.5  4.5", "  5.5", "rest"};
  FortranFormat pair("(2f5.1)");
  FortranFormat::ReadResult p = pair.read(std::span<const std::string>(rows), 5);
  expect_fields(p.fields, {WR(1.5), WR(2.5), WR(3.5), WR(4.5), WR(5.5)}, "(2f5.1)");
  EXPECT_EQ(p.records, 3u);
  // One pass reads each data item once.
  EXPECT_EQ(pair.read(std::span<const std::string>(rows)).fields.size(), 2u);
  // No fields: the format runs to its first data item.
  EXPECT_EQ(FortranFormat("(/,i3)").read(std::span<const std::string>(rows), 0).records, 2u);

  // The end of the records.
  try {
    title.read(std::span<const std::string>(lines).first(3));
    ADD_FAILURE() << "no end of file";
  } catch (const FortranReadError& e) {
    EXPECT_TRUE(e.end_of_file());
  }
  EXPECT_THROW(title.read(std::span<const std::string>()), FortranReadError);
}

TEST(FortranFormat, ReadsIntoVariables) {
  int year = 0;
  double x = 0;
  float s = 0;
  std::string name;
  bool flag = false;
  int64_t big = 0;
  fortran_read("(i4,f8.3,a5,l2,e10.3,i20)", "2026  12.345abcde T 1.000E-01 12345678901234", year, x,
               name, flag, s, big);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(x, 12.345);
  EXPECT_EQ(name, "abcde");
  EXPECT_TRUE(flag);
  EXPECT_EQ(s, 0.1f);
  EXPECT_EQ(big, 12345678901234);

  // A float field is rounded once, from its digits: halfway between 1 and
  // the next float plus a little rounds up, where rounding first to double
  // would lose the little and then tie to 1.
  const char* above_half = "1.00000005960464477539062501";
  fortran_read("(f28.0)", above_half, s);
  EXPECT_EQ(s, std::nextafter(1.0f, 2.0f));
  fortran_read("(f28.0)", above_half, x);
  EXPECT_EQ(x, 1.0000000596046448);

  std::vector<std::string> lines = {"  31  1990", "  32  1991", "x"};
  int obs = 0;
  size_t used = fortran_read(FortranFormat("(i4,/,i4,i6)"), lines, obs, obs, year);
  EXPECT_EQ(used, 2u);
  EXPECT_EQ(obs, 32);
  EXPECT_EQ(year, 1991);
}

TEST(FortranFormat, ReadFailures) {
  struct Row {
    const char* format;
    const char* line;
  } bad_fields[] = {
      {"(i4)", "12.5"},    {"(i3)", " + "},
      {"(i4)", "1a"},      {"(i30)", "99999999999999999999"},
      {"(f8.2)", "1.5x"},  {"(f8.2)", "1.5E"},
      {"(f8.2)", "1.2.3"}, {"(l3)", "   "},
      {"(l3)", " x "},
  };
  for (const Row& r : bad_fields) {
    try {
      FortranFormat(r.format).read(std::string_view(r.line));
      ADD_FAILURE() << r.format << " read \"" << r.line << "\"";
    } catch (const FortranReadError& e) {
      EXPECT_FALSE(e.end_of_file()) << r.format;
    }
  }
  int small = 0;
  EXPECT_THROW(fortran_read("(i12)", "99999999999", small), FortranReadError);
  double x = 0;
  EXPECT_THROW(fortran_read("(i4)", "  12", x), std::invalid_argument);  // caller bug
  EXPECT_THROW(fortran_read("('x',i4)", "  12", small), std::invalid_argument);
  EXPECT_THROW(fortran_read("(a)", "", small), std::invalid_argument);
}

}  // namespace
}  // namespace dorek

#include "graphing/column_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace dorek {
namespace {

TEST(Columns, TakesFixedColumnsBlankPaddedPastTheLineEnd) {
  EXPECT_EQ(columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(columns("abcdef", 5, 8), "ef  ");
  EXPECT_EQ(columns("abc", 10, 12), "   ");
  EXPECT_TRUE(begins_with_anchor("Number of years analyzed:   23", "Number of ye"));
  EXPECT_TRUE(begins_with_anchor("Year", "Year        "));  // a short line is blank beyond its end
  EXPECT_FALSE(begins_with_anchor("\fYear      es", "Year      es"));
  EXPECT_FALSE(begins_with_anchor("Number of y", "Number of ye"));
}

struct RealCase {
  const char* format;
  const char* text;
  bool number;  // false: the text is no number
  float value;
};

// Numbers read with blanks ignored and implied decimals, as (gW.D) reads.
const RealCase kRealCases[] = {
    {"(g13.5)", "    6.189E+01", true, 61.89f},    // the reports' es11.3 field
    {"(g13.5)", "  1 .2 3E+0 2", true, 123.0f},    // blanks inside are ignored
    {"(g13.5)", "             ", true, 0.0f},      // a blank field is 0
    {"(g13.5)", "        12345", true, 0.12345f},  // no point: the last 5 digits are decimals
    {"(g13.6)", "          250", true, 0.00025f},  // the same with 6 decimals
    {"(g6.0)", "  1967", true, 1967.0f},           // a year
    {"(g13.5)", "   -2.500E-01", true, -0.25f},    // a negative value
    {"(g13.5)", "         abc ", false, 0.0f},     // no number
    {"(g13.5)", "    1.2.3    ", false, 0.0f},     // no number
};

TEST(ReadReal, BlanksIgnoredImpliedDecimalsAndTextThatIsNoNumber) {
  for (const RealCase& c : kRealCases) {
    const std::optional<float> v = read_real(FortranFormat(c.format), c.text);
    ASSERT_EQ(v.has_value(), c.number) << c.text;
    if (c.number) {
      EXPECT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(ReadReal, NumbersBeyondSinglePrecisionComeBackNotFinite) {
  const FortranFormat g("(g13.5)");
  EXPECT_TRUE(std::isinf(*read_real(g, "    1.000E+50")));
  EXPECT_TRUE(std::isinf(*read_real(g, "  1.0E+999999")));
  EXPECT_TRUE(std::isinf(*read_real(g, "     Infinity")));
  EXPECT_TRUE(std::isnan(*read_real(g, "          NaN")));
  EXPECT_EQ(*read_real(g, "    1.000E-50"), 0.0f);
}

TEST(ReadInteger, FourByteIntegersOnly) {
  const FortranFormat i8("(i8)");
  EXPECT_EQ(*read_integer(i8, "      23"), 23);
  EXPECT_EQ(*read_integer(i8, "        "), 0);
  EXPECT_FALSE(read_integer(i8, "   2.5  ").has_value());
  EXPECT_FALSE(read_integer(FortranFormat("(i12)"), " 99999999999").has_value());
}

TEST(ReportLines, LineEndsCarriageReturnsLongLinesAndTheLastLine) {
  std::istringstream in("first\r\n\n" + std::string(1000, 'x') + "\nlast");
  ReportLines lines(in);
  ASSERT_TRUE(lines.next());
  EXPECT_EQ(lines.line(), "first");
  ASSERT_TRUE(lines.next());
  EXPECT_EQ(lines.line(), "");
  ASSERT_TRUE(lines.next());
  EXPECT_EQ(lines.line(), std::string(ReportLines::kLineKeep, 'x'));
  ASSERT_TRUE(lines.next());  // a last line without its line end
  EXPECT_EQ(lines.line(), "last");
  EXPECT_FALSE(lines.next());
  EXPECT_FALSE(lines.skip(1));
}

TEST(ReportLines, FindsAnchorsOnTheirFirstTwelveCharacters) {
  std::istringstream in("Obs  or ID\nObs  or ID  x\nnext\n");
  ReportLines lines(in);
  ASSERT_TRUE(lines.find_anchor("Obs  or ID  "));  // "Obs  or ID" alone is blank-padded
  EXPECT_EQ(lines.line(), "Obs  or ID");
  ASSERT_TRUE(lines.find_anchor("Obs  or ID  "));
  EXPECT_EQ(lines.line(), "Obs  or ID  x");
  EXPECT_FALSE(lines.find_anchor("Obs  or ID  "));
}

}  // namespace
}  // namespace dorek

/*
 * Checks each field formatter against the exact text expected. The cases cover padding, overflow
 * into asterisks, the dropped leading zero, two- and three-digit exponents and values that are not
 * finite.
 */
#include "fitting/model/trace_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace dorek::model_detail {
namespace {

TEST(TraceFormat, FieldsAsTheFortranDescriptorsWriteThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string field, expected;
  };
  // "-1.500000E+00" is 13 characters, one more than width 12, so the whole field turns into
  // asterisks.
  const Case cases[] = {
      {int_field(1971, 4), "1971"},
      {int_field(7, 4), "   7"},
      {int_field(12345, 4), "****"},
      {fixed_field(0.5, 9, 5), "  0.50000"},
      {fixed_field(600.0, 9, 5), "600.00000"},
      {fixed_field(1000.0, 9, 5), "*********"},
      {fixed_field(0.5, 6, 5), ".50000"},  // the optional leading zero goes
      {fixed_field(-0.5, 7, 5), "-.50000"},
      {fixed_field(-1.23456, 8, 4), " -1.2346"},
      {es_field(123456.7, 12, 6), "1.234567E+05"},
      {es_field(0.0, 12, 6), "0.000000E+00"},
      {es_field(2.5e-7, 13, 6), " 2.500000E-07"},
      {es_field(-1.5, 12, 6), "************"},  // no room for the sign
      {es_field(1.5e100, 13, 6), " 1.500000+100"},
      {es_field(3.0e-4, 10, 3), " 3.000E-04"},
      {es_field(inf, 12, 6), "    Infinity"},
      {fixed_field(-inf, 8, 4), "    -Inf"},
      {es_field(std::numeric_limits<double>::quiet_NaN(), 10, 3), "       NaN"},
  };
  // Each field is formatted when the table is built and is only compared here.
  for (const Case& c : cases) EXPECT_EQ(c.field, c.expected);
}

}  // namespace
}  // namespace dorek::model_detail

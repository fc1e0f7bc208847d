/*
 * Checks the helper against the reader. A shipped example reads fully, with its derived settings
 * and output names. A wrong version line stops with status 1 and the reader's exact message.
 */
#include "testing/fit_input.h"

#include <gtest/gtest.h>

#include "testing/test_files.h"

namespace dorek::testing {
namespace {

TEST(FitInput, AnExampleThroughTheReader) {
  const FitInput input =
      read_fit_input(read_file(example_path("hake-genfit.d7inp")), "/runs/hake-genfit.d7inp");
  ASSERT_EQ(input.status, 0) << input.console;
  // Derived by the reader, not by this helper.
  EXPECT_EQ(input.fit->MODELSHAPE, ModelShape::kGeneralized);
  EXPECT_EQ(input.fit->MODCONTYPE, ModConType::kGenYld);
  // NQ + 4 for the generalized shape, one more parameter than the logistic's NQ + 3.
  EXPECT_EQ(input.fit->NPARM, input.fit->NQ + 4);
  EXPECT_EQ(input.files.FITFILE, "/runs/hake-genfit.fit");
}

TEST(FitInput, ABadInputStopsWithTheReadersMessage) {
  const FitInput input = read_fit_input("DOREK-V6\n");
  EXPECT_EQ(input.status, 1);
  EXPECT_EQ(input.console,
            "\n\nFATAL: Input file format is not for DOREK 7. Please see User's Guide.\n");
}

}  // namespace
}  // namespace dorek::testing

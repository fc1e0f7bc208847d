#include "shared_output/bio_layout.h"

#include <vector>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

std::string_view text_line(std::string_view line) { return line.substr(0, kBioTextLineLength); }

}  // namespace

std::string bio_header_text(const BioHeader& h, bool with_reference_yield) {
  const std::string title = fixed_length(h.title, kBioTitleLength);
  // A one-character view of the shape, for the `a1` field.
  const std::string_view shape(&h.shape, 1);
  if (!with_reference_yield)
    return fortran_format("(a110,/,i4,2x,a1,2(/,i4))", title, h.trials, shape, h.first_year,
                          h.end_year);
  return fortran_format(kBioHeaderFormat, title, h.trials, shape, h.first_year, h.end_year,
                        h.reference_yield);
}

std::string bio_record_text(std::span<const double> values) {
  return fortran_format(kBioRecordFormat, values);
}

std::string read_bio_title(std::string_view line) {
  return std::string(trim_right(line.substr(0, kBioTitleLength)));
}

ReadResult read_bio_trials_line(std::string_view line, int& trials, std::string& shape) {
  return read_free_format(text_line(line), {int_item(trials), text_item(shape, 1)});
}

ReadResult read_bio_end_line(std::string_view line, int& year, double& reference_yield) {
  return read_free_format(text_line(line), {int_item(year), real_item(reference_yield)});
}

ReadResult read_bio_record(LineSource& lines, std::span<double> values,
                           std::span<int> value_lines) {
  std::vector<FreeItem> items;
  items.reserve(values.size());
  // Each item refers to its element of `values`, so the reader fills the caller's span in place,
  // in order.
  for (double& v : values) items.push_back(real_item(v));
  return read_free_format_lines(lines, items, value_lines);
}

}  // namespace dorek

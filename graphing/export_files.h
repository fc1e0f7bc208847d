// Files of the exports: names built from the opened report, unique
// temporary files beside their target, and writing a file whole.
#ifndef DOREK_GRAPHING_EXPORT_FILES_H_
#define DOREK_GRAPHING_EXPORT_FILES_H_

#include <string>
#include <string_view>

namespace dorek {

// The stem that export names are built from: the report's name up to the
// character before its last point ("\" read as "/"; empty when the name
// has no point or starts with it), with the file's own name in small
// letters and its directory as given: "C:\Runs\Cod.FIT" gives
// "C:/Runs/cod".
std::string export_stem(std::string_view report_name);

enum class ExportKind { kEps, kWmf };

// The export file of the plot current_plot names: the stem, "_" and the
// plot's name: cpe01 to cpe10 for the index plots 1 to 10, relbf for 0,
// relb for -1, relf for -2; ".eps" or ".wmf". A stem that is empty gives
// a name in the working directory ("_relbf.eps").
std::string export_file_name(std::string_view stem, int current_plot, ExportKind kind);

// Creates an empty file with a name of its own in the directory of
// target (the working directory when target names none), named
// "vt_temp_" + six characters + suffix; returns its name, or empty, with
// error set, when the directory does not take it.
std::string make_temporary_beside(const std::string& target, std::string_view suffix,
                                  std::string& error);

// Makes path hold exactly content, through the suite's whole-file writer
// (base/output_file.h): written to a temporary file beside it that
// then replaces it, so that a failed write leaves an existing file as it
// was. A new file gets the permissions the process's umask gives; a
// replaced one keeps its own. error: "Cannot write PATH (REASON)".
bool write_file_replacing(const std::string& path, std::string_view content, std::string& error);

}  // namespace dorek

#endif  // DOREK_GRAPHING_EXPORT_FILES_H_

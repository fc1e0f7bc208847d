// The window kit of the graphing program, on Qt Widgets: the layout grid
// that places the window's widgets in cells, the kit's key codes as Qt key
// sequences, menu labels with their access keys, the file-browser filter,
// the text boxes that answer a click, and the modal dialogs (file browser,
// printer control, information and error boxes) behind one interface so
// that tests can answer them.
//
// Every widget, menu entry and hot key of the window is bound to an
// integer callback code; the window's dispatch carries out the command of
// a code (vistel_window.h).
#ifndef DOREK_VISTEL_GUI_KIT_H_
#define DOREK_VISTEL_GUI_KIT_H_

#include <QKeySequence>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QPrinter;
class QWidget;

namespace dorek {

// The layout grid: square cells of this many pixels; (column, row) from
// the top left corner.
constexpr int kCellPixels = 30;
QRect cell_rect(int column, int row, int width, int height);

// The kit's key codes: 1 to 26 a Ctrl key with the letter of that place in
// the alphabet, 1024 + c an Alt key with character c ("H" Alt-Shift-H, "h"
// Alt-H), 513 the help key F1. Any other code gives an empty sequence.
QKeySequence key_sequence(int kit_key_code);

// A menu label for Qt: "&" doubled, and the access key (a character code)
// marked at its first appearance in the label, either case, so that "Open..."
// with "O" reads "&Open..." and "Series 10: Hake" with "0" reads
// "Series 1&0: Hake". A label without the character gets no access key.
QString menu_label(std::string_view label, int access_key);

// A message of the kit's boxes: "|" starts a new line. Messages are in
// the system's encoding, as the file names they may hold.
QString box_text(std::string_view message);

// A text of a report (titles) for a widget: UTF-8 when it is, else
// Latin-1 (text_as_utf8), as the drawing devices take it.
QString report_text(std::string_view text);

// A file name (bytes in the system's encoding) for a widget and back.
QString file_name_text(std::string_view name);
std::string file_name_bytes(const QString& name);

// The kit's filter, patterns separated by ";", "|" and a description
// ("*.fit;*.bot;*.prj|DOREK files      "), as a Qt file-dialog filter:
// "DOREK files (*.fit *.bot *.prj)".
QString file_dialog_filter(std::string_view kit_filter);

// A read-only text box of one line that calls on_click when it is clicked.
class TextEntry : public QLineEdit {
 public:
  explicit TextEntry(QWidget* parent = nullptr);
  std::function<void()> on_click;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// The modal dialogs of the kit. Each returns when the user has closed it.
class KitDialogs {
 public:
  virtual ~KitDialogs() = default;
  // The file-open dialog titled title, opening in folder with name
  // chosen. Returns the chosen file, empty when cancelled; folder becomes
  // the chosen file's folder.
  virtual std::string file_browser(const std::string& title, const std::string& name,
                                   std::string& folder, const std::string& kit_filter) = 0;
  // The printer dialog on printer: true when the user goes on to print.
  virtual bool printer_control(QPrinter& printer) = 0;
  virtual void info_box(const std::string& title, const std::string& message) = 0;
  virtual void error_box(const std::string& title, const std::string& message) = 0;
};

// The dialogs of Qt, centred on parent.
class QtKitDialogs : public KitDialogs {
 public:
  explicit QtKitDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void set_parent(QWidget* parent) { parent_ = parent; }
  std::string file_browser(const std::string& title, const std::string& name, std::string& folder,
                           const std::string& kit_filter) override;
  bool printer_control(QPrinter& printer) override;
  void info_box(const std::string& title, const std::string& message) override;
  void error_box(const std::string& title, const std::string& message) override;

 private:
  QWidget* parent_;
};

}  // namespace dorek

#endif  // DOREK_VISTEL_GUI_KIT_H_

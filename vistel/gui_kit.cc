/*
 * Converts the graphing program's kit values into Qt ones: report, system and box text into
 * QString, grid cells into pixel rectangles, integer key codes into key sequences, access keys
 * into "&" marks, and ";"/"|" filters into file-dialog filters. TextEntry turns a left click into
 * its on_click callback. QtKitDialogs runs each dialog modally and converts titles and messages
 * with box_text. It also turns chosen file names back into bytes for the caller.
 */
#include "vistel/gui_kit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>

#include "base/text.h"

namespace dorek {

QString report_text(std::string_view text) {
  const std::string utf8 = text_as_utf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString file_name_text(std::string_view name) {
  return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string file_name_bytes(const QString& name) { return QFile::encodeName(name).toStdString(); }

QRect cell_rect(int column, int row, int width, int height) {
  // Example: cell_rect(2, 21, 24, 1) is the rectangle at (60, 630), 720 by 30 pixels.
  return QRect(column * kCellPixels, row * kCellPixels, width * kCellPixels, height * kCellPixels);
}

QKeySequence key_sequence(int code) {
  // Code 16 gives Ctrl+P: Key_A plus 15, since Qt's letter keys run in alphabet order.
  if (code >= 1 && code <= 26) return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_A + code - 1));
  if (code == 513) return QKeySequence(Qt::Key_F1);
  // Codes below 1024 make c negative, so no Alt branch takes them; 0 and 27 end with an empty
  // sequence.
  const int c = code - 1024;
  // Lower-case letters need their own branch, because Qt's letter keys carry the upper-case codes:
  // 'h' maps to Key_H, without Shift.
  if (c >= 'a' && c <= 'z') return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_A + (c - 'a')));
  if (c >= 'A' && c <= 'Z')
    return QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key(Qt::Key_A + (c - 'A')));
  // Digits and punctuation: Qt's key codes of printable ASCII are the
  // characters' own.
  if (c > ' ' && c < 127) return QKeySequence(Qt::ALT | Qt::Key(c));
  // Space, DEL and anything beyond ASCII fall through to an empty sequence.
  return QKeySequence();
}

QString menu_label(std::string_view label, int access_key) {
  // The marks go in byte by byte: "&" and the key are ASCII, which no
  // byte of a UTF-8 character is.
  std::string out;
  bool marked = false;
  // Case folding is ASCII only, so bytes of UTF-8 characters (128 and up after the cast) never
  // match a key.
  auto lower = [](int ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; };
  for (char ch : label) {
    // The mark goes before the first matching byte only; "Series 10" with '0' passes over the "1"
    // and gives "Series 1&0".
    if (!marked && lower(static_cast<unsigned char>(ch)) == lower(access_key)) {
      out += '&';
      marked = true;
    }
    // Each "&" of the label is doubled, after any mark, so Qt shows it rather than taking it as an
    // access key: "R&D" reads "R&&D".
    if (ch == '&') out += '&';
    out += ch;
  }
  return report_text(out);
}

QString box_text(std::string_view message) {
  // fromLocal8Bit decodes in the locale's encoding; each '|' becomes a line end, so "a||b" gives
  // an empty middle line.
  return QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size()))
      .replace('|', '\n');
}

QString file_dialog_filter(std::string_view kit_filter) {
  const size_t bar = kit_filter.find('|');
  // With no "|", bar is npos and substr keeps the whole filter as patterns.
  const std::string_view patterns = kit_filter.substr(0, bar);
  const std::string_view description =
      bar == std::string_view::npos ? std::string_view() : trim(kit_filter.substr(bar + 1));
  // Empty patterns between ";" are dropped; "*.fit;*.bot" becomes "*.fit *.bot".
  const QString list = report_text(patterns).split(';', Qt::SkipEmptyParts).join(' ');
  // Without a description the bare list is returned: "*.eps" stays "*.eps".
  return description.empty() ? list : report_text(description) + " (" + list + ")";
}

TextEntry::TextEntry(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // NoFocus keeps the box out of the tab order and away from the keyboard.
  setFocusPolicy(Qt::NoFocus);
}

void TextEntry::mousePressEvent(QMouseEvent* event) {
  // Only a left click with a callback set is consumed; other buttons, and clicks with no callback,
  // get QLineEdit's own handling.
  if (event->button() == Qt::LeftButton && on_click) {
    event->accept();
    on_click();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

std::string QtKitDialogs::file_browser(const std::string& title, const std::string& name,
                                       std::string& folder, const std::string& kit_filter) {
  // An empty folder opens the dialog in the current directory; name is joined to it as the
  // preselected file.
  const QString start =
      QDir(file_name_text(folder.empty() ? "." : folder)).filePath(file_name_text(name));
  const QString chosen =
      QFileDialog::getOpenFileName(parent_, box_text(title), start, file_dialog_filter(kit_filter));
  // Cancel returns an empty string and leaves folder as it was.
  if (chosen.isEmpty()) return "";
  // folder becomes the chosen file's absolute directory, in the system's bytes.
  folder = file_name_bytes(QFileInfo(chosen).absolutePath());
  return file_name_bytes(chosen);
}

bool QtKitDialogs::printer_control(QPrinter& printer) {
  QPrintDialog dialog(&printer, parent_);
  return dialog.exec() == QDialog::Accepted;
}

void QtKitDialogs::info_box(const std::string& title, const std::string& message) {
  QMessageBox box(QMessageBox::Information, box_text(title), box_text(message), QMessageBox::Ok,
                  parent_);
  // Plain text shows markup such as "<b>" in a message as written instead of as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtKitDialogs::error_box(const std::string& title, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, box_text(title), box_text(message), QMessageBox::Ok,
                  parent_);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace dorek

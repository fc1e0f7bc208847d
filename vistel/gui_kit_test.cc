/*
 * Tests the kit's conversions (key codes, menu labels, box messages, filters, cell rectangles,
 * file-name bytes) by value, then TextEntry and QtKitDialogs with real widgets. Each modal dialog
 * is answered by a callback queued with when_shown before the call that opens it. The callback
 * runs once the dialog's own event loop has started, copies what the dialog shows into locals and
 * closes it. The test then checks those locals and the call's result.
 */
#include "vistel/gui_kit.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "testing/vistel_testing.h"

namespace dorek {
namespace {

TEST(KitKeys, CodesAsQtKeySequences) {
  struct Case {
    int code;
    QKeySequence keys;
  } cases[] = {
      {1, QKeySequence(Qt::CTRL | Qt::Key_A)},  // Ctrl with the first letter
      {16, QKeySequence(Qt::CTRL | Qt::Key_P)},
      {26, QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {513, QKeySequence(Qt::Key_F1)},  // the help key
      {1024 + 'h', QKeySequence(Qt::ALT | Qt::Key_H)},
      {1024 + 'H', QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_H)},
      {1024 + '0', QKeySequence(Qt::ALT | Qt::Key_0)},
      {1024 + '7', QKeySequence(Qt::ALT | Qt::Key_7)},
      {1024 + '-', QKeySequence(Qt::ALT | Qt::Key_Minus)},
      {0, QKeySequence()},
      {27, QKeySequence()},
      {1024 + ' ', QKeySequence()},
  };
  // 27 is one past the Ctrl range, and 1024 + ' ' lies outside the Alt keys: both give an empty
  // sequence.
  for (const Case& c : cases) EXPECT_EQ(key_sequence(c.code), c.keys) << c.code;
}

TEST(KitMenus, AccessKeyMarkedAtItsFirstAppearance) {
  struct Case {
    const char* label;
    char key;
    const char* qt;
  } cases[] = {
      {"Open...", 'O', "&Open..."},
      {"Exit", 'x', "E&xit"},
      {"Relative F", 'F', "Relative &F"},
      {"Relative biomass", 'b', "Relative &biomass"},
      {"to EPS file", 'E', "to &EPS file"},  // either case: "e" of "file" comes later
      {"Series 3", '3', "Series &3"},
      {"Series 10", '0', "Series 1&0"},
      // A series title from a report: "&" stands as written.
      {"Series10: Cod & hake", '0', "Series1&0: Cod && hake"},
      {"Series 4: R&D", '4', "Series &4: R&&D"},
      {"no key here", '9', "no key here"},
  };
  for (const Case& c : cases) EXPECT_EQ(menu_label(c.label, c.key), QString(c.qt)) << c.label;
}

TEST(KitBoxes, MessagesAndFilters) {
  EXPECT_EQ(box_text("SORRY...|That choice is|not programmed yet."),
            QString("SORRY...\nThat choice is\nnot programmed yet."));
  // Two bars in a row give an empty line between them.
  EXPECT_EQ(box_text("a||b"), QString("a\n\nb"));
  EXPECT_EQ(file_dialog_filter("*.fit;*.bot;*.prj|DOREK files      "),
            QString("DOREK files (*.fit *.bot *.prj)"));
  // A filter without a description stays a bare pattern list.
  EXPECT_EQ(file_dialog_filter("*.eps"), QString("*.eps"));
  EXPECT_EQ(cell_rect(2, 21, 24, 1),
            QRect(2 * kCellPixels, 21 * kCellPixels, 24 * kCellPixels, kCellPixels));
}

TEST(KitBoxes, FileNamesKeepTheirBytes) {
  // The name holds a UTF-8 character, so the round trip through QString must give back the same
  // bytes.
  const std::string name = "/tmp/Kabeljau \xc3\xa4.FIT";  // UTF-8, as the file system has it
  EXPECT_EQ(file_name_bytes(file_name_text(name)), name);
  // A lone byte E9 is no UTF-8, so report_text takes the text as Latin-1, which equals the UTF-8
  // spelling of the same characters.
  EXPECT_EQ(report_text("Cod \xe9t\xe9"), QString::fromUtf8("Cod \xc3\xa9t\xc3\xa9"));
}

TEST(KitBoxes, TextEntryAnswersAClick) {
  testing::application();
  TextEntry box;
  box.setText("No file");
  int clicks = 0;
  box.on_click = [&] { ++clicks; };
  box.show();
  QTest::mouseClick(&box, Qt::LeftButton);
  // A right click falls through to QLineEdit and must not count.
  QTest::mouseClick(&box, Qt::RightButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(box.isReadOnly());
  // The click left the read-only text as it was set.
  EXPECT_EQ(box.text(), QString("No file"));
}

// Runs act on the modal dialog once it is up.
template <typename Dialog>
void when_shown(std::function<void(Dialog*)> act) {
  // A zero-delay timer fires at the next pass of an event loop, which is the modal loop of the
  // dialog that the next call opens, so activeModalWidget is that dialog.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    // A failed ASSERT returns from this lambda only.
    ASSERT_NE(dialog, nullptr);
    act(dialog);
  });
}

TEST(KitDialogsOfQt, FileBrowserBoxesAndPrinter) {
  testing::application();
  const testing::ScopedTempDir tmp;
  const std::filesystem::path& dir = tmp.path();
  // The file must exist so that selectFile and the accepted dialog return it.
  std::ofstream(dir / "run.fit") << "x";
  QtKitDialogs dialogs;
  std::string folder = dir.string();
  QString title;
  QStringList filters;
  when_shown<QFileDialog>([&](QFileDialog* d) {
    title = d->windowTitle();
    filters = d->nameFilters();
    d->reject();
  });
  EXPECT_EQ(dialogs.file_browser("Open DOREK File", "", folder, "*.fit;*.bot;*.prj|DOREK files"),
            "");
  EXPECT_EQ(title, QString("Open DOREK File"));
  EXPECT_EQ(filters, QStringList({"DOREK files (*.fit *.bot *.prj)"}));
  // A cancelled browser leaves folder unchanged.
  EXPECT_EQ(folder, dir.string());  // cancelled: where it was

  // Starting from "/" shows that folder is replaced by the chosen file's folder.
  std::string elsewhere = "/";
  when_shown<QFileDialog>([&](QFileDialog* d) {
    d->selectFile(QString::fromStdString((dir / "run.fit").string()));
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(dialogs.file_browser("Open DOREK File", "run.fit", elsewhere, "*.fit|DOREK files"),
            (dir / "run.fit").string());
  EXPECT_EQ(elsewhere, dir.string());

  QString text;
  when_shown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  // "<b>" must come back as written, which checks the plain-text format, and each "|" must become
  // a line end.
  dialogs.info_box("Vistel Help", "a|<b>||c");
  EXPECT_EQ(title, QString("Vistel Help"));
  EXPECT_EQ(text, QString("a\n<b>\n\nc"));
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  when_shown<QMessageBox>([&](QMessageBox* box) {
    icon = box->icon();
    box->accept();
  });
  dialogs.error_box("Oops!", "SORRY...");
  // In the shown code error_box differs from info_box only in its icon.
  EXPECT_EQ(icon, QMessageBox::Critical);

  QPrinter printer;
  // Rejecting the dialog gives false; accepting the next one on the same printer gives true.
  when_shown<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
  EXPECT_FALSE(dialogs.printer_control(printer));
  when_shown<QPrintDialog>([](QPrintDialog* d) { d->accept(); });
  EXPECT_TRUE(dialogs.printer_control(printer));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dorek

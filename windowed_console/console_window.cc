#include "windowed_console/console_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QThread>
#include <QVBoxLayout>
#include <exception>
#include <string>
#include <string_view>

#include "base/output_file.h"

namespace dorek {

namespace {

// The program's run, with every way out turned into an exit status: an
// exception must never leave the worker thread (that would end the whole
// process without its status).
int run_guarded(const ConsoleWindow::Program& program, Console& console) {
  try {
    return program(console);
  } catch (const ProgramStop& stop) {
    return stop.status();
  } catch (const std::exception& e) {
    console.write_line(std::string("FATAL: The program stopped on an unexpected error: ") +
                       e.what());
  } catch (...) {
    console.write_line("FATAL: The program stopped on an unexpected error.");
  }
  return 1;
}

}  // namespace

QFont console_font(int points) {
  QFont font;
  if (QFontDatabase::hasFamily(QStringLiteral("Consolas")))
    font = QFont(QStringLiteral("Consolas"));
  else
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSize(points);
  return font;
}

ConsoleWindow::ConsoleWindow(const WindowSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings) {
  setWindowTitle(QString::fromUtf8(settings.title));

  area_ = new QMdiArea;
  view_ = new QPlainTextEdit;
  view_->setReadOnly(true);
  view_->setUndoRedoEnabled(false);
  // Reports and tables are laid out in fixed columns: no wrapping.
  view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  view_->setFont(console_font(settings.font_points));
  subwindow_ = area_->addSubWindow(view_);
  // Closing the text window only hides it; the Window menu shows it again.
  subwindow_->setAttribute(Qt::WA_DeleteOnClose, false);
  subwindow_->setWindowTitle(QStringLiteral("Console"));

  input_ = new QLineEdit;
  input_->setFont(view_->font());
  connect(input_, &QLineEdit::returnPressed, this, &ConsoleWindow::enter_line);
  auto* input_row = new QHBoxLayout;
  input_row->setContentsMargins(4, 2, 4, 2);
  input_row->addWidget(new QLabel(tr("Input:")));
  input_row->addWidget(input_);

  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(area_, 1);
  column->addLayout(input_row);
  setCentralWidget(central);

  build_menus();
  statusBar();

  resize(settings.width, settings.height);
  subwindow_->resize(static_cast<int>(settings.width * kFirstTextWindowShare),
                     static_cast<int>(settings.height * kFirstTextWindowShare));
  subwindow_->move(0, 0);
  subwindow_->show();
}

ConsoleWindow::~ConsoleWindow() { finish(); }

void ConsoleWindow::build_menus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Save"), QKeySequence::Save, this, &ConsoleWindow::save);
  file->addAction(tr("Save &As..."), QKeySequence::SaveAs, this, &ConsoleWindow::save_as);
  file->addSeparator();
  file->addAction(tr("Print Set&up..."), this, &ConsoleWindow::print_setup);
  file->addAction(tr("&Print..."), QKeySequence::Print, this, &ConsoleWindow::print);
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, this, &QWidget::close);

  // Copy takes the selection of the focused field, the text window's or
  // the input line's; the text window is read-only, so the other entries
  // edit the input line.
  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  edit->addAction(tr("&Undo"), QKeySequence::Undo, input_, &QLineEdit::undo);
  edit->addAction(tr("&Redo"), QKeySequence::Redo, input_, &QLineEdit::redo);
  edit->addSeparator();
  edit->addAction(tr("Cu&t"), QKeySequence::Cut, input_, &QLineEdit::cut);
  edit->addAction(tr("&Copy"), QKeySequence::Copy, this, [this] {
    if (QApplication::focusWidget() == input_)
      input_->copy();
    else if (QPlainTextEdit* view = active_view())
      view->copy();
  });
  edit->addAction(tr("&Paste"), QKeySequence::Paste, input_, &QLineEdit::paste);
  edit->addSeparator();
  edit->addAction(tr("&Font..."), this, &ConsoleWindow::choose_font);
  // The shortcuts belong to the focused field itself; the menu entries
  // show them without taking them away.
  for (QAction* action : edit->actions()) action->setShortcutContext(Qt::WidgetShortcut);

  window_menu_ = menuBar()->addMenu(tr("&Window"));
  connect(window_menu_, &QMenu::aboutToShow, this, &ConsoleWindow::fill_window_menu);
  fill_window_menu();
}

void ConsoleWindow::fill_window_menu() {
  QMenu* menu = window_menu_;
  menu->clear();
  menu->addAction(tr("&Close"), area_, &QMdiArea::closeActiveSubWindow);
  menu->addAction(tr("Close &All"), area_, &QMdiArea::closeAllSubWindows);
  menu->addSeparator();
  menu->addAction(tr("&Tile"), area_, &QMdiArea::tileSubWindows);
  menu->addAction(tr("&Cascade"), area_, &QMdiArea::cascadeSubWindows);
  menu->addSeparator();
  menu->addAction(tr("Ne&xt"), QKeySequence::NextChild, area_, &QMdiArea::activateNextSubWindow);
  menu->addAction(tr("Pre&vious"), QKeySequence::PreviousChild, area_,
                  &QMdiArea::activatePreviousSubWindow);
  // One entry for each text window, also for a closed one, to show it.
  const QList<QMdiSubWindow*> windows = area_->subWindowList();
  if (!windows.isEmpty()) menu->addSeparator();
  int number = 0;
  for (QMdiSubWindow* window : windows) {
    QAction* show = menu->addAction(
        QStringLiteral("&%1 %2").arg(++number).arg(window->windowTitle()), this, [this, window] {
          window->show();
          area_->setActiveSubWindow(window);
        });
    show->setCheckable(true);
    show->setChecked(window->isVisible() && window == area_->activeSubWindow());
  }
}

void ConsoleWindow::start(Program program) {
  if (channel_) return;
  // The worker asks the window to take its output; the request is queued
  // to the window's thread and never waits there.
  channel_ = std::make_unique<ConsoleChannel>([this] {
    QMetaObject::invokeMethod(this, &ConsoleWindow::take_output, Qt::QueuedConnection);
  });
  worker_.reset(QThread::create([this, program = std::move(program)] {
    const int status = run_guarded(program, *channel_);
    channel_->flush();
    status_ = status;
    QMetaObject::invokeMethod(
        this, [this, status] { on_program_ended(status); }, Qt::QueuedConnection);
  }));
  worker_->setStackSize(kWorkerStackBytes);
  worker_->start();
  statusBar()->showMessage(tr("Running"));
}

int ConsoleWindow::finish() {
  if (!worker_) return -1;
  channel_->end_input();
  worker_->wait();
  return status_;
}

int ConsoleWindow::finish_unseen() {
  if (channel_) channel_->drop_output();
  return finish();
}

QString ConsoleWindow::text() const { return view_->toPlainText(); }

void ConsoleWindow::take_output() {
  if (!channel_) return;
  ConsoleChannel::Batch batch = channel_->take();
  if (!batch.output.empty()) append_text(decoder_(batch.output));
  if (batch.reading && !waiting_) {
    waiting_ = true;
    statusBar()->showMessage(tr("Waiting for input"));
    // The question must be seen, also when its window was closed.
    subwindow_->show();
    input_->setFocus();
    emit input_wanted();
  }
}

void ConsoleWindow::append_text(const QString& text) {
  QString shown = text;
  // A console sounds its bell instead of showing it.
  if (shown.contains(QLatin1Char('\a'))) {
    shown.remove(QLatin1Char('\a'));
    QApplication::beep();
  }
  QScrollBar* bar = view_->verticalScrollBar();
  const bool at_end = bar->value() == bar->maximum();
  QTextCursor cursor(view_->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(shown);
  if (at_end) bar->setValue(bar->maximum());
}

void ConsoleWindow::enter_line() {
  if (!channel_ || ended_) return;
  const QString line = input_->text();
  input_->clear();
  // Echoed as a terminal echoes what is typed.
  append_text(line + QLatin1Char('\n'));
  waiting_ = false;
  statusBar()->showMessage(tr("Running"));
  channel_->give_line(line.toStdString());
}

void ConsoleWindow::on_program_ended(int status) {
  take_output();
  ended_ = true;
  waiting_ = false;
  input_->setEnabled(false);
  statusBar()->showMessage(tr("Program ended with exit status %1").arg(status));
  emit program_finished(status);
  if (close_at_end_) close();
}

void ConsoleWindow::closeEvent(QCloseEvent* event) {
  // End of input: a question gets its end-of-input answer and the program
  // goes on to its end; no prompt to save the text.
  if (channel_) channel_->end_input();
  event->accept();
}

QPlainTextEdit* ConsoleWindow::active_view() const {
  if (QMdiSubWindow* active = area_->activeSubWindow())
    if (auto* view = qobject_cast<QPlainTextEdit*>(active->widget())) return view;
  return view_;
}

bool ConsoleWindow::save_text(const QString& path, bool quiet) {
  // Through the suite's whole-file writer, as every output: a failed save
  // leaves the file as it was.
  const QByteArray bytes = active_view()->toPlainText().toUtf8();
  std::string error;
  if (write_whole_file(QFile::encodeName(path).toStdString(),
                       std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       error))
    return true;
  if (!quiet)
    QMessageBox::warning(this, windowTitle(),
                         tr("Cannot write %1: %2").arg(path, QString::fromStdString(error)));
  return false;
}

void ConsoleWindow::save() {
  if (file_name_.isEmpty())
    save_as();
  else
    save_text(file_name_);
}

void ConsoleWindow::save_as() {
  const QString start = file_name_.isEmpty()
                            ? QString::fromUtf8(settings_.title) + QStringLiteral(".txt")
                            : file_name_;
  const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), start);
  if (path.isEmpty()) return;
  if (save_text(path)) file_name_ = path;
}

QPrinter& ConsoleWindow::printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  return *printer_;
}

void ConsoleWindow::print_setup() {
  QPageSetupDialog dialog(&printer(), this);
  dialog.exec();
}

void ConsoleWindow::print() {
  QPrintDialog dialog(&printer(), this);
  if (dialog.exec() == QDialog::Accepted) active_view()->print(&printer());
}

void ConsoleWindow::choose_font() {
  bool ok = false;
  const QFont font = QFontDialog::getFont(&ok, view_->font(), this, tr("Font"));
  if (!ok) return;
  for (QMdiSubWindow* window : area_->subWindowList())
    if (QWidget* widget = window->widget()) widget->setFont(font);
  input_->setFont(font);
}

}  // namespace dorek

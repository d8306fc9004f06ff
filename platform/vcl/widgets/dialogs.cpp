/*
 * Routes modal dialogs through one replaceable DialogAnswerer. The free functions at the end add
 * the active window as parent and, where the caller gives no caption, the application's name, then
 * call whatever dialogs() returns. current() owns that object and starts with QtDialogs, which
 * builds real Qt dialogs; set_dialogs() swaps in another. Captions and texts cross into Qt as
 * Latin-1, while chosen file names come back in the system's local 8-bit encoding.
 */
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace vcl {
namespace {

QString qt_text(const std::string& latin1) { return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size())); }

std::string latin1_of(const QString& s) {
  // The byte array stays in a local so that its data is still alive while the string copies it.
  QByteArray b = s.toLatin1();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

class QtDialogs : public DialogAnswerer {
 public:
  void message(QWidget* parent, MsgDlgType type, const std::string& caption, const std::string& text) override {
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(qt_text(caption));
    box.setText(qt_text(text));
    switch (type) {
      case MsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
      case MsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
      case MsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
      case MsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    // exec() blocks the caller but runs a nested event loop, so timers and other handlers can run
    // before it returns.
    box.exec();
  }

  bool question(QWidget* parent, const std::string& caption, const std::string& text) override {
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(qt_text(caption));
    box.setText(qt_text(text));
    box.setIcon(QMessageBox::Question);
    // The standard buttons must exist before button() is asked for them below; until then it
    // returns null.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The station speaks French; the buttons too.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    box.setDefaultButton(QMessageBox::No);
    // With No as both default and escape button, Enter on the fresh box, Escape and closing the
    // window all give false.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
  }

  bool input_query(QWidget* parent, const std::string& caption, const std::string& prompt,
                   std::string& value) override {
    bool ok = false;
    QString answer = QInputDialog::getText(parent, qt_text(caption), qt_text(prompt), QLineEdit::Normal,
                                           qt_text(value), &ok);
    // On Cancel the caller's value keeps its old content.
    if (ok) value = latin1_of(answer);
    return ok;
  }

  bool open_file(QWidget* parent, const OpenFileRequest& request, std::string& file_name) override {
    QFileDialog dialog(parent, qt_text(request.title), qt_text(request.initial_dir));
    dialog.setFileMode(request.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const auto& [name, patterns] : request.filters) {
      QString p = qt_text(patterns);
      // Qt separates patterns by spaces inside parentheses, so the pair ("Text", "*.txt;*.log")
      // becomes "Text (*.txt *.log)".
      p.replace(QLatin1Char(';'), QLatin1Char(' '));
      filters << qt_text(name) + QStringLiteral(" (") + p + QStringLiteral(")");
    }
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // The request counts filters from 1: index 2 selects filters[1], while 0 or a number past
      // the list leaves Qt's own selection.
      int index = request.filter_index - 1;
      if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
    }
    // Leaving here on a cancelled dialog keeps file_name as the caller passed it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QByteArray chosen = dialog.selectedFiles().first().toLocal8Bit();  // a file name is bytes of the system
    file_name.assign(chosen.constData(), static_cast<std::size_t>(chosen.size()));
    return true;
  }

  // Takes only the title, directory and filters from the request; filter_index and must_exist play
  // no part. Qt itself asks before an existing file is chosen, since DontConfirmOverwrite is not
  // set here.
  bool save_file(QWidget* parent, const OpenFileRequest& request, std::string& file_name) override {
    QFileDialog dialog(parent, qt_text(request.title), qt_text(request.initial_dir));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& [name, patterns] : request.filters) {
      QString p = qt_text(patterns);
      p.replace(QLatin1Char(';'), QLatin1Char(' '));
      filters << qt_text(name) + QStringLiteral(" (") + p + QStringLiteral(")");
    }
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // Must come before file_name is overwritten below, as it still holds the proposed name on
    // entry.
    dialog.selectFile(QString::fromLocal8Bit(file_name.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QByteArray chosen = dialog.selectedFiles().first().toLocal8Bit();
    file_name.assign(chosen.constData(), static_cast<std::size_t>(chosen.size()));
    return true;
  }
};

// Built on first use, so a call during static initialisation already finds an answerer. The
// reference lets set_dialogs() replace the pointer in place.
std::unique_ptr<DialogAnswerer>& current() {
  static std::unique_ptr<DialogAnswerer> answerer = std::make_unique<QtDialogs>();
  return answerer;
}

// Null when no window of the application has the focus; the dialog then opens without a parent.
QWidget* active_window() { return QApplication::activeWindow(); }

std::string application_title() { return latin1_of(QCoreApplication::applicationName()); }

}  // namespace

DialogAnswerer& dialogs() { return *current(); }

std::unique_ptr<DialogAnswerer> set_dialogs(std::unique_ptr<DialogAnswerer> answerer) {
  // Replacing null before the swap keeps current() filled at every moment. After the swap the
  // local holds the previous answerer, which now belongs to the caller, so references taken
  // earlier from dialogs() live only as long as the caller keeps it.
  if (!answerer) answerer = std::make_unique<QtDialogs>();
  std::swap(answerer, current());
  return answerer;
}

void ShowMessage(const std::string& text) {
  dialogs().message(active_window(), MsgDlgType::Information, application_title(), text);
}

void MessageDlg(const std::string& text, MsgDlgType type) {
  dialogs().message(active_window(), type, application_title(), text);
}

void WarningBox(const std::string& caption, const std::string& text) {
  dialogs().message(active_window(), MsgDlgType::Warning, caption, text);
}

bool QuestionYesNo(const std::string& text) {
  return dialogs().question(active_window(), application_title(), text);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return dialogs().input_query(active_window(), caption, prompt, value);
}

bool SaveFileDialog(const OpenFileRequest& request, std::string& file_name) {
  return dialogs().save_file(active_window(), request, file_name);
}

void ShowException(const std::string& message) {
  std::string text = message;
  // "Disk full" becomes "Disk full.", a text already ending in a full stop stays as it is, and an
  // empty message shows as a lone ".".
  if (text.empty() || text.back() != '.') text.push_back('.');
  dialogs().message(active_window(), MsgDlgType::Error, application_title(), text);
}

}  // namespace vcl

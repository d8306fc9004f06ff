#pragma once
// The seam of the station's modal dialogs: message boxes, the one-line
// prompt and the open-file dialog all go through one object, so that tests
// and the automation options can answer them instead of an operator.
//
// Texts are Latin-1 byte strings (one character a byte), as everywhere in the
// station's code; the layer turns them into Unicode at the display.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace vcl {

enum class MsgDlgType { Warning, Error, Information, Confirmation };

struct OpenFileRequest {
  std::string title;                                        // dialog title
  std::vector<std::pair<std::string, std::string>> filters; // (name, "*.1;*.2")
  int filter_index = 1;                                     // 1-based, selected filter
  std::string initial_dir;
  bool must_exist = false;
};

// What answers the dialogs. The default shows real Qt dialogs.
class DialogAnswerer {
 public:
  virtual ~DialogAnswerer() = default;
  // A message box with one OK button; returns when the operator closed it.
  virtual void message(QWidget* parent, MsgDlgType type, const std::string& caption, const std::string& text) = 0;
  // A question with the buttons Yes and No; true when the operator answered Yes.
  virtual bool question(QWidget* parent, const std::string& caption, const std::string& text) = 0;
  // A one-line prompt; true with `value` changed when the operator pressed OK.
  virtual bool input_query(QWidget* parent, const std::string& caption, const std::string& prompt,
                           std::string& value) = 0;
  // The open-file dialog; true with the chosen file's full name in `file_name`.
  virtual bool open_file(QWidget* parent, const OpenFileRequest& request, std::string& file_name) = 0;
  // The save-file dialog (`file_name` holds the proposed name on entry).
  virtual bool save_file(QWidget* parent, const OpenFileRequest& request, std::string& file_name) = 0;
};

// The answerer in use (never null).
DialogAnswerer& dialogs();
// Installs another answerer and gives back the previous one; nullptr puts the
// real dialogs back.
std::unique_ptr<DialogAnswerer> set_dialogs(std::unique_ptr<DialogAnswerer> answerer);

// Shorthands of the platform's calls.
void ShowMessage(const std::string& text);  // information box, application title as caption
void MessageDlg(const std::string& text, MsgDlgType type);
void WarningBox(const std::string& caption, const std::string& text);
// A Yes/No question with the application title as caption; true for Yes.
bool QuestionYesNo(const std::string& text);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The save-file dialog; true with the chosen name in `file_name`.
bool SaveFileDialog(const OpenFileRequest& request, std::string& file_name);
// The window's default error handler: an error box with the application title as
// caption and the error's message followed by a full stop (unless it ends with one).
void ShowException(const std::string& message);

}  // namespace vcl

#pragma once
// The dialog answerer of the automation options: the replay file is the one
// named on the command line (and the question asked before a replay while
// the link is open is answered Yes), and, when the program ends by itself
// (--quit-after), message boxes are not waited for: their text goes to
// standard error after "message: ", and a question is answered Yes.
#include <memory>
#include <optional>
#include <string>

#include "platform/vcl/widgets/dialogs.h"

namespace vorn {

class AutomationDialogs : public vcl::DialogAnswerer {
 public:
  AutomationDialogs(std::unique_ptr<vcl::DialogAnswerer> interactive, bool unattended);
  // The next open-file dialog is answered with `file_name` (full name).
  void answer_next_file_dialog(std::string file_name) { next_file_ = std::move(file_name); }
  // A replay from the command line: a question before the next open-file
  // dialog is answered Yes, and that dialog with `file_name`.
  void answer_next_replay(std::string file_name) {
    answer_next_file_dialog(std::move(file_name));
    yes_before_file_ = true;
  }

  void message(QWidget* parent, vcl::MsgDlgType type, const std::string& caption, const std::string& text) override;
  bool question(QWidget* parent, const std::string& caption, const std::string& text) override;
  bool input_query(QWidget* parent, const std::string& caption, const std::string& prompt,
                   std::string& value) override;
  bool open_file(QWidget* parent, const vcl::OpenFileRequest& request, std::string& file_name) override;
  bool save_file(QWidget* parent, const vcl::OpenFileRequest& request, std::string& file_name) override;

 private:
  std::unique_ptr<vcl::DialogAnswerer> interactive_;
  bool unattended_;
  std::optional<std::string> next_file_;
  bool yes_before_file_ = false;  // until the answered file dialog
};

}  // namespace vorn

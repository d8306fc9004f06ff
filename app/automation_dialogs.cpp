/*
 * Answers the program's dialogs from what automation set beforehand, and hands the rest to the
 * interactive answerer it owns. A prepared file name is used once and taken first; after it, the
 * unattended flag decides between a fixed answer and a real dialog.
 */
#include "app/automation_dialogs.h"

#include <cstdio>

#include "text/ansi.h"

namespace vorn {

AutomationDialogs::AutomationDialogs(std::unique_ptr<vcl::DialogAnswerer> interactive, bool unattended)
    : interactive_(std::move(interactive)), unattended_(unattended) {}

void AutomationDialogs::message(QWidget* parent, vcl::MsgDlgType type, const std::string& caption,
                                const std::string& text) {
  if (!unattended_) {
    interactive_->message(parent, type, caption, text);
    return;
  }
  std::string line = "message: " + vcl::latin1_to_utf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

bool AutomationDialogs::question(QWidget* parent, const std::string& caption, const std::string& text) {
  // Tested before the unattended case, so a replay named on the command line gets its Yes without
  // a line on standard error, even when a user is present.
  if (yes_before_file_) return true;
  if (!unattended_) return interactive_->question(parent, caption, text);
  std::string line = "message: " + vcl::latin1_to_utf8(text) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return true;
}

bool AutomationDialogs::input_query(QWidget* parent, const std::string& caption, const std::string& prompt,
                                    std::string& value) {
  if (unattended_) return false;
  return interactive_->input_query(parent, caption, prompt, value);
}

bool AutomationDialogs::open_file(QWidget* parent, const vcl::OpenFileRequest& request, std::string& file_name) {
  // The prepared name is used up here, and the automatic Yes ends with it, so later questions and
  // file dialogs go back to the usual rules.
  if (next_file_) {
    file_name = *next_file_;
    next_file_.reset();
    yes_before_file_ = false;
    return true;
  }
  if (unattended_) return false;
  return interactive_->open_file(parent, request, file_name);
}

bool AutomationDialogs::save_file(QWidget* parent, const vcl::OpenFileRequest& request, std::string& file_name) {
  if (unattended_) return false;
  return interactive_->save_file(parent, request, file_name);
}

}  // namespace vorn

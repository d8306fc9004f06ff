#pragma once
// The dialogs answered by a script instead of an operator, for tests and
// benchmarks: installed with vcl::set_dialogs.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/widgets/dialogs.h"

namespace vcl {

// A scripted answerer for tests: records every message and answers
// questions, prompts and file dialogs from queues (a prompt or file dialog
// with an empty queue is cancelled; a question with an empty queue is
// answered Yes, which is what the station did before it asked).
class ScriptedDialogs : public DialogAnswerer {
 public:
  struct Message {
    MsgDlgType type;
    std::string caption;
    std::string text;
  };
  std::vector<Message> messages;
  std::vector<std::string> questions_seen;
  std::vector<bool> question_answers;                        // Yes is true, front first
  std::vector<std::string> prompts_seen;
  std::vector<OpenFileRequest> file_requests_seen;
  std::vector<std::pair<bool, std::string>> prompt_answers;  // (ok, value), front first
  std::vector<std::pair<bool, std::string>> file_answers;    // (ok, file name), front first
  std::function<void(const Message&)> on_message;            // optional hook

  void message(QWidget*, MsgDlgType type, const std::string& caption, const std::string& text) override;
  bool question(QWidget*, const std::string& caption, const std::string& text) override;
  bool input_query(QWidget*, const std::string& caption, const std::string& prompt, std::string& value) override;
  bool open_file(QWidget*, const OpenFileRequest& request, std::string& file_name) override;
  // Answered from file_answers too.
  bool save_file(QWidget*, const OpenFileRequest& request, std::string& file_name) override;
};

}  // namespace vcl

/*
 * Stands in for the operator: each call first records what was asked, then takes the front answer
 * off its queue. Tests fill the queues beforehand and read the records afterwards.
 */
#include "tests/support/scripted_dialogs.h"

namespace vcl {

void ScriptedDialogs::message(QWidget*, MsgDlgType type, const std::string& caption, const std::string& text) {
  messages.push_back({type, caption, text});
  // Runs after the message is stored, so the hook finds it in `messages` too.
  if (on_message) on_message(messages.back());
}

bool ScriptedDialogs::question(QWidget*, const std::string&, const std::string& text) {
  questions_seen.push_back(text);
  if (question_answers.empty()) return true;
  const bool yes = question_answers.front();
  question_answers.erase(question_answers.begin());
  return yes;
}

bool ScriptedDialogs::input_query(QWidget*, const std::string&, const std::string& prompt, std::string& value) {
  prompts_seen.push_back(prompt);
  if (prompt_answers.empty()) return false;
  auto [ok, answer] = prompt_answers.front();
  prompt_answers.erase(prompt_answers.begin());
  // A cancelled prompt leaves the caller's value as it was, even if the script gave one.
  if (ok) value = answer;
  return ok;
}

bool ScriptedDialogs::open_file(QWidget*, const OpenFileRequest& request, std::string& file_name) {
  file_requests_seen.push_back(request);
  if (file_answers.empty()) return false;
  auto [ok, answer] = file_answers.front();
  file_answers.erase(file_answers.begin());
  if (ok) file_name = answer;
  return ok;
}

bool ScriptedDialogs::save_file(QWidget* parent, const OpenFileRequest& request, std::string& file_name) {
  // Open and save requests share one record and one queue, so answers must be queued in call
  // order.
  return open_file(parent, request, file_name);
}

}  // namespace vcl

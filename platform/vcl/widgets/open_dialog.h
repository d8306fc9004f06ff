#pragma once
// TOpenDialog: the open-file dialog, answered through the dialog seam.
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/widgets/dialogs.h"

namespace vcl {

class TOpenDialog {
 public:
  explicit TOpenDialog(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  std::string Title;
  std::vector<std::pair<std::string, std::string>> Filter;  // (name, patterns)
  int FilterIndex = 1;
  std::string FileName;  // full name of the chosen file after Execute
  bool FileMustExist = false;
  // Shows the dialog; true when the operator chose a file.
  bool Execute(QWidget* parent = nullptr);

 private:
  std::string name_;
};

}  // namespace vcl

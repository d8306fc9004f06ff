/*
 * Copies the dialog's properties into a request for the installed answerer, starting in the
 * process's current directory.
 */
#include "open_dialog.h"

#include <QDir>

namespace vcl {

bool TOpenDialog::Execute(QWidget* parent) {
  OpenFileRequest request;
  request.title = Title;
  request.filters = Filter;
  request.filter_index = FilterIndex;
  request.must_exist = FileMustExist;
  QByteArray dir = QDir::currentPath().toLatin1();
  request.initial_dir.assign(dir.constData(), static_cast<std::size_t>(dir.size()));
  // A separate string keeps the previous FileName when the operator cancels.
  std::string chosen;
  if (!dialogs().open_file(parent, request, chosen)) return false;
  FileName = chosen;
  return true;
}

}  // namespace vcl

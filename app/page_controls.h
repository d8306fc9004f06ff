#pragma once
// How a page makes the labels and buttons that the window lists by kind, in
// creation order (the dump reads them so): the window hands each page its
// makers, and the page keeps the controls it makes this way as pointers.
#include <functional>
#include <string>

class QWidget;

namespace vcl {
class TLabel;
class TButton;
}  // namespace vcl

namespace vorn {

struct FabriqueControles {
  std::function<vcl::TLabel*(QWidget* parent, std::string name, std::string caption)> label;
  std::function<vcl::TButton*(QWidget* parent, std::string name, std::string caption)> button;
};

}  // namespace vorn

// The pages by the captions of their tabs, for --page.
#include "app/TForm1.h"

namespace vorn {

bool TForm1::ouvrir_page(std::string_view caption) {
  for (vcl::TTabSheet* page : pages)
    if (page->Caption() == caption) {
      PageControl1->SetActivePage(page);
      return true;
    }
  return false;
}

std::vector<std::string> TForm1::titres_des_pages() const {
  std::vector<std::string> out;
  for (const vcl::TTabSheet* page : pages) out.push_back(page->Caption());
  return out;
}

}  // namespace vorn

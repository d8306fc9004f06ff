// Start-up of the main window.
#include <QGuiApplication>
#include <QScreen>

#include "app/TForm1.h"
#include "app/web_view.h"
#include "decoders/measure_names.h"
#include "platform/comport/comm_port_driver.h"
#include "text/ansi.h"
#include "text/text_file.h"
#include "platform/vcl/widgets/dialogs.h"
#include "platform/vcl/widgets/regional.h"

namespace vorn {
namespace {

// Sixteen records of four short lines: far less than this. A FIFO, a device
// or a runaway file is refused with its message instead of blocking or
// filling the memory.
constexpr vcl::TextRules kMeasureNamesRules{.max_file_bytes = 1 << 20};

}  // namespace

TForm1::TForm1(comport::BytePortFactory ports, QWidget* parent) : QMainWindow(parent) {
  CommPortDriver = ports ? new comport::TCommPortDriver(std::move(ports), this) : new comport::TCommPortDriver(this);
  OpenDialog1 = std::make_unique<vcl::TOpenDialog>("OpenDialog1");
  OpenDialog1->Title = vcl::ansi(u8"fichier de données");
  OpenDialog1->Filter = {{"data.1", "*.1;*.2;*.3;*.4;*.5;*.6;*.7;*.8;*.9"}, {"data.1X", "*.10;*.11;*.12"}};
  OpenDialog1->FilterIndex = 1;
  reouverture_.setSingleShot(false);
  connect(&reouverture_, &QTimer::timeout, this, [this] { vcl::guarded([this] { essai_reouverture(); }); });
  build_layout();
  lien_ = std::make_unique<LienKiss>(*StatusBar);
  connect_handlers();
  annonces_->regler();
  vol_->afficher(vol_->vue());
  brancher_flux();
  prendre_ecran();
  vcl::guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

// The window opens maximised. Without a window manager (a bare X server)
// maximising does nothing, so the window takes the screen's available area
// itself, at its creation: whatever start-up does before the window is shown
// (a message box that runs its own event loop) sees it at the size it opens
// with.
void TForm1::prendre_ecran() {
  if (QScreen* s = screen()) setGeometry(s->availableGeometry());
}

void TForm1::FormCreate() {
  Label1->SetCaption("test");
  Label_date->SetCaption("Nous sommes le: " + vcl::DateToStr());
  charger_noms_mesures();
}

void TForm1::charger_noms_mesures() {
  auto file = vcl::TextReader::try_open(std::string(kMeasureNamesFile), kMeasureNamesRules);
  if (!file) {
    vcl::WarningBox("Avertissement", std::string(kMeasureNamesMissing));
    return;
  }
  // A malformed number ends the load here, with the names read so far kept
  // and the captions left as they were.
  read_measure_names(*file, etat.nom_mesure);
  for (std::size_t k = 0; k < 10; ++k) Label_mesure_resume[k]->SetCaption(measure_name_caption(etat.nom_mesure[k]));
  for (std::size_t k = 0; k < 16; ++k) Chart_mesure[k]->SetTitleLines({etat.nom_mesure[k]});
}

}  // namespace vorn

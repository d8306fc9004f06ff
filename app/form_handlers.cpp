// The wiring of the window's events to its handlers.
#include "app/TForm1.h"

#include <QLineEdit>

#include "platform/comport/comm_port_driver.h"
#include "platform/vcl/widgets/dialogs.h"
#include "xychart/xy_chart.h"

namespace vorn {

void TForm1::connect_handlers() {
  Button_start->OnClick = [this] { start_click(); };
  Button_ouverture_port_serie->OnClick = [this] { Button_ouverture_port_serieClick(); };
  Button_reset->OnClick = [this] { Button_resetClick(); };
  Button_export->OnClick = [this] { Exporter_trace_XY(); };
  PopupMenu1->OnPopup = [this] { PopupMenu1Popup(); };
  properties1->OnClick = [this] { properties1Click(); };
  AutoGap1->OnClick = [this] { AutoGap1Click(); };
  AutoRange1->OnClick = [this] { AutoRange1Click(); };
  XYChart1->OnMouseMove = [this](TXYChart&, TShiftState, int X, int Y) { vcl::guarded([&] { XYChart1MouseMove(X, Y); }); };

  Button9->OnClick = [this] { Button9Click(); };
  // Enter in the password field does what OK does.
  QObject::connect(Edit1->edit(), &QLineEdit::returnPressed, Button9->widget(), [this] { Button9->Click(); });
  Button10->OnClick = [this] { Button10Click(); };
  Button_envoie_servo1->OnClick = [this] { Button_envoie_servo1Click(); };
  Button_envoie_servo2->OnClick = [this] { Button_envoie_servo2Click(); };
  // The channel commands: "!C", the channel, the state digit, "!". Channel 1
  // ("ON/OFF TX TV") sends 0 for ON and 1 for OFF; the ports 2 to 5 the reverse.
  Button_ON->OnClick = [this] { envoie_commande("!C10!"); };
  Button_OFF->OnClick = [this] { envoie_commande("!C11!"); };
  static const char* const port_commands[8] = {"!C21!", "!C20!", "!C31!", "!C30!",
                                               "!C41!", "!C40!", "!C51!", "!C50!"};
  for (std::size_t i = 0; i < Button_port.size(); ++i)
    Button_port[i]->OnClick = [this, i] { envoie_commande(port_commands[i]); };

  CommPortDriver->OnReceiveData = [this](comport::TCommPortDriver* sender, const char* data, int size) {
    vcl::guarded([&] { recevoir_lien(sender, data, size); });
  };
  CommPortDriver->OnPortLost = [this](const std::string& reason) { vcl::guarded([&] { port_perdu(reason); }); };
  CommPortDriver->OnHandlerError = [](const std::string& message) { vcl::ShowException(message); };
}

}  // namespace vorn

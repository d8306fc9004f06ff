#pragma once
// The link's mode ([link] of the settings file, read at each click of "Port
// serie"): text lines, or KISS frames from a TNC on the serial port, a
// pseudo-terminal or TCP. In KISS mode each frame becomes one monitor line
// "SRC>DEST,PATH:info", handed to the receive path with its carriage return:
// the journal, the classifier and the decoders take it as they take a line of
// a text-mode TNC, and never see a part of a frame or its binary bytes. The
// uplink then sends UI frames. Status panel 6 tells the mode, the frames and
// the bad ones by cause; panel 7 what the uplink did.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kiss/link_settings.h"
#include "kiss/kiss.h"

namespace comport {
class TCommPortDriver;
}
namespace vcl {
class TMemo;
class TStatusBar;
}  // namespace vcl

namespace vorn {

class LienKiss {
 public:
  static constexpr int kPanneauLien = 6;      // the mode, the frames and the bad ones by cause
  static constexpr int kPanneauEmission = 7;  // what the uplink did in KISS mode

  explicit LienKiss(vcl::TStatusBar& status) : status_(status) {}

  // Takes the [link] group's mode and points the port at the TNC (the serial
  // ports, or TCP). A bad value gives false with `erreur` (UTF-8) and the
  // text mode's settings; the caller closes the port: nothing is read or sent
  // in a mode the settings do not say.
  bool regler(const std::map<std::string, std::string>& groupe, comport::TCommPortDriver& port, std::string& erreur);

  const ReglagesLien& reglages() const { return reglages_; }  // the current connection's
  bool kiss() const { return deframer_ != nullptr; }
  const kiss::KissCounters* compteurs() const { return deframer_ ? &deframer_->counters() : nullptr; }

  // The bytes of one receive event in KISS mode: the lines of the frames they
  // complete go to `lignes` in one block, each ended by CR; panel 6 follows.
  void recevoir(const char* data, int size, const std::function<void(const char*, int)>& lignes);
  // The device went away: the frame it cut short is dropped, and the next
  // one is hunted from its FEND.
  void port_perdu();

  // A command as one UI frame from the operator's callsign, in one write.
  // The uplink settings (`groupe`, read at every command so that a corrected
  // file is taken at the next one) without a usable callsign send nothing:
  // false, and panel 7 says why.
  bool envoyer_commande(const std::string& texte, const std::map<std::string, std::string>& groupe,
                        comport::TCommPortDriver& port, vcl::TMemo& memo_tx);
  // A text for panel 7.
  void dire_emission(const std::string& texte);

 private:
  void afficher();  // panel 6
  vcl::TStatusBar& status_;
  ReglagesLien reglages_;
  std::unique_ptr<kiss::KissDeframer> deframer_;
  std::string lignes_;  // the lines of one receive event, each ended by CR
};

}  // namespace vorn

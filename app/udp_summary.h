#pragma once
// The chase-map tools' summaries sent as UDP datagrams, one per accepted fix
// of the merged stream, to the address the settings name ([network]
// udp_summary; a broadcast address reaches every tool of the local network).
// Off without that key.
#include <QHostAddress>
#include <QUdpSocket>
#include <string>

#include "network/payload_summary.h"

namespace vorn {

// [network] udp_summary and udp_callsign; `erreur` tells a value that cannot
// be taken (UTF-8), and the summaries stay off.
struct ReglagesResumeUdp {
  bool actif = false;
  QHostAddress adresse;
  quint16 port = network::kPayloadSummaryPort;
  std::string indicatif;  // empty: the APRS source heard
  std::string erreur;
};
ReglagesResumeUdp lire_reglages_resume_udp();

class EnvoiResumeUdp {
 public:
  explicit EnvoiResumeUdp(const ReglagesResumeUdp& r);

  network::PayloadSummaries resumes;  // subscribed to the merged stream

  long envoyes() const { return envoyes_; }
  long echecs() const { return echecs_; }
  // The address the socket is bound to (that of the route to its destination).
  QHostAddress adresse_locale() const { return socket_.localAddress(); }

 private:
  void envoyer(const std::string& json);

  QUdpSocket socket_;
  QHostAddress adresse_;
  quint16 port_;
  long envoyes_ = 0;
  long echecs_ = 0;
};

}  // namespace vorn

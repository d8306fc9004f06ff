#include "app/udp_summary.h"

#include <cstdio>

#include "app/payload_setting.h"
#include "platform/comport/station_settings.h"
#include "text/errors.h"

namespace vorn {

ReglagesResumeUdp lire_reglages_resume_udp() {
  ReglagesResumeUdp r;
  try {
    const std::optional<std::string> cible = comport::read_station_setting("network", "udp_summary");
    if (!cible || cible->empty()) return r;
    std::string why;
    const std::optional<network::SummaryTarget> t = network::parse_summary_target(*cible, why);
    if (t && !r.adresse.setAddress(QString::fromStdString(t->host))) why = "adresse IP attendue";
    if (!why.empty() || !t) {
      r.erreur = "[network] udp_summary=" + *cible + ": " + why + " (pas de resume UDP)";
      return r;
    }
    r.port = quint16(t->port);
    if (const std::optional<std::string> indicatif = comport::read_station_setting("network", "udp_callsign"))
      r.indicatif = *indicatif;  // UTF-8, as the settings give it
    r.actif = true;
  } catch (const vcl::EInOutError& e) {
    r.erreur = e.what();
  }
  return r;
}

EnvoiResumeUdp::EnvoiResumeUdp(const ReglagesResumeUdp& r)
    : resumes(r.indicatif, [this](const std::string& json) { envoyer(json); }), adresse_(r.adresse), port_(r.port) {
  resumes.set_payload(lire_charge_utile());
}

void EnvoiResumeUdp::envoyer(const std::string& json) {
  // A datagram that cannot go (no route, no network yet) is counted and told
  // once; the next fix tries again. Nothing here waits.
  // The socket is connected to its destination only: bound to the address
  // the route takes, not to every interface, and never read. Connected again
  // after a failure (no route yet at start-up).
  if (socket_.state() != QAbstractSocket::ConnectedState) {
    socket_.abort();
    socket_.connectToHost(adresse_, port_, QIODevice::WriteOnly);
  }
  if (socket_.state() == QAbstractSocket::ConnectedState &&
      socket_.write(json.data(), qint64(json.size())) == qint64(json.size())) {
    ++envoyes_;
    return;
  }
  if (echecs_++ == 0)
    std::fprintf(stderr, "vorn-station: resume UDP vers %s:%u: %s\n", adresse_.toString().toStdString().c_str(),
                 unsigned(port_), socket_.errorString().toStdString().c_str());
}

}  // namespace vorn

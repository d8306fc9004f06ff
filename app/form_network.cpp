// The window's side of the receiving network: the merged stream made at
// start-up when the settings name this station, the flight's broker joined
// at the first click of "Port serie" when the settings name one (every line
// of the link goes to it), and the lines of the other stations into the
// merged stream.
#include <QMetaObject>
#include <chrono>

#include "app/TForm1.h"
#include "network/line_publisher.h"
#include "network/network_node.h"
#include "platform/comport/station_settings.h"
#include "platform/vcl/widgets/controls.h"
#include "platform/vcl/widgets/dialogs.h"
#include "text/errors.h"

namespace vorn {

std::int64_t TForm1::maintenant_utc_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void TForm1::brancher_fusion() {
  const ReglagesFusion r = lire_reglages_fusion();
  if (!r.erreur.empty()) vcl::ShowException(r.erreur);
  if (r.station.empty()) return;
  fusion_ = std::make_unique<FluxFusionne>(r.station, r.fenetre_ms);
}

void TForm1::brancher_resume_udp() {
  const ReglagesResumeUdp r = lire_reglages_resume_udp();
  if (!r.erreur.empty()) vcl::ShowException(r.erreur);  // the settings' own bytes, Latin-1
  if (!r.actif) return;
  resume_udp_ = std::make_unique<EnvoiResumeUdp>(r);
  flux_fusionne().subscribe(resume_udp_->resumes);
}

void TForm1::rejoindre_reseau() {
  if (reseau_) return;  // joined once, for the program's life
  network::NetworkSettings reglages;
  try {
    const std::map<std::string, std::string> groupe = comport::read_station_group("network");
    reglages = network::network_settings([&](std::string_view key) -> std::optional<std::string> {
      const auto it = groupe.find(std::string(key));
      if (it == groupe.end()) return std::nullopt;
      return it->second;
    });
  } catch (const vcl::EInOutError& e) {
    vcl::ShowException(e.what());
    return;
  }
  if (!reglages.enabled) return;
  if (!reglages.errors.empty()) {
    for (const std::string& erreur : reglages.errors)
      vcl::ShowException(vcl::from_qt(QString::fromStdString(erreur + ": la station ne rejoint pas le réseau")));
    return;
  }
  // The connection's thread only posts a call; poll() runs here.
  reseau_ = std::make_shared<network::NetworkNode>(std::move(reglages), [this] {
    QMetaObject::invokeMethod(
        this, [this] { if (reseau_) reseau_->poll(); }, Qt::QueuedConnection);
  });
  reseau_->on_remote_line = [this](const network::NetLine& l) { ligne_reseau(l); };
  publication_reseau_ = std::shared_ptr<network::LinePublisher>(
      new network::LinePublisher(*reseau_, [this] { return journal.name(); }),
      [this](network::LinePublisher* p) {
        core.unsubscribe(*p);
        delete p;
      });
  core.subscribe(*publication_reseau_);
  reseau_->start();
  entretien_reseau_.setInterval(1000);
  connect(&entretien_reseau_, &QTimer::timeout, this, [this] { if (reseau_) reseau_->maintain(); });
  entretien_reseau_.start();
}

void TForm1::ligne_reseau(const network::NetLine& l) {
  ++lignes_reseau_recues_;
  // Without a merged stream (no [network] station) there is none to take it.
  if (!fusion_) {
    ++lignes_reseau_ignorees_;
    return;
  }
  fusion_->ligne_reseau(l, maintenant_utc_ms());
  suite_journal_fusionne();
}

}  // namespace vorn

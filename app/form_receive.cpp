// The serial receive path: the byte stream is cut into lines ended by a
// carriage return; each completed line is shown, classified, time-stamped,
// journalled and decoded, in that order.
#include "app/TForm1.h"
#include "text/ansi.h"
#include "platform/vcl/widgets/dialogs.h"
#include "platform/vcl/widgets/regional.h"

#include <QTime>
#include <QTimer>
#include <ctime>

namespace vorn {
namespace {

constexpr int kMemoRowLimit = 100;

// The time of day of a completed line, in the long time format. Asking the
// platform for the local time reads the time zone again at every call (a
// look-up of the zone file, more than a microsecond), yet the text changes
// once a second: it is made again, with the zone read afresh, only when the
// second changes.
class TimeOfDay {
 public:
  const std::string& now() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    if (ts.tv_sec != second_ || text_.empty()) {
      second_ = ts.tv_sec;
      ::tzset();
      std::tm local{};
      ::localtime_r(&second_, &local);
      const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
      text_ = vcl::TimeToStr(QTime(local.tm_hour, local.tm_min, sec));
    }
    return text_;
  }

 private:
  std::time_t second_ = -1;
  std::string text_;
};

TimeOfDay& time_of_day() {
  static TimeOfDay t;
  return t;
}

}  // namespace

void TForm1::Type_de_trame() { core.classify(); }

void TForm1::decoder_trame() { core.dispatch(); }

void TForm1::CommPortDriverReceiveData(comport::TCommPortDriver* /*Sender*/, const char* DataPtr, int DataSize) {
  // The bytes keep the link from being silent (a replay's tracker ignores them).
  vol_->octets_recus(std::size_t(DataSize > 0 ? DataSize : 0));
  recevoir_lignes(DataPtr, DataSize);
}

void TForm1::recevoir_lignes(const char* DataPtr, int DataSize) {
  // While a replay runs, trame, the flags, the memo and Label1 are the
  // replay's: the lines are journalled now and shown after it.
  if (rejoue_en_cours_) {
    recevoir_pendant_rejoue(DataPtr, DataSize);
    return;
  }
  Label1->SetCaption("nb ligne:");
  coupure_.feed(DataPtr, static_cast<std::size_t>(DataSize), [this](std::string& ligne) {
    // 1. The memo shows the completed line, then an empty row for the next.
    montrer_ligne_complete(ligne);
    ligne_montree_ = 0;
    // 2-6. The core takes the line as trame, classifies it with all flags
    // cleared, stamps it, hands it to the journal, then runs the decoders,
    // whose records the window shows.
    reseau_->ligne_locale(ligne, time_of_day().now());
    core.line_received(ligne, time_of_day().now());
    // 7-8. Row limit, Label1.
    fin_ligne_recue();
  });
  // How much of the working line the memo's last row already shows and still
  // holds; a backspace below that makes the whole row be written again.
  const std::size_t shown = memo_montre_ligne_ ? std::min(ligne_montree_, coupure_.kept()) : 0;
  montrer_ligne_partielle(shown);
  Memo_RX->Repaint();
}

void TForm1::montrer_ligne_complete(const std::string& ligne) {
  if (memo_montre_ligne_)
    Memo_RX->SetLine(Memo_RX->Count() - 1, ligne);
  else
    Memo_RX->Add(ligne);
  Memo_RX->Add(std::string());
  memo_montre_ligne_ = true;
}

void TForm1::fin_ligne_recue() {
  if (Memo_RX->Count() > kMemoRowLimit) {
    Memo_RX->Clear();
    memo_montre_ligne_ = false;
  }
  Label1->SetCaption("nb ligne Memo RX:" + std::to_string(Memo_RX->Count()));
}

// The partial line goes back to the memo's last row.
void TForm1::montrer_ligne_partielle(std::size_t shown) {
  const std::string& ligne = coupure_.working();
  if (!ligne.empty()) {
    if (memo_montre_ligne_ && shown <= ligne.size() && shown == ligne_montree_) {
      Memo_RX->AppendToLast(std::string_view(ligne).substr(shown));
    } else if (memo_montre_ligne_) {
      Memo_RX->SetLine(Memo_RX->Count() - 1, ligne);
    } else {
      Memo_RX->Add(ligne);
      memo_montre_ligne_ = true;
    }
    ligne_montree_ = ligne.size();
  } else if (memo_montre_ligne_ && ligne_montree_ > 0) {
    // Backspaces emptied the partial line that the last row shows: the row
    // is emptied too, so that it never shows characters the line no longer
    // holds (and a later block is not appended behind them).
    Memo_RX->SetLine(Memo_RX->Count() - 1, std::string());
    ligne_montree_ = 0;
  }
}

// During a replay the bytes are cut into lines by the same rules, in the same
// working line (a line may begin before the replay's end and end after it);
// each completed line is journalled with the time of its carriage return,
// then waits.
void TForm1::recevoir_pendant_rejoue(const char* data, int size) {
  recu_pendant_rejoue_ = true;
  coupure_.feed(data, static_cast<std::size_t>(size), [this](std::string& ligne) {
    std::string heure = time_of_day().now();
    const long numero = core.line_arrived(ligne, heure);  // journalled now
    reseau_->ligne_locale(ligne, heure);  // decoded there after the replay
    // Past its bound the queue drops the oldest (they stay in the journal),
    // and the end of the replay says how many.
    lignes_en_attente_.push(std::move(heure), std::move(ligne), numero);
  });
}

// After a replay (or its cancelled dialog): what arrived meanwhile is handled
// as one receive event would have handled it, with each line's own time stamp
// and without journalling it a second time.
void TForm1::decoder_lignes_en_attente() {
  reseau_->fin_rejoue();
  if (!recu_pendant_rejoue_) return;
  recu_pendant_rejoue_ = false;
  std::deque<station::WaitingLine> lignes = lignes_en_attente_.take();
  Label1->SetCaption("nb ligne:");
  std::size_t shown = memo_montre_ligne_ ? ligne_montree_ : 0;
  for (station::WaitingLine& l : lignes) {
    montrer_ligne_complete(l.line);
    ligne_montree_ = 0;
    shown = 0;
    core.decode_arrived(l.line, l.time, l.number);
    fin_ligne_recue();
  }
  montrer_ligne_partielle(shown);
  Memo_RX->Repaint();
}

}  // namespace vorn

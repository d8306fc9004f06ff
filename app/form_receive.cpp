// The serial receive path: the byte stream is cut into lines ended by a
// carriage return; each completed line is shown, classified, time-stamped,
// journalled and decoded, in that order.
#include "app/TForm1.h"
#include "platform/vcl/text/ansi.h"
#include "platform/vcl/widgets/dialogs.h"
#include "platform/vcl/widgets/regional.h"

#include <QTime>
#include <QTimer>
#include <ctime>

namespace vorn {
namespace {

constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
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
  Label1->SetCaption("nb ligne:");
  // How much of the working line the memo's last row already shows; a
  // backspace below that forces the whole row to be written again.
  std::size_t shown = memo_montre_ligne_ ? ligne_montree_ : 0;
  for (int i = 0; i < DataSize; ++i) {
    const char c = DataPtr[i];
    if (c == kBackspace) {
      if (!ligne_en_cours_.empty()) {
        ligne_en_cours_.pop_back();
        if (ligne_en_cours_.size() < shown) shown = ligne_en_cours_.size();
      }
    } else if (c == kLineFeed) {
      // ignored: only a carriage return ends a line
    } else if (c == kCarriageReturn) {
      // 1. The memo shows the completed line, then an empty row for the next.
      if (memo_montre_ligne_)
        Memo_RX->SetLine(Memo_RX->Count() - 1, ligne_en_cours_);
      else
        Memo_RX->Add(ligne_en_cours_);
      Memo_RX->Add(std::string());
      memo_montre_ligne_ = true;
      ligne_montree_ = 0;
      shown = 0;
      // 2-6. The core takes the line as trame, classifies it with all flags
      // cleared, stamps it, hands it to the journal, then runs the decoders,
      // whose records the window shows.
      core.line_received(ligne_en_cours_, time_of_day().now());
      // 7. Row limit.
      if (Memo_RX->Count() > kMemoRowLimit) {
        Memo_RX->Clear();
        memo_montre_ligne_ = false;
      }
      // 8.
      Label1->SetCaption("nb ligne Memo RX:" + std::to_string(Memo_RX->Count()));
    } else {
      ligne_en_cours_.push_back(c);
    }
  }
  // The partial line goes back to the memo's last row.
  if (!ligne_en_cours_.empty()) {
    if (memo_montre_ligne_ && shown <= ligne_en_cours_.size() && shown == ligne_montree_) {
      Memo_RX->AppendToLast(std::string_view(ligne_en_cours_).substr(shown));
    } else if (memo_montre_ligne_) {
      Memo_RX->SetLine(Memo_RX->Count() - 1, ligne_en_cours_);
    } else {
      Memo_RX->Add(ligne_en_cours_);
      memo_montre_ligne_ = true;
    }
    ligne_montree_ = ligne_en_cours_.size();
  } else if (memo_montre_ligne_ && ligne_montree_ > 0) {
    // Backspaces emptied the partial line that the last row shows: the row
    // is emptied too, so that it never shows characters the line no longer
    // holds (and a later block is not appended behind them).
    Memo_RX->SetLine(Memo_RX->Count() - 1, std::string());
    ligne_montree_ = 0;
  }
  Memo_RX->Repaint();
}

}  // namespace vorn

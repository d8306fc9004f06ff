#pragma once
// Helpers for tests that open the serial link and read its journal back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <regex>
#include <string>
#include <vector>

#include "app/TForm1.h"
#include "app/display_dump.h"
#include "text/text_file.h"
#include "station_fixture.h"
#include "tests/support/json_difference.h"

namespace vorn::testing {

inline constexpr const char* kRs232Cfg = "1\r\n9600\r\nN\r\n8\r\n1\r\n";

// A window whose serial link the test opens as the operator does.
class LinkedStationTest : public StationTest {
 protected:
  // Clicks "Port serie" with an RS232.cfg for COM1 at 9600 8N1; the journal
  // is created and the start-up warning about the names file is forgotten.
  TForm1& open_link() {
    write_file("RS232.cfg", kRs232Cfg);
    TForm1& f = form();
    f.Button_ouverture_port_serieClick();
    EXPECT_FALSE(f.etat.nom_fichier_TLM.empty());
    dialogs->messages.clear();
    return f;
  }
};

// One record of a journal, cut at its CR LF.
struct JournalRecord {
  std::string stamp;  // "hh:mm:ss"
  std::string line;   // the received line, byte for byte
};

// Splits a journal into its header and records; every line must end with
// CR LF and every record must begin with "hh:mm:ss ".
inline std::vector<JournalRecord> journal_records(const std::string& bytes, std::string* header = nullptr) {
  std::vector<JournalRecord> out;
  static const std::regex stamp("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  std::size_t pos = 0;
  bool first = true;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "journal ends with an unterminated line: \"" << bytes.substr(pos) << "\"";
      break;
    }
    std::string l = bytes.substr(pos, end - pos);
    pos = end + 2;
    if (first) {
      first = false;
      if (header != nullptr) *header = l;
      continue;
    }
    if (l.size() < 9 || l[8] != ' ' || !std::regex_match(l.substr(0, 8), stamp)) {
      ADD_FAILURE() << "record without its time stamp: \"" << l << "\"";
      continue;
    }
    out.push_back({l.substr(0, 8), l.substr(9)});
  }
  return out;
}

inline std::vector<std::string> record_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (auto& r : journal_records(bytes)) lines.push_back(r.line);
  return lines;
}

// The link's raw lines: the records of the sample flight without their stamps.
inline std::vector<std::string> sample_flight_lines() {
  vcl::TextReader r(source_path("tests/data/flight_short.1"));
  std::vector<std::string> lines;
  r.read_line();  // header
  while (!r.eof()) {
    std::string l = r.read_line();
    if (l.size() > 9) lines.push_back(l.substr(9));
  }
  return lines;
}

// The display dump without what depends on the clock and on the journal's name.
inline QJsonObject comparable_dump(const TForm1& f) {
  QJsonObject d = display_dump(f);
  QJsonObject labels = d.value(QStringLiteral("labels")).toObject();
  labels.remove(QStringLiteral("Label_date"));
  labels.remove(QStringLiteral("Label_heure_debut"));
  d.insert(QStringLiteral("labels"), labels);
  d.remove(QStringLiteral("status"));
  QJsonObject state = d.value(QStringLiteral("state")).toObject();
  state.remove(QStringLiteral("nom_fichier_TLM"));
  state.remove(QStringLiteral("heure_trame"));
  d.insert(QStringLiteral("state"), state);
  return d;
}

// The first line where two sequences of lines differ ("" when they are equal).
inline std::string first_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return "line " + std::to_string(i) + ": \"" + a[i].substr(0, 80) + "\" against \"" +
                             b[i].substr(0, 80) + "\"";
  if (a.size() != b.size()) return std::to_string(a.size()) + " lines against " + std::to_string(b.size());
  return {};
}

}  // namespace vorn::testing

// The window's merged stream: lines of other stations come in through
// ligne_reseau, each frame once, into the merged core and the merged journal
// beside the journal; the local core, its journal and displays keep what this
// receiver heard. Without a network there is no merged stream at all.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <array>
#include <cstdio>
#include <filesystem>

#include "app/display_dump.h"
#include "app/vol_texts.h"
#include "tests/support/case_print.h"

#include "downlink_lines.h"
#include "file_size_limit.h"
#include "link_session.h"
#include "platform/vcl/widgets/regional.h"

namespace vorn::testing {
namespace {

constexpr int kHangMs = 300000;  // a bound on a wait for an event that only a hang reaches

// A GGA sentence at `time` ("hhmmss.cc") and `alt` metres (the checksum is
// the sample's: the core takes the fix all the same).
std::string gga_line(const char* time, double, double, const char* alt) {
  Gga g;
  g.time = time;
  g.alt = alt;
  return g.sentence();
}

class NetworkMergeTest : public LinkedStationTest {
 protected:
  network::NetLine from(const char* station, std::uint64_t sequence, const std::string& bytes,
                        const char* journal_time = "10:00:20") {
    network::NetLine l;
    l.station = station;
    l.session = "s1";
    l.sequence = sequence;
    l.utc_ms = 1797935700000;
    l.journal_time = journal_time;
    l.bytes = bytes;
    return l;
  }
};

TEST_F(NetworkMergeTest, EachFrameOnceInTheMergedStreamAndItsJournal) {
  write_file("vorn-station.ini", "[network]\nstation=ici\nmerge_window=30\n");
  TForm1& f = open_link();
  ASSERT_NE(f.reseau().fusion(), nullptr);
  ASSERT_NE(&f.flux_fusionne(), &f.core);
  const std::string l1 = gga_line("100000.00", 45.5, 5.1, "1000.0");
  const std::string l2 = gga_line("100010.00", 45.5, 5.1, "1100.0");
  const std::string f3 = gga_line("100020.00", 45.5, 5.1, "1200.0");
  receive(l1 + "\r" + l2 + "\r");
  f.reseau().ligne_reseau(from("voiture", 1, l2));  // heard here too
  f.reseau().ligne_reseau(from("voiture", 2, f3, "10:00:21"));
  f.reseau().ligne_reseau(from("voiture", 2, f3, "10:00:21"));  // redelivered
  f.reseau().ligne_reseau(from("colline", 1, f3));              // a third station's copy
  f.reseau().ligne_reseau(from("ici", 9, "forged"));             // claims this station's name

  EXPECT_EQ(f.core.etat.nb_trames_GPGGA_valides, 2);
  EXPECT_EQ(f.flux_fusionne().etat.nb_trames_GPGGA_valides, 3);
  EXPECT_EQ(f.reseau().fusion()->merger.duplicates(), 1);
  EXPECT_EQ(f.reseau().fusion()->merger.own_name_refused(), 1);

  const std::string journal = read_file(f.etat.nom_fichier_TLM);
  EXPECT_EQ(record_lines(journal), (std::vector<std::string>{l1, l2}));
  std::string header, local_header;
  journal_records(journal, &local_header);
  const std::vector<JournalRecord> merged =
      journal_records(read_file(f.etat.nom_fichier_TLM + ".merged"), &header);
  EXPECT_EQ(header, local_header);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].line, l1);
  EXPECT_EQ(merged[1].line, l2);
  EXPECT_EQ(merged[2].line, f3);
  EXPECT_EQ(merged[2].stamp, "10:00:21");  // the time stamp of the station that heard it
}

// vorn-decode reads the merged journal the window writes like any journal:
// every frame of the merged stream, with the stamps of the stations that heard it.
TEST_F(NetworkMergeTest, VornDecodeReadsTheMergedJournal) {
  write_file("vorn-station.ini", "[network]\nstation=ici\n");
  TForm1& f = open_link();
  const std::string l1 = gga_line("100000.00", 45.5, 5.1, "1000.0");
  const std::string l2 = gga_line("100010.00", 45.5, 5.1, "1100.0");
  const std::string f3 = gga_line("100020.00", 45.5, 5.1, "1200.0");
  receive(l1 + "\r" + l2 + "\r");
  f.reseau().ligne_reseau(from("voiture", 1, l2));
  f.reseau().ligne_reseau(from("voiture", 2, f3, "10:00:21"));
  const std::string merged = f.etat.nom_fichier_TLM + ".merged";
  ASSERT_EQ(f.reseau().journal_fusionne()->waiting_lines(), 0);

  std::string out;
  std::FILE* p = ::popen(("'" VORN_DECODE_EXE "' -q --format jsonl '" + merged + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 4096> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
  EXPECT_EQ(::pclose(p), 0) << out;
  std::vector<QJsonObject> rows;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
    rows.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(out.substr(at, end - at))).object());
  ASSERT_EQ(rows.size(), 3u) << out;
  const double altitudes[] = {1000, 1100, 1200};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][QStringLiteral("kind")].toString(), QStringLiteral("GGA"));
    EXPECT_EQ(rows[i][QStringLiteral("altitude_m")].toDouble(), altitudes[i]);
  }
  EXPECT_EQ(rows[2][QStringLiteral("journal_time")].toString(), QStringLiteral("10:00:21"));
}

TEST_F(NetworkMergeTest, AMergedJournalAlreadyThereIsLeftAlone) {
  write_file("vorn-station.ini", "[network]\nstation=ici\n");
  TForm1& f0 = form();
  // The journal the click will create, and a file already under its merged name.
  const std::string name = Journal::name_base(vcl::DateToStr()) + ".1";
  write_file(name + ".merged", "not ours");
  (void)f0;
  TForm1& f = open_link();
  ASSERT_EQ(f.etat.nom_fichier_TLM, name);
  receive(gga_line("100000.00", 45.5, 5.1, "1000.0") + "\r");
  EXPECT_EQ(read_file(name + ".merged"), "not ours");
  EXPECT_EQ(f.flux_fusionne().etat.nb_trames_GPGGA_valides, 1);  // the stream itself goes on
}

QJsonObject dump_memos(const TForm1& f) {
  std::string error;
  EXPECT_TRUE(write_display_dump(f, "dump.json", error)) << error;
  return QJsonDocument::fromJson(QByteArray::fromStdString(read_file("dump.json"))).object()[QStringLiteral("memos")]
      .toObject();
}

bool starts_ends(const std::string& s, const std::string& head, const std::string& tail) {
  return s.rfind(head, 0) == 0 && s.size() >= head.size() + tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The page "Vol" lists every station heard, this one first: the age of its
// last line and the share of the merged frames only it heard; the dump too.
TEST_F(NetworkMergeTest, ThePageVolShowsEachStationsAgeAndShareOfFramesOnlyItHeard) {
  write_file("vorn-station.ini", "[network]\nstation=ici\n");
  TForm1& f = open_link();
  EXPECT_FALSE(f.page_vol().Boite_vol_stations->isHidden());
  const std::string l0 = gga_line("100000.00", 45.5, 5.1, "1000.0");
  const std::string l1 = gga_line("100010.00", 45.5, 5.1, "1100.0");
  const std::string l2 = gga_line("100020.00", 45.5, 5.1, "1200.0");
  const std::string f3 = gga_line("100030.00", 45.5, 5.1, "1300.0");
  const std::string f4 = gga_line("100040.00", 45.5, 5.1, "1400.0");
  receive(l0 + "\r" + l1 + "\r" + l2 + "\r");
  f.reseau().ligne_reseau(from("voiture", 1, l2));  // heard here too: only ici's l0 and l1 are its own
  f.reseau().ligne_reseau(from("voiture", 2, f3));
  f.reseau().ligne_reseau(from("colline", 1, f4));
  f.page_vol().mettre_a_jour();

  const std::vector<std::string> rows = f.page_vol().Memo_vol_stations->Lines();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(starts_ends(rows[0], "ici (ici): il y a ", " s, seule 40 % (2/5)")) << rows[0];
  EXPECT_TRUE(starts_ends(rows[1], "colline: il y a ", " s, seule 20 % (1/5)")) << rows[1];
  EXPECT_TRUE(starts_ends(rows[2], "voiture: il y a ", " s, seule 20 % (1/5)")) << rows[2];
  const std::string age = rows[0].substr(std::string("ici (ici): il y a ").size(), 2);
  EXPECT_TRUE(age == "0 " || age == "1 ") << rows[0];

  const QJsonArray dumped = dump_memos(f)[QStringLiteral("Memo_vol_stations")].toArray();
  ASSERT_EQ(dumped.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dumped[i].toString().toStdString(), rows[std::size_t(i)]);
}

struct StationRowCase {
  const char* name;
  VueStation station;
  long total;
  const char* row;
};
void PrintTo(const StationRowCase& c, std::ostream* os) { CasePrint(os, c.name)("row", c.row); }

TEST(StationRowText, AgeAndShare) {
  const StationRowCase cases[] = {
      {"nothing heard yet", {"ici", true, std::nullopt, 0, 0}, 0, "ici (ici): rien encore, seule -- (0/0)"},
      {"age floored", {"car-2", false, 12.9, 3, 1}, 3, "car-2: il y a 12 s, seule 33 % (1/3)"},
      {"all its own", {"hill", false, 0.2, 7, 7}, 7, "hill: il y a 0 s, seule 100 % (7/7)"},
      {"a clock a little behind", {"x", false, -0.5, 1, 0}, 8, "x: il y a 0 s, seule 0 % (0/8)"},
      {"rounded share", {"y", false, 61, 400, 2}, 400, "y: il y a 61 s, seule 1 % (2/400)"},
  };
  for (const StationRowCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    EXPECT_EQ(texte_station(c.station, c.total), c.row);
  }
}

// A line only another station heard, while the merged journal cannot grow,
// is written by the journal's retry timer once it can, with no other line
// coming (the main journal never failed, so nothing else would write it).
TEST_F(NetworkMergeTest, TheMergedJournalsWaitingLinesAreWrittenWhenNoLineComes) {
  write_file("vorn-station.ini", "[network]\nstation=ici\n");
  TForm1& f = open_link();
  const std::string l1 = gga_line("100000.00", 45.5, 5.1, "1000.0");
  const std::string f2 = gga_line("100010.00", 45.5, 5.1, "1100.0");
  receive(l1 + "\r");
  const std::string merged_name = f.etat.nom_fichier_TLM + ".merged";
  {
    FileSizeLimit full(std::filesystem::file_size(merged_name));
    f.reseau().ligne_reseau(from("voiture", 1, f2, "10:00:10"));
    EXPECT_TRUE(f.reseau().journal_fusionne()->failing());
    EXPECT_EQ(f.reseau().journal_fusionne()->waiting_lines(), 1);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.reseau().journal_fusionne()->waiting_lines() == 0; }, kHangMs));
  const std::vector<JournalRecord> merged = journal_records(read_file(merged_name));
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[1].line, f2);
  EXPECT_EQ(merged[1].stamp, "10:00:10");
  EXPECT_FALSE(f.reseau().journal_fusionne()->failing());
  EXPECT_EQ(record_lines(read_file(f.etat.nom_fichier_TLM)), (std::vector<std::string>{l1}));
}

TEST_F(NetworkMergeTest, WithoutANetworkTheMergedStreamIsTheLocalOne) {
  TForm1& f = open_link();
  EXPECT_EQ(f.reseau().fusion(), nullptr);
  EXPECT_EQ(&f.flux_fusionne(), &f.core);
  f.reseau().ligne_reseau(from("voiture", 1, gga_line("100020.00", 45.5, 5.1, "1200.0")));
  EXPECT_EQ(f.reseau().lignes_ignorees(), 1);
  EXPECT_EQ(f.core.etat.nb_trames_GPGGA_valides, 0);
  EXPECT_FALSE(std::filesystem::exists(f.etat.nom_fichier_TLM + ".merged"));
  f.page_vol().mettre_a_jour();
  EXPECT_TRUE(f.page_vol().Boite_vol_stations->isHidden());
  EXPECT_FALSE(dump_memos(f).contains(QStringLiteral("Memo_vol_stations"))) << "a station alone dumps what it did";
}

TEST_F(NetworkMergeTest, ABadNetworkSettingIsToldAndLeavesTheNetworkOff) {
  write_file("vorn-station.ini", "[network]\nstation=a/b\n");
  TForm1& f = form();
  bool told = false;
  for (const auto& m : dialogs->messages) told = told || m.text.find("station=a/b") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(f.reseau().fusion(), nullptr);
}

}  // namespace
}  // namespace vorn::testing

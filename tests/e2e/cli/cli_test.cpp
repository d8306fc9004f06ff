// The station's command line, run as a script would run it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/json_difference.h"
#include "tests/support/station_process.h"
#include "tests/support/exact_eq.h"

namespace {

// What one finished run leaves behind: its exit code and its two output streams, kept apart so
// that tests can tell which one a text went to.
struct StationRun {
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the station to its end with dir as working directory, so a relative out.json lands in the
// test's temporary folder. Waits at most 60 s; a timeout is recorded as a failure but the function
// still returns, so callers check the exit code themselves.
StationRun run_station(const QStringList& args, const QString& dir, const QByteArray& input = {}) {
  QProcess p;
  p.setProcessEnvironment(vorn::testing::station_environment(dir));
  p.setWorkingDirectory(dir);
  p.start(QStringLiteral(VORN_STATION_BINARY), args);
  p.write(input);
  // Closing standard input gives the station an end of file, so a run that reads it does not wait
  // for more.
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// The temporary QFile only checks that the dump can be opened, and closes at the end of the
// statement; the support function of the same name then reads it. A dump that was not written thus
// shows as a failure here.
QJsonObject read_dump(const QString& path) {
  EXPECT_TRUE(QFile(path).open(QIODevice::ReadOnly));
  return vorn::testing::read_dump(path.toStdString());
}

// Quits after 0 and compares the dumped window state with the captions, counts and button states
// expected before any data has come in.
TEST(CommandLine, DumpAtStartShowsTheInitialCaptions) {
  QTemporaryDir dir;
  StationRun r = run_station({QStringLiteral("--dump"), QStringLiteral("out.json"), QStringLiteral("--quit-after"),
                       QStringLiteral("0")},
                      dir.path());
  // An ASSERT, since without a successful run there is no dump worth comparing.
  ASSERT_EQ(r.exit_code, 0) << r.err.constData();
  // Without the names file the operator is warned, and the run goes on.
  EXPECT_TRUE(r.err.contains("message: fichier\"Equation.txt\" Introuvable")) << r.err.constData();
  QJsonObject d = read_dump(dir.path() + QStringLiteral("/out.json"));
  QJsonObject labels = d[QStringLiteral("labels")].toObject();
  const std::pair<const char*, const char*> expected[] = {
      {"Label_heure_TNC", "heure_TNC"},     {"label_mesure1", "mesure1"},
      {"Label_mesure10", "mesure10"},       {"Label_status1", "Status :"},
      {"Label_nb_trames_GPGGA", "nb_trames_GPGGA"},
      {"Label_mesure17", "Mesure 1:"},      {"Label_mesure26", "Mesure 10:"},
      {"Label1", "test"},                   {"Label5", "Label5"},
      {"label_validite_point", "validite point"},
      {"Label_trame_APRS_valide", ""},      {"Label_Vitesse_APRS", "Vitesse APRS(Noeud):"},
      {"Label_point_courant", "Point courant:"}, {"Label_sourie", "sourie"},
      {"Label6", "Pour envoyer une commande il faut "}, {"Label8", ""},
  };
  // The label's name is added to the message, because a failure inside the loop would not tell
  // which entry it was.
  for (const auto& [name, caption] : expected)
    EXPECT_EQ(labels[QString::fromLatin1(name)].toString(), QString::fromUtf8(caption)) << name;
  // Only the fixed beginning is compared; the rest of this caption is left open.
  EXPECT_TRUE(labels[QStringLiteral("Label_date")].toString().startsWith(QStringLiteral("Nous sommes le: ")));
  // The seventy labels of the specified pages, and those of the page "Vol".
  int vol = 0;
  // Counting the Label_vol_ names apart lets that page gain or lose labels without changing the 70
  // expected of the others.
  for (const QString& name : labels.keys()) vol += name.startsWith(QStringLiteral("Label_vol_")) ? 1 : 0;
  EXPECT_EQ(labels.size() - vol, 70);
  EXPECT_EQ(labels[QStringLiteral("Label_vol_GPS")].toString(), QStringLiteral("GPS --"));
  EXPECT_EQ(labels[QStringLiteral("Label_vol_phase")].toString(), QStringLiteral("phase inconnue"));

  QJsonArray status = d[QStringLiteral("status")].toArray();
  // Stops the test here if the size is wrong, before the four fixed indexes below are used.
  ASSERT_EQ(status.size(), 4);
  EXPECT_EQ(status[0].toString(), QStringLiteral("port serie:"));
  EXPECT_EQ(status[1].toString(), QString::fromUtf8("fermé"));
  EXPECT_EQ(status[2].toString(), QString());
  EXPECT_EQ(status[3].toString(), QStringLiteral("fichier d'enregistrment:"));

  QJsonObject charts = d[QStringLiteral("charts")].toObject();
  EXPECT_EQ(charts.size(), 23);  // sixteen measure charts and seven others
  // A title is an array of lines, of which the first is compared.
  EXPECT_EQ(charts[QStringLiteral("Chart_mesure16")].toObject()[QStringLiteral("title")].toArray()[0].toString(),
            QStringLiteral("Pression MPX2100"));
  EXPECT_EQ(charts[QStringLiteral("Chart19")].toObject()[QStringLiteral("title")].toArray()[0].toString(),
            QStringLiteral("ROUTE"));
  // The same count as the charts above.
  EXPECT_EQ(d[QStringLiteral("series")].toObject().size(), 23);
  QJsonObject buttons = d[QStringLiteral("buttons")].toObject();
  EXPECT_FALSE(buttons[QStringLiteral("Button10")].toObject()[QStringLiteral("enabled")].toBool());
  EXPECT_TRUE(buttons[QStringLiteral("Button9")].toObject()[QStringLiteral("enabled")].toBool());
  QJsonObject xy = d[QStringLiteral("xycharts")].toObject()[QStringLiteral("XYChart1")].toObject();
  EXPECT_EQ(xy[QStringLiteral("Caption")].toString(), QStringLiteral("Position GPS"));
  EXPECT_EQ(xy[QStringLiteral("AutoRange")].toString(), QStringLiteral("arBoth"));
  EXPECT_EXACT_EQ(xy[QStringLiteral("MaxY")].toDouble(), 90);
  EXPECT_EQ(d[QStringLiteral("memos")].toObject()[QStringLiteral("Memo_RX")].toArray().size(), 0);
}

// Help must succeed and name the options on standard output, while a bad value must fail and name
// its option on standard error.
TEST(CommandLine, HelpAndBadOptions) {
  QTemporaryDir dir;
  StationRun help = run_station({QStringLiteral("--help")}, dir.path());
  EXPECT_EQ(help.exit_code, 0);
  for (const char* option : {"--replay", "--open-link", "--page", "--dump", "--quit-after", "--password-hash"})
    EXPECT_TRUE(help.out.contains(option)) << option;
  // "soon" is no number, so the option's value cannot be converted.
  StationRun bad = run_station({QStringLiteral("--quit-after"), QStringLiteral("soon")}, dir.path());
  EXPECT_NE(bad.exit_code, 0);
  EXPECT_TRUE(bad.err.contains("--quit-after"));
}

// --page opens a page by the caption of its tab; an unknown name is refused
// with the names there are.
TEST(CommandLine, PageOpensThePageOfThatCaption) {
  QTemporaryDir dir;
  const QStringList dump = {QStringLiteral("--dump"), QStringLiteral("out.json"), QStringLiteral("--quit-after"),
                            QStringLiteral("0")};
  // Every turn writes the same out.json; the ASSERT on the exit code stops the test before a dump
  // left by the previous turn could be read as this one's.
  for (const char* page : {"Vol", "Carte", "mesure 3"}) {
    StationRun r = run_station(QStringList{QStringLiteral("--page"), QString::fromLatin1(page)} + dump, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err.constData();
    EXPECT_EQ(read_dump(dir.path() + QStringLiteral("/out.json"))[QStringLiteral("page")].toString(),
              QString::fromLatin1(page));
  }
  // Without --page the station opens on "Commandes". The last dump of the loop said "mesure 3", so
  // a file left over from it would not pass.
  StationRun plain = run_station(dump, dir.path());
  EXPECT_EQ(read_dump(dir.path() + QStringLiteral("/out.json"))[QStringLiteral("page")].toString(),
            QStringLiteral("Commandes"));

  // "vol" differs from the existing "Vol" only in case, which shows that captions are matched
  // exactly.
  StationRun bad = run_station(QStringList{QStringLiteral("--page"), QStringLiteral("vol")} + dump, dir.path());
  EXPECT_EQ(bad.exit_code, 2);
  // The message must quote the refused name and list the valid captions, sampled here by four of
  // them.
  for (const char* listed : {"--page", "no page \"vol\"", "\"Vol\"", "\"Carte\"", "\"mesure 16\"", "\"Commandes\""})
    EXPECT_TRUE(bad.err.contains(listed)) << listed << " in " << bad.err.constData();
  // Here --page is the last argument with nothing after it: the same exit code 2, but a message of
  // its own.
  StationRun missing = run_station({QStringLiteral("--page")}, dir.path());
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_TRUE(missing.err.contains("--page needs a value")) << missing.err.constData();
}

// Hashes the same password in two separate runs, given on standard input and not as an argument.
// The outputs must differ, since a fresh salt goes into each hash.
TEST(CommandLine, PasswordHashPrintsASaltedSettingsLine) {
  QTemporaryDir dir;
  StationRun a = run_station({QStringLiteral("--password-hash")}, dir.path(), "secret\n");
  StationRun b = run_station({QStringLiteral("--password-hash")}, dir.path(), "secret\n");
  ASSERT_EQ(a.exit_code, 0);
  // The line starts with the settings key and the head of an encoded Argon2id hash, inside an
  // opening quote.
  EXPECT_TRUE(a.out.startsWith("mot_de_passe_commandes=\"$argon2id$")) << a.out.constData();
  // The password itself must not be echoed in the output.
  EXPECT_FALSE(a.out.contains("secret"));
  EXPECT_NE(a.out, b.out);  // salted
}

}  // namespace

/*
 * Produces the outputs that the corpus compares or records. A journal is copied into a temporary
 * folder, replayed once by the station and decoded four times, and each program must end with
 * status 0 before its output is used. The station's result is read from the dump file it writes,
 * the decoder's from standard output. Only the dump is normalised; the decoder's bytes are handed
 * on as they came. Failures travel as exceptions, so a caller gets a full set of outputs or none.
 */
#include "tests/replay/corpus_run.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/station_process.h"

namespace vorn::replay_corpus {
namespace {

namespace fs = std::filesystem;

// Must match the start of the station's label exactly, or normalise_dump leaves the date in.
const QString kDatePrefix = QStringLiteral("Nous sommes le: ");
const QString kDatePlaceholder = QStringLiteral("<date du jour>");
const QString kDirPlaceholder = QStringLiteral("<dossier>");

QString qt(const std::string& s) { return QString::fromStdString(s); }

// Walks the whole value and rewrites strings only; numbers, booleans, nulls and member names stay.
// The names are replaced in the order given and anywhere in a text, not just at a path's end: with
// /tmp/w-1, the text /tmp/w-12 becomes <dossier>2.
QJsonValue without_working_dir(const QJsonValue& v, const QStringList& dirs) {
  if (v.isString()) {
    QString s = v.toString();
    for (const QString& d : dirs) s.replace(d, kDirPlaceholder);
    return s;
  }
  if (v.isArray()) {
    QJsonArray a;
    for (const QJsonValue& e : v.toArray()) a.append(without_working_dir(e, dirs));
    return a;
  }
  if (v.isObject()) {
    QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) it.value() = without_working_dir(it.value(), dirs);
    return o;
  }
  return v;
}

// `finished` is false when the program did not start or ran out of time. `exit_code` means
// something only when it is true.
struct Result {
  int exit_code = -1;
  bool finished = false;
  QByteArray out;
  QByteArray err;
};

Result run_program(const QString& program, const QStringList& args, const QString& dir) {
  QProcess p;
  // A settings file of the run's own (absent): nothing from the user's.
  QProcessEnvironment env = vorn::testing::station_environment(dir);
  // Set after station_environment, so these values win over any it holds.
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  p.setProcessEnvironment(env);
  p.setWorkingDirectory(dir);
  p.start(program, args);
  Result r;
  // Waits up to a minute. QProcess gathers both output streams meanwhile, so a program with much
  // to print is not blocked on a full pipe.
  r.finished = p.waitForFinished(60000);
  // The second wait lets the killed process end before its status and remaining output are read.
  if (!r.finished) p.kill(), p.waitForFinished(5000);
  // A crash or a kill gives -1, so it cannot pass for a status of 0.
  r.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  // A program that never ran printed nothing, so its name is put where require_success looks for
  // the reason.
  if (p.error() == QProcess::FailedToStart) r.err = "cannot start " + program.toLocal8Bit();
  return r;
}

// Tests `finished` first, since the exit code alone does not show that the program ran to its end.
void require_success(const Result& r, const std::string& what) {
  if (r.finished && r.exit_code == 0) return;
  throw std::runtime_error(what + (r.finished ? " ended with status " + std::to_string(r.exit_code) : " did not end") +
                           ":\n" + r.err.toStdString());
}

}  // namespace

std::string corpus_dir() { return VORN_REPLAY_CORPUS_DIR; }

std::vector<std::string> journals(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = e.path().filename().string();
    const std::size_t dot = name.rfind('.');
    // Leaves out names with no dot, with nothing before it or with nothing after it.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) continue;
    // Looks at the last suffix only, so gga_edges.1 is a journal while its recording
    // gga_edges.1.csv is not.
    if (std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dot) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      names.push_back(name);
  }
  // Directory order is unspecified, so sorting keeps runs alike. The order is by character: a.10
  // comes before a.2.
  std::sort(names.begin(), names.end());
  return names;
}

// The suffix is added to the whole journal name, number included, so a.1 and a.2 keep separate
// recordings.
std::string dump_name(const std::string& journal) { return journal + ".dump.json"; }
std::string csv_name(const std::string& journal) { return journal + ".csv"; }
std::string events_name(const std::string& journal) { return journal + ".events.jsonl"; }

std::vector<std::string> output_names(const std::string& journal) {
  return {dump_name(journal), csv_name(journal), events_name(journal)};
}

// Has to accept the same suffixes as the three name functions. replay-corpus-write deletes files
// that match here and belong to no journal, so a stray .csv in the corpus folder would go too.
bool is_output_name(const std::string& name) {
  return name.ends_with(".dump.json") || name.ends_with(".csv") || name.ends_with(".events.jsonl");
}

std::string read_file(const std::string& path) {
  // Binary mode keeps CR LF ends and 8-bit bytes as they are.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closed before the test, so that a failure to flush the last bytes is reported too.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string normalise_dump(const QByteArray& json, const std::vector<std::string>& working_dir_names) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return json.toStdString();
  QStringList dirs;
  for (const std::string& d : working_dir_names) dirs.append(qt(d));
  // The longest first, so that one name holding another is replaced whole.
  std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  // If /tmp leads to /private/tmp, replacing /tmp/w first would leave /private<dossier> in the
  // text.
  QJsonObject root = without_working_dir(doc.object(), dirs).toObject();
  QJsonObject labels = root.value(QStringLiteral("labels")).toObject();
  const QString date = labels.value(QStringLiteral("Label_date")).toString();
  // A missing label reads as an empty string and fails this test, so no label is invented.
  if (date.startsWith(kDatePrefix)) {
    labels.insert(QStringLiteral("Label_date"), kDatePrefix + kDatePlaceholder);
    // `labels` is a copy; without this insert the root would keep the real date.
    root.insert(QStringLiteral("labels"), labels);
  }
  // The indented form puts one value on a line, which json_path in the comparison depends on.
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

Outputs run_journal(const std::string& dir, const std::string& journal) {
  // The folder is deleted when `work` goes out of scope, also on a throw, so all outputs must be
  // read into memory before returning.
  QTemporaryDir work(QDir::tempPath() + QStringLiteral("/vorn-replay-corpus-XXXXXX"));
  if (!work.isValid()) throw std::runtime_error("cannot make a working folder: " + work.errorString().toStdString());
  const fs::path wd = work.path().toStdString();
  fs::copy_file(fs::path(dir) / journal, wd / journal);
  // copy_file throws when its source is absent, so a corpus folder needs Equation.txt beside the
  // journals.
  fs::copy_file(fs::path(dir) / "Equation.txt", wd / "Equation.txt");

  const std::string dump = dump_name(journal);
  const Result station = run_program(QStringLiteral(VORN_STATION_EXE),
                                     {QStringLiteral("--replay"), qt(journal), QStringLiteral("--dump"), qt(dump),
                                      QStringLiteral("--quit-after"), QStringLiteral("0")},
                                     work.path());
  require_success(station, "vorn-station --replay " + journal);
  const fs::path dump_path = wd / dump;
  // A status of 0 does not prove that the dump was written.
  if (!fs::exists(dump_path)) throw std::runtime_error("vorn-station wrote no dump:\n" + station.err.toStdString());

  // Runs in the same working folder, so the bare journal name is enough; it goes after the
  // options.
  const auto decode = [&](const QStringList& options) {
    QStringList args = options;
    args.append(qt(journal));
    const Result r = run_program(QStringLiteral(VORN_DECODE_EXE), args, work.path());
    require_success(r, "vorn-decode " + options.join(QLatin1Char(' ')).toStdString() + " " + journal);
    return r.out.toStdString();
  };
  const QStringList one{QStringLiteral("--jobs"), QStringLiteral("1")};
  const QStringList eight{QStringLiteral("--jobs"), QStringLiteral("8"), QStringLiteral("--chunk-bytes"),
                          QString::fromLatin1(kChunkBytes)};
  const QStringList events{QStringLiteral("-q"), QStringLiteral("--events")};

  // The station names the file by its full path, which the working folder
  // starts: as the run made it and as the system resolves it.
  std::vector<std::string> names{wd.string(), fs::canonical(wd).string()};
  Outputs o;
  o.dump = normalise_dump(QByteArray::fromStdString(read_file(dump_path.string())), names);
  o.csv = decode(one);
  o.csv_jobs = decode(eight);
  o.events = decode(events + one);
  o.events_jobs = decode(events + eight);
  return o;
}

}  // namespace vorn::replay_corpus

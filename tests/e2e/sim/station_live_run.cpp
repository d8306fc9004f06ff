/*
 * Finds out whether a given line has reached the end of a journal on disk, reading each file
 * whole.
 */
#include "tests/e2e/sim/station_live_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace simtest {

bool journal_ends_with(const QString& dir, const std::string& line) {
  const std::string end = line + "\r\n";
  for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) {
    QFile file(f.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    // The header singles out journals among the directory's files; the last record's stamp is not
    // compared.
    if (bytes.startsWith("Fichier de telemesure") && bytes.endsWith(QByteArray::fromStdString(end))) return true;
  }
  return false;
}

}  // namespace simtest

/*
 * Fetches map tiles as raw bytes from a folder of PNG files or from an SQLite file, behind one
 * interface. tile_source_for() picks the class from the path text alone; open() then runs check()
 * and makes the source ready, and read() fetches one tile a call. The folder reader keeps nothing
 * but its root, while the MBTiles reader needs a successful open() first, because read() uses the
 * prepared query without testing it. The image is not decoded here, so Found says nothing about
 * its content.
 */
#include "mapview/tile_source.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace mapview {
namespace {

class FolderTiles : public TileSource {
 public:
  explicit FolderTiles(QString root) : root_(std::move(root)) {}
  bool open(QString& error) override { return check(error); }
  // The result is read off the text, so error must be empty on entry: one left from an earlier
  // call would make a good folder fail.
  bool check(QString& error) const override {
    const QFileInfo info(root_);
    if (!info.exists()) error = QStringLiteral("dossier de tuiles introuvable: ") + root_;
    else if (!info.isDir()) error = QStringLiteral("pas un dossier de tuiles: ") + root_;
    return error.isEmpty();
  }
  // Tile z=5, x=16, y=11 is looked up as 5/16/11.png. A missing name is Absent and leaves error
  // alone; something there that cannot be used is Corrupt, with a text.
  TileRead read(const map::TileKey& k, QByteArray& data, QString& error) override {
    const QString name = QStringLiteral("%1/%2/%3.png").arg(k.z).arg(k.x).arg(k.y);
    const QFileInfo info(root_ + QLatin1Char('/') + name);
    if (!info.exists()) return TileRead::Absent;
    if (!info.isFile()) {
      error = name + QStringLiteral(": pas un fichier");
      return TileRead::Corrupt;
    }
    if (info.size() > kMaxTileBytes) {
      error = name + QStringLiteral(": trop grande");
      return TileRead::Corrupt;
    }
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) {
      error = name + QStringLiteral(": ") + file.errorString();
      return TileRead::Corrupt;
    }
    data = file.read(kMaxTileBytes + 1);
    return TileRead::Found;
  }
  QString description() const override { return QStringLiteral("dossier ") + root_; }

 private:
  QString root_;
};

class MbTiles : public TileSource {
 public:
  explicit MbTiles(QString path) : path_(std::move(path)) {
    // Qt knows connections by name, and adding a name again replaces the first, so each object
    // takes its own number.
    static std::atomic<int> serial{0};
    connection_ = QStringLiteral("vorn-mbtiles-%1").arg(++serial);
  }
  ~MbTiles() override {
    // The query goes first, and database() is used as a temporary: removeDatabase() wants nothing
    // still using the connection.
    query_.reset();
    if (QSqlDatabase::contains(connection_)) {
      QSqlDatabase::database(connection_, false).close();
      QSqlDatabase::removeDatabase(connection_);
    }
  }
  bool check(QString& error) const override {
    const QFileInfo info(path_);
    if (!info.exists()) error = QStringLiteral("fichier MBTiles introuvable: ") + path_;
    else if (!info.isFile()) error = QStringLiteral("pas un fichier MBTiles: ") + path_;
    return error.isEmpty();
  }
  bool open(QString& error) override {
    if (!check(error)) return false;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
      error = QStringLiteral("MBTiles illisible: pilote SQLite de Qt absent (paquet libqt6sql6-sqlite)");
      return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
      error = QStringLiteral("MBTiles illisible: ") + path_ + QStringLiteral(": ") + db.lastError().text();
      return false;
    }
    // A file that is not a database opens, and fails at its first statement.
    query_ = std::make_unique<QSqlQuery>(db);
    // Preparing makes SQLite look up the table and columns, so a database without them is refused
    // here, not at the first tile.
    if (!query_->prepare(QStringLiteral(
            "SELECT tile_data FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?"))) {
      error = QStringLiteral("MBTiles illisible: ") + path_ + QStringLiteral(": ") + query_->lastError().text();
      query_.reset();
      return false;
    }
    return true;
  }
  TileRead read(const map::TileKey& k, QByteArray& data, QString& error) override {
    query_->bindValue(0, k.z);
    query_->bindValue(1, k.x);
    // Zoom 3 has 8 rows, so row 2 from the north is row 5 from the south.
    query_->bindValue(2, map::tms_row(k.z, k.y));  // MBTiles rows count from the south
    const QString name = QStringLiteral("%1/%2/%3").arg(k.z).arg(k.x).arg(k.y);
    if (!query_->exec()) {
      error = name + QStringLiteral(": ") + query_->lastError().text();
      return TileRead::Corrupt;
    }
    if (!query_->next()) {
      query_->finish();
      return TileRead::Absent;
    }
    // The bytes are taken out before finish(), which gives up the current row and frees the
    // statement for the next read.
    data = query_->value(0).toByteArray();
    query_->finish();
    if (data.size() > kMaxTileBytes) {
      error = name + QStringLiteral(": trop grande");
      return TileRead::Corrupt;
    }
    return TileRead::Found;
  }
  QString description() const override { return QStringLiteral("MBTiles ") + path_; }

 private:
  QString path_;
  QString connection_;
  std::unique_ptr<QSqlQuery> query_;
};

}  // namespace

std::unique_ptr<TileSource> tile_source_for(const QString& path) {
  if (path.endsWith(QStringLiteral(".mbtiles"), Qt::CaseInsensitive)) return std::make_unique<MbTiles>(path);
  return std::make_unique<FolderTiles>(path);
}

}  // namespace mapview

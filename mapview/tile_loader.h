#pragma once
// Loads the map's tiles on a thread of its own, so that a slow disk, a large
// MBTiles file or a corrupt tile never holds up the window or the receive
// path. The control says which tiles it still needs (want: the list replaces
// the one before, so tiles scrolled out of view before they were read are
// never read); each answer comes back on the control's thread, decoded:
// a tile, its absence, or why it is not a tile.
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "map/web_mercator.h"

namespace mapview {

enum class SourceState {
  None,     // no tiles set
  Opening,
  Ready,
  Failed,   // the folder or file cannot be used (the state text says why)
};

class TileLoader : public QObject {
  Q_OBJECT

 public:
  explicit TileLoader(QObject* parent = nullptr);
  ~TileLoader() override;  // stops the thread (after the tile it is reading)

  // The folder or .mbtiles file to read (empty: none). Starts the thread.
  void open(const QString& path);
  // The tiles needed now, most wanted first.
  void want(std::vector<map::TileKey> keys);

  SourceState state() const { return state_; }
  const QString& state_text() const { return state_text_; }
  // Tiles asked for and not answered yet.
  bool busy() const;

  // Answers, on this object's thread. A null image: no such tile.
  std::function<void(const map::TileKey&, const QImage&)> OnTile;
  std::function<void(const map::TileKey&, const QString&)> OnCorrupt;
  std::function<void()> OnState;

 private:
  struct Shared;
  class Worker;
  void opened(bool ok, const QString& text);
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Worker> worker_;
  SourceState state_ = SourceState::None;
  QString state_text_;
};

}  // namespace mapview

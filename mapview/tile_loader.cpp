/*
 * Reads and decodes map tiles on a worker thread and hands the answers to the control's thread.
 * The control's list of wanted tiles goes into a queue under a mutex; the worker takes one key at
 * a time, reads and checks it, then posts the result as a queued call that runs the matching
 * callback. The state and its text are touched only on the control's thread, the queue and
 * counters only under the mutex. A loader serves one source: open() starts the worker once, and
 * the destructor stops it.
 */
#include "mapview/tile_loader.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>
#include <deque>

#include "mapview/tile_source.h"

namespace mapview {

// What the control's thread and the loader's thread share.
struct TileLoader::Shared {
  // Guards the fields below. They are held by shared_ptr because a posted answer can outlive both
  // the worker and the loader.
  QMutex mutex;
  QWaitCondition wake;
  std::deque<map::TileKey> queue;
  bool reading = false;  // a tile taken from the queue and not answered yet
  int posted = 0;        // answers on their way to the control's thread
  bool stop = false;
};

class TileLoader::Worker : public QThread {
 public:
  Worker(TileLoader* owner, std::shared_ptr<Shared> shared, QString path)
      : owner_(owner), shared_(std::move(shared)), path_(std::move(path)) {}

 protected:
  void run() override {
    // The source lives and dies on this thread (SQLite connections are per thread).
    std::unique_ptr<TileSource> source = tile_source_for(path_);
    QString error;
    const bool ok = source->open(error);
    const QString text = ok ? source->description() : error;
    post([ok, text](TileLoader* l) { l->opened(ok, text); });
    if (!ok) return;
    for (;;) {
      map::TileKey key;
      {
        QMutexLocker lock(&shared_->mutex);
        while (shared_->queue.empty() && !shared_->stop) shared_->wake.wait(&shared_->mutex);
        // Tested before the queue is used, so a stop abandons the requests still waiting.
        if (shared_->stop) return;
        key = shared_->queue.front();
        shared_->queue.pop_front();
        // Set under the same lock as the removal, so that busy() cannot miss a tile between the
        // two.
        shared_->reading = true;
      }
      QByteArray data;
      QString why;
      const TileRead r = source->read(key, data, why);
      QImage image;
      if (r == TileRead::Found) {
        image = QImage::fromData(data);
        if (image.isNull()) {
          why = QStringLiteral("%1/%2/%3: pas une image").arg(key.z).arg(key.x).arg(key.y);
        } else if (image.width() != map::kTileSize || image.height() != map::kTileSize) {
          why = QStringLiteral("%1/%2/%3: %4 x %5 pixels au lieu de 256 x 256")
                    .arg(key.z).arg(key.x).arg(key.y).arg(image.width()).arg(image.height());
          // A null image is what marks a found tile as corrupt below.
          image = QImage();
        } else {
          // The format QPainter draws fastest; converting here spares the control's thread.
          image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
      }
      const bool corrupt = r == TileRead::Corrupt || (r == TileRead::Found && image.isNull());
      {
        QMutexLocker lock(&shared_->mutex);
        shared_->reading = false;
        // Counted before the post, or the answer could lower the count before it was raised.
        ++shared_->posted;
      }
      if (corrupt) post([key, why](TileLoader* l) {
          if (l->OnCorrupt) l->OnCorrupt(key, why);
        }, true);
      else post([key, image](TileLoader* l) {
          if (l->OnTile) l->OnTile(key, image);
        }, true);
    }
  }

 private:
  // Runs `f` on the owner's thread; dropped if the owner is gone by then.
  template <class F>
  void post(F f, bool counted = false) {
    // The owner still exists here, since its destructor waits for this thread; the lambda runs
    // later and must check again.
    QPointer<TileLoader> owner(owner_);
    std::shared_ptr<Shared> shared = shared_;
    QMetaObject::invokeMethod(
        owner_,
        [owner, shared, f, counted] {
          if (counted) {
            QMutexLocker lock(&shared->mutex);
            --shared->posted;
          }
          if (!owner) return;
          f(owner.data());
        },
        Qt::QueuedConnection);
  }
  TileLoader* owner_;
  std::shared_ptr<Shared> shared_;
  QString path_;
};

TileLoader::TileLoader(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {}

TileLoader::~TileLoader() {
  if (worker_) {
    {
      QMutexLocker lock(&shared_->mutex);
      // Set under the lock: otherwise the worker could test it, miss the wake-up and then sleep
      // for good.
      shared_->stop = true;
      shared_->wake.wakeAll();
    }
    // A QThread must not be destroyed while it runs.
    worker_->wait();
  }
}

void TileLoader::open(const QString& path) {
  if (worker_ || path.isEmpty()) return;
  // What a look at the name tells (a missing folder or file) is told at
  // once; the rest (opening the database) on the thread.
  QString error;
  if (!tile_source_for(path)->check(error)) {
    state_ = SourceState::Failed;
    state_text_ = error;
    return;
  }
  state_ = SourceState::Opening;
  state_text_ = QStringLiteral("ouverture des tuiles: ") + path;
  worker_ = std::make_unique<Worker>(this, shared_, path);
  worker_->start(QThread::LowPriority);
}

void TileLoader::opened(bool ok, const QString& text) {
  state_ = ok ? SourceState::Ready : SourceState::Failed;
  state_text_ = text;
  // The worker ends after a failed opening, so nobody would read what was queued meanwhile.
  if (!ok) {
    QMutexLocker lock(&shared_->mutex);
    shared_->queue.clear();
  }
  if (OnState) OnState();
}

void TileLoader::want(std::vector<map::TileKey> keys) {
  // Requests made while opening are kept in the queue until the source is ready.
  if (state_ != SourceState::Opening && state_ != SourceState::Ready) return;
  QMutexLocker lock(&shared_->mutex);
  shared_->queue.assign(keys.begin(), keys.end());
  if (!shared_->queue.empty()) shared_->wake.wakeAll();
}

bool TileLoader::busy() const {
  if (state_ == SourceState::Opening) return true;
  if (state_ != SourceState::Ready) return false;
  QMutexLocker lock(&shared_->mutex);
  return !shared_->queue.empty() || shared_->reading || shared_->posted > 0;
}

}  // namespace mapview

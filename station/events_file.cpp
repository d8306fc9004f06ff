/*
 * Turns an event into a line, queues it in en_attente_ and at once tries to write the whole queue.
 * The file is opened for each attempt and closed after it, so a replaced file is noticed at the
 * next event. A failed open or write leaves lines queued, unless refuse_ is set: that drops them
 * and ends writing until fermer() resets it.
 */
#include "station/events_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "station/event_line.h"
#include "text/file_rules.h"

namespace vorn {
namespace {

long lines(std::string_view s) { return long(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

void FichierEvenements::ouvrir(const std::string& journal_path) {
  const std::string chemin = journal_path + ".events";
  if (chemin == chemin_) return;
  // Resets cree_ and refuse_, so that the new path starts with a create-only open and is not
  // judged by the old file's identity.
  fermer();
  chemin_ = chemin;
}

void FichierEvenements::fermer() {
  chemin_.clear();
  cree_ = false;
  refuse_ = false;
  erreur_.clear();
  en_attente_.clear();
}

// The file this object created, open for appending; -1 when events are not
// to be written there (erreur_ says why).
int FichierEvenements::ouvrir_fichier() {
  auto create = [&]() {
    const int fd = ::open(chemin_.c_str(), kCreateFlags, 0644);
    if (fd < 0) {
      const int err = errno;
      if (err == EEXIST) {
        refuse_ = true;
        erreur_ = "\"" + chemin_ + "\" existe déjà: laissé tel quel, les événements n'y sont pas écrits";
      } else {
        erreur_ = "impossible de créer \"" + chemin_ + "\": " + std::strerror(err);
      }
      return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return -1;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
    cree_ = true;
    return fd;
  };
  if (!cree_) return create();
  const int fd = ::open(chemin_.c_str(), kAppendFlags);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return create();  // deleted or moved away: made again
    struct stat st {};
    if (err == ELOOP || err == EISDIR || err == ENXIO || ::lstat(chemin_.c_str(), &st) == 0) {
      refuse_ = true;
      erreur_ = "\"" + chemin_ + "\" a été remplacé: les événements n'y sont plus écrits";
      return -1;
    }
    erreur_ = "impossible d'ouvrir \"" + chemin_ + "\": " + std::strerror(err);
    return -1;
  }
  struct stat st {};
  // Checked on the open descriptor and not on the name, so the file compared is the very one
  // written to, even if the name changes in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != device_ || st.st_ino != inode_) {
    ::close(fd);
    refuse_ = true;
    erreur_ = "\"" + chemin_ + "\" a été remplacé: les événements n'y sont plus écrits";
    return -1;
  }
  return fd;
}

// Writes what waits; a write cut short is taken back to the last whole line.
bool FichierEvenements::ecrire(int fd) {
  struct stat st {};
  // The size before writing is the base for cutting back a partial write; -1 means it is unknown
  // and no cut is made.
  const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  std::size_t done = 0;
  int err = 0;
  while (done < en_attente_.size()) {
    const ssize_t n = ::write(fd, en_attente_.data() + done, en_attente_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC stands in and the result still counts as a
      // failure.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += std::size_t(n);
  }
  if (done < en_attente_.size() && done > 0 && before >= 0) {
    // With "ab\ncd\n" waiting and 4 bytes written, the search from index 3 finds the newline at 2:
    // 3 bytes stay in the file, and "cd\n" waits to be written again whole.
    const std::size_t keep = en_attente_.rfind('\n', done - 1);
    const std::size_t whole = keep == std::string::npos ? 0 : keep + 1;
    int ignored = ::ftruncate(fd, before + off_t(whole));
    (void)ignored;
    ecrits_ += lines(std::string_view(en_attente_).substr(0, whole));
    en_attente_.erase(0, whole);
  }
  ::close(fd);
  if (err == 0) {
    ecrits_ += lines(en_attente_);
    en_attente_.clear();
    erreur_.clear();
    return true;
  }
  erreur_ = "erreur d'écriture de \"" + chemin_ + "\": " + std::strerror(err);
  return false;
}

void FichierEvenements::event(const station::FlightEvent& e) {
  if (chemin_.empty() || refuse_) return;
  std::string line = station::event_line(e);
  line.push_back('\n');
  // When the queue is full the new line is dropped and the older ones kept; the write below is
  // still tried and may empty the queue.
  if (en_attente_.size() + line.size() > kWaitingLimitBytes) {
    ++perdus_;
  } else {
    en_attente_ += line;
  }
  const int fd = ouvrir_fichier();
  if (fd < 0) {
    if (refuse_) {
      // What waits will never be written there.
      perdus_ += lines(en_attente_);
      en_attente_.clear();
    }
    return;
  }
  ecrire(fd);
}

}  // namespace vorn

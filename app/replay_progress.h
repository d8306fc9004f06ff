#pragma once
// How far a replay has come, told in status panel 4: "rejoue: 42 % (12345
// lignes)", the share estimated from the bytes of the lines read (the reader
// tells no position; exact for journals, whose lines end with CR LF and begin
// with no blank), and what the end of the replay says of the lines received
// meanwhile that gave way in the queues. Plain C++, no Qt; the texts are the
// station's Latin-1.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

class ProgressionRejoue {
 public:
  // A replay begins (before its file is chosen).
  void debut() { *this = ProgressionRejoue{}; }
  // Its file is open, of `taille` bytes (0: unknown).
  void fichier(std::uintmax_t taille) { taille_ = taille; }
  // One line read, of `octets` bytes without its line end (counted as 2).
  void ligne(std::size_t octets) {
    ++lignes_;
    octets_ += octets + 2;
  }
  void au_bout() { au_bout_ = true; }  // the replay reached the end of its file

  long long lignes() const { return lignes_; }
  bool est_au_bout() const { return au_bout_; }

  // `debut` ("rejoue: "), the share (100 % once `fini`, at most 99 % before)
  // when the size is known, the lines so far; then the lines received during
  // the replay that gave way, `ecartees` from the window's queue (they are in
  // the journal) and `ecartees_fusion` from the merged stream's (they are in
  // the merged journal), each only when there are some.
  std::string texte(const std::string& debut, bool fini, long long ecartees, long long ecartees_fusion) const;

 private:
  long long lignes_ = 0;
  std::uintmax_t octets_ = 0;
  std::uintmax_t taille_ = 0;
  bool au_bout_ = false;
};

}  // namespace vorn

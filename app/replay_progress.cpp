/*
 * Builds a replay's status text from the bytes and lines counted so far.
 */
#include "app/replay_progress.h"

#include "text/ansi.h"

namespace vorn {

std::string ProgressionRejoue::texte(const std::string& debut, bool fini, long long ecartees,
                                     long long ecartees_fusion) const {
  std::string texte = debut;
  if (taille_ > 0) {
    std::uintmax_t pourcent = octets_ * 100 / taille_;
    // The count can pass the file's size, as each line end counts as 2 bytes: 100 lines of 9 bytes
    // ended by LF alone make 1000 bytes, counted as 1100, so 110 is held to 99.
    if (pourcent > 99) pourcent = 99;
    if (fini) pourcent = 100;
    texte += std::to_string(pourcent) + " % (";
  } else {
    texte += "(";
  }
  texte += std::to_string(lignes_) + " lignes)";
  if (ecartees > 0)
    texte += vcl::ansi(u8" - ") + std::to_string(ecartees) +
             vcl::ansi(u8" ligne(s) reçue(s) non affichée(s), voir le journal");
  if (ecartees_fusion > 0)
    texte += vcl::ansi(u8" - ") + std::to_string(ecartees_fusion) +
             vcl::ansi(u8" ligne(s) du flux fusionné non décodée(s), voir le journal fusionné");
  return texte;
}

}  // namespace vorn

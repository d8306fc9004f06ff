#pragma once
// A test's check that two fix groups hold the same values, field by field
// (exact equality: the same arithmetic must give the same bits), and the
// first field where they part, with every digit of both values.
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

#include "gps/fix_group.h"

namespace gps::testing {

// Keeps the first of a series of comparisons that fails, as
// "name: got G, want W" (doubles with all 17 significant digits).
class FirstDifference {
 public:
  template <typename T>
  FirstDifference& check(const char* name, const T& got, const T& want) {
    if (text_.empty() && !(got == want)) {
      std::ostringstream o;
      o << std::setprecision(17) << name << ": got " << got << ", want " << want;
      text_ = o.str();
    }
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Empty when every field is the same.
inline std::string fix_group_difference(const FixGroup& got, const FixGroup& want) {
  FirstDifference d;
  d.check("nb_trames_GPGGA_recues", got.nb_trames_GPGGA_recues, want.nb_trames_GPGGA_recues)
      .check("nb_trames_GPGGA_conformes", got.nb_trames_GPGGA_conformes, want.nb_trames_GPGGA_conformes)
      .check("nb_trames_GPGGA_valides", got.nb_trames_GPGGA_valides, want.nb_trames_GPGGA_valides)
      .check("lat_point_courant", got.lat_point_courant, want.lat_point_courant)
      .check("long_point_courant", got.long_point_courant, want.long_point_courant)
      .check("heure_debut", got.heure_debut, want.heure_debut)
      .check("temps_ecoule", got.temps_ecoule, want.temps_ecoule)
      .check("heure_point_precedent", got.heure_point_precedent, want.heure_point_precedent)
      .check("altitude_point_precedent", got.altitude_point_precedent, want.altitude_point_precedent)
      .check("long_UTM", got.long_UTM, want.long_UTM)
      .check("lat_UTM", got.lat_UTM, want.lat_UTM)
      .check("lettre_UTM", got.lettre_UTM, want.lettre_UTM)
      .check("long_UTM_debut", got.long_UTM_debut, want.long_UTM_debut)
      .check("lat_UTM_debut", got.lat_UTM_debut, want.lat_UTM_debut)
      .check("long_UTM_precedent", got.long_UTM_precedent, want.long_UTM_precedent)
      .check("lat_UTM_precedent", got.lat_UTM_precedent, want.lat_UTM_precedent)
      .check("distance_totale_parcourue", got.distance_totale_parcourue, want.distance_totale_parcourue);
  return d.text();
}

inline void expect_same_fix_group(const FixGroup& got, const FixGroup& want) {
  EXPECT_EQ(fix_group_difference(got, want), "");
}

}  // namespace gps::testing

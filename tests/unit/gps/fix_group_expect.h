#pragma once
// A test's check that two fix groups hold the same values, field by field
// (exact equality: the same arithmetic must give the same bits).
#include <gtest/gtest.h>

#include "gps/fix_group.h"

namespace gps::testing {

inline void expect_same_fix_group(const FixGroup& a, const FixGroup& b) {
  EXPECT_EQ(a.nb_trames_GPGGA_recues, b.nb_trames_GPGGA_recues);
  EXPECT_EQ(a.nb_trames_GPGGA_conformes, b.nb_trames_GPGGA_conformes);
  EXPECT_EQ(a.nb_trames_GPGGA_valides, b.nb_trames_GPGGA_valides);
  EXPECT_EQ(a.lat_point_courant, b.lat_point_courant);
  EXPECT_EQ(a.long_point_courant, b.long_point_courant);
  EXPECT_EQ(a.heure_debut, b.heure_debut);
  EXPECT_EQ(a.temps_ecoule, b.temps_ecoule);
  EXPECT_EQ(a.heure_point_precedent, b.heure_point_precedent);
  EXPECT_EQ(a.altitude_point_precedent, b.altitude_point_precedent);
  EXPECT_EQ(a.long_UTM, b.long_UTM);
  EXPECT_EQ(a.lat_UTM, b.lat_UTM);
  EXPECT_EQ(a.lettre_UTM, b.lettre_UTM);
  EXPECT_EQ(a.long_UTM_debut, b.long_UTM_debut);
  EXPECT_EQ(a.lat_UTM_debut, b.lat_UTM_debut);
  EXPECT_EQ(a.long_UTM_precedent, b.long_UTM_precedent);
  EXPECT_EQ(a.lat_UTM_precedent, b.lat_UTM_precedent);
  EXPECT_EQ(a.distance_totale_parcourue, b.distance_totale_parcourue);
}

}  // namespace gps::testing

#pragma once
// A position written for people and for phones: decimal degrees with their
// hemisphere, degrees and decimal minutes (what a car's navigator asks for),
// and a geo: URI (RFC 5870) that a phone opens in its navigation app. UTF-8
// texts (the degree sign is U+00B0).
#include <string>

namespace geo {

// "45.358630 N, 5.295440 E": six decimals (about a decimetre); a value that
// rounds to zero has no sign. Empty when a value is not finite.
std::string decimal_degrees_text(double latitude_deg, double longitude_deg);

// "45° 21.518' N, 5° 17.726' E": whole degrees and minutes to three decimals
// (under two metres); minutes that round to 60 carry into the degrees.
// Empty when a value is not finite.
std::string degrees_minutes_text(double latitude_deg, double longitude_deg);

// "geo:45.358630,5.295440": signed decimal degrees, six decimals, the
// longitude brought into [-180, 180]. Empty when a value is not finite or the
// latitude is outside [-90, 90].
std::string geo_uri(double latitude_deg, double longitude_deg);

}  // namespace geo

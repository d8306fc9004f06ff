#pragma once
// Texts that follow the system's regional settings.
#include <string>

class QDate;
class QTime;

namespace vcl {

// The decimal separator of the regional settings.
char DecimalSeparator();

// Today's date (or `date`) in the short date format, Latin-1. Day and month
// always have two digits and the year at least two, so the text is never
// shorter than eight characters ("21/12/2026", "12/21/26").
std::string DateToStr();
std::string DateToStr(const QDate& date);

// The time of day (or `time`) in the long time format: hours, minutes and
// seconds, two digits each, separated by colons ("14:03:27").
std::string TimeToStr();
std::string TimeToStr(const QTime& time);

}  // namespace vcl

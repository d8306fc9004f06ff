#pragma once
// Display dumps in tests: reading one back, and the first place where two of
// them part, so that a failure names the field instead of printing both.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <string>

namespace vorn::testing {

// The JSON object of a dump file; empty when the file is absent or not JSON.
QJsonObject read_dump(const std::string& path);

// Whether a label of a dump tells of the live link rather than of what was
// decoded (the memo's row count, the connection's start and elapsed time,
// the page "Vol"'s data ages): a replay of the journal cannot match it.
bool live_only_label(const QString& name);

// The first place where two JSON values differ, as "/key[index]: a against b"
// ("" when they are equal); members only in the second are named too.
std::string first_difference(const QJsonValue& a, const QJsonValue& b, const std::string& path = "");

}  // namespace vorn::testing

#pragma once
// --format sqlite -o FILE: one table a kind (telemetry, gga, aprs), the
// columns named as in the CSV and typed (INTEGER, REAL, TEXT), a value being
// the number its CSV text reads as (an empty field is NULL). Written through
// SQLite itself, with prepared statements, in large transactions, into a new
// file beside FILE that commit() puts in its place (vcl::ReplacedFile).
#include <memory>
#include <string>
#include <string_view>

#include "rows/kind_rows.h"

namespace vorn::decode {

// Raises vcl::EFileRefused for a FILE that is a link or not a regular file,
// std::runtime_error (SQLite's message) when the database cannot be made or
// written.
std::unique_ptr<KindRowsWriter> make_sqlite_writer(const std::string& path);

// The SQL type of a CSV column in the tables.
enum class ColumnType { Integer, Real, Text };
ColumnType column_type(std::string_view column);

}  // namespace vorn::decode

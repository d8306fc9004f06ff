#include "tools/vorn-decode/sqlite_output.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

#include "text/replaced_file.h"

namespace vorn::decode {
namespace {

// Rows a transaction holds: large, so that the cost of a commit is spread,
// and bounded, so that no single transaction is as large as the journal.
constexpr long kRowsPerTransaction = 1 << 20;

class SqliteWriter : public KindRowsWriter {
 public:
  explicit SqliteWriter(const std::string& path) : file_(path) {
    file_.close();  // SQLite opens the new file by its name
    if (sqlite3_open_v2(file_.temporary_path().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      fail("open");
    // The file is new and only takes its place when whole: no rollback
    // journal, no waiting for the disk at each commit.
    exec("PRAGMA journal_mode=OFF");
    exec("PRAGMA synchronous=OFF");
    exec("PRAGMA locking_mode=EXCLUSIVE");
    exec("PRAGMA cache_size=-8192");
    for (int k = 0; k < kRowKinds; ++k) {
      const std::vector<std::string>& columns = kind_columns(RowKind(k));
      std::string create = "CREATE TABLE " + std::string(kind_name(RowKind(k))) + " (";
      std::string insert = "INSERT INTO " + std::string(kind_name(RowKind(k))) + " VALUES (";
      for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnType t = column_type(columns[i]);
        types_[k].push_back(t);
        create += (i ? ", " : "") + columns[i] +
                  (t == ColumnType::Integer ? " INTEGER" : t == ColumnType::Real ? " REAL" : " TEXT");
        insert += i ? ", ?" : "?";
      }
      exec(create + ")");
      if (sqlite3_prepare_v3(db_, (insert + ")").c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert_[k], nullptr) !=
          SQLITE_OK)
        fail("prepare");
    }
    exec("BEGIN");
  }

  ~SqliteWriter() override {
    for (sqlite3_stmt* s : insert_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  void rows(RowKind kind, std::string_view rows) override {
    const int k = static_cast<int>(kind);
    sqlite3_stmt* const stmt = insert_[k];
    const std::vector<ColumnType>& types = types_[k];
    const int columns = static_cast<int>(types.size());
    std::size_t i = 0;
    while (i < rows.size()) {
      int column = 0;
      for (;;) {
        if (column == columns) throw std::logic_error("vorn-decode: a row of too many fields");
        const bool last = next_field(rows, i);
        bind(stmt, column, types[static_cast<std::size_t>(column)]);
        ++column;
        if (last) break;
      }
      if (column != columns) throw std::logic_error("vorn-decode: a row of too few fields");
      if (sqlite3_step(stmt) != SQLITE_DONE) fail("insert");
      sqlite3_reset(stmt);
      if (++rows_ % kRowsPerTransaction == 0) {
        exec("COMMIT");
        exec("BEGIN");
      }
    }
  }

  void commit() override {
    exec("COMMIT");
    for (sqlite3_stmt*& s : insert_) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    if (sqlite3_close(db_) != SQLITE_OK) fail("close");
    db_ = nullptr;
    file_.commit();
  }

 private:
  // Reads the field at rows[i] into field_ (unquoted), moves i past it and
  // its comma or row end; true when it was the row's last.
  bool next_field(std::string_view rows, std::size_t& i) {
    const char* s = rows.data();
    const std::size_t n = rows.size();
    if (i < n && s[i] == '"') {
      unquoted_.clear();
      for (++i; i < n; ++i) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            unquoted_.push_back('"');
            ++i;
            continue;
          }
          ++i;
          break;
        }
        unquoted_.push_back(s[i]);
      }
      field_ = unquoted_;
    } else {
      const std::size_t from = i;
      while (i < n && s[i] != ',' && s[i] != '\r') ++i;
      field_ = std::string_view(s + from, i - from);
    }
    if (i >= n) throw std::logic_error("vorn-decode: a row cut short");
    if (s[i] == ',') {
      ++i;
      return false;
    }
    i += 2;  // CR LF
    return true;
  }

  void bind(sqlite3_stmt* stmt, int column, ColumnType type) {
    const int at = column + 1;
    int rc;
    if (field_.empty()) {
      rc = sqlite3_bind_null(stmt, at);
    } else if (type == ColumnType::Integer && integer(field_)) {
      rc = sqlite3_bind_int64(stmt, at, integer_);
    } else if (type == ColumnType::Real && real(field_)) {
      rc = sqlite3_bind_double(stmt, at, real_);
    } else {
      // A text column, or a field of a number column that does not read as
      // one (kept as its text, as SQLite keeps such a value).
      rc = sqlite3_bind_text(stmt, at, field_.data(), static_cast<int>(field_.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail("bind");
  }

  bool integer(std::string_view t) {
    const auto r = std::from_chars(t.data(), t.data() + t.size(), integer_);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
  }
  bool real(std::string_view t) {
    const auto r = std::from_chars(t.data(), t.data() + t.size(), real_);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
  }

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string m = message ? message : "error";
      sqlite3_free(message);
      throw std::runtime_error(m);
    }
  }
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
  }

  vcl::ReplacedFile file_;
  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kRowKinds> insert_{};
  std::array<std::vector<ColumnType>, kRowKinds> types_;
  std::string_view field_;
  std::string unquoted_;
  long long integer_ = 0;
  double real_ = 0;
  long rows_ = 0;
};

}  // namespace

ColumnType column_type(std::string_view c) {
  static constexpr std::string_view kTexts[] = {"journal", "kind", "journal_time", "status", "utc_time", "utm_band"};
  static constexpr std::string_view kIntegers[] = {"line",        "quality",         "satellites",    "utm_zone",
                                                   "start_point", "aprs_course_deg", "aprs_speed_kn", "aprs_altitude_ft"};
  for (std::string_view t : kTexts)
    if (c == t) return ColumnType::Text;
  for (std::string_view t : kIntegers)
    if (c == t) return ColumnType::Integer;
  if (c.size() == 4 && c.substr(0, 3) == "raw") return ColumnType::Integer;
  return ColumnType::Real;
}

std::unique_ptr<KindRowsWriter> make_sqlite_writer(const std::string& path) {
  return std::make_unique<SqliteWriter>(path);
}

}  // namespace vorn::decode

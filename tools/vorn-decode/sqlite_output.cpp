#include "tools/vorn-decode/sqlite_output.h"

#include <sqlite3.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "text/replaced_file.h"

namespace vorn::decode {
namespace {

// Rows a transaction holds: large, so that the cost of a commit is spread,
// and bounded, so that no single transaction is as large as the journal.
constexpr long kRowsPerTransaction = 1 << 20;
// Rows inserted by one statement (its parameters stay far under SQLite's
// limit of 32766 for the widest table).
constexpr int kBatchRows = 16;

class SqliteWriter : public KindRowsWriter {
 public:
  explicit SqliteWriter(const std::string& path) : file_(path) {
    file_.close();  // SQLite opens the new file by its name
    // One thread writes the database: no lock around each call, and no
    // count of the memory in use (which takes a lock at each allocation);
    // the latter can only be set before SQLite starts, so the first writer
    // of the program sets it.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_open_v2(file_.temporary_path().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
      fail("open");
    // Large pages: fewer pages to fill, link and write for the same rows
    // (measured: a quarter less time than with 4 KB pages).
    exec("PRAGMA page_size=65536");
    // The file is new and only takes its place when whole: no rollback
    // journal, no waiting for the disk at each commit.
    exec("PRAGMA journal_mode=OFF");
    exec("PRAGMA synchronous=OFF");
    exec("PRAGMA locking_mode=EXCLUSIVE");
    // The rows go in by rowid, at the end of each table: a small page cache
    // writes them as fast as a large one (measured), and leaves the memory
    // to the threads' chunks.
    exec("PRAGMA cache_size=-2048");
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
      insert += ")";
      if (sqlite3_prepare_v3(db_, insert.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert_[k], nullptr) != SQLITE_OK)
        fail("prepare");
      const std::string one_row = insert.substr(insert.find("VALUES") + 7);
      std::string batch = insert;
      for (int r = 1; r < kBatchRows; ++r) batch += ", " + one_row;
      if (sqlite3_prepare_v3(db_, batch.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &batch_[k], nullptr) != SQLITE_OK)
        fail("prepare");
    }
    exec("BEGIN");
  }

  ~SqliteWriter() override {
    for (sqlite3_stmt* s : insert_) sqlite3_finalize(s);
    for (sqlite3_stmt* s : batch_) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

  bool prepares() const override { return true; }

  // Each field as a tag byte, then its value: an integer as its 2 or 8
  // bytes, a real as its 8, a text as its 4-byte length and its bytes;
  // nothing for NULL. The
  // rows' number of fields is the table's.
  void prepare(RowKind kind, std::string_view rows, std::string& out) const override {
    const std::vector<ColumnType>& types = types_[static_cast<int>(kind)];
    const int columns = static_cast<int>(types.size());
    out.clear();
    out.reserve(rows.size() + rows.size() / 2);
    std::string unquoted;
    std::size_t i = 0;
    while (i < rows.size()) {
      int column = 0;
      for (;;) {
        if (column == columns) throw std::logic_error("vorn-decode: a row of too many fields");
        std::string_view field;
        const bool last = next_field(rows, i, field, unquoted);
        encode(out, field, types[static_cast<std::size_t>(column)]);
        ++column;
        if (last) break;
      }
      if (column != columns) throw std::logic_error("vorn-decode: a row of too few fields");
    }
  }

  // The rows kBatchRows at a time through one statement (SQLite's work a
  // statement spread over its rows), the last ones one by one.
  void rows(RowKind kind, std::string_view prepared) override {
    const int k = static_cast<int>(kind);
    const int columns = static_cast<int>(types_[k].size());
    const char* p = prepared.data();
    const char* const end = p + prepared.size();
    std::array<const char*, kBatchRows> starts{};
    int in_batch = 0;
    while (p < end) {
      starts[static_cast<std::size_t>(in_batch)] = p;
      p = bind_row(batch_[k], in_batch * columns, columns, p, end);
      if (++in_batch == kBatchRows) {
        insert(batch_[k], kBatchRows);
        in_batch = 0;
      }
    }
    for (int r = 0; r < in_batch; ++r) {
      bind_row(insert_[k], 0, columns, starts[static_cast<std::size_t>(r)], end);
      insert(insert_[k], 1);
    }
  }

  void commit() override {
    exec("COMMIT");
    for (sqlite3_stmt*& s : batch_) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    for (sqlite3_stmt*& s : insert_) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    if (sqlite3_close(db_) != SQLITE_OK) fail("close");
    db_ = nullptr;
    file_.commit();
  }

 private:
  // Binds the row at p to the parameters after `first` of stmt; gives
  // where the next row starts.
  const char* bind_row(sqlite3_stmt* stmt, int first, int columns, const char* p, const char* end) {
    for (int column = first + 1; column <= first + columns; ++column) {
      if (p >= end) throw std::logic_error("vorn-decode: a prepared row cut short");
      const char tag = *p++;
      int rc;
      if (tag == kNull) {
        rc = sqlite3_bind_null(stmt, column);
      } else if (tag == kInteger16) {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        p += 2;
        rc = sqlite3_bind_int(stmt, column, v);
      } else if (tag == kInteger) {
        std::int64_t v;
        std::memcpy(&v, p, 8);
        p += 8;
        rc = sqlite3_bind_int64(stmt, column, v);
      } else if (tag == kReal) {
        double v;
        std::memcpy(&v, p, 8);
        p += 8;
        rc = sqlite3_bind_double(stmt, column, v);
      } else {
        std::uint32_t n;
        std::memcpy(&n, p, 4);
        p += 4;
        // The prepared rows stay as they are until the row is inserted.
        rc = sqlite3_bind_text(stmt, column, p, static_cast<int>(n), SQLITE_STATIC);
        p += n;
      }
      if (rc != SQLITE_OK) fail("bind");
    }
    return p;
  }
  void insert(sqlite3_stmt* stmt, int rows) {
    if (sqlite3_step(stmt) != SQLITE_DONE) fail("insert");
    sqlite3_reset(stmt);
    const long before = rows_;
    rows_ += rows;
    if (rows_ / kRowsPerTransaction != before / kRowsPerTransaction) {
      exec("COMMIT");
      exec("BEGIN");
    }
  }

  static constexpr char kNull = 0, kInteger = 1, kReal = 2, kText = 3, kInteger16 = 4;

  // Reads the field at rows[i] into `field` (unquoted, into `unquoted` when
  // it was quoted), moves i past it and its comma or row end; true when it
  // was the row's last.
  static bool next_field(std::string_view rows, std::size_t& i, std::string_view& field, std::string& unquoted) {
    const char* s = rows.data();
    const std::size_t n = rows.size();
    if (i < n && s[i] == '"') {
      unquoted.clear();
      for (++i; i < n; ++i) {
        if (s[i] == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            unquoted.push_back('"');
            ++i;
            continue;
          }
          ++i;
          break;
        }
        unquoted.push_back(s[i]);
      }
      field = unquoted;
    } else {
      const std::size_t from = i;
      while (i < n && s[i] != ',' && s[i] != '\r') ++i;
      field = std::string_view(s + from, i - from);
    }
    if (i >= n) throw std::logic_error("vorn-decode: a row cut short");
    if (s[i] == ',') {
      ++i;
      return false;
    }
    i += 2;  // CR LF
    return true;
  }

  // A field's value: NULL when empty, the number its text reads as in a
  // number column, else its text (as SQLite keeps a value that does not
  // read as the column's type).
  static void encode(std::string& out, std::string_view t, ColumnType type) {
    char bytes[8];
    if (t.empty()) {
      out.push_back(kNull);
      return;
    }
    if (type == ColumnType::Integer) {
      std::int64_t v;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
        if (v >= INT16_MIN && v <= INT16_MAX) {  // most of them (raw values, counts): in 2 bytes
          const auto v16 = static_cast<std::int16_t>(v);
          out.push_back(kInteger16);
          std::memcpy(bytes, &v16, 2);
          out.append(bytes, 2);
          return;
        }
        out.push_back(kInteger);
        std::memcpy(bytes, &v, 8);
        out.append(bytes, 8);
        return;
      }
    } else if (type == ColumnType::Real) {
      double v;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
      if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
        out.push_back(kReal);
        std::memcpy(bytes, &v, 8);
        out.append(bytes, 8);
        return;
      }
    }
    out.push_back(kText);
    const auto n = static_cast<std::uint32_t>(t.size());
    std::memcpy(bytes, &n, 4);
    out.append(bytes, 4);
    out.append(t);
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
  std::array<sqlite3_stmt*, kRowKinds> insert_{};  // one row
  std::array<sqlite3_stmt*, kRowKinds> batch_{};   // kBatchRows rows
  std::array<std::vector<ColumnType>, kRowKinds> types_;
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

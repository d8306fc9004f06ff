#pragma once
// JSON written as it goes, in the indented layout of Qt's JSON documents
// (QJsonDocument::Indented), byte for byte: four blanks a level, "key": value,
// object members in the order of their keys, numbers as QJsonValue writes
// them; strings as every JSON of the station writes them (text/json_string.h:
// where Qt writes \b \f \n \r \t, \u0008 ... \u000d). The text passes
// through a buffer of fixed size to a sink, so that writing a large value
// never holds more than the buffer.
//
// The caller gives the members of an object in key order (write_members
// below sorts them).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class JsonStream {
 public:
  // Takes the next bytes of the text; false when it cannot (the stream then
  // writes nothing more).
  using Sink = std::function<bool(const char* data, std::size_t size)>;
  static constexpr std::size_t kDefaultBuffer = 64 * 1024;

  explicit JsonStream(Sink sink, std::size_t buffer_size = kDefaultBuffer);

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next member of the current object, Latin-1 bytes.
  void key(std::string_view latin1);

  // A string of Latin-1 bytes, each written as its character (in UTF-8).
  void latin1(std::string_view bytes);
  void integer(long long value);
  void boolean(bool value);
  void null();
  // A real as QJsonValue holds it: a whole number of at most 2^53 as an
  // integer, another finite value in its shortest form, others as null.
  void number(double value);

  // Ends the text (the line end after the outer value) and hands the rest of
  // the buffer to the sink; false when the sink refused some of it.
  bool finish();
  bool failed() const { return failed_; }

  // The most bytes the buffer has held at once.
  std::size_t peak_buffered() const { return peak_; }
  std::size_t buffer_size() const { return capacity_; }

 private:
  struct Level {
    bool array;
    bool has_members;
  };
  void begin_value();  // the separator and the indentation before a value
  void end_container(char close);
  void put_string(std::string_view latin1);  // quoted and escaped
  void put(std::string_view bytes);
  void put(char c);
  void indent(std::size_t levels);
  void flush();

  Sink sink_;
  std::string buffer_;
  std::size_t capacity_;
  std::size_t peak_ = 0;
  std::vector<Level> levels_;
  std::string scratch_;  // the string being written, escaped
  bool after_key_ = false;
  bool failed_ = false;
};

// The members of an object, each a key and the writer of its value, written
// in the order of their keys (as a QJsonObject keeps them: by character
// code); of a key given twice, the last value counts.
using JsonMember = std::pair<std::string, std::function<void(JsonStream&)>>;
void write_members(JsonStream& out, std::vector<JsonMember> members);

}  // namespace vorn

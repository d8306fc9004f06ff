// The dump written as a stream: the same text as Qt's own JSON document of
// the same content, byte for byte (but for the escapes of control bytes),
// with never more than the stream's buffer held, however large the displays.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

#include "app/display_dump.h"
#include "app/json_stream.h"
#include "station_fixture.h"
#include "tests/support/exact_eq.h"

namespace vorn::testing {
namespace {

// What a stream writes through a sink that keeps every byte.
struct Captured {
  // The chunks joined in the order they came; complete once finish() has returned.
  std::string text;
  std::size_t chunks = 0;
  // Size of the biggest single hand-over, to be held against the stream's buffer size.
  std::size_t largest_chunk = 0;
  // The returned function keeps a pointer to this object, so the Captured must outlive the stream
  // and stay where it is. Returning true tells the stream to go on.
  JsonStream::Sink sink() {
    return [this](const char* data, std::size_t size) {
      // The size is passed on because the chunk is a piece of a buffer and its text may hold any
      // byte.
      text.append(data, size);
      ++chunks;
      largest_chunk = std::max(largest_chunk, size);
      return true;
    };
  }
};

QString q(const char* latin1) { return QString::fromLatin1(latin1); }

// Qt writes \b \f \n \r \t where every JSON of the station writes
// \u0008 \u000c \u000a \u000d \u0009 (text/json_string.h): Qt's text
// with those escapes in the station's form, and nothing else changed.
std::string station_escapes(const std::string& qt) {
  std::string out;
  for (std::size_t i = 0; i < qt.size(); ++i) {
    if (qt[i] != '\\' || i + 1 == qt.size()) {
      out += qt[i];
      continue;
    }
    const char e = qt[++i];
    const char* u = e == 'b' ? "u0008" : e == 'f' ? "u000c" : e == 'n' ? "u000a" : e == 'r' ? "u000d" : e == 't' ? "u0009" : nullptr;
    out += '\\';
    if (u) out += u;
    else out += e;
  }
  return out;
}
std::string qt_text(const QJsonObject& o) {
  return station_escapes(QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString());
}
std::string qt_text(const QJsonArray& a) {
  return station_escapes(QJsonDocument(a).toJson(QJsonDocument::Indented).toStdString());
}

// Compares the stream with Qt for single values. Each number is wrapped in an array of one
// element, because a QJsonDocument holds an array or an object at its root.
TEST(JsonStream, NumbersAndStringsAreWrittenAsQtWritesThem) {
  const double inf = std::numeric_limits<double>::infinity();
  // 2 to the power 53, up to which a double holds every integer exactly; the next double above it
  // is two53 + 2. The list takes both sides of that limit, with both signs.
  const double two53 = 9007199254740992.0;
  const double values[] = {0.0,   -0.0,     1.0,      -7.0,    90.0,       1e6,        1.5e6,       2.5e-7,
                           0.1,   1.0 / 3,  448251.9, -231.5,  two53,      two53 + 2,  -two53,      -two53 - 2,
                           1e21,  1e300,    -1e-300,  5e-324,  inf,        -inf,       std::nan(""), 123456789.125,
                           2.3594633, 48.8539083, 112776.7914, 4e15 + 0.5};
  for (const double v : values) {
    SCOPED_TRACE(v);
    Captured c;
    JsonStream out(c.sink());
    out.begin_array();
    out.number(v);
    out.end_array();
    // finish() comes before the text is read, as the stream may still hold the end of it in its
    // buffer.
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(c.text, qt_text(QJsonArray{QJsonValue(v)}));
  }

  // Every byte, as the Latin-1 character of a key and of a value.
  std::string bytes;
  // Includes the byte 0, the control characters, the quote and the backslash, whose escapes must
  // match Qt's in a key as well as in a value.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  Captured c;
  JsonStream out(c.sink());
  write_members(out, {{bytes, [&](JsonStream& o) { o.latin1(bytes); }}});
  ASSERT_TRUE(out.finish());
  QJsonObject o;
  // The length is given because the first byte is 0; without it the string would end at once.
  o.insert(QString::fromLatin1(bytes.data(), 256), QString::fromLatin1(bytes.data(), 256));
  EXPECT_EQ(c.text, qt_text(o));
}

// The members are handed over unsorted and with "b" twice. QJsonObject keeps its keys sorted by
// character code, so the expected order is B, Series10, Series2, a, b, c and then the accented
// key: capitals come before small letters, and "Series10" before "Series2" because 1 sorts before
// 2.
TEST(JsonStream, ContainersAndMemberOrderAreQtsLayout) {
  Captured c;
  JsonStream out(c.sink());
  write_members(out, {
                         {"b", [](JsonStream& o) { o.begin_array(); o.end_array(); }},
                         {"a", [](JsonStream& o) { write_members(o, {}); }},
                         {"B", [](JsonStream& o) { o.integer(1); }},
                         {"b", [](JsonStream& o) { o.boolean(true); }},  // the last value of a key counts
                         {"\xE9t\xE9", [](JsonStream& o) { o.null(); }},
                         {"c",
                          [](JsonStream& o) {
                            // An empty array, an object and a plain value inside one array check
                            // the indentation and the commas at a second level.
                            o.begin_array();
                            o.begin_array();
                            o.end_array();
                            write_members(o, {{"x", [](JsonStream& i) { i.latin1(""); }}});
                            o.boolean(false);
                            o.end_array();
                          }},
                         {"Series10", [](JsonStream& o) { o.integer(10); }},
                         {"Series2", [](JsonStream& o) { o.integer(2); }},
                     });
  ASSERT_TRUE(out.finish());
  QJsonObject inner;
  inner.insert(QStringLiteral("x"), QString());
  QJsonObject o;
  o.insert(QStringLiteral("b"), QJsonArray());
  o.insert(QStringLiteral("a"), QJsonObject());
  o.insert(QStringLiteral("B"), 1);
  // This insert replaces the empty array stored under "b" above, as the second "b" must do in the
  // stream.
  o.insert(QStringLiteral("b"), true);
  o.insert(QString::fromLatin1("\xE9t\xE9"), QJsonValue());
  o.insert(QStringLiteral("c"), QJsonArray{QJsonArray(), inner, false});
  o.insert(QStringLiteral("Series10"), 10);
  o.insert(QStringLiteral("Series2"), 2);
  EXPECT_EQ(c.text, qt_text(o));
}

// The buffer is 16 bytes, so the thousand strings of nine characters would fill it more than 500
// times if the stream went on after the first refusal.
TEST(JsonStream, ASinkThatFailsStopsTheStream) {
  std::size_t calls = 0;
  JsonStream out(
      [&](const char*, std::size_t) {
        ++calls;
        return false;
      },
      16);
  out.begin_array();
  for (int i = 0; i < 1000; ++i) out.latin1("some text");
  out.end_array();
  // The failure happened during the writing, and finish() still has to report it.
  EXPECT_FALSE(out.finish());
  EXPECT_EQ(calls, 1u) << "nothing more is handed to a sink that has failed";
}

// Compares the dump of a filled window with what Qt makes of the same text, then checks that the
// size of the displays does not raise the memory the writer needs.
class DumpStreamTest : public StationTest {
 protected:
  // A replayed flight, with awkward texts and values on top.
  TForm1& filled() {
    TForm1& f = form();
    replay(VORN_TEST_SOURCE_DIR "/tests/data/flight_short.1");
    // Holds characters that JSON must escape together with Latin-1 ones; the "\r" ends the line.
    receive("quote \" backslash \\ tab \t bell \x07 high \xE9\xFF del \x7F\r");
    // With no "\r" the line stays pending, yet the dump must show it as the last row of Memo_RX.
    receive("a line not ended yet");
    // Set after the receives, because the receive path writes its line counter into Label1 and
    // would replace this text.
    f.Label1->SetCaption("\"\\\x01\xA0");
    // Index 0 is the chart that the dump names "Series1". One null point and six values go to its
    // end.
    teechart::TChartSeries& s = *f.Series[0];
    s.AddNull("null point");
    for (double v : {1.5e6, -0.0, 9007199254740994.0, 0.1, std::numeric_limits<double>::infinity(), std::nan("")})
      s.AddY(v, "\xE9", teechart::clRed);
    return f;
  }
};

// The stream's text is Qt's own layout of its content: Qt, reading it and
// writing it again, gives the same bytes (but for the escapes of control
// bytes, in the station's form).
TEST_F(DumpStreamTest, TheDumpIsQtsOwnTextOfItsContent) {
  TForm1& f = filled();
  Captured c;
  JsonStream out(c.sink());
  write_display_dump(f, out);
  ASSERT_TRUE(out.finish());
  QJsonParseError error{};
  const QJsonDocument read = QJsonDocument::fromJson(QByteArray::fromStdString(c.text), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(c.text, station_escapes(read.toJson(QJsonDocument::Indented).toStdString()));
  const QJsonObject d = read.object();
  EXPECT_EQ(d.keys(), (QStringList{q("buttons"), q("cartes"), q("charts"), q("labels"), q("link"), q("memos"), q("page"), q("series"),
                                   q("state"), q("status"), q("vol"), q("xycharts")}));
  EXPECT_EQ(d[q("labels")].toObject()[q("Label1")].toString(), q("\"\\\x01\xA0"));
  const QJsonArray y = d[q("series")].toObject()[q("Series1")].toObject()[q("y")].toArray();
  ASSERT_GE(y.size(), 7);
  EXPECT_TRUE(y[y.size() - 7].isNull());
  EXPECT_EXACT_EQ(y[y.size() - 6].toDouble(), 1.5e6);
  EXPECT_TRUE(y[y.size() - 2].isNull() && y[y.size() - 1].isNull()) << "values that are not finite";
  EXPECT_EQ(d[q("memos")].toObject()[q("Memo_RX")].toArray().last().toString(), q("a line not ended yet"));
}

// However large the displays, the writer holds no more than its buffer and
// hands the text on in chunks of at most that size.
TEST_F(DumpStreamTest, TheWriterHoldsNoMoreThanItsBuffer) {
  TForm1& f = form();
  // 3 << 20 is 3,145,728 characters, 192 times the 16,384 bytes of the buffer, so this one string
  // has to be split over many chunks.
  const std::string long_row(3 << 20, 'r');
  write_file("long.1", read_file(VORN_TEST_SOURCE_DIR "/tests/data/flight_short.1") + long_row + "\r\n");
  replay("long.1");
  for (int i = 0; i < 200000; ++i) f.Series[5]->AddY(i * 0.25, std::to_string(i), teechart::clRed);
  constexpr std::size_t kBuffer = 16 * 1024;
  Captured c;
  JsonStream out(c.sink(), kBuffer);
  write_display_dump(f, out);
  ASSERT_TRUE(out.finish());
  // 200 buffers are 3,276,800 bytes, more than the long row alone, so the bound also needs the
  // text of the other displays.
  EXPECT_GT(c.text.size(), 200 * kBuffer);
  EXPECT_LE(out.peak_buffered(), kBuffer);
  EXPECT_LE(c.largest_chunk, kBuffer);
  EXPECT_NE(c.text.find("\"" + long_row + "\""), std::string::npos) << "the long row is written whole";
}

}  // namespace
}  // namespace vorn::testing

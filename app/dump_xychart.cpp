/*
 * Writes the XY chart as one JSON object: its captions, its automatic range and gap settings by
 * name, its set and current axis limits, and the points of its series. The chart is read through
 * its accessors and not changed. The display dump calls this for the member "XYChart1" when the
 * form has that chart.
 */
#include "app/display_dump.h"
#include "app/json_stream.h"
#include "xychart/xy_chart.h"

namespace vorn {

void write_xy_chart_dump(const TXYChart& c, JsonStream& out) {
  write_members(out, {
                         {"Caption", [&](JsonStream& o) { o.latin1(c.Caption()); }},
                         {"LeftCaption", [&](JsonStream& o) { o.latin1(c.LeftCaption()); }},
                         {"BottomCaption", [&](JsonStream& o) { o.latin1(c.BottomCaption()); }},
                         {"AutoRange", [&](JsonStream& o) { o.latin1(AutoRangeName(c.AutoRange())); }},
                         {"AutoGap", [&](JsonStream& o) { o.latin1(AutoGapName(c.AutoGap())); }},
                         {"MinX", [&](JsonStream& o) { o.number(c.MinX()); }},
                         {"MaxX", [&](JsonStream& o) { o.number(c.MaxX()); }},
                         {"MinY", [&](JsonStream& o) { o.number(c.MinY()); }},
                         {"MaxY", [&](JsonStream& o) { o.number(c.MaxY()); }},
                         {"CurMinX", [&](JsonStream& o) { o.number(c.CurMinX()); }},
                         {"CurMaxX", [&](JsonStream& o) { o.number(c.CurMaxX()); }},
                         {"CurMinY", [&](JsonStream& o) { o.number(c.CurMinY()); }},
                         {"CurMaxY", [&](JsonStream& o) { o.number(c.CurMaxY()); }},
                         {"series",
                          [&](JsonStream& o) {
                            // Three levels of arrays: series, points, then the pair X, Y. Series
                            // are told apart by their index alone, so an empty one still writes
                            // its empty array. Two series, the first with points (1, 2) and (3, 4)
                            // and the second empty, give [[[1,2],[3,4]],[]].
                            o.begin_array();
                            for (int i = 0; i < c.SerieCount(); ++i) {
                              o.begin_array();
                              for (const TXYObject& p : c.Series(i).points()) {
                                o.begin_array();
                                o.number(p.X);
                                o.number(p.Y);
                                o.end_array();
                              }
                              o.end_array();
                            }
                            o.end_array();
                          }},
                     });
}

}  // namespace vorn

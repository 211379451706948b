/*
 * Flattens SVG path data made of one moveto and cubic curves into a list of points. PathFlattener
 * moves pos_ through the text and remembers the last command, so that further numbers without a
 * letter repeat a curve. Both curve commands end in finishCurve(), which adds the points and
 * updates the current point and last control point for the next command. An unsupported command, a
 * bad number or a second moveto discards the whole path, so the caller gets no partial stroke.
 */
#include "razudud/reading_aids/svg_path.h"

#include <cstddef>
#include <optional>

#include "razudud/reading_aids/stroke_point_ops.h"
#include "razudud/reading_aids/svg_number.h"

namespace Razudud {

namespace {

// A stroke needs a few dozen points; this only stops absurd path data or
// segment counts from exhausting memory.
constexpr std::size_t kMaxPathPoints = std::size_t{1} << 22;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isRelative(char command) { return command >= 'a' && command <= 'z'; }
char lowerCase(char command) { return isRelative(command) ? command : static_cast<char>(command + ('a' - 'A')); }

class PathFlattener {
 public:
  PathFlattener(std::string_view text, int segments) : text_(text), segments_(segments) {}

  std::vector<StrokePoint> run() {
    for (;;) {
      skipSvgSeparators(text_, pos_);
      if (pos_ == text_.size()) break;
      if (isLetter(text_[pos_])) {
        command_ = text_[pos_++];
      } else if (command_ == 0 || lowerCase(command_) == 'm') {
        return {};  // numbers before any command, or a moveto repeated
      }
      if (!step()) return {};
    }
    // A lone moveto draws nothing.
    if (points_.size() < 2) return {};
    return std::move(points_);
  }

 private:
  bool step() {
    switch (lowerCase(command_)) {
      case 'm':
        return moveTo();
      case 'c':
        return curveTo();
      case 's':
        return smoothCurveTo();
      default:
        return false;
    }
  }

  std::optional<StrokePoint> readPoint() {
    auto x = readSvgNumber(text_, pos_);
    if (!x) return std::nullopt;
    auto y = readSvgNumber(text_, pos_);
    if (!y) return std::nullopt;
    StrokePoint p{*x, *y};
    // current_ changes only once a command is complete, so both control points and the end of a
    // relative curve are measured from the curve's start.
    return isRelative(command_) ? p + current_ : p;
  }

  bool moveTo() {
    auto p = readPoint();
    if (!p || !points_.empty()) return false;  // a path holds exactly one subpath
    points_.push_back(*p);
    current_ = *p;
    afterCurve_ = false;
    return true;
  }

  bool curveTo() {
    auto c1 = readPoint();
    if (!c1) return false;
    return finishCurve(*c1);
  }

  // The first control point mirrors the last one about the current point: from (10, 10) with last
  // control (8, 6) it is (12, 14). Right after a moveto there is nothing to mirror and the current
  // point serves.
  bool smoothCurveTo() {
    // The reflected control point is absolute already.
    const StrokePoint c1 = afterCurve_ ? (current_ + current_) - lastControl_ : current_;
    return finishCurve(c1);
  }

  bool finishCurve(StrokePoint c1) {
    auto c2 = readPoint();
    if (!c2) return false;
    auto end = readPoint();
    // An empty points_ means a curve came before the moveto, so it has no start.
    if (!end || points_.empty()) return false;
    const auto n = static_cast<std::size_t>(segments_);
    // Checked before anything is added, and written as a subtraction, which cannot wrap because
    // points_ never grows past the limit.
    if (n > kMaxPathPoints - points_.size()) return false;
    // Must come before current_ is updated, as it still holds the start of this curve.
    appendCubic(current_, c1, *c2, *end);
    current_ = *end;
    lastControl_ = *c2;
    afterCurve_ = true;
    return true;
  }

  void appendCubic(StrokePoint p0, StrokePoint p1, StrokePoint p2, StrokePoint p3) {
    const float n = static_cast<float>(segments_);
    // Starts at 1 because p0 is already the last point stored. With 4 segments t runs 0.25, 0.5,
    // 0.75, 1, so the curve ends on p3 and the next one starts there.
    for (int i = 1; i <= segments_; ++i) {
      const float t = static_cast<float>(i) / n;
      const float u = 1.0f - t;
      const float a = u * u * u;
      const float b = 3.0f * u * u * t;
      const float c = 3.0f * u * t * t;
      const float d = t * t * t;
      points_.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                         a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
  }

  // Only a view, so the path text must outlive the flattener.
  std::string_view text_;
  int segments_;
  std::size_t pos_ = 0;
  char command_ = 0;
  StrokePoint current_;
  StrokePoint lastControl_;
  bool afterCurve_ = false;
  std::vector<StrokePoint> points_;
};

}  // namespace

std::vector<StrokePoint> flattenSvgPath(std::string_view pathData, int segmentsPerCurve) {
  // PathFlattener relies on a positive segment count: finishCurve() casts it to an unsigned size
  // and appendCubic() divides by it.
  if (pathData.empty() || segmentsPerCurve <= 0) return {};
  return PathFlattener(pathData, segmentsPerCurve).run();
}

}  // namespace Razudud

/*
 * Answers questions about one code point from the KanjiVG tables: its SVG, stroke paths, component
 * elements, and radicals with their strokes. The database queries turn the code point into a hex
 * key, bind it to a statement taken from the shared cache and step through the rows. An SQLite
 * exception never leaves these queries: they give an empty or partial result instead. The two
 * stroke queries fall back on parsing the stored SVG when no stroke rows came, and
 * placed_components_by_cp runs components_by_cp on its own results to find nested parts.
 */
#include "razudud/search/impl/graphics_search.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include "corpus/database_error_log.h"
#include "corpus/kanji_vg/update_graphics.h"
#include "encoding/base64.h"
#include "metrics/metrics.h"
#include "razudud/search/impl/corpus_connection.h"
#include "razudud/search/impl/graphics_strategies.h"
#include "razudud/unicode/unicode_convert.h"
#include "tinylog/tinylog.h"

namespace Search {

namespace {

constexpr char kSvgSql[] = "SELECT SVG FROM KanjiVG WHERE KVG=?;";
// Numeric order of what follows the five key digits and "-s": s9 before s10.
constexpr char kStrokesSql[] =
    "SELECT d, type FROM KanjiVG_stroke WHERE strokeID >= ? AND strokeID < ? ORDER BY "
    "CAST(substr(strokeID, 8) AS INTEGER);";
// Without DISTINCT, an element found in two groups comes twice; placed_components_by_cp relies on
// those repeats for its counts.
constexpr char kComponentsSql[] = "SELECT element FROM KanjiVG_group WHERE groupID=? AND element != '';";
// DISTINCT covers the three columns together, so one element at two positions stays as two rows.
constexpr char kPlacedSql[] =
    "SELECT DISTINCT element, position, radical FROM KanjiVG_group WHERE groupID=? AND element != "
    "'' AND position != '';";
constexpr char kRadicalGroupsSql[] =
    "SELECT groupNUM, element, radical FROM KanjiVG_group WHERE groupID=? AND radical IS NOT NULL "
    "AND radical != '' AND element != '';";
// No order is asked for, because mergeByElement sorts the stroke numbers itself.
constexpr char kStrokeGroupsSql[] =
    "SELECT strokeID, groups FROM KanjiVG_stroke_group WHERE strokeID >= ? AND strokeID < ?;";

// Radical types by preference; any other type ranks after these.
const std::map<std::string_view, int> kRadicalRank = {{"general", 0}, {"tradit", 1}, {"nelson", 2}};
// Must stay above every rank in kRadicalRank, so it has to grow when a type is added there.
constexpr int kOtherRadicalRank = 3;

// One group row that carries a radical type. The strokes start empty and are filled later by
// assignStrokes with zero-based numbers.
struct RadicalGroup {
  std::string number;  // groupNUM as text, as the groups texts list it
  std::string element;
  std::string radical;
  std::vector<int> strokes;
};

// One stroke id with the comma-delimited numbers of the groups it belongs to, taken either from
// the table or from the parsed SVG.
struct StrokeRow {
  std::string id;
  std::string groups;
};

// KVG and groupID of a code point: at least five lower-case hex digits.
std::string keyOf(std::uint32_t cp) { return fmt::format("{:05x}", cp); }

// Lower is better: "general" gives 0 and an unlisted type gives 3. The comparison is exact, so
// case matters.
int rankOf(const std::string& radical) {
  const auto found = kRadicalRank.find(radical);
  return found == kRadicalRank.end() ? kOtherRadicalRank : found->second;
}

// Gives a value only when the whole text is one code point. An empty text and a character followed
// by a variation selector both give nullopt.
std::optional<char32_t> singleCodePoint(const std::string& text) {
  const std::u32string decoded = UnicodeConvert::detail::utf8ToUtf32(text);
  if (decoded.size() != 1) return std::nullopt;
  return decoded[0];
}

// The first range runs from CJK Extension A to the end of the unified ideographs, the second holds
// the compatibility ideographs. Code points above U+FFFF and the Kangxi Radicals block at U+2F00
// fall outside.
bool isRadicalCharacter(char32_t c) {
  return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// The number after the id's last "-s", read up to the first non-digit, when
// it is a stroke's (above 0 and within 32 bits). A "-" there is a minus sign,
// so such a number is never a stroke's.
std::optional<int> strokeNumberOf(std::string_view id) {
  // For "04e00-s12" the marker is found at 5, the rest is "12" and the result is 12.
  const auto at = id.rfind("-s");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = id.substr(at + 2);
  if (!rest.empty() && rest.front() == '-') return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // An overflow sets error, and a rest without leading digits leaves end at the start. Zero is
  // refused because assignStrokes subtracts one and would store -1.
  if (error != std::errc() || end == rest.data() || number <= 0) return std::nullopt;
  return number;
}

// The bounds form a half-open range: "t" follows "s", so in bytewise order the ids from "04e00-s"
// up to but not including "04e00-t" are those that begin with "04e00-s". The statement must have
// exactly these two placeholders.
void bindStrokeRange(SQLite::Statement& statement, const std::string& key) {
  statement.bind(1, key + "-s");
  statement.bind(2, key + "-t");
}

void assignStrokes(const std::vector<StrokeRow>& strokes, std::vector<RadicalGroup>& groups) {
  for (const StrokeRow& stroke : strokes) {
    const std::optional<int> number = strokeNumberOf(stroke.id);
    if (!number) continue;
    // A stroke joins every group its list names, so nested groups share strokes. The commas on
    // both sides keep group 1 from matching ",11,12,". Stroke 1 is stored as 0.
    for (RadicalGroup& group : groups)
      if (stroke.groups.find("," + group.number + ",") != std::string::npos)
        group.strokes.push_back(*number - 1);
  }
}

// One answer per element; the best-ranked radical type met wins, the first
// among equals.
std::vector<RadicalStrokeAnswer> mergeByElement(const std::vector<RadicalGroup>& groups) {
  std::vector<RadicalStrokeAnswer> answers;
  for (const RadicalGroup& group : groups) {
    // A group that no stroke named adds neither an answer nor its radical type to the ranking.
    if (group.strokes.empty()) continue;
    auto same = std::find_if(answers.begin(), answers.end(),
                             [&](const RadicalStrokeAnswer& a) { return a.element == group.element; });
    if (same == answers.end()) {
      answers.push_back({group.element, group.radical, group.strokes});
      continue;
    }
    // Duplicates may build up here when groups overlap; they are removed once all groups are
    // merged.
    same->strokes.insert(same->strokes.end(), group.strokes.begin(), group.strokes.end());
    if (rankOf(group.radical) < rankOf(same->radical)) same->radical = group.radical;
  }
  for (RadicalStrokeAnswer& answer : answers) {
    // std::unique drops only neighbouring repeats, so the sort must come first: 3, 4 merged with
    // 4, 5 becomes 3, 4, 4, 5 and then 3, 4, 5.
    std::sort(answer.strokes.begin(), answer.strokes.end());
    answer.strokes.erase(std::unique(answer.strokes.begin(), answer.strokes.end()), answer.strokes.end());
  }
  // The sort is stable, so elements of equal rank keep the order in which their groups were read.
  std::stable_sort(answers.begin(), answers.end(),
                   [](const RadicalStrokeAnswer& a, const RadicalStrokeAnswer& b) {
                     return rankOf(a.radical) < rankOf(b.radical);
                   });
  return answers;
}

}  // namespace

std::vector<std::uint32_t> GraphicsSearch::search(const SearchRequest& request) {
  VELRA_TIMED_AS("search");
  StrategyList children;
  if (request.searchInReading)
    children.push_back(std::make_shared<GraphicsSearchStrategies::ReadingStrategy>(corpus));
  if (request.searchInKanji)
    children.push_back(std::make_shared<GraphicsSearchStrategies::KanjiStrategy>(corpus));
  if (request.searchInGlossary)
    children.push_back(std::make_shared<GraphicsSearchStrategies::GlossaryStrategy>(corpus));
  GraphicsSearchStrategies::CompositeStrategy composite(children);
  return composite.search(request);
}

std::string GraphicsSearch::svg_by_cp(std::uint32_t cp) {
  VELRA_TIMED_AS("svg_by_cp");
  VLOG_DEBUG("Searchig for SVG image for codepoint {:05x}\n", cp);
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kSvgSql);
    // At most one row is read, which would leave the cached statement stopped on it. The guard is
    // made before the bind, so it also covers a throw.
    ResetAfterUse reset(statement);
    statement.bind(1, keyOf(cp));
    // A missing row gives the same empty text as a failed query, so callers can't tell the two
    // apart.
    if (!statement.executeStep()) return {};
    return statement.getColumn("SVG").getString();
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "svg_by_cp");
    return {};
  }
}

StrokePaths GraphicsSearch::stroke_paths_by_cp(std::uint32_t cp) {
  VELRA_TIMED_AS("stroke_paths_by_cp");
  StrokePaths paths;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kStrokesSql);
    bindStrokeRange(statement, keyOf(cp));
    // Both vectors grow together, so index i describes the same stroke in each.
    while (statement.executeStep()) {
      paths.d.push_back(statement.getColumn(0).getString());
      paths.type.push_back(statement.getColumn(1).getString());
    }
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "stroke_paths_by_cp");  // the rows read stay
  }
  // Any row read is enough to skip the SVG, even when the query failed part-way.
  if (!paths.d.empty()) return paths;
  const std::string svg = svg_by_cp(cp);
  if (svg.empty()) return paths;
  for (auto& stroke : DictManagement::strokePathsFromKanjiVgSvg(base64Decode(svg))) {
    paths.d.push_back(std::move(stroke.d));
    paths.type.push_back(std::move(stroke.type));
  }
  return paths;
}

std::vector<std::string> GraphicsSearch::components_by_cp(std::uint32_t cp) {
  VELRA_TIMED_AS("components_by_cp");
  std::vector<std::string> elements;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kComponentsSql);
    statement.bind(1, keyOf(cp));
    while (statement.executeStep()) elements.push_back(statement.getColumn(0).getString());
  } catch (const SQLite::Exception& e) {
    // Unlike in stroke_paths_by_cp, a failure here discards the rows already read.
    Razudud::logDatabaseError("Exception", e, "components_by_cp");
    return {};
  }
  // The whole-kanji group names the kanji itself; only its first row goes.
  const std::string self = UnicodeConvert::detail::utf32ToUtf8(std::u32string(1, char32_t(cp)));
  // For a kanji listed as 林, 木, 木 the result is 木, 木. When the kanji isn't among its own elements,
  // nothing is removed.
  const auto first = std::find(elements.begin(), elements.end(), self);
  if (first != elements.end()) elements.erase(first);
  return elements;
}

std::vector<PlacedComponent> GraphicsSearch::placed_components_by_cp(std::uint32_t cp) {
  VELRA_TIMED_AS("placed_components_by_cp");
  std::vector<PlacedComponent> rows;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kPlacedSql);
    statement.bind(1, keyOf(cp));
    while (statement.executeStep()) {
      // Null and empty text both count as no radical; any other type sets the flag, whatever its
      // rank.
      const SQLite::Column radical = statement.getColumn(2);
      rows.push_back({statement.getColumn(0).getString(), statement.getColumn(1).getString(),
                      !radical.isNull() && !radical.getString().empty()});
    }
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "placed_components_by_cp");
    return {};
  }
  // A listed component that is itself a component of another listed one is not top-level:
  // drop it once for each time it occurs among those components.
  std::map<std::string, int> innerCounts;
  // Elements that aren't a single code point can't be looked up and add no counts. Because
  // components_by_cp takes out the element's own name, a listed component doesn't cancel itself.
  for (const PlacedComponent& row : rows)
    if (const auto element = singleCodePoint(row.element))
      for (const std::string& inner : components_by_cp(*element)) ++innerCounts[inner];
  std::vector<PlacedComponent> topLevel;
  for (PlacedComponent& row : rows) {
    // The count is a budget that each dropped row uses up. If 相, 木, 目, 心 are listed and 相 consists
    // of 木 and 目, both counts are 1, so 相 and 心 remain. With 木 listed twice and a count of 1, only
    // the first is dropped. An element with no count gets 0 here and stays.
    int& count = innerCounts[row.element];
    if (count > 0) {
      --count;
      continue;
    }
    topLevel.push_back(std::move(row));
  }
  return topLevel;
}

std::vector<RadicalStrokeAnswer> GraphicsSearch::radical_stroke_answers_by_cp(std::uint32_t cp) {
  VELRA_TIMED_AS("radical_stroke_answers_by_cp");
  const std::string key = keyOf(cp);
  std::vector<RadicalGroup> groups;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kRadicalGroupsSql);
    statement.bind(1, key);
    while (statement.executeStep()) {
      std::string element = statement.getColumn(1).getString();
      const auto c = singleCodePoint(element);
      // Skipped before any stroke is read, so such a group never reaches an answer despite its
      // radical type.
      if (!c || !isRadicalCharacter(*c)) continue;
      groups.push_back({statement.getColumn(0).getString(), std::move(element),
                        statement.getColumn(2).getString(), {}});
    }
  } catch (const SQLite::Exception& e) {
    Razudud::logDatabaseError("Exception", e, "radical_stroke_answers_by_cp");
    return {};
  }
  // Without a radical group there is nothing to assign strokes to, so the second query is spared.
  if (groups.empty()) return {};

  std::vector<StrokeRow> strokes;
  try {
    auto db = connectionOf(corpus);
    SQLite::Statement& statement = statements.acquire(*db, kStrokeGroupsSql);
    bindStrokeRange(statement, key);
    while (statement.executeStep())
      strokes.push_back({statement.getColumn(0).getString(), statement.getColumn(1).getString()});
  } catch (const SQLite::Exception&) {
    // A corpus compiled here has no stroke-group table: read the SVG instead.
  }
  // Holds both when the query failed before its first row and when it found none for this kanji.
  if (strokes.empty()) {
    const std::string svg = svg_by_cp(cp);
    if (!svg.empty())
      for (auto& stroke : DictManagement::strokeGroupsFromKanjiVgSvg(base64Decode(svg)))
        strokes.push_back({std::move(stroke.strokeId), std::move(stroke.groups)});
  }
  // The strokes must be assigned before the merge, which drops groups that are still empty.
  assignStrokes(strokes, groups);
  return mergeByElement(groups);
}

std::vector<std::string> GraphicsSearch::radicals_by_cp(std::uint32_t cp) {
  VELRA_TIMED_AS("radicals_by_cp");
  VLOG_DEBUG("Searchig for radicals for codepoint {:x}", cp);
  return {};
}

}  // namespace Search

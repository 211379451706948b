// JmdictCompilerV2: the six JMdict tables from the gzip-compressed JMdict
// XML, read as a stream one entry at a time and written through six
// statements prepared once, in one transaction under bulk-load pragmas.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dicts/base_dict_compiler.h"

namespace ConfinedXml {
class Reader;
}

struct KanjiElementData {
  std::string keb, ke_inf, ke_pri;
};

struct ReadElementData {
  std::string reb, re_nokanji, re_restr, re_inf, re_pri;
};

struct SenseData {
  std::string stagk, stagr, xref, ant, field, s_inf, lsource, ls_lang, ls_wasei, ls_type, dial;
  std::int32_t sense_no = 0;
};

struct GlossData {
  std::string gloss, g_lang, g_gend, g_type;
  std::int32_t sense_no = 0;
};

struct MiscData {
  std::string misc;
  std::int32_t sense_no = 0;
};

// The six INSERT statements, in the order kanji, reading, sense, gloss, pos, misc.
struct JmdictStatements {
  SQLite::Statement& kanji;
  SQLite::Statement& reading;
  SQLite::Statement& sense;
  SQLite::Statement& gloss;
  SQLite::Statement& pos;
  SQLite::Statement& misc;
};

// The entry being collected.
struct EntryData {
  std::uint32_t entryId = 0;  // 0: none, and nothing is written
  std::vector<KanjiElementData> kanji;
  std::vector<ReadElementData> readings;
  std::vector<SenseData> senses;
  std::vector<GlossData> glosses;
  std::vector<std::string> pos;
  std::vector<MiscData> misc;
  std::int32_t senseCounter = 0;

  void clear();
  // Writes the entry's rows; logs and rethrows an SQLite::Exception.
  void flushEntryData(JmdictStatements& statements) const;
};

// The state of one reading pass.
struct JmdictParseState {
  EntryData entry;
  KanjiElementData kanji;
  ReadElementData reading;
  SenseData sense;
  GlossData gloss;
  bool inEntry = false, inKanji = false, inReading = false, inSense = false, inGloss = false;
  std::vector<std::string> names;  // the open elements, innermost last
  std::int32_t processed = 0;
};

// Adds value to field: the value alone into an empty field, nothing when it
// equals the whole field, else after a line feed.
void appendField(std::string& field, std::string_view value);
// The end of element `name`; true when an entry has just ended.
bool endElement(JmdictParseState& state, std::string_view name);
// The named attribute of the reader's element; "" when absent. Throws
// XMLerror when a reference in it is refused.
std::string readAttribute(ConfinedXml::Reader& reader, std::string_view name);

class JmdictCompilerV2 : public BaseDictCompiler {
 public:
  static std::unique_ptr<JmdictCompilerV2> Create(std::string const& fileName);
  explicit JmdictCompilerV2(std::string const& dbPath);
  ~JmdictCompilerV2() override;

  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  bool parseDictionary(std::string const& file) override;

  bool prepareStatements();
  void clearStatements();
  bool validatePopulatedTables();
  // "Progress: {}%" at each new whole percentage (the last one is
  // process-wide), or every 1,000 entries without a total.
  static void logProgress(std::uint32_t processed, std::uint32_t total);

 private:
  // The reading pass; false when cancelled. Throws XMLerror and SQLite::Exception.
  bool readEntries(std::string const& unpacked, std::uint32_t total);

  std::unique_ptr<SQLite::Statement> kanji_, reading_, sense_, gloss_, pos_, misc_;
};

// The real JMdict-layout file of the shared data (267,379 entries), or the
// entries of it that hold a given written form or reading, loaded into a
// corpus file: written forms, readings, senses with their numbers, fields and
// dialects, parts of speech, glosses and misc tags, entities expanded to their
// descriptions as the compiler stores them. Shared by tests and benchmarks.
#pragma once

#include <SQLiteCpp/Database.h>

#include <set>
#include <string>

#include "support/data_dir.h"

namespace velra_test {

inline std::string jmdictXmlPath() { return velra_data::dataPath("jmdict/JMdict.gz").string(); }

// Writes the JMdict tables into db (creating them when missing) from the file
// at xmlPath: every entry, or only those with a written form or reading in
// `words`. Returns the number of entries written; throws std::runtime_error
// when the file cannot be read. With no transaction open on db, the rows are
// written in one of its own.
int loadJmdictXml(SQLite::Database& db, const std::set<std::string>& words = {},
                  const std::string& xmlPath = jmdictXmlPath());

// The same, always through the parsed cache that loadJmdictXml uses for large
// files, and always straight from the XML: the two must write the same rows.
int loadJmdictXmlThroughCache(SQLite::Database& db, const std::set<std::string>& words,
                              const std::string& xmlPath);
int parseJmdictXml(SQLite::Database& db, const std::set<std::string>& words,
                   const std::string& xmlPath);

// The same into a new corpus file at corpusPath, in one transaction.
int loadJmdictXml(const std::string& xmlPath, const std::string& corpusPath,
                  const std::set<std::string>& words = {});

// Every `nth` entry of the file (the first, the nth + 1, ...) into a new
// corpus file: a smaller corpus of the same kind, for benchmarks' smoke pass.
int loadJmdictXmlSample(const std::string& xmlPath, const std::string& corpusPath, int nth);

}  // namespace velra_test

// The frame every Tatoeba reader follows: unpack beside the download, read
// its tab-separated rows without quoting (Tatoeba's exports have none), poll
// for cancellation every 512 rows, log the progress, insert through one
// statement, and remove the unpacked file.
#pragma once

#include <functional>
#include <string>

#include "corpus/text_insert.h"
#include "dicts/delimited_reader.h"
#include "dicts/unpacker.h"

namespace SQLite {
class Database;
}

namespace TatoebaReader {

struct FileLayout {
  const char* kind;        // "Sentence", "Links", ...: the opening message's word
  const char* name;        // the reader's name in an SQL error line
  ArchiveFormat format;    // BZ2, or TAR_BZ2 with entry
  const char* entry;       // the archive entry; null for BZ2
  bool announceRows;       // the sentences reader's "Parsing" and "Rows" lines
  std::string insert;      // the INSERT text, table name filled in
};

// Binds and executes one row; the statement is reset after it.
using RowInserter = std::function<void(DelimitedRow const& row, TextInsert& insert)>;

// True when every row was read; false when the download cannot be
// unpacked, the update is cancelled (the unpacked file then stays) or an
// SQLite error ends the rows. Other exceptions leave it.
bool read(SQLite::Database& db, std::string const& file, FileLayout const& layout, RowInserter const& insertRow);

}  // namespace TatoebaReader

// How a corpus file is opened: read and written where its user may write it
// and its folder, else read-only in a way SQLite can read without writing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace SQLite {
class Database;
}

namespace Razudud {

// The file as an SQLite URI with `query` ("mode=ro"): absolute, every byte
// but the unreserved ones and "/" percent-encoded, so "?", "#" and "%" in a
// name stay the name.
std::string fileUri(const std::string& file, const char* query);

// Whether this process may write the file (or create it) and its folder,
// where the write-ahead log, its index and journals go.
bool corpusWritable(const std::string& file);

// A read-only serialized connection ("mode=ro"): it locks as any reader
// does, so it sees what other connections commit. Immutable only where
// nothing can change the file (a read-only file system), or where SQLite can
// read it no other way (a WAL file whose log index may not be made here).
std::shared_ptr<SQLite::Database> openCorpusReadOnly(const std::string& file, int busyTimeoutMs);

// True, with a warning naming the step, when the connection cannot write:
// maintenance then does nothing.
bool refusedAsReadOnly(SQLite::Database& db, std::string_view step);

// Moves every logged transaction into the file and leaves it in rollback
// mode, with no "-wal" or "-shm" beside it, so that the file alone is the
// corpus (to copy, or to read where nothing may be written); the next
// read-write open returns it to WAL. While another connection has the file
// open its log stays, emptied when no reader holds it. False when not all
// of that could be done.
bool checkpointCorpus(const std::string& file);

// Whether SQLite opened the connection's main file read-only.
bool openedReadOnly(SQLite::Database& db);

}  // namespace Razudud

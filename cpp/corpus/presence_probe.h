// A dictionary-presence probe on a connection the caller already holds open
// on the main corpus: the same question and answers as its namesake in
// dicts/dict_mgmt.h, without opening the file again.
#pragma once

namespace SQLite {
class Database;
}

namespace DictManagement {

// As isUniDicEmpty, asked on db (the file it was opened on must still be
// there, or the answer is true).
bool isUniDicEmptyOn(SQLite::Database& db);

}  // namespace DictManagement

// Razudud::CorpusAccessPoint: the one implementation of CorpusBase, a tuned
// SQLite connection (serialized mode, WAL) to one corpus file.
#pragma once

#include <string>

#include "corpus/corpus_base.h"
#include "velra_export.h"

namespace Razudud {

class VELRA_API CorpusAccessPoint : public CorpusBase {
 public:
  // Opens (creating when missing) the corpus at path, or the main corpus of
  // the settings when path is empty. Never throws a database error: a failed
  // open leaves the access point without a connection for good.
  explicit CorpusAccessPoint(const std::string& path);
  ~CorpusAccessPoint() override;

  bool isEmpty() const override;
  void dropAll() override;
  void vacuum() override;
  void dropTable(const char* name) override;
  void dropIndex() override;
  void preloadCache() override;
  bool mergeDatabase(const std::string& path) override;
  void ensureIndexes() override;
};

}  // namespace Razudud

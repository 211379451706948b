// The history of the words the learner looked up, in the table lookup_log of
// the user database: the latest lookups, the most looked-up words and the
// figures of one word. A repeat within ten minutes is not recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "velra_export.h"

namespace Notes {

// One row of recent() (count 1, the lookup's time) or mostLookedUp() (the
// word's count and latest lookup).
struct VELRA_API LookupEntry {
  std::string word;
  std::int32_t count = 0;
  std::int64_t lastAt = 0;  // seconds since the Unix epoch
};

// The figures of one word; all zero or empty when it was never recorded.
struct VELRA_API LookupStats {
  std::int32_t count = 0;
  std::int32_t days = 0;  // distinct local calendar dates
  std::int64_t firstAt = 0;
  std::int64_t lastAt = 0;
  std::string lastContext;
};

// Opens the user database once; without it (the open failed) every call
// answers false, nothing or zeros. One object is used by one thread at a time.
class VELRA_API LookupLog {
 public:
  LookupLog();
  ~LookupLog();
  LookupLog(const LookupLog&) = delete;
  LookupLog& operator=(const LookupLog&) = delete;

  bool record(const std::string& word, const std::string& context);
  std::vector<LookupEntry> recent(std::int32_t n) const;
  std::vector<LookupEntry> mostLookedUp(std::int32_t n) const;
  LookupStats stats(const std::string& word) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Notes

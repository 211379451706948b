// Search::CorpusBound: a front end's search implementation, tied to the
// process's corpus generation it was built under. Maintenance through any
// access point of the process (the front door's own, or the short-lived ones
// that remove dictionaries and merge an update) raises it; the next call then
// gets a fresh implementation, so no cached answer, probe or prepared
// statement outlives the data it came from.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/corpus_base.h"

namespace Search {

// What every answer kept from the corpus is checked against: it moves with
// each maintenance step through any access point of the process.
inline std::uint64_t corpusGeneration() { return Razudud::CorpusBase::processGeneration(); }

template <typename Impl>
class CorpusBound {
 public:
  CorpusBound() = default;
  CorpusBound(const CorpusBound&) = delete;
  CorpusBound& operator=(const CorpusBound&) = delete;

  void build(Razudud::CorpusBase* corpus) {
    corpus_ = corpus;
    generation_ = corpusGeneration();
    impl_ = std::make_unique<Impl>(corpus);
  }

  // The implementation, built afresh first when the generation has moved.
  Impl* operator->() const {
    if (corpus_ && corpusGeneration() != generation_) {
      generation_ = corpusGeneration();
      impl_.reset();  // its statements are finalised before new ones are made
      impl_ = std::make_unique<Impl>(corpus_);
    }
    return impl_.get();
  }

  void reset() { impl_.reset(); }

 private:
  Razudud::CorpusBase* corpus_ = nullptr;
  mutable std::uint64_t generation_ = 0;
  mutable std::unique_ptr<Impl> impl_;
};

}  // namespace Search

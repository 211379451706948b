// Search::CorpusBound: a front end's search implementation, tied to the
// corpus generation it was built under. Maintenance of the corpus raises the
// generation; the next call then gets a fresh implementation, so no cached
// answer, probe or prepared statement outlives the data it came from.
#pragma once

#include <cstdint>
#include <memory>

#include "corpus/corpus_base.h"

namespace Search {

template <typename Impl>
class CorpusBound {
 public:
  CorpusBound() = default;
  CorpusBound(const CorpusBound&) = delete;
  CorpusBound& operator=(const CorpusBound&) = delete;

  void build(Razudud::CorpusBase* corpus) {
    corpus_ = corpus;
    generation_ = corpus ? corpus->generation() : 0;
    impl_ = std::make_unique<Impl>(corpus);
  }

  // The implementation, built afresh first when the generation has moved.
  Impl* operator->() const {
    if (corpus_ && corpus_->generation() != generation_) {
      generation_ = corpus_->generation();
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

// The loaded MeCab models, one per dictionary folder, shared by every
// MeCabTokenizer of the process: loading a model costs far more than parsing
// a line, and the Lua binding builds a tokenizer per call.
#pragma once

#include <memory>
#include <string>

#include <mecab.h>

namespace Tokenizer {

// A model and the files it was loaded from; destroyed with its last user.
class MecabModel {
 public:
  explicit MecabModel(mecab_model_t* model) : model(model) {}
  ~MecabModel() { mecab_model_destroy(model); }
  MecabModel(const MecabModel&) = delete;
  MecabModel& operator=(const MecabModel&) = delete;

  // A new tagger of its own for one tokenizer; the caller destroys it.
  mecab_t* newTagger() const { return mecab_model_new_tagger(model); }

 private:
  mecab_model_t* model;
};

// The model of the folder, loaded on first use with MeCab's arguments
// "velradesk -r /dev/null -d <folder>", and loaded again when the folder's
// sys.dic or matrix.bin is another file than the one loaded. Null when MeCab
// cannot load the folder (not remembered: a repaired folder loads next
// time); `error` then holds MeCab's own message ("" when it gives none).
std::shared_ptr<MecabModel> mecabModel(const std::string& folder, std::string& error);

}  // namespace Tokenizer

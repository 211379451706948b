// TatoebaAudioCompiler: fills TatoebaAudio from Tatoeba's bzip2 list of
// sentences with audio, and records the server's file date after a build.
#pragma once

#include <memory>
#include <string>

#include "dicts/base_dict_compiler.h"

class TatoebaAudioCompiler : public BaseDictCompiler {
 public:
  explicit TatoebaAudioCompiler(std::string const& fileName);

  // The skeleton; after the commit last_update becomes the server's date.
  CompileStatus compile(bool force) override;
  bool drop() override;
  std::string getSelfName() override;
  bool createTables() override;
  // Rows of five tab-separated cells: sentence id, audio id, author,
  // licence, author link. Bad numbers throw; an SQLite error gives false.
  bool parseDictionary(std::string const& file) override;
};

std::unique_ptr<TatoebaAudioCompiler> TatoebaAudioCompilerPtr(std::string const& fileName);

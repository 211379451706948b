// Grammar::mecabReading: how MeCab with the UniDic dictionary beside the main
// corpus reads a word alone, when it reads it as one inflected word with
// the auxiliaries that follow it (した, 食べさせられなかった, 行っちゃった).
#pragma once

#include <optional>
#include <string_view>

#include "grammar/lemmatizer.h"
#include "velra_export.h"

namespace Grammar {

// The head's record, with the word as surface: its lemma, lemma reading,
// part of speech and conjugation, found true. None when the head is no verb
// or adjective, when a morpheme after it is no auxiliary (a particle other
// than a conjunctive one, a noun), for ill-formed UTF-8, and when there is no
// loadable MeCab folder beside the main corpus (looked for on every call, so
// a folder installed later is used).
VELRA_API std::optional<LemmaResult> mecabReading(std::string_view word);

}  // namespace Grammar

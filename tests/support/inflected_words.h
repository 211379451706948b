// Two real word lists of inflected Japanese, shared by the grammar tests and
// benchmarks: conjugated forms from Debian's UniDic lexicon, and EDICT
// headwords that end in an inflection.
#pragma once

#include <string>
#include <vector>

namespace velra_test {

// The conjugated surfaces of the 1,000 lowest-cost non-literary verb and
// adjective lemmas that keep the lemma's written stem, each joined with what
// attaches to its conjugation form: ます/ました/ません/ませんでした after
// 連用形-一般; た/て (だ/で after 撥音便 and ガ行 イ音便) after the 連用形
// sound-change forms; ない/なかった after 未然形-一般; ば after 仮定形-一般;
// an adjective's 連用形: た after かっ, ない and て after く. Distinct, in the
// order made. Empty when the lexicon is missing.
const std::vector<std::string>& uniDicInflectedWords();

// EDICT headwords tagged as expressions, verbs or adjectives that end in an
// inflection (畏まりました, 失礼しました, 間に合っている, 放っておく).
const std::vector<std::string>& edictInflectedWords();

}  // namespace velra_test

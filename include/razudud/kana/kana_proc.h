// KanaProc: Japanese character classes and transliteration between kana,
// Hepburn romaji and Cyrillic. This header brings in the whole namespace.
#pragma once

#include "razudud/kana/kana_classes.h"
#include "razudud/kana/kana_output.h"
#include "razudud/kana/kana_types.h"
#include "razudud/kana/romaji.h"
#include "razudud/kana/kiriji.h"
#include "razudud/kana/kana_drill.h"

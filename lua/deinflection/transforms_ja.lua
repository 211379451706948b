-- JapaneseTransforms: the deinflection rules of Japanese as data. Each
-- transform strips one inflectional ending; the table's order decides the
-- order of the deinflector's results. Deinflector checks and compiles it.

-- One rule: inflected ending, replacement, input conditions, output conditions.
local function r(suffix_in, suffix_out, conditions_in, conditions_out)
  return { suffix_in, suffix_out, conditions_in, conditions_out }
end

-- Rules sharing one condition pair: pairs of (inflected, replacement).
local function group(rules, conditions_in, conditions_out, ...)
  local endings = { ... }
  for i = 1, #endings, 2 do
    rules[#rules + 1] = r(endings[i], endings[i + 1], conditions_in, conditions_out)
  end
  return rules
end

-- A transform's rules from groups of {conditions_in, conditions_out, endings...}.
local function rules(...)
  local list = {}
  for _, g in ipairs({ ... }) do group(list, g[1], g[2], table.unpack(g, 3)) end
  return list
end

local function q(...)
  local list = {}
  for i, family in ipairs({ ... }) do list[i] = "quorvane:" .. family end
  return list
end

local NONE = {}
local V1, V5, VS, VK = { "v1" }, { "v5" }, { "vs" }, { "vk" }
local ADJ_I, ADJ_NA = { "adj-i" }, { "adj-na" }
local TE, MASU, NAI, TA, V1P = { "te" }, { "masu" }, { "nai" }, { "ta" }, { "v1p" }
local PLAIN_VERBS_ADJ = { "v1", "v5", "vk", "vs", "adj-i" }

local conditions = {
  ["v1"] = { isDictionaryForm = true, subConditions = { "v1d", "v1p" } },
  ["v1d"] = {},
  ["v1p"] = {},
  ["v5"] = { isDictionaryForm = true },
  ["vk"] = { isDictionaryForm = true },
  ["vs"] = { isDictionaryForm = true },
  ["adj-i"] = { isDictionaryForm = true },
  ["adj-na"] = { isDictionaryForm = true },
  ["te"] = {},
  ["masu"] = {},
  ["nai"] = {},
  ["ta"] = {},
}

local transforms = {
  {
    id = "masu", name = "～ます (polite)", formality = "polite", source = q("polite_masu"),
    description = "Polite non-past. Attaches to the continuative stem.",
    rules = rules(
      { MASU, V1, "ます", "る" },
      { MASU, V5, "います", "う", "きます", "く", "ぎます", "ぐ", "します", "す", "ちます", "つ",
        "にます", "ぬ", "びます", "ぶ", "みます", "む", "ります", "る" },
      { MASU, VS, "します", "する" },
      { MASU, VK, "きます", "くる", "来ます", "来る" }),
  },
  {
    id = "mashita", name = "～ました (polite past)", tense = "past", formality = "polite",
    source = q("polite_masu"),
    rules = rules({ NONE, MASU, "ました", "ます" }),
  },
  {
    id = "mashou", name = "～ましょう (polite volitional)", formality = "polite",
    source = q("polite_masu", "volitional"),
    rules = rules({ NONE, MASU, "ましょう", "ます" }),
  },
  {
    id = "masen", name = "～ません (polite negative)", polarity = "negative", formality = "polite",
    source = q("polite_masu"),
    rules = rules({ NONE, MASU, "ません", "ます" }),
  },
  {
    id = "masendeshita", name = "～ませんでした (polite past negative)", tense = "past",
    polarity = "negative", formality = "polite", source = q("polite_masu"),
    rules = rules({ NONE, MASU, "ませんでした", "ます" }),
  },
  {
    id = "te", name = "～て (te-form)", source = q("te_form", "adj_te"),
    description = "Connective form; the attachment point of most auxiliaries.",
    rules = rules(
      { TE, V1, "て", "る" },
      { TE, V5, "いて", "く", "いで", "ぐ", "して", "す", "って", "う", "って", "つ", "って", "る",
        "行って", "行く", "いって", "いく", "んで", "ぬ", "んで", "ぶ", "んで", "む" },
      { TE, VS, "して", "する" },
      { TE, VK, "きて", "くる", "来て", "来る" },
      { TE, ADJ_I, "くて", "い" }),
  },
  {
    id = "teiru", name = "～ている (progressive/resultative)", source = q("progressive_teiru"),
    description = "Ongoing action or resulting state. い is often dropped in speech.",
    rules = rules(
      { V1P, TE, "ている", "て", "でいる", "で", "てる", "て", "でる", "で" },
      { V5, TE, "ておる", "て", "でおる", "で" }),
  },
  {
    id = "teshimau", name = "～てしまう (completion/regret)", source = q("completive_teshimau"),
    rules = rules(
      { V5, TE, "てしまう", "て", "でしまう", "で" },
      { V5, V1, "ちゃう", "る" },
      { V5, V5, "いちゃう", "く", "しちゃう", "す", "っちゃう", "う", "っちゃう", "つ", "っちゃう", "る",
        "んじゃう", "ぬ", "んじゃう", "ぶ", "んじゃう", "む" },
      { V5, VS, "しちゃう", "する" },
      { V5, V5, "行っちゃう", "行く", "いっちゃう", "いく" }),
  },
  {
    id = "teoku", name = "～ておく (preparation)", source = q("preparatory_teoku"),
    rules = rules({ V5, TE, "ておく", "て", "でおく", "で", "とく", "て", "どく", "で" }),
  },
  {
    id = "temiru", name = "～てみる (try doing)", source = q("attempt_temiru"),
    rules = rules({ V1, TE, "てみる", "て", "でみる", "で" }),
  },
  {
    id = "tearu", name = "～てある (resulting state)", source = q("resultative_tearu"),
    rules = rules({ V5, TE, "てある", "て", "である", "で" }),
  },
  {
    id = "teiku_tekuru", name = "～ていく・てくる (directional)",
    source = q("directional_teiku", "directional_tekuru"),
    rules = rules(
      { V5, TE, "ていく", "て", "でいく", "で", "てく", "て", "でく", "で" },
      { VK, TE, "てくる", "て", "でくる", "で" }),
  },
  {
    id = "tekudasai", name = "～てください (polite request)", formality = "polite",
    source = q("imperative_negative_request"),
    rules = rules({ NONE, TE, "てください", "て", "でください", "で", "て下さい", "て" }),
  },
  {
    id = "nai", name = "～ない (negative)", polarity = "negative",
    source = q("negative_nai", "adj_negative", "negative_naide"),
    description = "Plain negative. Conjugates as an i-adjective.",
    rules = rules(
      { NAI, V1, "ない", "る" },
      { NAI, V5, "わない", "う", "かない", "く", "がない", "ぐ", "さない", "す", "たない", "つ",
        "なない", "ぬ", "ばない", "ぶ", "まない", "む", "らない", "る" },
      { NAI, VS, "しない", "する" },
      { NAI, VK, "こない", "くる", "来ない", "来る" },
      { NAI, ADJ_I, "くない", "い" }),
  },
  {
    id = "nakatta", name = "～なかった (past negative)", tense = "past", polarity = "negative",
    source = q("negative_past", "adj_negative"),
    rules = rules({ NONE, NAI, "なかった", "ない" }),
  },
  {
    id = "nakereba", name = "～なければ (negative conditional)", polarity = "negative",
    source = q("negative_nakute", "conditional_ba", "adj_negative"),
    rules = rules(
      { NONE, NAI, "なければ", "ない", "なきゃ", "ない" },
      { TE, NAI, "なくて", "ない" }),
  },
  {
    id = "ta", name = "～た (plain past)", tense = "past",
    source = q("past", "adj_past", "verbal_adjective_ta"),
    rules = rules(
      { TA, V1, "た", "る" },
      { TA, V5, "いた", "く", "いだ", "ぐ", "した", "す", "った", "う", "った", "つ", "った", "る",
        "行った", "行く", "いった", "いく", "んだ", "ぬ", "んだ", "ぶ", "んだ", "む" },
      { TA, VS, "した", "する" },
      { TA, VK, "きた", "くる", "来た", "来る" },
      { TA, ADJ_I, "かった", "い" }),
  },
  {
    id = "tara", name = "～たら (conditional)", source = q("conditional_tara", "adj_tara"),
    rules = rules({ NONE, TA, "たら", "た", "だら", "だ" }),
  },
  {
    id = "tari", name = "～たり (representative)", source = q("representative_tari", "adj_tari"),
    rules = rules({ NONE, TA, "たり", "た", "だり", "だ" }),
  },
  {
    id = "tai", name = "～たい (desire)", source = q("desiderative_tai", "desiderative_tagaru"),
    description = "Wanting to do. Conjugates as an i-adjective.",
    rules = rules(
      { ADJ_I, V1, "たい", "る" },
      { ADJ_I, V5, "いたい", "う", "きたい", "く", "ぎたい", "ぐ", "したい", "す", "ちたい", "つ",
        "にたい", "ぬ", "びたい", "ぶ", "みたい", "む", "りたい", "る" },
      { ADJ_I, VS, "したい", "する" },
      { ADJ_I, VK, "きたい", "くる", "来たい", "来る" }),
  },
  {
    id = "potential", name = "potential (～られる/～える)", source = q("potential"),
    rules = rules(
      { V1, V1, "られる", "る" },
      { V1, V5, "える", "う", "ける", "く", "げる", "ぐ", "せる", "す", "てる", "つ", "ねる", "ぬ",
        "べる", "ぶ", "める", "む", "れる", "る" },
      { V1, VS, "できる", "する", "せる", "する" },
      { V1, VK, "こられる", "くる", "来られる", "来る" }),
  },
  {
    id = "passive", name = "passive (～られる/～れる)", source = q("passive", "causative_passive"),
    rules = rules(
      { V1, V1, "られる", "る" },
      { V1, V5, "われる", "う", "かれる", "く", "がれる", "ぐ", "される", "す", "たれる", "つ",
        "なれる", "ぬ", "ばれる", "ぶ", "まれる", "む", "られる", "る" },
      { V1, VS, "される", "する" },
      { V1, VK, "こられる", "くる", "来られる", "来る" }),
  },
  {
    id = "causative", name = "causative (～させる/～せる)", source = q("causative", "causative_passive"),
    rules = rules(
      { V1, V1, "させる", "る" },
      { V1, V5, "わせる", "う", "かせる", "く", "がせる", "ぐ", "させる", "す", "たせる", "つ",
        "なせる", "ぬ", "ばせる", "ぶ", "ませる", "む", "らせる", "る" },
      { V1, VS, "させる", "する" },
      { V1, VK, "こさせる", "くる", "来させる", "来る" }),
  },
  {
    id = "ba", name = "～ば (conditional)", source = q("conditional_ba", "adj_conditional"),
    rules = rules(
      { NONE, V1, "れば", "る" },
      { NONE, V5, "えば", "う", "けば", "く", "げば", "ぐ", "せば", "す", "てば", "つ", "ねば", "ぬ",
        "べば", "ぶ", "めば", "む", "れば", "る" },
      { NONE, VS, "すれば", "する" },
      { NONE, VK, "くれば", "くる", "来れば", "来る" },
      { NONE, ADJ_I, "ければ", "い" }),
  },
  {
    id = "volitional", name = "volitional (～よう/～おう)", source = q("volitional", "presumptive_simple"),
    rules = rules(
      { NONE, V1, "よう", "る" },
      { NONE, V5, "おう", "う", "こう", "く", "ごう", "ぐ", "そう", "す", "とう", "つ", "のう", "ぬ",
        "ぼう", "ぶ", "もう", "む", "ろう", "る" },
      { NONE, VS, "しよう", "する" },
      { NONE, VK, "こよう", "くる", "来よう", "来る" }),
  },
  {
    id = "masu_stem", name = "continuative stem (連用形)", source = q("continuative_stem"),
    description = "The stem ます/たい/ながら/etc. attach to. Reached when stripping those suffixes.",
    rules = rules(
      { MASU, V1, "", "る" },
      { MASU, V5, "い", "う", "き", "く", "ぎ", "ぐ", "し", "す", "ち", "つ", "に", "ぬ", "び", "ぶ",
        "み", "む", "り", "る" },
      { MASU, VS, "し", "する" },
      { MASU, VK, "き", "くる", "来", "来る" }),
  },
  {
    id = "nagara", name = "～ながら (simultaneous)", source = q("simultaneous_nagara"),
    rules = rules({ NONE, MASU, "ながら", "" }),
  },
  {
    id = "tsutsu", name = "～つつ (while doing, written)", source = q("simultaneous_tsutsu"),
    description = "The written ながら: continuative stem + つつ.",
    rules = rules({ NONE, MASU, "つつ", "" }),
  },
  {
    id = "tsutsu_aru", name = "～つつある (in the course of)", source = q("progressive_tsutsu_aru"),
    description = "ある conjugates as godan, so あった and あります reach here through the v5 rules.",
    rules = rules({ V5, MASU, "つつある", "" }),
  },
  {
    id = "uru", name = "～うる・える (literary potential)", source = q("potential_uru"),
    description = "Continuative stem + 得る, which conjugates as ichidan (ありえない, 考えうる).",
    rules = rules({ V1, MASU, "うる", "", "える", "", "得る", "" }),
  },
  {
    id = "naide", name = "～ないで (negative て form)", polarity = "negative",
    source = q("negative_naide", "imperative_negative_request"),
    description = "ない + で: without doing; the negative request ないでください strips ください first.",
    rules = rules({ TE, NAI, "ないで", "ない" }),
  },
  {
    id = "temo", name = "～ても・でも (concessive)", source = q("concessive_temo"),
    description = "Even if: the て form + も, so なくても and くても come back through it too.",
    rules = rules({ NONE, TE, "ても", "て", "でも", "で" }),
  },
  {
    id = "darou", name = "～だろう・でしょう (presumptive)", source = q("presumptive_darou", "adj_presumptive"),
    description = "Conjecture after a finished form, which is left as it is; たろう is た + ろう.",
    rules = rules(
      { NONE, { "v1", "v5", "vs", "vk", "adj-i", "ta" }, "だろう", "", "でしょう", "" },
      { NONE, TA, "たろう", "た", "だろう", "だ" }),
  },
  {
    id = "te_hoshii", name = "～てほしい (wanting someone to)", source = q("desiderative_te_hoshii"),
    description = "ほしい conjugates as an i-adjective (てほしかった, ないでほしい).",
    rules = rules({ ADJ_I, TE, "てほしい", "て", "でほしい", "で", "て欲しい", "て", "で欲しい", "で" }),
  },
  {
    id = "temiseru", name = "～てみせる (showing how; resolve)", source = q("demonstrative_temiseru"),
    rules = rules({ V1, TE, "てみせる", "て", "でみせる", "で" }),
  },
  {
    id = "tagaru", name = "～たがる (a third person's wish)", source = q("desiderative_tagaru"),
    description = "たい + がる, conjugating as godan; it comes back to たい.",
    rules = rules({ V5, ADJ_I, "たがる", "たい" }),
  },
  {
    id = "sugiru", name = "～すぎる (excess)", source = {},
    source_note = "S1 treats すぎる among the function words after §97, outside the morphology slice; cite when that slice is read.",
    rules = rules({ NONE, MASU, "すぎる", "", "過ぎる", "", "すぎ", "" }),
  },
  {
    id = "souda_hearsay", name = "～そうだ (hearsay)", source = {},
    description = "I hear that ...; they say that ... Attaches to the plain form.",
    source_note = "Hearsay そうだ is a modal ending in S1's chapters after §97, outside the morphology slice; cite when read.",
    rules = rules({ NONE, PLAIN_VERBS_ADJ, "そうだ", "", "そうです", "" }),
  },
  {
    id = "souda_appearance", name = "～そう (looks like)", source = {},
    description = "Looks/seems ... Attaches to the continuative stem, or to an adjective stem.",
    source_note = "Appearance そう is a modal ending in S1's chapters after §97, outside the morphology slice; cite when read.",
    rules = rules(
      { MASU, MASU, "そう", "", "そうな", "", "そうに", "" },
      { NONE, NAI, "なさそう", "ない" },
      { NONE, ADJ_I, "よさそう", "いい" }),
  },
  {
    id = "rashii", name = "～らしい (seems)", source = {},
    description = "Seems/apparently, based on indirect evidence.",
    source_note = "らしい is a modal ending in S1's chapters after §97, outside the morphology slice; cite when read.",
    rules = rules(
      { NONE, PLAIN_VERBS_ADJ, "らしい", "" },
      { NONE, ADJ_I, "らしくない", "らしい" }),
  },
  {
    id = "you", name = "～ようだ (appears)", source = {},
    source_note = "ようだ and みたいだ are modal endings in S1's chapters after §97, outside the morphology slice; cite when read.",
    rules = rules({ NONE, PLAIN_VERBS_ADJ, "ようだ", "", "ようです", "", "みたいだ", "", "みたいです", "" }),
  },
  {
    id = "honorific", name = "honorific (お～になる)", source = {},
    source_note = "The honorific verb forms are S1 §152-§159 (speech styles), outside the morphology slice; cite when read.",
    rules = rules({ MASU, MASU, "になる", "", "になります", "", "なさる", "", "なさいます", "" }),
  },
  {
    id = "humble", name = "humble (お～する)", source = {},
    source_note = "The humble verb forms are S1 §152-§159 (speech styles), outside the morphology slice; cite when read.",
    rules = rules({ MASU, MASU, "いたす", "", "いたします", "" }),
  },
  {
    id = "mai", name = "～まい (negative volitional)", polarity = "negative", source = q("negative_mai"),
    rules = rules(
      { NONE, V1, "まい", "る" },
      { NONE, V5, "まい", "" },
      { NONE, VS, "するまい", "する", "すまい", "する" },
      { NONE, VK, "くるまい", "くる", "来るまい", "来る" }),
  },
  {
    id = "n_contraction", name = "～ん (colloquial negative)", polarity = "negative", source = q("negative_nu"),
    description = "Casual/Kansai contraction of ～ない.",
    rules = rules({ NONE, NAI, "ん", "ない", "へん", "ない" }),
  },
  {
    id = "zaru", name = "～ざるを得ない (unavoidable)", source = q("negative_zaru"),
    rules = rules({ NONE, NAI, "ざるを得ない", "ない", "ざるをえない", "ない" }),
  },
  {
    id = "imperative", name = "命令形 (imperative)", source = q("imperative"),
    description = "Plain command. Godan shifts the final mora to the え row.",
    rules = rules(
      { NONE, V5, "え", "う", "け", "く", "げ", "ぐ", "せ", "す", "て", "つ", "ね", "ぬ", "べ", "ぶ",
        "め", "む", "れ", "る" },
      { NONE, V1, "ろ", "る", "よ", "る" },
      { NONE, VS, "しろ", "する", "せよ", "する" },
      { NONE, VK, "こい", "くる", "来い", "来る" }),
  },
  {
    id = "nasai", name = "～なさい (soft command)", formality = "polite", source = q("imperative_nasai"),
    rules = rules({ NONE, MASU, "なさい", "", "為さい", "" }),
  },
  {
    id = "zu", name = "～ず (classical negative)", polarity = "negative", source = q("negative_zu", "negative_nu"),
    description = "Literary/adverbial negation. Common in writing and set phrases.",
    rules = rules(
      { NONE, V1, "ず", "る" },
      { NONE, V5, "かず", "く", "がず", "ぐ", "さず", "す", "たず", "つ", "なず", "ぬ", "ばず", "ぶ",
        "まず", "む", "らず", "る", "わず", "う" },
      { NONE, VS, "せず", "する" },
      { NONE, VK, "こず", "くる", "来ず", "来る" },
      { NONE, VS, "せずに", "する" },
      { NONE, VK, "来ずに", "来る", "こずに", "くる" },
      { NONE, NAI, "ずに", "ない", "ねば", "ない", "ねばならない", "ない" }),
  },
  {
    id = "nu", name = "～ぬ (classical negative, attributive)", polarity = "negative", source = q("negative_nu"),
    rules = rules(
      { NONE, V1, "ぬ", "る" },
      { NONE, V5, "かぬ", "く", "がぬ", "ぐ", "さぬ", "す", "たぬ", "つ", "ばぬ", "ぶ", "まぬ", "む",
        "らぬ", "る", "わぬ", "う" },
      { NONE, VS, "せぬ", "する" },
      { NONE, VK, "こぬ", "くる", "来ぬ", "来る" },
      { NONE, VS, "せん", "する" },
      { NONE, VK, "来ん", "来る" }),
  },
  {
    id = "short_causative", name = "～す (short causative)", source = q("causative_short", "causative_passive"),
    description = "Contracted causative: 行かす for 行かせる. Conjugates as godan.",
    rules = rules(
      { V5, V5, "かす", "く", "がす", "ぐ", "たす", "つ", "なす", "ぬ", "ばす", "ぶ", "ます", "む",
        "らす", "る", "わす", "う" },
      { V5, V1, "さす", "る" },
      { V5, VS, "さす", "する" }),
  },
  {
    id = "adj_derivation", name = "adjective stems (～く・～さ・～げ・～がる)",
    source = q("adj_stem_noun", "adj_garu", "adj_adverbial", "adj_presumptive", "desiderative_tagaru"),
    description = "Adverbial, nominalised and emotive forms built on the い-stem.",
    rules = rules({ NONE, ADJ_I, "く", "い", "さ", "い", "げ", "い", "がる", "い", "がり", "い", "くする", "い",
                    "くなる", "い", "かろう", "い", "けれど", "い" }),
  },
  {
    id = "na_adjective", name = "な-adjective (形容動詞)", source = q("adj_na"),
    description = "Attributive な, and the copula after a な-adjective stem.",
    rules = rules({ NONE, ADJ_NA, "な", "", "だ", "" }),
  },
  -- The copula's other forms, one transform per feature set (as ました
  -- beside ます), so that the features say which form it is.
  {
    id = "na_adjective_desu", name = "な-adjective + です (polite)", formality = "polite", source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "です", "" }),
  },
  {
    id = "na_adjective_datta", name = "な-adjective + だった (plain past)", tense = "past", source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "だった", "" }),
  },
  {
    id = "na_adjective_deshita", name = "な-adjective + でした (polite past)", tense = "past", formality = "polite",
    source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "でした", "" }),
  },
  {
    id = "na_adjective_nai", name = "な-adjective + ではない (negative)", polarity = "negative",
    source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "ではない", "", "じゃない", "" }),
  },
  {
    id = "na_adjective_nakatta", name = "な-adjective + ではなかった (past negative)", tense = "past",
    polarity = "negative", source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "ではなかった", "", "じゃなかった", "" }),
  },
  {
    id = "na_adjective_arimasen", name = "な-adjective + ではありません (polite negative)", polarity = "negative",
    formality = "polite", source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "ではありません", "", "じゃありません", "" }),
  },
  {
    id = "na_adjective_arimasendeshita", name = "な-adjective + ではありませんでした (polite past negative)",
    tense = "past", polarity = "negative", formality = "polite", source = q("adj_na"),
    rules = rules({ NONE, ADJ_NA, "ではありませんでした", "", "じゃありませんでした", "" }),
  },
  {
    id = "aux_compound", name = "auxiliary compounds (～やすい・～始める・～すぎ…)", source = q("aspect_compound"),
    description = "Verbs and adjectives that attach to the 連用形 and carry their own conjugation.",
    rules = rules(
      { ADJ_I, MASU, "やすい", "", "易い", "", "にくい", "", "難い", "", "づらい", "" },
      { V1, MASU, "始める", "", "はじめる", "" },
      { V5, MASU, "終わる", "", "おわる", "" },
      { V1, MASU, "続ける", "", "つづける", "" },
      { V5, MASU, "出す", "", "だす", "", "合う", "", "直す", "", "なおす", "" },
      { NONE, MASU, "かた", "", "方", "", "っぱなし", "" }),
  },
  {
    id = "cha_ja", name = "～ちゃ・～じゃ (contracted ては/では)", source = {},
    source_note = "A speech contraction of ては/では; S1 §79 has only the full form, as the pattern quorvane:prohibition_tewa_ikenai.",
    rules = rules({ NONE, TE, "ちゃ", "て", "じゃ", "で", "ちゃいけない", "て", "じゃいけない", "で",
                    "ちゃだめ", "て", "じゃだめ", "で" }),
  },
  {
    id = "tatte", name = "～たって (concessive, = ～ても)", source = q("concessive_temo"),
    rules = rules({ NONE, TA, "たって", "た", "だって", "だ" }),
  },
  {
    id = "yagaru", name = "～やがる (contemptuous)", source = {},
    source_note = "Contemptuous やがる: in none of the books read so far.",
    rules = rules({ V5, MASU, "やがる", "", "やがった", "" }),
  },
  {
    id = "kansai", name = "関西弁 (Kansai forms)", source = {},
    description = "Regional forms common in speech and subtitles.",
    source_note = "Kansai dialect: in none of the books.",
    rules = rules(
      { NONE, MASU, "まへん", "ます", "まひょ", "ます" },
      { V5, TE, "とる", "て", "どる", "で" },
      { V5, MASU, "はる", "" },
      { NONE, NAI, "へんかった", "へん" },
      { NONE, V5, "うて", "う", "うた", "う", "うたら", "う", "うたり", "う" }),
  },
  {
    id = "zaru_bare", name = "～ざる (classical negative, attributive)", polarity = "negative",
    source = q("negative_zaru"),
    description = "Literary negation modifying a noun: 行かざる客, 己を知らざる者.",
    rules = rules(
      { NONE, V1, "ざる", "る" },
      { NONE, V5, "かざる", "く", "がざる", "ぐ", "さざる", "す", "たざる", "つ", "ばざる", "ぶ",
        "まざる", "む", "らざる", "る", "わざる", "う" },
      { NONE, VS, "せざる", "する" },
      { NONE, VK, "こざる", "くる", "来ざる", "来る" }),
  },
  {
    id = "chimau", name = "～ちまう (completion/regret, regional)", source = q("completive_teshimau"),
    description = "Eastern counterpart of ～ちゃう: 行っちまう for 行ってしまう.",
    rules = rules(
      { V5, V1, "ちまう", "る" },
      { V5, V5, "いちまう", "く", "しちまう", "す", "っちまう", "う", "っちまう", "つ", "っちまう", "る",
        "んじまう", "ぬ", "んじまう", "ぶ", "んじまう", "む" },
      { V5, VS, "しちまう", "する" },
      { V5, V5, "行っちまう", "行く", "いっちまう", "いく" }),
  },
  {
    id = "rya", name = "～りゃ・～きゃ (contracted ～ば)", source = q("conditional_ba"),
    description = "Speech contraction of the conditional: 行きゃ, 食べりゃ, 高けりゃ.",
    rules = rules(
      { NONE, V1, "りゃ", "る" },
      { NONE, V5, "きゃ", "く", "ぎゃ", "ぐ", "しゃ", "す", "ちゃ", "つ", "にゃ", "ぬ", "びゃ", "ぶ",
        "みゃ", "む", "りゃ", "る" },
      { NONE, VS, "すりゃ", "する" },
      { NONE, VK, "くりゃ", "くる" },
      { NONE, ADJ_I, "けりゃ", "い" },
      { NONE, NAI, "なけりゃ", "ない" }),
  },
  {
    id = "volitional_slang", name = "volitional (～っ, casual)", source = {},
    description = "The volitional with its final vowel clipped: 行こっ, 食べよっ.",
    source_note = "The clipped volitional (行こっ) is speech; in none of the books.",
    rules = rules(
      { NONE, V5, "おっ", "う", "こっ", "く", "ごっ", "ぐ", "そっ", "す", "とっ", "つ", "のっ", "ぬ",
        "ぼっ", "ぶ", "もっ", "む", "ろっ", "る" },
      { NONE, V1, "よっ", "る" },
      { NONE, VS, "しよっ", "する" },
      { NONE, VK, "こよっ", "くる" }),
  },
  {
    id = "imperative_negative", name = "禁止 (～な, prohibitive)", polarity = "negative",
    source = q("prohibitive_na"),
    description = "Blunt prohibition attached to the dictionary form: 行くな, 見るな.",
    rules = rules({ NONE, { "v1", "v5", "vk", "vs" }, "な", "", "なよ", "" }),
  },
  {
    id = "ee_dialect", name = "～えぇ (rough speech)", source = {},
    description = "Rough/eastern speech flattens a two-mora ending to ee: すげえ, やべえ, 知らねえ.",
    source_note = "Rough-speech ee endings: in none of the books.",
    rules = rules(
      { NONE, NAI, "ねえ", "ない", "ねぇ", "ない" },
      { NONE, ADJ_I, "けえ", "かい", "げえ", "がい", "げえ", "ごい", "げぇ", "ごい", "せえ", "さい",
        "てえ", "たい", "てぇ", "たい", "べえ", "ばい", "べぇ", "ばい", "めえ", "まい", "めぇ", "まい",
        "れえ", "らい", "ええ", "あい", "ええ", "やい" }),
  },
  {
    id = "literary", name = "文語 (literary forms)", source = {},
    description = "Written and set-phrase forms: 高き理想, 言わんばかり, 言わんとする.",
    source_note = "Literary attributive き and negative ん: S1 treats the written style after §97, outside the morphology slice; cite when read.",
    rules = rules(
      { NONE, ADJ_I, "き", "い", "しき", "しい" },
      { NONE, NAI, "んばかり", "ない", "んとする", "ない", "んとして", "ない" }),
  },
}

return { conditions = conditions, transforms = transforms }

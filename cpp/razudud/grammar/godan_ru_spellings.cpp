#include "razudud/grammar/godan_ru_spellings.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Grammar::detail {
namespace {

// The priority-tagged godan -ru verbs of JMdict written as one kanji + る,
// less the spellings an ichidan verb shares (居る, 回る, 廻る). Sorted.
constexpr std::array<std::string_view, 197> kOneKanji = {
    "上る", "下る", "乗る", "仰る", "余る", "作る", "侮る", "偏る", "偽る", "光る", "入る", "写る",
    "凍る", "凝る", "切る", "刈る", "判る", "刷る", "剃る", "削る", "割る", "創る", "劣る", "労る",
    "勝る", "募る", "去る", "参る", "反る", "取る", "叱る", "司る", "吃る", "吊る", "唸る", "喋る",
    "嘲る", "囀る", "因る", "困る", "図る", "在る", "執る", "塗る", "売る", "太る", "奢る", "守る",
    "実る", "宿る", "寄る", "尖る", "巡る", "帰る", "座る", "弄る", "弱る", "張る", "彩る", "彫る",
    "怒る", "怠る", "悟る", "成る", "戻る", "承る", "折る", "拠る", "括る", "振る", "捕る", "捗る",
    "捩る", "捲る", "捻る", "掘る", "採る", "探る", "握る", "揺る", "搾る", "摂る", "摩る", "撮る",
    "操る", "擦る", "擽る", "放る", "散る", "斬る", "断る", "昇る", "映る", "曇る", "有る", "残る",
    "殴る", "治る", "浸る", "渋る", "減る", "渡る", "測る", "湿る", "滑る", "漁る", "漏る", "潜る",
    "濁る", "焦る", "煙る", "照る", "煽る", "生る", "甦る", "畝る", "登る", "盛る", "直る", "眠る",
    "瞑る", "知る", "破る", "祀る", "祈る", "祭る", "移る", "競る", "篭る", "粘る", "細る", "絞る",
    "綴る", "練る", "縋る", "縛る", "織る", "繰る", "罵る", "罹る", "翔る", "翻る", "耽る", "腐る",
    "至る", "茂る", "葬る", "蘇る", "被る", "要る", "覆る", "解る", "触る", "計る", "誇る", "語る",
    "誤る", "諮る", "謀る", "謝る", "譲る", "貪る", "貼る", "贈る", "走る", "足る", "跨る", "踊る",
    "蹲る", "蹴る", "載る", "辿る", "返る", "迫る", "送る", "通る", "造る", "遡る", "遣る", "遮る",
    "選る", "配る", "重る", "量る", "釣る", "鈍る", "降る", "限る", "陥る", "障る", "集る", "頼る",
    "飾る", "香る", "駆る", "鳴る", "黙る",
};

// Their kana spellings in -iru/-eru that no ichidan verb shares (not いる,
// きる, かえる). Sorted.
constexpr std::array<std::string_view, 48> kKana = {
    "あざける", "いいきる", "いきかえる", "いじる", "うちきる", "うねる", "うらぎる", "おしいる",
    "おしきる", "おちいる", "おもいきる", "かぎる", "きにいる", "くぎる", "くちばしる", "くつがえる",
    "ける", "さえぎる", "しくじる", "しげる", "しめきる", "しゃべる", "しる", "すみきる",
    "ちぎる", "ちる", "てにはいる", "にぎる", "にげきる", "ねがえる", "ねぎる", "ねじる",
    "ののしる", "のりきる", "はいる", "はしる", "はりきる", "ひっくりかえる", "ひるがえる", "ふみきる",
    "ふりきる", "まいる", "まじる", "みいる", "みかぎる", "よこぎる", "よみがえる", "わりきる",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& sorted, std::string_view word) {
  return std::binary_search(sorted.begin(), sorted.end(), word);
}

}  // namespace

bool isHiddenVowelGodan(std::string_view word) {
  if (contains(kKana, word)) return true;
  // The last two code points: one kanji (three bytes) and る.
  constexpr std::size_t kKanjiRu = 6;
  return word.size() >= kKanjiRu && contains(kOneKanji, word.substr(word.size() - kKanjiRu));
}

}  // namespace Grammar::detail

-- GodanInflector: conjugation of godan (five-row) verbs.
local UtfChars = require("UtfChars")

GodanInflector = {}
GodanInflector.__index = GodanInflector

-- Final kana to its a/i/u/e/o kana and the te- and ta-form endings.
local endings = {
  ["う"] = { a = "わ", i = "い", u = "う", e = "え", o = "お", te = "って", ta = "った" },
  ["く"] = { a = "か", i = "き", u = "く", e = "け", o = "こ", te = "いて", ta = "いた" },
  ["ぐ"] = { a = "が", i = "ぎ", u = "ぐ", e = "げ", o = "ご", te = "いで", ta = "いだ" },
  ["す"] = { a = "さ", i = "し", u = "す", e = "せ", o = "そ", te = "して", ta = "した" },
  ["つ"] = { a = "た", i = "ち", u = "つ", e = "て", o = "と", te = "って", ta = "った" },
  ["ぬ"] = { a = "な", i = "に", u = "ぬ", e = "ね", o = "の", te = "んで", ta = "んだ" },
  ["ぶ"] = { a = "ば", i = "び", u = "ぶ", e = "べ", o = "ぼ", te = "んで", ta = "んだ" },
  ["む"] = { a = "ま", i = "み", u = "む", e = "め", o = "も", te = "んで", ta = "んだ" },
  ["る"] = { a = "ら", i = "り", u = "る", e = "れ", o = "ろ", te = "って", ta = "った" },
}

local teTaOverrides = {
  ["行く"] = { te = "って", ta = "った" }, ["いく"] = { te = "って", ta = "った" },
  ["逝く"] = { te = "って", ta = "った" }, ["往く"] = { te = "って", ta = "った" },
}

local irregularExpressions = {}
for _, word in ipairs({
  "事がある", "恩がある", "恩が有る", "気がある", "有る", "在る", "遜色がある", "学がある", "学が有る",
  "一読の価値がある", "一読の価値が有る", "得るところがある", "得る所が有る", "甲斐がある", "甲斐が有る",
  "効がある", "効が有る", "心当たりがある", "心当たりが有る", "序でがある", "序でが有る", "野にある",
  "野に在る", "良い引きがある", "良い引きが有る", "用がある", "用が有る", "花も実も有る", "花も実もある",
  "恐れがある", "酷がある", "濃がある", "身に覚えがある", "身に覚えが有る", "脚がある", "足がある",
  "思い当たるふしがある", "思い当たる節がある", "脈がある", "脈が有る", "裏には裏がある", "裏には裏が有る",
  "含むところがある", "含む所がある", "物がある", "嫌いがある", "腕に覚えがある", "良くある", "気品がある",
  "為れつつある", "上には上がある", "上には上が有る", "二度あることは三度ある", "二度ある事は三度ある",
  "余り物に福がある", "余り物に福が有る", "裏がある", "綺麗な薔薇には棘がある", "綺麗な薔薇には刺がある",
  "聞き覚えがある", "聞きおぼえがある", "残り物には福がある", "品がある", "意味がある", "訳がある",
  "程がある", "程が有る", "一癖も二癖もある", "一癖も二癖も有る", "言葉に鞘がある", "骨折り甲斐がある",
  "骨折りがいがある", "語弊がある", "人間は万物の尺度である", "残り物に福がある", "明日という日もある",
  "人気がある", "思うところがある", "思う所がある", "うまい話には裏がある", "甘い話には裏がある",
  "旨い話には裏がある", "上手い話には裏がある", "察するに余りある", "察するにあまりある", "背景にある",
  "一理ある",
}) do irregularExpressions[word] = true end

-- Form name to its entry, as (column, tail): stem + row[column] + tail.
local formEntries = {
  { "presentSimpleForm", "u", "" },
  { "presentSimpleNegativeForm", "a", "ない" },
  { "pastSimpleForm", "ta", "" },
  { "pastSimpleNegativeForm", "a", "なかった" },
  { "presentPoliteForm", "i", "ます" },
  { "presentNegativePoliteForm", "i", "ません" },
  { "pastPoliteForm", "i", "ました" },
  { "pastNegativePoliteForm", "i", "ませんでした" },
  { "potentialForm", "e", "る" },
  { "passiveForm", "a", "れる" },
  { "causativeForm", "a", "せる" },
  { "causativePassiveForm", "a", "せられる" },
  { "formalConjunctiveForm", "i", "" },
  { "conjunctiveForm", "te", "" },
  { "conditionalForm", "e", "ば" },
  { "desireForm", "i", "たい" },
  { "easeOfActionForm", "i", "易い" },
  { "difficultyOfActionForm", "i", "難い" },
  { "excessiveActionForm", "i", "過ぎる" },
  { "simultaneousActionForm", "i", "ながら" },
  { "imperativeForm", "e", "" },
  { "politeImperativeForm", "i", "なさい" },
  { "volitionalSuggestiveForm", "o", "う" },
  { "preparednessForm", "te", "おく" },
  { "completedAndRemainsForm", "te", "ある" },
  { "attemptForm", "te", "みる" },
  { "emphatizedCompletedForm", "te", "しまう" },
  { "presentContinuousForm", "te", "いる" },
  { "presentContinuousNegativeForm", "te", "いない" },
  { "presentContinuousPoliteForm", "te", "います" },
  { "presentContinuousNegativePoliteForm", "te", "いません" },
  { "pastContinuousForm", "te", "いた" },
  { "pastContinuousPoliteForm", "te", "いました" },
  { "presentContinuousCasualForm", "te", "る" },
  { "presentContinuousPoliteCasualForm", "te", "ます" },
  { "pastContinuousCasualForm", "te", "た" },
  { "accidentalForm", "te", nil },
  { "pastPresumptiveForm", "ta", "らしい" },
}

local function accidentalEntry(te)
  local last = UtfChars.getPostfix(te)
  local head = te:sub(1, #te - #last)
  if last == "て" then return head .. "ちゃう" end
  if last == "で" then return head .. "じゃう" end
  return te .. "ちゃう"
end

-- Every instance gets its own table, but its entries depend only on the row
-- and the override: they are worked out once per pair, and one constructor
-- generated from formEntries sizes each table at once instead of growing it.
local entryValues = {}
local function valuesOf(row, override)
  local byOverride = entryValues[row]
  if byOverride == nil then
    byOverride = {}
    entryValues[row] = byOverride
  end
  local key = override or row
  local values = byOverride[key]
  if values ~= nil then return values end
  local perWord = row
  if override then
    perWord = setmetatable({ te = override.te, ta = override.ta }, { __index = row })
  end
  values = {}
  for i, entry in ipairs(formEntries) do
    local column, tail = entry[2], entry[3]
    if tail == nil then values[i] = accidentalEntry(perWord[column])
    else values[i] = perWord[column] .. tail end
  end
  byOverride[key] = values
  return values
end

local constructorFields = {}
for i, entry in ipairs(formEntries) do constructorFields[i] = string.format("[%q] = v[%d]", entry[1], i) end
local newSuffixTable = assert(load("local v = ... return { " .. table.concat(constructorFields, ", ") .. " }",
                                   "=godan suffix table", "t"))

local function suffixTable(row, override) return newSuffixTable(valuesOf(row, override)) end

for _, entry in ipairs(formEntries) do
  local name = entry[1]
  GodanInflector[name] = function(self) return self.stem .. self.inflectionSuffixes[name] end
end

-- ある and the expressions that end in it have the negative ない (意味がない),
-- not あらない, and no potential (あれる is another verb).
local aruEndings = { "ある", "有る", "在る" }
local function aruHead(word)
  for _, ending in ipairs(aruEndings) do
    if word:sub(-#ending) == ending then return word:sub(1, #word - #ending) end
  end
  return nil
end

function GodanInflector:negativeForm()
  if self.aruHead then return self.aruHead .. "ない" end
  return self.stem .. self.inflectionSuffixes.presentSimpleNegativeForm
end
function GodanInflector:pastForm() return self.stem .. self.inflectionSuffixes.pastSimpleForm end
function GodanInflector:presentSimpleNegativeForm() return self:negativeForm() end
function GodanInflector:pastSimpleNegativeForm()
  if self.aruHead then return self.aruHead .. "なかった" end
  return self.stem .. self.inflectionSuffixes.pastSimpleNegativeForm
end
function GodanInflector:potentialForm()
  if self.aruHead then return "" end
  return self.stem .. self.inflectionSuffixes.potentialForm
end
function GodanInflector:pastSimpleForm() return self:pastForm() end
function GodanInflector:getTeForm() return self.stem .. self.inflectionSuffixes.conjunctiveForm end
function GodanInflector:getTaForm() return self.stem .. self.inflectionSuffixes.pastSimpleForm end
function GodanInflector:conjunctiveForm() return self:getTeForm() end
function GodanInflector:gerundForm() return self:getTeForm() end
function GodanInflector:getSuffixes() return self.inflectionSuffixes end

function GodanInflector:getStem(vowel)
  local entry = self.rules[vowel]
  if entry == nil then return self.originalForm end
  return self.stem .. entry
end

function GodanInflector:isIrregularGodan(word) return irregularExpressions[word] == true end

-- The part-of-speech texts of the JMdict entries that lookup ("IDbyKanji"
-- or "IDbyReading") finds for the word.
local function dictionaryPos(lookup, word)
  local texts = {}
  local ids = JmdictSearch[lookup](JmdictSearch, word)
  if type(ids) ~= "table" then return texts end
  for _, id in ipairs(ids) do
    local pos = JmdictSearch:posByID(id)
    if type(pos) == "string" then pos = { pos } end
    if type(pos) == "table" then
      for _, text in ipairs(pos) do
        if type(text) == "string" then texts[#texts + 1] = text end
      end
    end
  end
  return texts
end

local function isGodanPos(text) return text:sub(1, #"Godan") == "Godan" end

local function anyGodan(texts)
  for _, text in ipairs(texts) do
    if isGodanPos(text) then return true end
  end
  return false
end

-- Whether some JMdict entry of the written form has a part of speech that
-- starts with "Godan".
function GodanInflector:isGodanInDictionary(word)
  return anyGodan(dictionaryPos("IDbyKanji", word))
end

-- JMdict's special godan classes, whose forms leave their row: the -aru
-- honorifics take い before ます and as the imperative (いらっしゃいます,
-- ください); the special う-verbs take うて and うた (問うて, 問うた). The
-- EDICT-made files quote the u with a backtick.
local specialClasses = {
  {
    marks = { "-aru special class" },
    entries = { presentPoliteForm = "います", presentNegativePoliteForm = "いません",
                pastPoliteForm = "いました", pastNegativePoliteForm = "いませんでした", imperativeForm = "い" },
  },
  {
    marks = { "'u' ending (special class)", "`u' ending (special class)" },
    row = { te = "うて", ta = "うた" },
  },
}

local aruClass = specialClasses[1]
-- The -aru honorifics' own endings, by form name.
GodanInflector.aruSuffixes = aruClass.entries

local function katakana(text)
  local out = {}
  for _, code in utf8.codes(text) do
    if code >= 0x3041 and code <= 0x3096 then code = code + 0x60 end
    out[#out + 1] = utf8.char(code)
  end
  return table.concat(out)
end

-- Whether UniDic writes the word's 連用形 with the イ音便 that only the -aru
-- honorifics have (ござい of 御座る, which the dictionary may list as an
-- archaic yodan verb).
local function unidicAruVerb(word, stem)
  if type(UnidicSearch) ~= "table" then return false end
  local ok, ids = pcall(UnidicSearch.IDbySurface, stem .. "い")
  if not ok or type(ids) ~= "table" then return false end
  local reading = katakana(word)
  for _, id in ipairs(ids) do
    if UnidicSearch.conjugationFormByID(id) == "連用形-イ音便" and UnidicSearch.conjugationTypeByID(id) == "五段-ラ行"
        and (UnidicSearch.lemmaByID(id) == word or UnidicSearch.lemmaReadingByID(id) == reading) then
      return true
    end
  end
  return false
end

-- The special class of the word's godan entries: only when every godan
-- part of speech they carry names it (恋う beside 乞う under こう is plain).
local function specialClassOf(texts)
  local found = nil
  for _, text in ipairs(texts) do
    if isGodanPos(text) then
      local class = nil
      for _, special in ipairs(specialClasses) do
        for _, mark in ipairs(special.marks) do
          if text:find(mark, 1, true) then class = special end
        end
      end
      if class == nil or (found ~= nil and found ~= class) then return nil end
      found = class
    end
  end
  return found
end

-- The written form's parts of speech, else the reading's; errors count as none.
local function classTexts(word)
  local ok, texts = pcall(dictionaryPos, "IDbyKanji", word)
  if not ok then return {}, false end
  local confirmed = anyGodan(texts)
  if #texts == 0 then
    local fine, byReading = pcall(dictionaryPos, "IDbyReading", word)
    if fine then texts = byReading end
  end
  return texts, confirmed
end

function GodanInflector:new(word)
  if not word then return nil, "No input word provided." end
  local lastKana = UtfChars.getPostfix(word)
  local row = endings[lastKana]
  if not row then return nil, "The provided verb is not a godan verb." end
  local texts, confirmed = classTexts(word)
  local special = specialClassOf(texts)
  if special == nil and not confirmed and #texts > 0 and lastKana == "る"
      and unidicAruVerb(word, word:sub(1, #word - #lastKana)) then
    special = aruClass
  end
  local override = teTaOverrides[word] or (special and special.row)
  local suffixes = suffixTable(row, override)
  if special and special.entries then
    for name, entry in pairs(special.entries) do suffixes[name] = entry end
  end
  local isIrregular = irregularExpressions[word] == true
  local stem = word:sub(1, #word - #lastKana)
  local instance = setmetatable({
    originalForm = word,
    baseForm = word,
    stem = stem,
    lastKana = lastKana,
    rules = row,
    inflectionSuffixes = suffixes,
    current = stem,
    dictionaryConfirmed = confirmed,
    isIrregular = isIrregular,
  }, GodanInflector)
  if isIrregular or word == "ある" or word == "有る" or word == "在る" then
    instance.aruHead = aruHead(word)
  end
  return instance
end

return GodanInflector

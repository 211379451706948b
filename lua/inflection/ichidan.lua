-- IchidanInflector: conjugation of ichidan (one-row) verbs.
local UtfChars = require("UtfChars")
require("Vowels")

IchidanInflector = {}
IchidanInflector.__index = IchidanInflector

-- Form name to what follows the stem (te-based forms: what follows the て).
local suffixes = {
  presentSimpleForm = "る",
  presentSimpleNegativeForm = "ない",
  pastSimpleForm = "た",
  pastSimpleNegativeForm = "なかった",
  presentPoliteForm = "ます",
  presentNegativePoliteForm = "ません",
  pastPoliteForm = "ました",
  pastNegativePoliteForm = "ませんでした",
  conjunctiveForm = "て",
  formalConjunctiveForm = "",
  conditionalForm = "れば",
  imperativeForm = "ろ",
  politeImperativeForm = "なさい",
  volitionalSuggestiveForm = "よう",
  passiveForm = "られる",
  potentialForm = "られる",
  causativeForm = "させる",
  causativePassiveForm = "させられる",
  desireForm = "たい",
  easeOfActionForm = "易い",
  difficultyOfActionForm = "難い",
  excessiveActionForm = "過ぎる",
  simultaneousActionForm = "ながら",
  pastPresumptiveForm = "たらしい",
  presentContinuousForm = "いる",
  presentContinuousNegativeForm = "いない",
  presentContinuousPoliteForm = "います",
  presentContinuousNegativePoliteForm = "いません",
  pastContinuousForm = "いた",
  pastContinuousPoliteForm = "いました",
  presentContinuousCasualForm = "てる",
  presentContinuousPoliteCasualForm = "てます",
  pastContinuousCasualForm = "てた",
  preparednessForm = "おく",
  completedAndRemainsForm = "ある",
  attemptForm = "みる",
  emphatizedCompletedForm = "しまう",
  accidentalForm = "ちゃう",
}

local teBased = {
  presentContinuousForm = true, presentContinuousNegativeForm = true,
  presentContinuousPoliteForm = true, presentContinuousNegativePoliteForm = true,
  pastContinuousForm = true, pastContinuousPoliteForm = true, preparednessForm = true,
  completedAndRemainsForm = true, attemptForm = true, emphatizedCompletedForm = true,
}

local function wordSet(list)
  local set = {}
  for _, word in ipairs(list) do set[word] = true end
  return set
end

local raRow = wordSet({ "也", "然り", "爾り", "在り", "有り", "侍り", "在すがり", "坐すがり", "在すかり",
                        "坐すかり", "在そがり", "坐そがり", "在そかり", "坐そかり" })
local naRow = wordSet({ "死ぬ", "往ぬ", "去ぬ", "干死ぬ", "乾死ぬ" })

for form, suffix in pairs(suffixes) do
  if form == "formalConjunctiveForm" then
    IchidanInflector[form] = function(self) return self.bareStem end
  elseif teBased[form] then
    local tail = suffixes.conjunctiveForm .. suffix
    IchidanInflector[form] = function(self) return self.bareStem .. tail end
  else
    IchidanInflector[form] = function(self) return self.bareStem .. suffix end
  end
end

function IchidanInflector:negativeForm() return self.bareStem .. "ない" end
-- Stem + た for every ichidan verb: 用いる gives 用いた, いる gives いた.
function IchidanInflector:pastForm() return self.bareStem .. "た" end

function IchidanInflector:getSuffixes() return suffixes end
function IchidanInflector:reset() end

function IchidanInflector:isIrregularRi(word) return raRow[word] == true end
function IchidanInflector:isIrregularNu(word) return naRow[word] == true end
function IchidanInflector:isIrregularIchidan(word)
  return self:isIrregularRi(word) or self:isIrregularNu(word)
end

-- Whether some JMdict entry of the written form has a part of speech that
-- starts with "Ichidan"; look-up errors reach the caller.
function IchidanInflector:isIchidanInDictionary(word)
  local ids = JmdictSearch:IDbyKanji(word)
  if type(ids) ~= "table" then return false end
  for _, id in ipairs(ids) do
    local pos = JmdictSearch:posByID(id)
    if type(pos) == "string" then pos = { pos } end
    if type(pos) == "table" then
      for _, text in ipairs(pos) do
        if type(text) == "string" and text:sub(1, #"Ichidan") == "Ichidan" then return true end
      end
    end
  end
  return false
end

function IchidanInflector:new(word)
  if not word then return nil, "No input word provided." end
  local instance = setmetatable({}, IchidanInflector)
  if IchidanInflector:isIrregularIchidan(word) or IchidanInflector:isIchidanInDictionary(word)
      or UtfChars.getPostfix(word) == "る" then
    instance.originalForm = word
    instance.bareStem = word:sub(1, utf8.offset(word, -1) - 1)
    instance.current = instance.bareStem
    return instance
  end
  return nil, "The provided verb is not an ichidan verb."
end

function nominalizationForm(inflector) return inflector.current .. "の" end
function nominalizationForm2(inflector) return inflector.current .. "こと" end

return IchidanInflector

-- IAdjectiveInflector: conjugation of i-adjectives (keiyoushi).
local UtfChars = require("UtfChars")
require("Vowels")

local IAdjective = {}
IAdjective.__index = IAdjective

local PREFIX = "adjective (keiyoushi)"
local REFUSAL = "The provided word is not a keiyoushi adjective."

-- The entries whose written form is the word, then those whose reading is:
-- an adjective written in kana (よい, きれい) is found by its reading.
local function entryIds(word)
  local ids = {}
  for _, lookup in ipairs({ "IDbyKanji", "IDbyReading" }) do
    local find = JmdictSearch[lookup]
    local found = type(find) == "function" and find(JmdictSearch, word) or nil
    if type(found) == "table" then
      for _, id in ipairs(found) do ids[#ids + 1] = id end
    end
  end
  return ids
end

-- Yes when an entry of the written form or the reading has a part of speech
-- that starts with prefix, or when some entry's parts of speech are missing.
-- The na-adjective class asks it with its own prefix.
function IAdjective.hasPartOfSpeech(word, prefix)
  local missing = false
  for _, id in ipairs(entryIds(word)) do
    local pos = JmdictSearch:posByID(id)
    if pos == nil then
      missing = true
    else
      if type(pos) == "string" then pos = { pos } end
      if type(pos) == "table" then
        for _, text in ipairs(pos) do
          if type(text) == "string" and text:sub(1, #prefix) == prefix then return true end
        end
      end
    end
  end
  return missing
end

function IAdjective:isAdjectiveInDictionary(word)
  return IAdjective.hasPartOfSpeech(word, PREFIX)
end

function IAdjective:new(word)
  if not word then return nil, "No input word provided." end
  if UtfChars.getPostfix(word) ~= "い" or UtfChars.getPostfix(word, 2) == "えい" then
    return nil, REFUSAL
  end
  if word == "いい" then
    return setmetatable({ terminalForm = word, bareStem = "よ" }, IAdjective)
  end
  if not IAdjective:isAdjectiveInDictionary(word) then return nil, REFUSAL end
  return setmetatable({ terminalForm = word, bareStem = word:sub(1, #word - #"い") }, IAdjective)
end

function IAdjective:presentSimpleForm() return self.terminalForm end
function IAdjective:presentPoliteForm() return self.terminalForm .. "です" end

local stemForms = {
  pastSimpleForm = "かった",
  pastPoliteForm = "かったです",
  presentSimpleNegativeForm = "くない",
  presentSimpleNegativeForm2 = "くないです",
  presentNegativePoliteForm = "くありません",
  pastSimpleNegativeForm = "くなかった",
  pastNegativePoliteForm = "くなかったです",
  pastNegativePoliteForm2 = "くありませんでした",
  gerundForm = "くて",
  conjunctiveForm = "くて",
  adverbialForm = "く",
}
for name, suffix in pairs(stemForms) do
  IAdjective[name] = function(self) return self.bareStem .. suffix end
end

return IAdjective

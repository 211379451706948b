-- NaAdjectiveInflector: conjugation of na-adjectives (keiyodoshi).
require("UtfChars")
require("Vowels")
local IAdjective = require("IAdjectiveInflector")

local NaAdjective = {}
NaAdjective.__index = NaAdjective

local PREFIX = "adjectival nouns or quasi-adjectives (keiyodoshi)"

function NaAdjective:isAdjectiveInDictionary(word)
  return IAdjective.hasPartOfSpeech(word, PREFIX)
end

function NaAdjective:new(word)
  if not word then return nil, "No input word provided." end
  if not NaAdjective:isAdjectiveInDictionary(word) then
    return nil, "The provided word is not a keiyodoshi adjective."
  end
  return setmetatable({ bareStem = word }, NaAdjective)
end

local forms = {
  presentSimpleForm = "だ",
  presentPoliteForm = "です",
  pastSimpleForm = "だった",
  pastPoliteForm = "でした",
  presentSimpleNegativeForm = "ではない",
  presentSimpleNegativeForm2 = "ではないです",
  presentNegativePoliteForm = "ではありません",
  pastSimpleNegativeForm = "ではなかった",
  pastNegativePoliteForm = "ではありませんでした",
  pastNegativePoliteForm2 = "ではなかったです",
  gerundForm = "で",
  conjunctiveForm = "で",
}
for name, suffix in pairs(forms) do
  NaAdjective[name] = function(self) return self.bareStem .. suffix end
end

return NaAdjective

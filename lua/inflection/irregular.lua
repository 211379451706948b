-- IrregularInflector: the table-driven conjugation of する, くる and ある.
-- The stemmer calls every function of this class but `new` as a form, so
-- the class holds exactly its form methods and `new`.
IrregularInflector = {}
IrregularInflector.__index = IrregularInflector

local keys = {
  "presentSimpleForm", "presentSimpleNegativeForm", "presentPoliteForm", "presentPoliteNegative",
  "pastSimpleForm", "pastSimpleNegativeForm", "pastPoliteForm", "pastNegativePoliteForm",
  "gerundForm", "gerundNegativeForm", "imperativeForm", "imperativeNegativeForm",
  "volitionalSuggestiveForm", "causativeForm", "formalConjunctiveForm", "imperativePoliteForm",
  "passiveForm",
  -- forms the verb classes share; ある has none of them
  "presentContinuousNegativeForm", "pastPresumptiveForm", "causativePassiveForm", "desireForm",
  "easeOfActionForm", "difficultyOfActionForm", "excessiveActionForm", "simultaneousActionForm",
}

local columns = {
  ["する"] = { "する", "しない", "します", "しません", "した", "しなかった", "しました", "しませんでした",
               "して", "しなくて", "しろ", "するな", "しよう", "させる", "し", "しなさい", "される",
               "していない", "したらしい", "させられる", "したい", "し易い", "し難い", "し過ぎる", "しながら" },
  ["くる"] = { "くる", "こない", "きます", "きません", "きた", "こなかった", "きました", "きませんでした",
               "きて", "こなくて", "こい", "くるな", "こよう", "こさせる", "き", "きなさい", "こられる",
               "きていない", "きたらしい", "こさせられる", "きたい", "き易い", "き難い", "き過ぎる", "きながら" },
  ["ある"] = { "ある", "ない", "あります", "ありません", "あった", "なかった", "ありました",
               "ありませんでした", "あって", "なくて", "あれ", "あるな", "あろう", "あらせる", "あり",
               "ありなさい", "あられる" },
}

local conjugations = {}
for verb, column in pairs(columns) do
  local byKey = {}
  for i, key in ipairs(keys) do byKey[key] = column[i] end
  conjugations[verb] = byKey
end

for _, key in ipairs(keys) do
  if key ~= "presentPoliteNegative" then
    IrregularInflector[key] = function(self) return self.conjugations[key] end
  end
end
function IrregularInflector:presentNegativePoliteForm() return self.conjugations.presentPoliteNegative end
function IrregularInflector:presentPolite() return self:presentPoliteForm() end
function IrregularInflector:presentPoliteNegative() return self:presentNegativePoliteForm() end

function IrregularInflector:new(word)
  if not word then return nil, "No input word provided." end
  local column = conjugations[word]
  if not column then return nil, "The provided verb is not an irregular verb." end
  return setmetatable({ verb = word, conjugations = column }, IrregularInflector)
end

return IrregularInflector

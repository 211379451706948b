-- CopulaInflector: the forms of だ and です.
CopulaInflector = {}
CopulaInflector.__index = CopulaInflector

function CopulaInflector:new(word)
  if word ~= "だ" and word ~= "です" then return nil, "The copula inflector accepts だ or です." end
  return setmetatable({ polite = word == "です" }, CopulaInflector)
end

local forms = {
  presentSimpleForm = "だ",
  presentPoliteForm = "です",
  pastSimpleForm = "だった",
  pastPoliteForm = "でした",
  presentSimpleNegativeForm = "ではない",
  presentSimpleNegativeCasualForm = "じゃない",
  presentNegativePoliteForm = "ではありません",
  pastSimpleNegativeForm = "ではなかった",
  pastSimpleNegativeCasualForm = "じゃなかった",
  pastNegativePoliteForm = "ではありませんでした",
  conjunctiveForm = "で",
  gerundForm = "で",
  conditionalForm = "なら",
}
for name, text in pairs(forms) do
  CopulaInflector[name] = function() return text end
end

function CopulaInflector:volitionalSuggestiveForm()
  if self.polite then return "でしょう" end
  return "だろう"
end

return CopulaInflector

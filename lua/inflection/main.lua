-- Inflector: the directory of the inflector classes, and English
-- descriptions of the forms.
Inflector = {}
Inflector.__index = Inflector

Inflector.ichidan = require("IchidanInflector")
Inflector.godan = require("GodanInflector")
Inflector.irregular = require("IrregularInflector")
Inflector.adji = require("IAdjectiveInflector")
Inflector.adjna = require("NaAdjectiveInflector")

local descriptions = {
  causativeForm = "I make/made someone {verb}.",
  causativePassiveForm = "I am/was made to {verb} by someone.",
  desireForm = "I want to {verb}.",
  difficultyOfActionForm = "I can't easily {verb}.",
  easeOfActionForm = "I can easily {verb}.",
  excessiveActionForm = "I {verb} too much.",
  formalConjunctiveForm = "{verb} (and).",
  gerundForm = "Used in many contexts, e.g., while {verb}ing",
  gerundFormNegative = "Used in many contexts, e.g., while not {verb}ing",
  imperativeForm = "{Verb}!",
  imperativeNegativeForm = "Don't {verb}!",
  imperativePoliteForm = "Please, {Verb}!",
  passiveForm = "I am/was {verb}en by someone.",
  pastNegativePoliteForm = "I didn't {verb}.",
  pastPoliteForm = "I {verb}ed.",
  pastPresumptiveForm = "I think I {verb}ed.",
  pastSimpleForm = "I {verb}ed.",
  pastSimpleNegativeForm = "I didn't {verb}.",
  potentialForm = "I can {verb}.",
  presentContinuousNegativeForm = "I'm not {verb}ing.",
  presentNegativePoliteForm = "I don't {verb}.",
  presentPoliteForm = "I {verb}./I don't {verb}.",
  presentSimpleForm = "I {verb}.",
  presentSimpleNegativeForm = "I don't {verb}.",
  simultaneousActionForm = "While {verb}ing.",
  volitionalSuggestiveForm = "Let's {verb}.",
  volitionalSuggestiveNegativeForm = "Let's not {verb}.",
  preparednessForm = "I'll {verb}.",
  completedAndRemainsForm = "I have {verb}ed.",
  attemptForm = "I'll try to {verb}.",
  emphatizedCompletedForm = "I have {verb}ed.",
  accidentalForm = "I accidentally {verb}ed.",
}

-- Literal replacement: gsub would read "%" in the verb as an escape.
local function replaceAll(text, placeholder, value)
  local parts, from = {}, 1
  while true do
    local at, to = text:find(placeholder, from, true)
    if not at then break end
    parts[#parts + 1] = text:sub(from, at - 1)
    parts[#parts + 1] = value
    from = to + 1
  end
  parts[#parts + 1] = text:sub(from)
  return table.concat(parts)
end

local function capitalised(verb)
  local first = verb:byte(1)
  if first and first >= 0x61 and first <= 0x7A then
    return string.char(first - 0x20) .. verb:sub(2)
  end
  return verb
end

function Inflector:getInflectionDescription(inflection, verb)
  local description = descriptions[inflection]
  if description == nil then return "" end
  verb = tostring(verb)
  return replaceAll(replaceAll(description, "{verb}", verb), "{Verb}", capitalised(verb))
end

return Inflector

-- MayBePosDeinflector: a deinflector object that keeps the word unchanged.
require("UtfChars")

MayBePosDeinflector = {}
MayBePosDeinflector.__index = MayBePosDeinflector

function MayBePosDeinflector:new(inputWord)
  if not inputWord then return nil, "No input word provided." end
  local object = setmetatable({ possiblePos = {}, stemCandidates = {} }, MayBePosDeinflector)
  print("MaybePOS inputWord: " .. tostring(inputWord))
  object:reset(inputWord)
  return object
end

function MayBePosDeinflector:reset(inputWord)
  if inputWord then
    self.original = inputWord
    self.current = inputWord
  end
  self.bareStem = self:deriveBareStem(self.current)
  self.terminalForm = self.current
  if self.bareStem ~= nil and self.bareStem ~= "" then
    self.stemCandidates = { self.bareStem }
  else
    self.stemCandidates = {}
  end
  self.possiblePos = self.possiblePos or {}
  return true
end

function MayBePosDeinflector:setCurrent(inputWord) return self:reset(inputWord) end
function MayBePosDeinflector:getBareStem() return self.bareStem or "" end
function MayBePosDeinflector:getTerminalForm() return self.terminalForm or "" end
function MayBePosDeinflector:getStems() return self.stemCandidates or {} end
function MayBePosDeinflector:getPossiblePos() return self.possiblePos or {} end
function MayBePosDeinflector:deriveBareStem(word)
  if word == nil then return "" end
  return word
end

return MayBePosDeinflector

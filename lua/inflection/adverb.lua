-- AdverbInflector: an adverb has one form, itself.
AdverbInflector = {}
AdverbInflector.__index = AdverbInflector

function AdverbInflector:new(word)
  if not word then return nil, "No input word provided." end
  return setmetatable({ word = word }, AdverbInflector)
end

function AdverbInflector:presentSimpleForm() return self.word end

return AdverbInflector

-- AdjectiveInflector: picks the i-adjective class, else the na-adjective one.
local IAdjective = require("IAdjectiveInflector")
local NaAdjective = require("NaAdjectiveInflector")

local AdjectiveInflector = {}

function AdjectiveInflector:new(word)
  if not word then return nil, "No input word provided." end
  local instance = IAdjective:new(word)
  if instance then return instance end
  return NaAdjective:new(word)
end

return AdjectiveInflector

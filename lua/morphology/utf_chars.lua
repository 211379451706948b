-- UtfChars: cutting UTF-8 strings by characters (code points).
local UtfChars = {}

local function count(n)
  if n == nil then return 1 end
  return math.tointeger(n) or error("character count must be an integer", 3)
end

-- The last n characters of str (n defaults to 1).
function UtfChars.getPostfix(str, n)
  n = count(n)
  if n <= 0 then return "" end
  local from = utf8.offset(str, -n)
  if not from then error("string has fewer than " .. n .. " characters", 2) end
  return str:sub(from)
end

-- The first n characters of str (n defaults to 1).
function UtfChars.getPrefix(str, n)
  n = count(n)
  if n <= 0 then return "" end
  local after = utf8.offset(str, n + 1)
  if not after then error("string has fewer than " .. n .. " characters", 2) end
  return str:sub(1, after - 1)
end

function UtfChars.toString32(str)
  local codes = {}
  for _, code in utf8.codes(str) do codes[#codes + 1] = code end
  return codes
end

function UtfChars.fromString32(codes)
  local parts = {}
  for i = 1, #codes do parts[i] = utf8.char(codes[i]) end
  return table.concat(parts)
end

-- Code points by the lead bytes' lengths, continuation bytes unchecked, with
-- a terminating 0 as the native converters give it.
function UtfChars.Utf8to32(str)
  assert(type(str) == "string", "Utf8to32 expects a string")
  local codes, i, len = {}, 1, #str
  while i <= len do
    local lead = str:byte(i)
    local size
    if lead < 0x80 then size = 1
    elseif lead < 0xE0 then size = 2
    elseif lead < 0xF0 then size = 3
    elseif lead < 0xF8 then size = 4
    else error("invalid UTF-8 character sequence", 2) end
    local code = lead & ((1 << (8 - size)) - 1)
    for k = 1, size - 1 do
      code = (code << 6) | ((str:byte(i + k) or 0) & 0x3F)
    end
    codes[#codes + 1] = code
    i = i + size
  end
  codes[#codes + 1] = 0
  return codes
end

return UtfChars

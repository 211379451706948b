-- LexiconNumerals: whole numbers written in kanji numerals.
local utf8 = require("utf8")

Numerals = {}
Numerals.__index = Numerals

local digits = {
  ["0"] = "零", ["1"] = "一", ["2"] = "二", ["3"] = "三", ["4"] = "四",
  ["5"] = "五", ["6"] = "六", ["7"] = "七", ["8"] = "八", ["9"] = "九",
}

local units = {
  [3] = "千", [4] = "万", [8] = "億", [12] = "兆", [16] = "京", [20] = "垓",
  [24] = "𥝱", [28] = "穣", [32] = "溝", [36] = "澗", [40] = "正", [44] = "載",
  [48] = "極", [52] = "恒河沙", [56] = "阿僧祇", [60] = "那由他", [64] = "不可思議",
  [68] = "無量大数",
}

local places = { "十", "百", "千" }

-- Characters i to j of s, counted as utf8.offset counts them.
function utf8.sub(s, i, j)
  local from = utf8.offset(s, i)
  local to = utf8.offset(s, j + 1)
  if from == nil or to == nil then
    error("utf8.sub: position out of range", 2)
  end
  return string.sub(s, from, to - 1)
end

function reverseUtf8String(s)
  local chars = {}
  for _, c in utf8.codes(s) do
    table.insert(chars, 1, utf8.char(c))
  end
  return table.concat(chars)
end

local isUnit = {}
for _, unit in pairs(units) do
  isUnit[unit] = true
end

-- Reads the decimal text from its last digit up, in groups of four. Each
-- group writes its digits with 十, 百, 千 (a digit 1 before them is not
-- written) and, above the first group, its unit; a group whose units digit
-- is 1 writes 一 before the unit (一万), and an all-zero group writes no unit.
local function kanjiSegments(text)
  local segments = {}
  local group = {}
  local groupHasDigit = false
  local position = 0
  for k = #text, 1, -1 do
    local d = string.sub(text, k, k)
    local kanji = digits[d]
    if kanji == nil then
      error("numberToKanjiString: not a whole non-negative number: " .. text)
    end
    local place = position % 4
    if place == 0 then
      if position > 0 then
        group[#group + 1] = units[position]
      end
      if d ~= "0" then
        group[#group + 1] = kanji
      end
    elseif d ~= "0" then
      group[#group + 1] = places[place]
      if d ~= "1" then
        group[#group + 1] = kanji
      end
    end
    groupHasDigit = groupHasDigit or d ~= "0"
    if place == 3 or k == 1 then
      if groupHasDigit or position < 4 then
        for _, segment in ipairs(group) do
          segments[#segments + 1] = segment
        end
      end
      group = {}
      groupHasDigit = false
    end
    position = position + 1
  end
  return segments
end

-- The working string is written from the last digit up; a lone unit (or a
-- unit followed by 千) at its top gets its leading 一 (一万, 一千万).
local function leadingOne(segments, num, text)
  if num <= 2000 or #text < 4 then
    return
  end
  local n = #segments
  local top
  if n == 1 then
    top = segments[1]
  elseif n == 2 and segments[2] == "千" then
    top = segments[1]
  end
  if top ~= nil and isUnit[top] then
    segments[n + 1] = "一"
  end
end

-- The shortest decimal text that reads back as the float: the number as a
-- literal writes it ("1e+23" for 1e23).
local function shortestText(num)
  for precision = 1, 17 do
    local text = string.format("%." .. precision .. "g", num)
    if tonumber(text) == num then
      return text
    end
  end
  return string.format("%.17g", num)
end

-- The whole number a decimal text names, in digits ("1e+23" -> 1 and 23
-- zeros); nil when it has a fraction.
local function decimalDigits(text)
  local mantissa, exponent = string.match(text, "^([%d.]+)e([-+]%d+)$")
  if mantissa == nil then
    mantissa, exponent = text, "0"
  end
  local whole, fraction = string.match(mantissa, "^(%d+)%.?(%d*)$")
  local shift = tonumber(exponent) - #fraction
  if whole == nil or shift < 0 then
    return nil
  end
  local digits = string.gsub(whole .. fraction .. string.rep("0", shift), "^0+(%d)", "%1")
  return digits
end

-- The decimal digits of num. A float that holds a whole number (1000.0,
-- 2000/2, 1e15) is that number: tostring would write "1000.0" or "1e+15".
-- Past 2^53 a float stands for a range of whole numbers; it is taken only
-- when it is exactly the number its digits say (1e20), never as its binary
-- value (1e23 holds 99999999999999991611392). Any other text is left for
-- the digit lookup to refuse.
local function wholeNumberText(num)
  if math.type(num) == "float" and num == math.floor(num) and num > 0 and num < math.huge then
    local exact = string.format("%.0f", num)
    if num > 2^53 then
      local written = shortestText(num)
      if decimalDigits(written) ~= exact then
        error("numberToKanjiString: the float " .. written .. " is not exactly that whole number (it holds "
          .. exact .. "); give an integer")
      end
    end
    if #exact > 72 then
      error("numberToKanjiString: beyond the largest unit: " .. exact)
    end
    return exact
  end
  return tostring(num)
end

function Numerals:numberToKanjiString(num)
  if type(num) ~= "number" then
    error("numberToKanjiString: num must be a number")
  end
  if num == 0 then
    return "零"
  end
  local text = wholeNumberText(num)
  local segments = kanjiSegments(text)
  leadingOne(segments, num, text)
  return reverseUtf8String(table.concat(segments))
end

return Numerals

-- TextNormalize: variant writings of a word typed by a learner (dakuten
-- written apart, full-width letters, stretched or repeated characters).
local TextNormalize = {}

local function setOf(list)
  local set = {}
  for _, c in ipairs(list) do set[utf8.codepoint(c)] = true end
  return set
end

local EMPHATIC_TEXTS = { "っ", "ッ", "ー", "〜", "～" }
local emphatic = setOf(EMPHATIC_TEXTS)
local smallVowels = setOf({ "ぁ", "ぃ", "ぅ", "ぇ", "ぉ" })

-- The kana of the rows か, さ, た and は: each voiced form is the next code
-- point (か が, ち ぢ); は to ほ also take the semi-voiced one two higher (ぱ).
local voiced, semiVoiced = {}, {}
for _, c in utf8.codes("かきくけこさしすせそたちつてとはひふへほカキクケコサシスセソタチツテトハヒフヘホ") do
  voiced[c] = c + 1
end
for _, c in utf8.codes("はひふへほハヒフヘホ") do semiVoiced[c] = c + 2 end
voiced[utf8.codepoint("う")] = utf8.codepoint("ゔ")
voiced[utf8.codepoint("ウ")] = utf8.codepoint("ヴ")

local VOICED_MARKS = { [0x3099] = true, [0x309B] = true }
local SEMI_VOICED_MARKS = { [0x309A] = true, [0x309C] = true }

local function codes(text)
  local list = {}
  for _, code in utf8.codes(text) do list[#list + 1] = code end
  return list
end

local function usable(text) return type(text) == "string" and text ~= "" end

-- U+3099 to U+309C in UTF-8; a text without them has nothing to compose.
local MARK_BYTES = "\227\130[\153-\156]"

function TextNormalize.composeVoicedMarks(text)
  if not usable(text) or not text:find(MARK_BYTES) then return nil end
  local out, changed = {}, false
  for _, code in ipairs(codes(text)) do
    local previous = out[#out]
    if VOICED_MARKS[code] and previous and voiced[previous] then
      out[#out] = voiced[previous]; changed = true
    elseif SEMI_VOICED_MARKS[code] and previous and semiVoiced[previous] then
      out[#out] = semiVoiced[previous]; changed = true
    else
      out[#out + 1] = code
    end
  end
  if not changed then return nil end
  return utf8.char(table.unpack(out))
end

-- U+FF01 to U+FF5E start with EF BC or EF BD, U+3000 is E3 80 80.
local WIDE_BYTES = "\239[\188\189]"
local IDEOGRAPHIC_SPACE = "\227\128\128"

function TextNormalize.narrowAlphanumerics(text)
  if not usable(text) then return nil end
  if not text:find(WIDE_BYTES) and not text:find(IDEOGRAPHIC_SPACE, 1, true) then return nil end
  local out, changed = {}, false
  for _, code in utf8.codes(text) do
    if code >= 0xFF01 and code <= 0xFF5E then
      code = code - 0xFEE0; changed = true
    elseif code == 0x3000 then
      code = 0x20; changed = true
    end
    out[#out + 1] = utf8.char(code)
  end
  if not changed then return nil end
  return table.concat(out)
end

-- How many copies of a run of r characters c stay.
local function kept(c, r, full)
  if emphatic[c] or (full and smallVowels[c]) then return full and 0 or 1 end
  return math.min(r, 2)
end

-- Each emphatic mark twice over.
local DOUBLED_EMPHATIC = {}
for i, mark in ipairs(EMPHATIC_TEXTS) do DOUBLED_EMPHATIC[i] = mark .. mark end
-- Any emphatic mark or small vowel, by its UTF-8 bytes: ぁぃぅぇぉっ
-- (E3 81 ..), ッー (E3 83 ..), 〜 (E3 80 9C) and ～ (EF BD 9E).
local ANY_MARK = { "\227\129[\129\131\133\135\137\163]", "\227\131[\131\188]", "\227\128\156", "\239\189\158" }
local THRICE = "(" .. utf8.charpattern .. ")%1%1"

-- Whether some run of valid UTF-8 text can lose characters, by byte search
-- alone: a character three times over, or an emphatic mark twice (with full,
-- any emphatic mark or small vowel at all).
local function mayCollapse(text, full)
  if full then
    for i = 1, #ANY_MARK do
      if text:find(ANY_MARK[i]) then return true end
    end
  else
    for i = 1, #DOUBLED_EMPHATIC do
      if text:find(DOUBLED_EMPHATIC[i], 1, true) then return true end
    end
  end
  return text:find(THRICE) ~= nil
end

function TextNormalize.collapseEmphatic(text, full)
  if not usable(text) then return nil end
  -- Most words lose nothing: find that out, by bytes, then run by run,
  -- before building anything. Invalid text meets utf8.codes' error.
  local valid = utf8.len(text) ~= nil
  if valid and not mayCollapse(text, full) then return nil end
  -- With full and no character three times over, every run stays as it is
  -- but those of marks and small vowels, which go: by bytes again.
  if valid and full and not text:find(THRICE) then
    local out, removed = text, 0
    for i = 1, #ANY_MARK do
      local count
      out, count = out:gsub(ANY_MARK[i], "")
      removed = removed + count
    end
    if removed == 0 then return nil end
    return out
  end
  local changes, previous, run = false, nil, 0
  for _, c in utf8.codes(text) do
    if c == previous then
      run = run + 1
    else
      if previous and kept(previous, run, full) < run then changes = true break end
      previous, run = c, 1
    end
  end
  if not changes and not (previous and kept(previous, run, full) < run) then return nil end
  local list = codes(text)
  local out = {}
  local i = 1
  while i <= #list do
    local c, j = list[i], i
    while list[j + 1] == c do j = j + 1 end
    for _ = 1, kept(c, j - i + 1, full) do out[#out + 1] = utf8.char(c) end
    i = j + 1
  end
  return table.concat(out)
end

-- Whether valid UTF-8 text has a variant at all: marks to compose, wide
-- characters to narrow or a run to collapse.
local function mayVary(text)
  return text:find(MARK_BYTES) ~= nil or text:find(WIDE_BYTES) ~= nil
      or text:find(IDEOGRAPHIC_SPACE, 1, true) ~= nil or mayCollapse(text, true)
end

function TextNormalize.variants(text)
  local output = {}
  if not usable(text) then return output end
  -- Most texts have none; invalid text goes on to meet utf8.codes' error.
  if utf8.len(text) and not mayVary(text) then return output end
  local canonical = TextNormalize.composeVoicedMarks(text) or text
  canonical = TextNormalize.narrowAlphanumerics(canonical) or canonical
  local seen = { [text] = true }
  local function offer(variant, why)
    if variant == nil or variant == "" or seen[variant] then return end
    seen[variant] = true
    output[#output + 1] = { text = variant, why = why }
  end
  offer(canonical, "after normalising the spelling")
  offer(TextNormalize.collapseEmphatic(canonical, false), "after trimming repeated characters")
  offer(TextNormalize.collapseEmphatic(canonical, true), "after removing stretched emphasis")
  return output
end

return TextNormalize

-- Stemmer: an inflected word back to its candidate plain forms, with the
-- evidence for each and the best one. Two methods: catalogues of the endings
-- the conjugation rules produce (built once at load) and the deinflection
-- rules run backwards; JMdict validates candidates and UniDic costs rank them.
local UtfChars = require("UtfChars")
local Inflector = require("Inflector")

local okDeinflector, Deinflector = pcall(require, "Deinflector")
if not okDeinflector or type(Deinflector) ~= "table" then Deinflector = nil end
local okNormalize, TextNormalize = pcall(require, "TextNormalize")
if not okNormalize or type(TextNormalize) ~= "table" then
  TextNormalize = { variants = function() return {} end }
end

local Stemmer = {}
Stemmer.__index = Stemmer

local MAX_IDS_CHECKED = 8
local SCAN_MAX_CODEPOINTS = 16
local GRAMMAR_TAIL_CODEPOINTS = 12
Stemmer.MAX_IDS_CHECKED = MAX_IDS_CHECKED
Stemmer.SCAN_MAX_CODEPOINTS = SCAN_MAX_CODEPOINTS

local GODAN_SAMPLES = { "書く", "泳ぐ", "話す", "待つ", "死ぬ", "遊ぶ", "読む", "走る", "買う", "行く" }
local IRREGULAR_BASES = { "する", "くる", "ある" }
local KANA_SUFFIX_VARIANTS = { { "過ぎる", "すぎる" }, { "易い", "やすい" }, { "難い", "にくい" } }
local DICTIONARY_PROBE = "食べる"

-- The form names in InflectionForms' listing order: the catalogues are
-- walked in this order, then any other method names in byte order, so that
-- details and the names inside matches come out the same every time.
local FORM_ORDER = {
  "presentSimpleForm", "presentPoliteForm", "presentSimpleNegativeForm", "presentNegativePoliteForm",
  "pastSimpleForm", "pastPoliteForm", "pastSimpleNegativeForm", "pastNegativePoliteForm",
  "conjunctiveForm", "gerundForm", "gerundNegativeForm", "formalConjunctiveForm", "conditionalForm",
  "imperativeForm", "imperativeNegativeForm", "politeImperativeForm", "imperativePoliteForm",
  "volitionalSuggestiveForm", "potentialForm", "passiveForm", "causativeForm", "causativePassiveForm",
  "desireForm", "easeOfActionForm", "difficultyOfActionForm", "excessiveActionForm",
  "simultaneousActionForm", "presentContinuousForm", "presentContinuousNegativeForm",
  "presentContinuousPoliteForm", "presentContinuousNegativePoliteForm", "pastContinuousForm",
  "pastContinuousPoliteForm", "presentContinuousCasualForm", "presentContinuousPoliteCasualForm",
  "pastContinuousCasualForm", "preparednessForm", "completedAndRemainsForm", "attemptForm",
  "emphatizedCompletedForm", "accidentalForm", "pastPresumptiveForm", "negativeForm", "pastForm",
}
local FORM_RANK = {}
for i, name in ipairs(FORM_ORDER) do FORM_RANK[name] = i end

-- The keys of t (strings) in the fixed order; `keep` filters them.
local function orderedNames(t, keep)
  local names = {}
  for name, value in pairs(t) do
    if type(name) == "string" and (keep == nil or keep(name, value)) then names[#names + 1] = name end
  end
  table.sort(names, function(a, b)
    local ra, rb = FORM_RANK[a], FORM_RANK[b]
    if ra and rb then return ra < rb end
    if ra or rb then return ra ~= nil end
    return a < b
  end)
  return names
end

local function sortedKeys(t)
  local keys = {}
  for k in pairs(t) do keys[#keys + 1] = k end
  table.sort(keys)
  return keys
end

local function ends_with(word, suffix)
  if suffix == nil or suffix == "" or #suffix > #word then return false end
  return word:sub(-#suffix) == suffix
end

local function lastChar(word)
  local at = utf8.offset(word, -1)
  return at and word:sub(at) or ""
end

-- Catalogues ----------------------------------------------------------------

local function load_irregular_catalog()
  local catalog = {}
  local class = Inflector.irregular
  if type(class) ~= "table" then return catalog end
  local methods = orderedNames(class, function(name, value) return name ~= "new" and type(value) == "function" end)
  for _, base in ipairs(IRREGULAR_BASES) do
    local ok, instance = pcall(class.new, class, base)
    if ok and type(instance) == "table" then
      local map = {}
      for _, name in ipairs(methods) do
        local fine, out = pcall(class[name], instance)
        if fine and type(out) == "string" and out ~= "" then
          map[out] = map[out] or {}
          table.insert(map[out], name)
        end
      end
      catalog[base] = map
    end
  end
  return catalog
end

local ichidan_conjunctive_suffix = ""

local function build_ichidan_catalog()
  local catalog = {}
  local class = Inflector.ichidan
  if type(class) ~= "table" or type(class.getSuffixes) ~= "function" then return catalog end
  local ok, suffixes = pcall(class.getSuffixes, class)
  if not ok or type(suffixes) ~= "table" then return catalog end
  for _, name in ipairs(orderedNames(suffixes)) do
    local ending = suffixes[name]
    if type(ending) == "string" and ending ~= "" then
      catalog[ending] = catalog[ending] or {}
      table.insert(catalog[ending], name)
    end
  end
  if type(suffixes.conjunctiveForm) == "string" then ichidan_conjunctive_suffix = suffixes.conjunctiveForm end
  return catalog
end

-- A sample whose ending for a form differs from that of the first sample of
-- its row (行く's 行った against 書いた) has an irregular ending: it belongs
-- to that verb and its compounds only, so its entry names the sample, and a
-- word matches it otherwise only where the godan class gives the word for
-- that base (いく, 逝く). The -aru honorifics' endings (おっしゃいました,
-- ください) are checked the same way.
local function add_aru_endings(catalog, class)
  local suffixes = class.aruSuffixes
  if type(suffixes) ~= "table" then return end
  for _, name in ipairs(orderedNames(suffixes)) do
    local ending = suffixes[name]
    catalog[ending] = catalog[ending] or {}
    table.insert(catalog[ending], { method = name, ending = "る", own = false })
  end
end

local function build_godan_catalog()
  local catalog = {}
  local class = Inflector.godan
  if type(class) ~= "table" then return catalog end
  local regular = {}
  for _, sample in ipairs(GODAN_SAMPLES) do
    local ok, instance = pcall(class.new, class, sample)
    if ok and type(instance) == "table" and type(instance.getSuffixes) == "function" then
      local fine, suffixes = pcall(instance.getSuffixes, instance)
      if fine and type(suffixes) == "table" then
        local row = lastChar(sample)
        local first = regular[row]
        if first == nil then regular[row] = suffixes end
        for _, name in ipairs(orderedNames(suffixes)) do
          local ending = suffixes[name]
          if type(ending) == "string" and ending ~= "" then
            local own = first ~= nil and first[name] ~= ending and sample or nil
            catalog[ending] = catalog[ending] or {}
            table.insert(catalog[ending], { method = name, ending = row, own = own })
          end
        end
      end
    end
  end
  add_aru_endings(catalog, class)
  return catalog
end

local function expand_kana_variants(catalog)
  for _, ending in ipairs(sortedKeys(catalog)) do
    for _, variant in ipairs(KANA_SUFFIX_VARIANTS) do
      local at = ending:find(variant[1], 1, true)
      if at then
        local widened = ending:sub(1, at - 1) .. variant[2] .. ending:sub(at + #variant[1])
        if catalog[widened] == nil then catalog[widened] = catalog[ending] end
      end
    end
  end
  return catalog
end

local irregular_catalog = load_irregular_catalog()

-- 来る writes the first kana of each form with its kanji (来させられる,
-- 来たい): the forms of くる by what follows that kana.
local KURU_KANJI = { "来", "來" }
local kuru_tails = {}
for _, form in ipairs(sortedKeys(irregular_catalog["くる"] or {})) do
  local tail = form:sub(utf8.offset(form, 2))
  if tail ~= "" and kuru_tails[tail] == nil then kuru_tails[tail] = irregular_catalog["くる"][form] end
end
local ichidan_catalog = expand_kana_variants(build_ichidan_catalog())
local godan_catalog = expand_kana_variants(build_godan_catalog())

-- A catalogue's endings by their place in byte order, and the longest one:
-- a word's matching endings are found by looking its tails up, then walked
-- in that order as a scan of the sorted endings would meet them.
local function ending_ranks(catalog)
  local rank, longest = {}, 0
  for i, ending in ipairs(sortedKeys(catalog)) do
    rank[ending] = i
    if #ending > longest then longest = #ending end
  end
  return { rank = rank, longest = longest }
end

local ichidan_ranks = ending_ranks(ichidan_catalog)
local godan_ranks = ending_ranks(godan_catalog)

-- The endings of the catalogue that word ends with, in byte order. Endings
-- are whole UTF-8 text, so only tails that start a character can match.
local function matching_endings(word, ranks)
  local found = {}
  local rank = ranks.rank
  local first = #word - ranks.longest + 1
  local at = #word > 0 and utf8.offset(word, 0, #word) or 0
  while at >= 1 and at >= first do
    local tail = word:sub(at)
    if rank[tail] then found[#found + 1] = tail end
    at = at > 1 and utf8.offset(word, 0, at - 1) or 0
  end
  if #found > 1 then table.sort(found, function(a, b) return rank[a] < rank[b] end) end
  return found
end

-- Caches --------------------------------------------------------------------

-- The answers of `compute` by key; a nil answer is not kept. Learners ask
-- for words without end, so the memo keeps two generations of at most
-- CACHE_LIMIT answers: when the recent one is full it becomes the older one,
-- so memory stays bounded and a full memo never loses all its answers at once.
local CACHE_LIMIT = 20000

local function bounded_memo(compute)
  local recent, older, count = {}, {}, 0
  return function(key)
    local hit = recent[key]
    if hit ~= nil then return hit end
    hit = older[key]
    if hit == nil then
      hit = compute(key)
      if hit == nil then return nil end
    end
    if count >= CACHE_LIMIT then older, recent, count = recent, {}, 0 end
    recent[key] = hit
    count = count + 1
    return hit
  end
end

local dictionary_present = nil

-- An instance of the inflector class for base, or false.
local function instance_of(kind)
  return function(base)
    local class = Inflector[kind]
    local ok, instance = false, nil
    if type(class) == "table" then ok, instance = pcall(class.new, class, base) end
    if not ok or type(instance) ~= "table" then return false end
    return instance
  end
end

local inflectors = { ichidan = bounded_memo(instance_of("ichidan")), godan = bounded_memo(instance_of("godan")) }

local function inflector(kind, base) return inflectors[kind](base) or nil end

local function create_collection() return { list = {}, index = {} } end

local function collection_add(collection, base, formName)
  if base == nil or base == "" then return end
  local at = collection.index[base]
  if at == nil then
    collection.list[#collection.list + 1] = { base = base, matches = { formName } }
    collection.index[base] = #collection.list
    return
  end
  local matches = collection.list[at].matches
  if formName == nil then return end
  for _, name in ipairs(matches) do if name == formName then return end end
  matches[#matches + 1] = formName
end

local function collection_bases(collection)
  local bases = {}
  for i, entry in ipairs(collection.list) do bases[i] = entry.base end
  table.sort(bases)
  return bases
end

-- Candidates ----------------------------------------------------------------

local function isKanaCode(code) return code >= 0x3040 and code <= 0x30FF end

local function method_output(instance, method)
  local f = instance and instance[method]
  if type(f) ~= "function" then return nil end
  local ok, out = pcall(f, instance)
  if ok then return out end
  return nil
end

local function collect_ichidan(word, collection)
  -- Endings of different lengths leave different stems, so each stem comes
  -- once, in the endings' order.
  for _, ending in ipairs(matching_endings(word, ichidan_ranks)) do
    local stem = word:sub(1, #word - #ending)
    local shorter = nil
    if ends_with(stem, ichidan_conjunctive_suffix) then
      shorter = stem:sub(1, #stem - #ichidan_conjunctive_suffix)
      if shorter == stem then shorter = nil end
    end
    -- The stem's base when its form is the word; else the shorter stem's,
    -- which is also the fallback when neither form matches.
    local base = stem .. "る"
    for _, method in ipairs(ichidan_catalog[ending]) do
      if shorter and method_output(inflector("ichidan", base), method) ~= word then
        collection_add(collection, shorter .. "る", method)
      else
        collection_add(collection, base, method)
      end
    end
  end
  local last = lastChar(word)
  local code = last ~= "" and utf8.codepoint(last) or 0
  if (isKanaCode(code) or utf8.len(word) == 1) and last ~= "る" then
    local base = word .. "る"
    if method_output(inflector("ichidan", base), "formalConjunctiveForm") == word then
      collection_add(collection, base, "formalConjunctiveForm")
    end
  end
end

local function collect_godan(word, collection)
  for _, ending in ipairs(matching_endings(word, godan_ranks)) do
    local stem = word:sub(1, #word - #ending)
    for _, entry in ipairs(godan_catalog[ending]) do
      local base = stem .. entry.ending
      if entry.own == nil or (entry.own and ends_with(base, entry.own))
          or method_output(inflector("godan", base), entry.method) == word then
        collection_add(collection, base, entry.method)
      end
    end
  end
end

local function collect_irregular(word, collection)
  for _, base in ipairs(IRREGULAR_BASES) do
    local map = irregular_catalog[base]
    local names = map and map[word]
    if names then
      for _, name in ipairs(names) do collection_add(collection, base, name) end
    end
  end
  for _, kanji in ipairs(KURU_KANJI) do
    if #word > #kanji and word:sub(1, #kanji) == kanji then
      for _, name in ipairs(kuru_tails[word:sub(#kanji + 1)] or {}) do collection_add(collection, kanji .. "る", name) end
    end
  end
end

local function collect_chains(word)
  local chains = {}
  if not Deinflector then return chains end
  local ok, results = pcall(Deinflector.deinflect, word)
  if not ok or type(results) ~= "table" then return chains end
  for _, result in ipairs(results) do
    if result.text ~= word then
      local classes = Deinflector.conditionNames(result.conditions)
      if #classes > 0 then
        local chain = { base = result.text, classes = classes, trace = result.trace,
                        ids = result.ids, features = Deinflector.features(result.ids) }
        -- By depth, then base; an insertion sort is stable, so chains of one
        -- depth and base keep the rule table's order. A word has a few.
        local depth, at = #chain.trace, #chains
        while at >= 1 do
          local other = chains[at]
          local otherDepth = #other.trace
          if otherDepth < depth or (otherDepth == depth and other.base <= chain.base) then break end
          chains[at + 1] = other
          at = at - 1
        end
        chains[at + 1] = chain
      end
    end
  end
  return chains
end

local memoWord, memoResult = nil, nil

function Stemmer.getPlainForms(word)
  if type(word) ~= "string" or word == "" then
    return { ichidan = {}, godan = {}, irregular = {}, all = {},
             details = { ichidan = {}, godan = {}, irregular = {} } }
  end
  if word == memoWord then return memoResult end
  local ichidan, godan, irregular = create_collection(), create_collection(), create_collection()
  collect_ichidan(word, ichidan)
  collect_godan(word, godan)
  collect_irregular(word, irregular)
  local chains = collect_chains(word)
  local lists = { collection_bases(ichidan), collection_bases(godan), collection_bases(irregular) }
  local all, seen = {}, {}
  for _, list in ipairs(lists) do
    for _, base in ipairs(list) do
      if not seen[base] then seen[base] = true; all[#all + 1] = base end
    end
  end
  if #all == 0 then all = { word } end
  local chainDetails = {}
  for i, chain in ipairs(chains) do
    chainDetails[i] = { base = chain.base, classes = chain.classes, matches = chain.trace, ids = chain.ids,
                        tense = chain.features.tense, polarity = chain.features.polarity,
                        formality = chain.features.formality }
  end
  local result = {
    ichidan = lists[1], godan = lists[2], irregular = lists[3], chains = chains, all = all,
    details = { ichidan = ichidan.list, godan = godan.list, irregular = irregular.list, chains = chainDetails },
  }
  memoWord, memoResult = word, result
  return result
end

-- A copy that shares nothing with the original; tables met twice are copied once.
local function copy_table(value, seen)
  if type(value) ~= "table" then return value end
  if seen[value] then return seen[value] end
  local copy = {}
  seen[value] = copy
  for k, v in pairs(value) do copy[copy_table(k, seen)] = copy_table(v, seen) end
  return setmetatable(copy, getmetatable(value))
end

-- Callers get a copy, so a script that edits its result changes no later
-- answer; the module itself reads the memo.
local plain_forms = Stemmer.getPlainForms
function Stemmer.getPlainForms(word) return copy_table(plain_forms(word), {}) end
-- The host's reader copies what it reads and changes nothing, so it takes
-- the module's own result and saves the copy.
Stemmer._plainFormsForHost = plain_forms

-- Dictionary ----------------------------------------------------------------

local SPELLING_LOOKUPS = { "IDbyKanji", "IDbyReading" }

local function call_lookup(lookup, text) return JmdictSearch[lookup](text) end

local function ids_by_spelling(text)
  for _, lookup in ipairs(SPELLING_LOOKUPS) do
    local ok, ids = pcall(call_lookup, lookup, text)
    if ok and type(ids) == "table" and #ids > 0 then return ids end
  end
  return nil
end

-- U+30A1 to U+30F6 are E3 82 A1 to E3 83 B6 (E3 82 also starts hiragana
-- such as る and ん); valid text without those bytes has no katakana to fold
-- (invalid text still meets utf8.codes' error).
local KATAKANA_BYTES = { "\227\130[\161-\191]", "\227\131[\128-\182]" }

local function hasKatakana(text) return text:find(KATAKANA_BYTES[1]) or text:find(KATAKANA_BYTES[2]) end

local function ids_by_spelling_or_reading(text)
  local ids = ids_by_spelling(text)
  if ids then return ids end
  if utf8.len(text) and not hasKatakana(text) then return nil end
  local hiragana, changed = {}, false
  for _, code in utf8.codes(text) do
    if code >= 0x30A1 and code <= 0x30F6 then code = code - 0x60; changed = true end
    hiragana[#hiragana + 1] = utf8.char(code)
  end
  if changed then return ids_by_spelling(table.concat(hiragana)) end
  return nil
end

local HALF_WIDTH = {}
do
  local i = 0xFF61
  for _, code in utf8.codes("。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン") do
    HALF_WIDTH[i] = code
    i = i + 1
  end
end
local VOICEABLE_KATAKANA, SEMI_VOICEABLE_KATAKANA = {}, {}
for _, code in utf8.codes("カキクケコサシスセソタチツテトハヒフヘホ") do VOICEABLE_KATAKANA[code] = code + 1 end
VOICEABLE_KATAKANA[utf8.codepoint("ウ")] = utf8.codepoint("ヴ")
for _, code in utf8.codes("ハヒフヘホ") do SEMI_VOICEABLE_KATAKANA[code] = code + 2 end

-- U+FF61 to U+FF9F start with EF BD or EF BE.
local HALF_WIDTH_BYTES = "\239[\189\190]"

local function halfwidth_to_fullwidth(text)
  if utf8.len(text) and not text:find(HALF_WIDTH_BYTES) then return nil end
  local out, changed = {}, false
  for _, code in utf8.codes(text) do
    local previous = out[#out]
    if code == 0xFF9E and previous and VOICEABLE_KATAKANA[previous] then
      out[#out] = VOICEABLE_KATAKANA[previous]; changed = true
    elseif code == 0xFF9F and previous and SEMI_VOICEABLE_KATAKANA[previous] then
      out[#out] = SEMI_VOICEABLE_KATAKANA[previous]; changed = true
    elseif HALF_WIDTH[code] then
      out[#out + 1] = HALF_WIDTH[code]; changed = true
    else
      out[#out + 1] = code
    end
  end
  if not changed then return nil end
  return utf8.char(table.unpack(out))
end

-- The ids of a spelling, and the reason when a changed spelling found them.
local function lookup_ids(candidate)
  local ids = ids_by_spelling_or_reading(candidate)
  if ids then return ids, nil end
  local full = halfwidth_to_fullwidth(candidate)
  if full then
    ids = ids_by_spelling_or_reading(full)
    if ids then return ids, "after converting half-width kana" end
  end
  local ok, variants = pcall(TextNormalize.variants, candidate)
  if ok and type(variants) == "table" then
    for _, variant in ipairs(variants) do
      ids = ids_by_spelling_or_reading(variant.text)
      if ids then return ids, variant.why end
    end
  end
  return nil, nil
end

-- Most candidates are spellings no dictionary has, and each miss costs
-- several look-ups, so answers are kept: false for a miss, the ids when the
-- spelling itself found them, else the ids with the reason.
local ids_memo = bounded_memo(function(candidate)
  local ids, reason = lookup_ids(candidate)
  if not ids then return false end
  if reason == nil then return ids end
  return { ids = ids, reason = reason }
end)

local function jmdict_ids_for(candidate)
  local hit = ids_memo(candidate)
  if not hit then return nil, nil end
  if hit.reason ~= nil then return hit.ids, hit.reason end
  return hit, nil
end

local function containing(...)
  local needles = { ... }
  return function(pos)
    for _, needle in ipairs(needles) do
      if pos:find(needle, 1, true) then return true end
    end
    return false
  end
end

local pos_matches_ichidan = containing("ichidan")
local pos_matches_godan = containing("godan")
local pos_matches_suru = containing("suru verb")
local pos_matches_kuru = containing("kuru verb")
local function pos_matches_iadjective(pos)
  return pos:find("keiyoushi", 1, true) ~= nil and pos:find("keiyodoshi", 1, true) == nil
end
local pos_matches_naadjective = containing("keiyodoshi")
local pos_matches_irregular_group = containing("suru verb", "kuru verb", "irregular")

local group_pos_matchers = {
  ichidan = pos_matches_ichidan, godan = pos_matches_godan, irregular = pos_matches_irregular_group,
}
local chain_class_matchers = {
  ["v1"] = pos_matches_ichidan, ["v5"] = pos_matches_godan, ["vs"] = pos_matches_suru,
  ["vk"] = pos_matches_kuru, ["adj-i"] = pos_matches_iadjective, ["adj-na"] = pos_matches_naadjective,
}

local function pos_by_id(id) return JmdictSearch.posByID(id) end

-- An entry's parts of speech, lower-cased, or nil when the look-up failed:
-- the common entries are asked for again and again.
local pos_memo = bounded_memo(function(id)
  local ok, pos = pcall(pos_by_id, id)
  if not ok then return nil end
  local lowered = {}
  if type(pos) == "table" then
    for _, text in ipairs(pos) do
      if type(text) == "string" then lowered[#lowered + 1] = text:lower() end
    end
  end
  return lowered
end)

local function any_pos(ids, test)
  for i = 1, math.min(#ids, MAX_IDS_CHECKED) do
    local pos = pos_memo(ids[i])
    if pos then
      for _, text in ipairs(pos) do
        if test(text) then return true end
      end
    end
  end
  return false
end

local function validates_suru_compound(candidate)
  if #candidate <= #"する" or not ends_with(candidate, "する") then return false end
  local ids = jmdict_ids_for(candidate:sub(1, #candidate - #"する"))
  if not ids then return false end
  return any_pos(ids, containing("takes the aux. verb suru"))
end

local function validates_with(matcher, candidate)
  local ids = jmdict_ids_for(candidate)
  if matcher == pos_matches_suru and not ids then return validates_suru_compound(candidate) end
  if not matcher or not ids then return false end
  return any_pos(ids, matcher)
end

local function validates_as(group, candidate) return validates_with(group_pos_matchers[group], candidate) end

local function surface_cost_of(text) return UnidicSearch.surfaceCost(text) end

local cost_memo = bounded_memo(function(text)
  local ok, cost = pcall(surface_cost_of, text)
  if not ok or type(cost) ~= "number" then return false end
  return cost
end)

local function surface_cost(text) return cost_memo(text) or nil end

local function has_dictionary()
  if dictionary_present == nil then dictionary_present = ids_by_spelling(DICTIONARY_PROBE) ~= nil end
  return dictionary_present
end

-- Best plain form -----------------------------------------------------------

-- Costed entries first, lower cost first, else the earlier entry.
local function byCostThenNumber(a, b)
  if (a.cost ~= nil) ~= (b.cost ~= nil) then return a.cost ~= nil end
  if a.cost ~= nil and a.cost ~= b.cost then return a.cost < b.cost end
  return a.number < b.number
end

local function first_validated(group, list)
  local sorted = table.move(list, 1, #list, 1, {})
  table.sort(sorted)
  local entries = {}
  for i, base in ipairs(sorted) do entries[i] = { base = base, number = i, cost = surface_cost(base) } end
  table.sort(entries, byCostThenNumber)
  for _, entry in ipairs(entries) do
    if validates_as(group, entry.base) then return entry.base end
  end
  return nil
end

local function chain_validates(chain)
  for _, class in ipairs(chain.classes) do
    local matcher = chain_class_matchers[class]
    if matcher and validates_with(matcher, chain.base) then return true end
  end
  return false
end

local function best_chain(chains)
  local ranked = {}
  for i, chain in ipairs(chains) do
    ranked[i] = { chain = chain, depth = #chain.trace, cost = surface_cost(chain.base), number = i }
  end
  table.sort(ranked, function(a, b)
    if a.depth ~= b.depth then return a.depth < b.depth end
    return byCostThenNumber(a, b)
  end)
  for _, entry in ipairs(ranked) do
    if chain_validates(entry.chain) then return entry.chain.base, entry.depth, entry.chain end
  end
  return nil, nil
end

-- The voices, whose forms the dictionary also lists as verbs (呼ばれる, される).
local VOICE_STEPS = { passive = true, causative = true, potential = true }

local function only_voices(chain)
  for _, id in ipairs(chain.ids or {}) do
    if not VOICE_STEPS[id] then return false end
  end
  return chain.ids ~= nil and #chain.ids > 0
end

-- The copula and its forms after a plain form (いないだろう, したいです,
-- いたなら), and the ら of the past's conditional (いなかったら): the form
-- before them is the word's. Each tail with what of it stays.
local COPULA_TAILS = {
  { "でしょう", "" }, { "だろう", "" }, { "です", "" }, { "なら", "" }, { "たら", "た" }, { "だら", "だ" },
}

local best_plain_form

local function best_before_copula(word)
  for _, entry in ipairs(COPULA_TAILS) do
    local tail, kept = entry[1], entry[2]
    if #word > #tail and ends_with(word, tail) then
      return best_plain_form(word:sub(1, #word - #tail) .. kept)
    end
  end
  return nil
end

-- A form that the dictionary lists as a verb but UniDic has no row of, and
-- that is a voice of another verb (される of する, 呼ばれる of 呼ぶ): that verb.
local function through_voice(form)
  if surface_cost(form) ~= nil then return form end
  local chain, _, detail = best_chain(plain_forms(form).chains or {})
  if chain and chain ~= form and only_voices(detail) then return chain end
  return form
end

best_plain_form = function(word)
  local results = plain_forms(word)
  if type(word) ~= "string" or word == "" then return nil end
  local irregular = first_validated("irregular", results.irregular)
  if irregular then return irregular end
  local catalog = first_validated("ichidan", results.ichidan) or first_validated("godan", results.godan)
  -- A voice of a verb that the dictionary lists as typed (呼ばれる, される)
  -- but UniDic reads only in pieces is that verb's form; a compound such as
  -- 持っていく stays itself.
  if catalog == word and surface_cost(word) ~= nil then return catalog end
  local chain, depth, chainDetail = best_chain(results.chains or {})
  if catalog == word and not (chain and only_voices(chainDetail)) then return catalog end
  if catalog and chain and catalog ~= chain then
    local catalogCost, chainCost = surface_cost(catalog), surface_cost(chain)
    if chainCost and (not catalogCost or (depth == 1 and chainCost < catalogCost)) then return chain end
  end
  if catalog then return through_voice(catalog) end
  if chain then return through_voice(chain) end
  for _, class in ipairs({ "adj-i", "v1", "v5", "vs", "vk" }) do
    if validates_with(chain_class_matchers[class], word) then return word end
  end
  local before = best_before_copula(word)
  if before then return before end
  if has_dictionary() then return nil end
  return results.ichidan[1] or results.godan[1] or results.irregular[1]
end

function Stemmer.getBestPlainForm(word) return best_plain_form(word) end

-- Other services ------------------------------------------------------------

function Stemmer.stemIfInflected(text)
  if type(text) ~= "string" or text == "" then return "" end
  local code = utf8.codepoint(text, utf8.offset(text, -1))
  if code < 0x3040 or code > 0x309F then return "" end
  local best = Stemmer.getBestPlainForm(text)
  if best and best ~= "" then return best end
  return plain_forms(text).all[1] or ""
end

function Stemmer.matchNote(text)
  if type(text) ~= "string" or text == "" then return "" end
  local ids, reason = jmdict_ids_for(text)
  if ids and reason then return reason end
  return ""
end

local function isJapanese(code)
  return (code >= 0x3040 and code <= 0x30FF) or (code >= 0x4E00 and code <= 0x9FFF)
      or (code >= 0x3400 and code <= 0x4DBF) or code == 0x3005
end

-- Whether some deinflection of text (other than text) validates in its class.
local function deinflects_to_word(text, needle)
  local ok, results = pcall(Deinflector.deinflect, text)
  if not ok or type(results) ~= "table" then return false end
  for _, result in ipairs(results) do
    if result.text ~= text and (needle == nil or #result.trace > 0) then
      local traced = needle == nil
      if not traced then
        for _, name in ipairs(result.trace) do
          if name:find(needle, 1, true) then traced = true break end
        end
      end
      if traced and chain_validates({ base = result.text, classes = Deinflector.conditionNames(result.conditions) }) then
        return true
      end
    end
  end
  return false
end

function Stemmer.scanPrefix(text)
  if type(text) ~= "string" or text == "" then return "" end
  local codes = {}
  for _, code in utf8.codes(text) do
    if #codes >= SCAN_MAX_CODEPOINTS or not isJapanese(code) then break end
    codes[#codes + 1] = code
  end
  for length = #codes, 1, -1 do
    local prefix = utf8.char(table.unpack(codes, 1, length))
    if jmdict_ids_for(prefix) then return prefix end
    if Deinflector and deinflects_to_word(prefix, nil) then return prefix end
  end
  return ""
end

function Stemmer.endsWithGrammar(text, needle)
  if not Deinflector or type(text) ~= "string" or text == "" then return false end
  if type(needle) ~= "string" or needle == "" then return false end
  local length = utf8.len(text)
  local first = math.max(1, length - GRAMMAR_TAIL_CODEPOINTS + 1)
  for start = first, length do
    local suffix = text:sub(utf8.offset(text, start))
    if deinflects_to_word(suffix, needle) then return true end
  end
  return false
end

function Stemmer.explainText(word)
  if type(word) ~= "string" or word == "" then return "" end
  local best = Stemmer.getBestPlainForm(word)
  local lines = { word, "  best plain form: " .. ((best and best ~= "") and best or "(none)") }
  if not Deinflector then
    lines[#lines + 1] = "  (no deinflector loaded)"
    return table.concat(lines, "\n")
  end
  local chains = plain_forms(word).chains or {}
  if #chains == 0 then lines[#lines + 1] = "  no rule chain reaches a dictionary-form state" end
  local validated, others = {}, {}
  for _, chain in ipairs(chains) do
    table.insert(chain_validates(chain) and validated or others, chain)
  end
  local function line(mark, chain)
    local f = chain.features or {}
    return string.format("  %s %s  <- %s  [%s]  %s %s %s", mark, chain.base, table.concat(chain.ids, " <- "),
                         table.concat(chain.classes, ","), f.tense or "?", f.polarity or "?", f.formality or "?")
  end
  for _, chain in ipairs(validated) do lines[#lines + 1] = line("*", chain) end
  for _, chain in ipairs(others) do lines[#lines + 1] = line(" ", chain) end
  lines[#lines + 1] = "  * = the dictionary validates it"
  return table.concat(lines, "\n")
end

function Stemmer.inflectionForms() return require("InflectionForms") end

return Stemmer

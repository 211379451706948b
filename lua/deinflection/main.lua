-- Deinflector: strips inflectional endings by the rules of
-- JapaneseTransforms, checked and compiled once at load, with a bounded
-- breadth-first search.
local rulesTable = require("JapaneseTransforms")

local Deinflector = {}

local MAX_TRACE_DEPTH = 8
local MAX_RESULTS = 192
Deinflector.MAX_TRACE_DEPTH = MAX_TRACE_DEPTH
Deinflector.MAX_RESULTS = MAX_RESULTS

local ID_PATTERN = "^[a-z][a-z0-9_]*$"
local SOURCE_PATTERN = "^[a-z][a-z0-9_]*:[a-z][a-z0-9_]*$"
local FIELDS = { id = true, name = true, description = true, rules = true, tense = true, polarity = true,
                 formality = true, source = true, source_note = true }
local FEATURE_VALUES = { tense = "past", polarity = "negative", formality = "polite" }

-- Conditions: plain ones get a bit each, composites the OR of their parts.
local conditionFlags, dictionaryFormFlags = {}, {}
do
  local pending = {}
  for name in pairs(rulesTable.conditions) do pending[#pending + 1] = name end
  table.sort(pending)
  local nextBit = 1
  while #pending > 0 do
    local still = {}
    for _, name in ipairs(pending) do
      local condition = rulesTable.conditions[name]
      local parts = type(condition) == "table" and condition.subConditions or nil
      if parts == nil then
        conditionFlags[name] = nextBit
        nextBit = nextBit << 1
      else
        local flags, settled = 0, true
        for _, part in ipairs(parts) do
          if conditionFlags[part] == nil then settled = false break end
          flags = flags | conditionFlags[part]
        end
        if settled then conditionFlags[name] = flags else still[#still + 1] = name end
      end
    end
    if #still == #pending then error("Deinflector: cycle or missing condition in rule table", 0) end
    pending = still
  end
  for name, condition in pairs(rulesTable.conditions) do
    if type(condition) == "table" and condition.isDictionaryForm then
      dictionaryFormFlags[name] = conditionFlags[name]
    end
  end
end

local function isList(value)
  if type(value) ~= "table" then return false end
  local n = 0
  for _ in pairs(value) do n = n + 1 end
  return n == #value
end

local function flagsFor(names, where, ruleNo)
  local flags = 0
  for _, name in ipairs(names) do
    local flag = type(name) == "string" and conditionFlags[name] or nil
    if flag == nil then
      error(string.format("%s, rule #%d: unknown condition '%s'", where, ruleNo, tostring(name)), 0)
    end
    flags = flags | flag
  end
  return flags
end

local function compileRule(rule, where, ruleNo)
  if not isList(rule) or #rule ~= 4 then
    error(string.format("%s, rule #%d does not have four fields", where, ruleNo), 0)
  end
  if type(rule[1]) ~= "string" or type(rule[2]) ~= "string" then
    error(string.format("%s, rule #%d: the suffixes are not strings", where, ruleNo), 0)
  end
  if not isList(rule[3]) or not isList(rule[4]) or #rule[4] == 0 then
    error(string.format("%s, rule #%d: conditions are lists of names, and a rule must lead to a state",
                        where, ruleNo), 0)
  end
  return { suffix_in = rule[1], suffix_out = rule[2], cond_in = flagsFor(rule[3], where, ruleNo),
           cond_out = flagsFor(rule[4], where, ruleNo) }
end

local function checkSources(t, where)
  if t.source ~= nil then
    if not isList(t.source) then
      error(where .. ': source is not a list of "<source>:<family>" strings', 0)
    end
    for _, entry in ipairs(t.source) do
      if type(entry) ~= "string" or not entry:match(SOURCE_PATTERN) then
        error(string.format("%s: source entry '%s' is not of the form <source>:<family> "
                            .. "(lower-case letters, digits and _)", where, tostring(entry)), 0)
      end
    end
    if #t.source == 0 and type(t.source_note) ~= "string" then
      error(where .. ": an empty source needs a source_note saying why the books have no such family", 0)
    end
  end
  if t.source_note ~= nil and (type(t.source_note) ~= "string" or t.source_note == "") then
    error(where .. ": source_note is not a string", 0)
  end
end

local transforms, byId = {}, {}
for position, t in ipairs(rulesTable.transforms) do
  local where = "Deinflector: transform #" .. position
  if type(t) ~= "table" then error(where .. " is not a table", 0) end
  if type(t.id) ~= "string" or not t.id:match(ID_PATTERN) then
    error(where .. " has no id (lower-case letters, digits and _)", 0)
  end
  where = "Deinflector: transform '" .. t.id .. "'"
  if byId[t.id] then error(where .. " is declared twice", 0) end
  if type(t.name) ~= "string" or t.name == "" then error(where .. " has no name", 0) end
  if t.description ~= nil and type(t.description) ~= "string" then
    error(where .. ": description is not a string", 0)
  end
  local keys = {}
  for key in pairs(t) do keys[#keys + 1] = tostring(key) end
  table.sort(keys)
  for _, key in ipairs(keys) do
    if not FIELDS[key] then error(string.format("%s: unknown field '%s'", where, key), 0) end
  end
  for _, field in ipairs({ "tense", "polarity", "formality" }) do
    if t[field] ~= nil and t[field] ~= FEATURE_VALUES[field] then
      error(string.format("%s: %s = '%s' is not a value it can take", where, field, tostring(t[field])), 0)
    end
  end
  checkSources(t, where)
  if not isList(t.rules) or #t.rules == 0 then error(where .. " has no rules", 0) end
  local compiled = {}
  for ruleNo, rule in ipairs(t.rules) do compiled[ruleNo] = compileRule(rule, where, ruleNo) end
  local transform = { id = t.id, name = t.name, description = t.description, rules = compiled,
                      tense = t.tense, polarity = t.polarity, formality = t.formality,
                      source = t.source, source_note = t.source_note }
  transforms[#transforms + 1] = transform
  byId[t.id] = transform
end

-- The rules in table order, and a trie of their inflected endings read
-- byte by byte from the last one back: a text meets only the rules at the
-- nodes that its own last bytes reach, so a search never tests the others.
-- An ending is whole UTF-8 text, so the text's last bytes match it only
-- where they are its last characters. A node maps bytes to nodes.
local allRules = {}
local endingTrie = {}
for _, transform in ipairs(transforms) do
  for _, rule in ipairs(transform.rules) do
    allRules[#allRules + 1] = { rule = rule, transform = transform }
    local node = endingTrie
    for at = #rule.suffix_in, 1, -1 do
      local byte = rule.suffix_in:byte(at)
      local child = node[byte]
      if child == nil then
        child = {}
        node[byte] = child
      end
      node = child
    end
    node.positions = node.positions or {}
    node.positions[#node.positions + 1] = #allRules
  end
end

-- Each rule's input conditions by position. A state passes a rule when it is
-- 0 (the text as given) or shares a flag with them; the inner loop below
-- tests that inline, since a call per rule costs more than the test.
local condInAt = {}
for at, entry in ipairs(allRules) do condInAt[at] = entry.rule.cond_in end

-- The positions, in table order, of the rules whose ending the text ends
-- with and whose input conditions the state passes: the first n entries of
-- one scratch array, valid until the next call.
local found = {}
local byteAt = string.byte

local function matchingRules(text, conditions)
  local n, lists = 0, 0
  local node, at = endingTrie, #text
  while node do
    local positions = node.positions
    if positions then
      for i = 1, #positions do
        local position = positions[i]
        if conditions == 0 or (conditions & condInAt[position]) ~= 0 then
          n = n + 1
          found[n] = position
        end
      end
      lists = lists + 1
    end
    if at < 1 then break end
    node, at = node[byteAt(text, at)], at - 1
  end
  for i = n + 1, #found do found[i] = nil end
  if lists > 1 then table.sort(found) end
  return found, n
end

-- Breadth-first from the text; each result keeps the transforms that led to
-- it, nearest first in its trace and ids.
local function search(text)
  if type(text) ~= "string" or text == "" then return {} end
  local results = { { text = text, conditions = 0, trace = {}, ids = {} } }
  local seen = {}
  local position = 1
  while position <= #results and #results < MAX_RESULTS do
    local current = results[position]
    local depth = #current.trace
    if depth < MAX_TRACE_DEPTH then
      local currentText = current.text
      local rules, count = matchingRules(currentText, current.conditions)
      for i = 1, count do
        local entry = allRules[rules[i]]
        local rule = entry.rule
        local produced = currentText:sub(1, #currentText - #rule.suffix_in) .. rule.suffix_out
        if produced ~= "" then
          -- The states each text was reached in: most texts are reached in
          -- one, kept as that number, and a table only once there are two.
          local state, states, fresh = rule.cond_out, seen[produced], false
          if states == nil then
            seen[produced], fresh = state, true
          elseif type(states) == "number" then
            if states ~= state then seen[produced], fresh = { [states] = true, [state] = true }, true end
          elseif not states[state] then
            states[state], fresh = true, true
          end
          if fresh then
            local trace, ids = table.move(current.trace, 1, depth, 1, {}), table.move(current.ids, 1, depth, 1, {})
            trace[depth + 1] = entry.transform.name
            ids[depth + 1] = entry.transform.id
            results[#results + 1] = { text = produced, conditions = rule.cond_out, trace = trace, ids = ids }
          end
        end
      end
    end
    position = position + 1
  end
  return results
end

function Deinflector.deinflect(text) return search(text) end

local function namesOf(conditions)
  local names = {}
  for name, flags in pairs(dictionaryFormFlags) do
    if (flags & conditions) ~= 0 then names[#names + 1] = name end
  end
  table.sort(names)
  return names
end

-- The names of every state a rule leads to, worked out once.
local namesOfState = {}
for _, entry in ipairs(allRules) do
  local state = entry.rule.cond_out
  if namesOfState[state] == nil then namesOfState[state] = namesOf(state) end
end

function Deinflector.conditionNames(conditions)
  if type(conditions) ~= "number" or conditions == 0 then return {} end
  local known = namesOfState[conditions]
  if known == nil then return namesOf(conditions) end
  return table.move(known, 1, #known, 1, {})
end

function Deinflector.features(ids)
  local f = { tense = "present", polarity = "positive", formality = "plain" }
  for _, id in ipairs(ids or {}) do
    local transform = byId[id]
    if transform then
      f.tense = transform.tense or f.tense
      f.polarity = transform.polarity or f.polarity
      f.formality = transform.formality or f.formality
    end
  end
  return f
end

function Deinflector.transformIds()
  local ids = {}
  for _, transform in ipairs(transforms) do ids[#ids + 1] = transform.id end
  table.sort(ids)
  return ids
end

function Deinflector.transformSources()
  local sources = {}
  for _, transform in ipairs(transforms) do
    if transform.source ~= nil or transform.source_note ~= nil then
      sources[transform.id] = { source = transform.source, source_note = transform.source_note }
    end
  end
  return sources
end

function Deinflector.describe(name)
  for _, transform in ipairs(transforms) do
    if transform.name == name then return transform.description end
  end
  return nil
end

return Deinflector

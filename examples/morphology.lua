-- Morphology: a sentence cut into words, its morphemes with their lemmas, a
-- conjugated word analysed, and verbs and an adjective inflected. Run it on
-- the corpus that scripts/local-corpus builds with
--   build/tools/velra-run/velra-run --db local-corpus/corpus.db3 examples/morphology.lua
-- The tokenizer's engine is the setting tokenizer.engine ("auto" takes MeCab
-- when its dictionary lies beside the corpus, as local-corpus puts it), not
-- an argument. docs/lua-api.md describes every function used here.
local sentence = "猫が魚を食べた"

-- Tokens: text, code-point positions (end is a Lua keyword, hence ["end"]),
-- and the JMdict entry when the word is known.
print("tokens of " .. sentence)
for _, token in ipairs(Tokenizer.tokenize(sentence)) do
  print("", token.text, token.start .. "-" .. token["end"], token.known and token.dict_id or "unknown")
end

-- Morphemes from UniDic (the stemmer's guess where UniDic has none).
print("morphemes")
for _, m in ipairs(Morph.analyze(sentence)) do
  print("", m.surface, m.lemma, m.pos, m.conj_form)
end
print("lemma of 食べさせられた", Morph.lemma("食べさせられた"))

-- What a conjugated word is.
for _, word in ipairs({"食べなかった", "行きます"}) do
  local a = Grammar.analyzeWord(word)
  local form = a.conjugation and a.conjugation.form_type or "-"
  print("analysis of " .. word, a.dictionary_form, a.pos, form)
end

-- Inflection. Each form is computed from the plain form: forms do not
-- compose, so the past negative is pastNegative, not negative then past.
local forms = {"politeForm", "negative", "past", "pastNegative", "conjunctive", "potential", "passive", "causative", "presumptiveVolitional"}
for _, verb in ipairs({"食べる", "行く", "する"}) do
  local inflector = Grammar.createAnyInflector(verb)
  local row = {}
  for _, form in ipairs(forms) do row[#row + 1] = inflector[form](inflector):toString() end
  print("forms of " .. verb, table.concat(row, " "))
end
-- The adjective inflector finds its word in JMdict: one the corpus lacks is
-- an error.
local bound, adjective = pcall(function() return Grammar.createAdjectiveInflector():plainForm("高い") end)
if bound then
  print("forms of 高い", adjective:presentNegative():toString(), adjective:pastPlain():toString(), adjective:pastNegative():toString())
else
  print("forms of 高い", "not in the dictionary")
end

-- A word no verb class takes is an error; pcall keeps the script going.
local ok, err = pcall(Grammar.createAnyInflector, "猫")
print("inflecting 猫", ok and "ok" or err)

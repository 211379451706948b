-- Word lookups in the corpus: a request, a search, then each entry's written
-- forms, readings, parts of speech and glosses. Run it on the corpus that
-- scripts/local-corpus builds with
--   build/tools/velra-run/velra-run --db local-corpus/corpus.db3 examples/lookup.lua
-- In the text, "*" stands for any run of characters and "?" for one.
require("SearchRequest")

local lookups = {
  {text = "ねこ", where = "searchInReading"},
  {text = "食*", where = "searchInKanji"},
  {text = "thank you", where = "searchInGlossary"},
}

local function joined(list)
  return list and table.concat(list, ", ") or "-"
end

for _, lookup in ipairs(lookups) do
  local request = createSearchRequest()
  request.stringToSearch = lookup.text
  request[lookup.where] = true
  local ids = JmdictSearch.search(request)
  print(lookup.text, #ids .. " entries")
  for _, id in ipairs(ids) do
    print("", id, joined(JmdictSearch.kanjiByID(id)), joined(JmdictSearch.readingByID(id)))
    print("", "", joined(JmdictSearch.posByID(id)))
    print("", "", joined(JmdictSearch.glossByID(id)))
  end
end

-- WordNet's synonyms of a word (the list links 猫 only from other words).
print("synonyms of 学校", joined(SynonymsSearch.synonyms_by_word("学校")))

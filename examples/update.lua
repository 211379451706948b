-- Builds or refreshes the corpus from the dictionaries' public sources, as a
-- user would: every dictionary the settings enable, then a line of what the
-- corpus holds. Run it with
--   build/tools/velra-run/velra-run examples/update.lua
-- which builds the corpus in the learner's folder (--db FILE puts it
-- elsewhere, --config FILE takes other sources; scripts/local-corpus does
-- that with the sources on this machine). velra-run shows a line per
-- dictionary while it runs and, when the update fails, which dictionary
-- stopped it and why; it then ends with exit status 5.
local steps = {
  {"JLPT", isJLPTdictEmpty},
  {"JMdict", isJmDictEmpty},
  {"Tatoeba", isTatoebaDictEmpty},
  {"Tatoeba audio", isTatoebaAudioEmpty},
  {"KANJIDIC2", isKanjiEmpty},
  {"KanjiVG", isKanjiVGEmpty},
  {"WordNet synonyms", isWordNetSynonymsEmpty},
  {"UniDic", isUniDicEmpty},
}

print("Updating the dictionaries (this downloads and compiles each enabled one)")
local ok = updateDatabases()
print(ok and "Update complete" or "Update failed")

local held = {}
for _, step in ipairs(steps) do
  local name, empty = step[1], step[2]
  print(string.format("  %-18s %s", name, empty() and "absent" or "present"))
  if not empty() then held[#held + 1] = name end
end
print("corpus holds: " .. (#held > 0 and table.concat(held, ", ") or "nothing"))

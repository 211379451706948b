-- DictManager: two ready-made procedures over the dictionary-management
-- globals.

local function printOutcome(result)
  if result == true then
    print("Update complete")
  else
    print("Update failed")
  end
end

function updateDictionaries()
  print("Updating the dictionaries")
  result = updateDatabases()
  printOutcome(result)
end

-- Per dictionary, in the order checked: its name in the messages and the
-- globals that test and fill it, looked up at call time.
local emptyChecks = {
  { name = "JLPT", isEmpty = "isJLPTdictEmpty", update = "updateJLPTdict" },
  { name = "KANJIVG", isEmpty = "isKanjiVGEmpty", update = "updateKanjiVG" },
  { name = "JMDICT", isEmpty = "isJmDictEmpty", update = "updateJmDict" },
  { name = "Tatoeba", isEmpty = "isTatoebaDictEmpty", update = "updateTatoebaDict" },
}

function checkAbsentAndUpdate()
  print("Checking if the dictionaries are empty")
  for _, check in ipairs(emptyChecks) do
    if _ENV[check.isEmpty]() == true then
      print(check.name .. " dictionary is empty, updating")
      _ENV[check.update]()
    else
      print(check.name .. " dictionary is not empty")
    end
  end
  print("Reindexing the databases")
  printOutcome(reindexDatabases())
end

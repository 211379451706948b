-- DictManager: two ready-made procedures over the dictionary-management
-- globals.

function updateDictionaries()
  print("Updating the dictionaries")
  result = updateDatabases()
  if result == true then
    print("Update complete")
  else
    print("Update failed")
  end
end

function checkAbsentAndUpdate()
  local result
  print("Checking if the dictionaries are empty")
  if isJLPTdictEmpty() == true then
    print("JLPT dictionary is empty, updating")
    updateJLPTdict()
  else
    print("JLPT dictionary is not empty")
  end
  if isKanjiVGEmpty() == true then
    print("KANJIVG dictionary is empty, updating")
    updateKanjiVG()
  else
    print("KANJIVG dictionary is not empty")
  end
  if isJmDictEmpty() == true then
    print("JMDICT dictionary is empty, updating")
    updateJmDict()
  else
    print("JMDICT dictionary is not empty")
  end
  if isTatoebaDictEmpty() == true then
    print("Tatoeba dictionary is empty, updating")
    updateTatoebaDict()
  else
    print("Tatoeba dictionary is not empty")
  end
  print("Reindexing the databases")
  result = reindexDatabases()
  if result == true then
    print("Update complete")
  else
    print("Update failed")
  end
end

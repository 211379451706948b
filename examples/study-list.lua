-- A study list: words and their kanji looked up and added to a learner's
-- lists, the lists shown, exported to a file and read back, a word removed.
-- Run it on the corpus that scripts/local-corpus builds with
--   build/tools/velra-run/velra-run --db local-corpus/corpus.db3 examples/study-list.lua
-- The lists live in userdict.db3 in the user folder (see README.md) and are
-- kept per user number; this script works on users 9001 and 9002 of its own
-- and empties them again at the end, so a learner's lists stay as they were.
-- docs/lua-api.md describes every function used here.
local user, copy = 9001, 9002
local words = {"猫", "犬", "食べる", "学校"}

local function first(list)
  return list and list[1] or "-"
end

UserNotes.wordNotesClear(user)
UserNotes.kanjiNotesClear(user)
UserNotes.wordNotesClear(copy)

-- A word is added by its JMdict entry id (the first entry written so), its
-- kanji by their KANJIDIC ids. The user is a number, never a name.
for _, word in ipairs(words) do
  local id = JmdictSearch.IDbyKanji(word)[1]
  if id then
    UserNotes.addWord(id, user)
    for _, kanji in ipairs(KanjiDictSearch.IDsInString(word)) do UserNotes.addKanji(kanji, user) end
    print("added", word, id)
  else
    print("not in the dictionary", word)
  end
end

-- The lists hold ids; the searches give back what they stand for.
local listed = UserNotes.wordNotesList(user)
print("words of user " .. user, #listed)
for _, id in ipairs(listed) do
  print("", id, first(JmdictSearch.kanjiByID(id)), first(JmdictSearch.readingByID(id)), first(JmdictSearch.glossByID(id)))
end
local kanji = UserNotes.kanjiNotesList(user)
print("kanji of user " .. user, #kanji)
for _, id in ipairs(kanji) do
  print("", KanjiDictSearch.LiteralByID(id), first(KanjiDictSearch.MeaningByID(id)))
end

-- Export: one line "id," per word. Importing the file gives another user
-- the same list. print shows no booleans, hence tostring.
local file = (os.getenv("TMPDIR") or "/tmp") .. "/velra-study-list.txt"
print("exported", tostring(UserNotes.exportWordList(user, file)))
local lines = 0
for _ in io.lines(file) do lines = lines + 1 end
print("lines in the file", lines)
print("imported", tostring(UserNotes.importWordList(copy, file)), #UserNotes.wordNotesList(copy) .. " words for user " .. copy)
os.remove(file)

-- Removing a word; asking whether it is still there.
local dog = JmdictSearch.IDbyKanji("犬")[1]
if dog then
  UserNotes.rmWord(dog, user)
  print("犬 still listed", tostring(UserNotes.isWordAdded(dog, user)), #UserNotes.wordNotesList(user) .. " words left")
end

UserNotes.wordNotesClear(user)
UserNotes.kanjiNotesClear(user)
UserNotes.wordNotesClear(copy)
print("lists emptied", #UserNotes.wordNotesList(user) + #UserNotes.kanjiNotesList(user) + #UserNotes.wordNotesList(copy))

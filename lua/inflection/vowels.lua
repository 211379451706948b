-- Vowels: replacing the last vowel of a word through its Hepburn romaji.
require("UtfChars")

Vowels = {}
local romanization = RomanizationTypes()

local vowelBytes = { [string.byte("a")] = true, [string.byte("i")] = true, [string.byte("u")] = true,
                     [string.byte("e")] = true, [string.byte("o")] = true }

function Vowels.replaceLastVowelRomaji(word, replacement)
  for i = #word, 1, -1 do
    if vowelBytes[word:byte(i)] then
      return word:sub(1, i - 1) .. replacement .. word:sub(i + 1)
    end
  end
  return nil
end

function Vowels.replaceLastVowel(word, replacement)
  local romaji = toRomaji(word, romanization.Hepburn)
  local replaced = Vowels.replaceLastVowelRomaji(romaji, replacement)
  if replaced == nil then return nil end
  return fromRomaji(replaced)
end

return Vowels

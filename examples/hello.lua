-- A first script for velra-run: shows what the library's interpreter already
-- offers. Run it with
--   build/tools/velra-run/velra-run examples/hello.lua
local lu = require("LuaUnit")
print("LuaUnit", lu.VERSION)

-- The library carries its own Lua modules; each runs on its first require.
local names = {}
for name in pairs(package.preload) do
  if name ~= "velra_core" then names[#names + 1] = name end
end
table.sort(names)
print("embedded modules", #names)
print(table.concat(names, " "))

-- A table round trip: a word list to one line of text and back, checked
-- with LuaUnit's deep comparison.
local words = {"猫", "犬", "鳥"}
local line = table.concat(words, ",")
local back = {}
for word in line:gmatch("[^,]+") do back[#back + 1] = word end
lu.assertEquals(back, words)
print("round trip", line, "ok")

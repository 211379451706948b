-- Lexicon: the numeral routine and the particle lists under one table.
require("SearchRequest")

Lexicon = {}
Lexicon.__index = Lexicon
Lexicon.numerals = require("LexiconNumerals")
Lexicon.particles = require("LexiconParticles")

return Lexicon

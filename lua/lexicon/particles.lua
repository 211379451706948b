-- LexiconParticles: the particle lists of the tokenizers. The functions hand
-- out the lists themselves, so every caller sees one table.
local particles = {
  tokenizer_split = { "は", "が", "を", "に", "へ", "と", "も", "の", "で", "や", "か" },
  merge_refuses_pos = { "助詞" },
}

function particles.tokenizerSplit()
  return particles.tokenizer_split
end

function particles.mergeRefusesPos()
  return particles.merge_refuses_pos
end

return particles

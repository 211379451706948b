-- Constructions: the catalogue of grammatical constructions (patterns with
-- their surface variants and guards) and a greedy left-to-right matcher.
local okStemmer, Stemmer = pcall(require, "Stemmer")
if not okStemmer or type(Stemmer) ~= "table" then Stemmer = nil end

local Constructions = {}

-- The catalogue, in catalogue order. A guard may ask for a code point just
-- before the match (before, before_kanji), forbid one just after it
-- (not_after), ask the stemmer to confirm the grammar (confirm), or refuse a
-- match that is the tail of a dictionary word (not_lexical).
local catalog = {
  { id = "obligation", name = "～なければならない (obligation)", meaning = "must do; have to do", variants = { "なければならない", "なければなりません", "なければいけない", "なければいけません", "なくてはならない", "なくてはなりません", "なくてはいけない", "なくてはいけません", "ないといけない", "ないといけません", "ねばならない", "なきゃいけない", "なきゃ" } },
  { id = "prohibition", name = "～てはいけない (prohibition)", meaning = "must not do", variants = { "てはいけない", "てはいけません", "ではいけない", "ではいけません", "ちゃいけない", "じゃいけない", "てはだめ", "ちゃだめ" } },
  { id = "permission", name = "～てもいい (permission)", meaning = "may do; it is okay to do", variants = { "てもいい", "てもいいです", "てもよろしい", "でもいい", "でもいいです", "ても構わない", "てもかまわない" } },
  { id = "no-obligation", name = "～なくてもいい (no obligation)", meaning = "do not have to do", variants = { "なくてもいい", "なくてもいいです", "なくても構わない", "なくてもかまわない" } },
  { id = "completive", name = "～てしまう (completion / regret)", meaning = "do completely; end up doing (often with regret)", variants = { "てしまう", "てしまった", "てしまいます", "てしまいました", "てしまって", "でしまう", "でしまった", "でしまいました", "ちゃった", "じゃった", "ちゃいました" } },
  { id = "preparatory", name = "～ておく (preparation)", meaning = "do in advance; leave in a state", variants = { "ておく", "ておいた", "ておきます", "ておきました", "ておいて", "でおく", "でおいた", "でおいて", "ときます", "といて" } },
  { id = "attempt", name = "～てみる (try doing)", meaning = "try doing and see", variants = { "てみる", "てみた", "てみます", "てみました", "てみたい", "てみて", "でみる", "でみた", "でみて" } },
  { id = "resultative", name = "～てある (resulting state)", meaning = "has been done (state remains)", variants = { "てある", "てあります", "てあった", "であります" } },
  { id = "ability", name = "～ことができる (ability)", meaning = "can do; be able to do", variants = { "ことができる", "ことができます", "ことができない", "ことができません", "ことができた", "ことができました" } },
  { id = "experience", name = "～たことがある (experience)", meaning = "have done before", variants = { "たことがある", "たことがあります", "たことがない", "たことがありません", "だことがある", "だことがない" } },
  { id = "habitual", name = "～ことがある (occasional)", meaning = "sometimes does", variants = { "ことがある", "ことがあります" } },
  { id = "change-of-state", name = "～ようになる (change)", meaning = "come to do; reach the point where", variants = { "ようになる", "ようになった", "ようになります", "ようになりました", "ようになって" } },
  { id = "effort", name = "～ようにする (effort)", meaning = "make an effort to; see to it that", variants = { "ようにする", "ようにした", "ようにします", "ようにしている", "ようにしています" } },
  { id = "decision", name = "～ことにする (decision)", meaning = "decide to do", variants = { "ことにする", "ことにした", "ことにします", "ことにしました" } },
  { id = "arrangement", name = "～ことになる (arrangement)", meaning = "it has been arranged/decided that", variants = { "ことになる", "ことになった", "ことになります", "ことになりました", "ことになっている" } },
  { id = "intention", name = "～つもりだ (intention)", meaning = "intend to do", variants = { "つもりだ", "つもりです", "つもりだった", "つもりでした", "つもりはない" } },
  { id = "conjecture", name = "～かもしれない (possibility)", meaning = "might; may possibly", variants = { "かもしれない", "かもしれません", "かもしれなかった", "かも知れない" } },
  { id = "expectation", name = "～はずだ (expectation)", meaning = "is supposed to; should be the case", variants = { "はずだ", "はずです", "はずだった", "はずがない", "はずはない", "はずがありません", "はずはありません" } },
  { id = "denial", name = "～わけではない (partial denial)", meaning = "it is not that ...; it does not mean that", variants = { "わけではない", "わけではありません", "わけじゃない", "わけがない" } },
  { id = "recommendation", name = "～たほうがいい (advice)", meaning = "had better do", variants = { "たほうがいい", "たほうがいいです", "た方がいい", "だほうがいい", "だ方がいい", "ないほうがいい", "ない方がいい" } },
  { id = "sequence", name = "～てから (sequence)", meaning = "after doing", variants = { "てから", "でから" } },
  { id = "not-until-after", name = "～てからでないと (not until after)", meaning = "not until after doing; only once it is done", variants = { "てからでないと", "でからでないと", "てからでなければ", "でからでなければ", "てからじゃないと", "でからじゃないと" } },
  { id = "without-doing", name = "～ずに (without doing)", meaning = "without doing", variants = { "ずに" } },
  { id = "whether", name = "～かどうか (whether)", meaning = "whether or not", variants = { "かどうか" } },
  { id = "invitation", name = "～ませんか (invitation)", meaning = "won't you ...? (invitation)", variants = { "ませんか" } },
  { id = "conjecture-copula", name = "～でしょう / だろう (conjecture)", meaning = "probably; I suppose", variants = { "でしょう", "だろう" } },
  { id = "seems-like", name = "～みたいだ (resemblance)", meaning = "seems like; looks like", variants = { "みたいだ", "みたいです", "みたいな", "みたいに" } },
  { id = "just-did", name = "～たばかり (recency)", meaning = "just did", variants = { "たばかり", "だばかり" } },
  { id = "in-progress-point", name = "～ところだ (point of action)", meaning = "about to do / in the middle of / just did", variants = { "るところだ", "るところです", "ているところ", "たところだ", "たところです" } },
  { id = "hearsay", name = "～そうだ (hearsay)", meaning = "I hear that ...; reportedly", variants = { "そうだ", "そうです" }, guard = { before = "うくぐすつぬぶむるいただ" } },
  { id = "appearance", name = "～そう (looks like)", meaning = "looks like; appears about to", variants = { "そうな", "そうに", "なさそう", "よさそう" } },
  { id = "evidential", name = "～らしい (apparently)", meaning = "apparently; seems (from indirect evidence)", variants = { "らしいです", "らしくない" } },
  { id = "evidential", name = "～らしい (apparently)", meaning = "apparently; seems; typical of", variants = { "らしい" }, guard = { before = "うくぐすつぬぶむるいただん", before_kanji = true, not_lexical = true } },
  { id = "unavoidable", name = "～ざるを得ない (unavoidable)", meaning = "cannot help but do; have no choice but to", variants = { "ざるを得ない", "ざるをえない" } },
  { id = "while-doing", name = "～ながら (simultaneous)", meaning = "while doing (two actions at once)", variants = { "ながら" }, guard = { not_lexical = true } },
  { id = "excess", name = "～すぎる (excess)", meaning = "too much; excessively", variants = { "すぎる", "過ぎる", "すぎた", "すぎます" } },
  { id = "purpose", name = "～ために (purpose/cause)", meaning = "in order to; because of", variants = { "ために", "ための" }, guard = { before = "うくぐすつぬぶむるただいの" } },
  { id = "purpose", name = "～ために (purpose/cause)", meaning = "in order to; because of", variants = { "ため" }, guard = { before = "うくぐすつぬぶむるただいの", not_after = "息ら" } },
  { id = "conditional-tara", name = "～たら (conditional)", meaning = "if/when ... then", variants = { "たらどう", "たら良い", "たらいい" } },
  { id = "conditional-tara", name = "～たら (conditional)", meaning = "if/when ... then", variants = { "たら", "だら" }, guard = { not_after = "し", confirm = "たら" } },
  { id = "before-doing", name = "～前に (before doing)", meaning = "before doing", variants = { "前に", "まえに" }, guard = { before = "うくぐすつぬぶむる" } },
  { id = "progressive", name = "～ている (progressive/resultative)", meaning = "is doing; is in the state of having done", variants = { "ている", "ています", "ていた", "ていました", "ていて", "でいる", "でいます", "でいた", "てる", "でる", "てた", "でた" }, rank = 1, guard = { confirm = "ている" } },
  { id = "obligation-soft", name = "～べき (should)", meaning = "should; ought to", variants = { "べきだ", "べきです", "べきではない", "べきじゃない" } },
  { id = "as-soon-as", name = "～たとたん (as soon as)", meaning = "the moment that; just as", variants = { "たとたん", "た途端" } },
  { id = "during", name = "～うちに (while)", meaning = "while; before the situation changes", variants = { "うちに" }, guard = { before = "いるのただ" } },
  { id = "regardless", name = "～のに (although)", meaning = "although; despite", variants = { "のに" }, guard = { before = "うくぐすつぬぶむるいただんな" } },
  { id = "only", name = "～しかない (nothing but)", meaning = "there is nothing but; have only to", variants = { "しかない", "しかありません" } },
  { id = "tendency", name = "～がち (tendency)", meaning = "tends to; often does (usually undesirable)", variants = { "がちだ", "がちです", "がちな" } },
  { id = "middle-of", name = "～最中に (in the middle of)", meaning = "right in the middle of doing", variants = { "最中に", "さいちゅうに" } },
  { id = "no-choice", name = "～ほかない (no alternative)", meaning = "there is nothing for it but to", variants = { "ほかない", "ほかはない", "より他ない", "ほかありません" } },
  { id = "certainty", name = "～に違いない (certainty)", meaning = "must be; I am sure that", variants = { "に違いない", "にちがいない", "に違いありません" } },
  { id = "inability", name = "～かねる (cannot bring oneself to)", meaning = "is unable to; cannot quite", variants = { "かねる", "かねます", "かねません" } },
  { id = "immediately-after", name = "～次第 (as soon as)", meaning = "as soon as; depending on", variants = { "次第です", "次第だ", "しだいで" } },
  { id = "regardless-of", name = "～にかかわらず (regardless of)", meaning = "regardless of; irrespective of", variants = { "にかかわらず", "に関わらず", "にもかかわらず", "にも関わらず" } },
  { id = "from-standpoint", name = "～にとって (for; from the standpoint of)", meaning = "for someone; from the point of view of", variants = { "にとって", "にとっては", "にとっての" } },
  { id = "concerning", name = "～について・～に関して (concerning)", meaning = "about; concerning", variants = { "について", "に関して", "につきまして", "に関する" } },
  { id = "according-to", name = "～によると (according to)", meaning = "according to (a source)", variants = { "によると", "によれば" } },
  { id = "by-means-of", name = "～によって (by; depending on)", meaning = "by means of; depending on; by (agent)", variants = { "によって", "により", "による" } },
  { id = "on-the-verge", name = "～ところだった (nearly happened)", meaning = "was about to; nearly did", variants = { "るところだった", "るところでした", "ところだった", "ところでした" } },
  { id = "no-sooner", name = "～かと思うと (no sooner than)", meaning = "no sooner ... than; hardly ... when", variants = { "かと思うと", "かと思ったら", "かとおもうと" } },
  { id = "worth-doing", name = "～がい (worth doing)", meaning = "worth doing; rewarding to do", variants = { "がいがある", "甲斐がある", "やりがい", "生きがい" } },
  { id = "inclination", name = "～ぎみ (a touch of)", meaning = "slightly; showing signs of", variants = { "ぎみだ", "気味だ", "ぎみで", "気味で" } },
  { id = "while-contrary", name = "～一方で・～反面 (whereas)", meaning = "on the other hand; whereas", variants = { "一方で", "反面", "半面" } },
  { id = "not-worth", name = "～までもない (not worth doing)", meaning = "there is no need to; it goes without saying", variants = { "までもない", "までもありません" } },
  { id = "cannot-help", name = "～てたまらない・～てならない (unbearably)", meaning = "unbearably; cannot help feeling", variants = { "てたまらない", "でたまらない", "てならない", "でならない", "てしょうがない", "てしかたがない" } },
  { id = "supposed-to", name = "～ことになっている (rule / arrangement)", meaning = "it is a rule that; is supposed to", variants = { "ことになっています", "ことになっており" } },
  { id = "manage-to", name = "～きる・～きれない (do completely)", meaning = "do thoroughly / cannot finish doing", variants = { "きれない", "切れない", "きれる", "り切る" } },
  { id = "reason", name = "～ので (reason)", meaning = "because; so (objective reason)", variants = { "ので" }, guard = { before = "うくぐすつぬぶむるいたなだ", not_after = "すあ" } },
  { id = "conditional-nara", name = "～なら (conditional)", meaning = "if it is the case that; as for", variants = { "なら" }, guard = { before = "うくぐすつぬぶむるいた", before_kanji = true, not_after = "うわびな", not_lexical = true } },
  { id = "volitional-intent", name = "～(よ)うと思う (intention)", meaning = "think I will do; planning to", variants = { "うと思います", "うと思って", "うと思った", "うと思う", "うとおもう" }, guard = { before = "おこそとのぼもろごよ" } },
  { id = "plan", name = "～予定だ (scheduled to)", meaning = "is scheduled to; plan to", variants = { "る予定だ", "る予定です", "る予定でした" } },
  { id = "seems", name = "～ようだ (conjecture)", meaning = "it seems that; appears that", variants = { "ようだ", "ようです", "ようでした" }, guard = { before = "うくぐすつぬぶむるいたのなだ" } },
  { id = "meaning-is", name = "～という意味だ (definition)", meaning = "means ...; the meaning is ...", variants = { "という意味だ", "という意味です", "という意味でした" } },
  { id = "quotative-nominal", name = "～ということ (the fact that)", meaning = "the fact that; (I hear) that", variants = { "ということだ", "ということです", "ということ", "とのこと" }, guard = { not_after = "わば" } },
  { id = "direction-come", name = "～てくる (coming / beginning)", meaning = "do and come back; a change has begun", variants = { "てくる", "てきます", "てきました", "てきて", "てこない", "てこなかった" } },
  { id = "direction-go", name = "～ていく (going / continuing)", meaning = "do and go; a change will go on", variants = { "ていく", "ていきます", "ていきました", "ていって", "でいく", "でいきます" } },
  { id = "request", name = "～てください (request)", meaning = "please do", variants = { "てください", "でください", "てくださいませんか", "て下さい", "で下さい" }, rank = 1 },
  { id = "favor-give", name = "～てくれる・～てくださる (does for me)", meaning = "someone does (a favor) for me/us", variants = { "てくれる", "てくれた", "てくれます", "てくれました", "てくれて", "てくれない", "てくれ", "でくれる", "でくれた", "でくれ", "てくださる", "てくださった", "てくださいます", "てくださいました" }, guard = { not_after = "ば" } },
  { id = "favor-receive", name = "～てもらう・～ていただく (have someone do)", meaning = "have someone do; receive the favor of doing", variants = { "てもらう", "てもらった", "てもらいます", "てもらいました", "てもらって", "てもらえますか", "でもらう", "でもらった", "ていただく", "ていただいた", "ていただきます", "ていただきました", "ていただいて", "ていただけませんか", "ていただけますか" } },
  { id = "favor-do-for", name = "～てあげる・～てやる (do for someone)", meaning = "do (a favor) for someone", variants = { "てあげる", "てあげた", "てあげます", "てあげました", "てあげて", "であげる", "であげた", "てやる", "てやった", "てやります", "てやりました" } },
}

local function codeSet(text)
  local set = {}
  for _, code in utf8.codes(text) do set[code] = true end
  return set
end

local function isKanji(code)
  return (code >= 0x4E00 and code <= 0x9FFF) or (code >= 0x3400 and code <= 0x4DBF) or code == 0x3005
end

-- The variants longest first (bytes), then by byte order; and the same list
-- split by first code point, keeping that order, so a position tries only the
-- variants that start with its code point.
local ordered, byFirst = nil, nil

local function buildOrdered()
  ordered, byFirst = {}, {}
  for _, entry in ipairs(catalog) do
    local guard = entry.guard
    if guard then
      if guard.before then guard.beforeSet = codeSet(guard.before) end
      if guard.not_after then guard.notAfterSet = codeSet(guard.not_after) end
    end
    for _, surface in ipairs(entry.variants) do
      ordered[#ordered + 1] = { surface = surface, cpLen = utf8.len(surface), entry = entry }
    end
  end
  table.sort(ordered, function(a, b)
    if #a.surface ~= #b.surface then return #a.surface > #b.surface end
    return a.surface < b.surface
  end)
  for _, v in ipairs(ordered) do
    local first = utf8.codepoint(v.surface)
    byFirst[first] = byFirst[first] or {}
    table.insert(byFirst[first], v)
  end
end

-- Whether span is a dictionary word, and whether the dictionary could be asked.
local function lexical(span)
  local okKanji, ids = pcall(function() return JmdictSearch.IDbyKanji(span) end)
  if okKanji and type(ids) == "table" and #ids > 0 then return true, true end
  local okReading, byReading = pcall(function() return JmdictSearch.IDbyReading(span) end)
  if not okReading then return false, okKanji end
  if type(byReading) == "table" then
    for i = 1, math.min(#byReading, 4) do
      local id = byReading[i]
      local okK, written = pcall(function() return JmdictSearch.kanjiByID(id) end)
      if okK and type(written) == "table" and #written > 0 then
        local okP, pos = pcall(function() return JmdictSearch.posByID(id) end)
        if okP and type(pos) == "table" then
          for _, text in ipairs(pos) do
            if type(text) == "string" and text:lower():find("noun", 1, true) then return true, true end
          end
        end
      end
    end
  end
  return false, true
end

local function slice(text, starts, from, to)
  return text:sub(starts[from], starts[to + 1] - 1)
end

local function guardPasses(guard, text, starts, codes, first, last)
  if guard.beforeSet then
    local before = codes[first - 1]
    if not before then return false end
    if not guard.beforeSet[before] and not (guard.before_kanji and isKanji(before)) then return false end
  end
  if guard.notAfterSet then
    local after = codes[last + 1]
    if after and guard.notAfterSet[after] then return false end
  end
  if guard.confirm then
    if not Stemmer or type(Stemmer.endsWithGrammar) ~= "function" then return false end
    local context = slice(text, starts, math.max(1, first - 10), last)
    local ok, yes = pcall(Stemmer.endsWithGrammar, context, guard.confirm)
    if not ok or not yes then return false end
  end
  if guard.not_lexical and first > 1 then
    local asked = false
    for back = 1, 6 do
      if first - back < 1 then break end
      local isWord, couldAsk = lexical(slice(text, starts, first - back, last))
      if isWord then return false end
      asked = asked or couldAsk
    end
    if not asked then return false end
  end
  return true
end

function Constructions.find(text)
  local matches = {}
  if type(text) ~= "string" or text == "" then return matches end
  if not ordered then buildOrdered() end
  local starts, codes = {}, {}
  for position, code in utf8.codes(text) do
    starts[#starts + 1] = position
    codes[#codes + 1] = code
  end
  local n = #codes
  starts[n + 1] = #text + 1
  local index = 1
  -- The spans from index, by their length: the catalogue has many surfaces
  -- of one length with the same first character.
  local spans = {}
  while index <= n do
    local matched = nil
    for length in pairs(spans) do spans[length] = nil end
    for _, v in ipairs(byFirst[codes[index]] or {}) do
      local last = index + v.cpLen - 1
      if last <= n then
        local span = spans[v.cpLen]
        if span == nil then
          span = slice(text, starts, index, last)
          spans[v.cpLen] = span
        end
        if span == v.surface and (not v.entry.guard or guardPasses(v.entry.guard, text, starts, codes, index, last)) then
          matched = v
          break
        end
      end
    end
    if matched then
      local e = matched.entry
      matches[#matches + 1] = { surface = matched.surface, id = e.id, name = e.name, meaning = e.meaning,
                                from = index - 1, to = index - 1 + matched.cpLen, rank = e.rank or 0 }
      index = index + matched.cpLen
    else
      index = index + 1
    end
  end
  for i, m in ipairs(matches) do m.order = i end
  table.sort(matches, function(a, b)
    if a.rank ~= b.rank then return a.rank < b.rank end
    if a.from ~= b.from then return a.from < b.from end
    return a.order < b.order
  end)
  for _, m in ipairs(matches) do m.rank = nil; m.order = nil end
  return matches
end

function Constructions.patternIds()
  local ids, seen = {}, {}
  for _, entry in ipairs(catalog) do
    if not seen[entry.id] then seen[entry.id] = true; ids[#ids + 1] = entry.id end
  end
  table.sort(ids)
  return ids
end

return Constructions

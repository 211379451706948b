-- SpeechVoice: whether a Japanese text-to-speech voice is usable, what to tell
-- the learner, and the set-up of a voice, through the global table SpeechHost.
--
-- SpeechHost is looked up at every call, so a host or script that replaces it
-- takes effect at once. The module keeps no state.

local M = {}

-- Language tags of Japanese voices, compared in lower case: the BCP 47
-- primary subtag and the Windows language id in decimal-looking and hex form.
local japaneseTags = { ["ja"] = true, ["411"] = true, ["0x411"] = true }

local messages = {
  ready = 'A Japanese voice is installed. "Hear it" reads words aloud with it.',
  hidden = "Windows has a Japanese voice, but only in its newer voice store, where "
    .. "VelraDesk cannot reach it. Making it visible is one registry change and "
    .. "needs administrator rights.",
  missing = "Windows has no Japanese voice on this PC, so words cannot be read aloud yet. "
    .. "It is a free Windows component: installing it needs administrator rights and "
    .. "an internet connection, and takes a few minutes.",
}

local actionLabels = {
  hidden = "Make it visible",
  missing = "Install the Japanese voice",
}

local pendingMessages = {
  hidden = "Windows is asking for permission. Once the change is made, restart "
    .. "VelraDesk and the voice will appear.",
  missing = "Windows is asking for permission, then it downloads the voice. When it has "
    .. "finished, restart VelraDesk.",
}

local refusedText = "Nothing was changed. Installing a Windows voice needs administrator rights; "
  .. "you can also do it in Settings > Time & language > Language & region."

local unsupportedText = "Voice installation is only available on Windows."

-- Calls SpeechHost[name](...) and returns its first result; nil when there is
-- no such member or it raised an error (which is printed, not passed on).
local function hostCall(name, ...)
  local host = rawget(_G, "SpeechHost")
  if type(host) ~= "table" then
    return nil
  end
  local member = host[name]
  if type(member) ~= "function" then
    return nil
  end
  local ok, result = pcall(member, ...)
  if not ok then
    print("SpeechVoice: SpeechHost." .. name .. " failed: " .. tostring(result))
    return nil
  end
  return result
end

-- A voice list as the host gave it; any answer that is not a table is no voices.
local function voiceList(name)
  local list = hostCall(name)
  if type(list) ~= "table" then
    return {}
  end
  return list
end

-- A field of a voice record; entries that are not tables have none.
local function voiceField(voice, key)
  if type(voice) ~= "table" then
    return nil
  end
  return voice[key]
end

local function isJapaneseTag(language)
  if language == nil then
    language = ""
  end
  local tag = string.lower(tostring(language))
  local primary = string.match(tag, "^[a-z]+") or tag
  return japaneseTags[primary] == true or japaneseTags[tag] == true
end

function M.hasJapanese(list)
  if type(list) ~= "table" then
    return false
  end
  for _, voice in ipairs(list) do
    if isJapaneseTag(voiceField(voice, "language")) then
      return true
    end
  end
  return false
end

function M.statusFrom(sapi, oneCore)
  if M.hasJapanese(sapi) then
    return "ready"
  end
  if M.hasJapanese(oneCore) then
    return "hidden"
  end
  return "missing"
end

function M.message(status)
  return messages[status] or messages.missing
end

function M.actionLabel(status)
  return actionLabels[status]
end

function M.pendingMessage(status)
  return pendingMessages[status] or pendingMessages.missing
end

function M.refusedMessage()
  return refusedText
end

function M.status()
  return M.statusFrom(voiceList("sapiVoices"), voiceList("oneCoreVoices"))
end

function M.describe()
  local sapi = voiceList("sapiVoices")
  local oneCore = voiceList("oneCoreVoices")
  local entries = {}
  for i, voice in ipairs(sapi) do
    entries[i] = tostring(voiceField(voice, "name")) .. " [" .. tostring(voiceField(voice, "language")) .. "]"
  end
  return string.format("SAPI5: %d (%s); OneCore: %d", #sapi, table.concat(entries, ", "), #oneCore)
end

-- The hidden voice needs only the registry change; a missing one an install.
local setupActions = { hidden = "exposeOneCoreVoices" }

function M.ensureOutcome()
  local status = M.status()
  if status == "ready" then
    return "ready"
  end
  local launched = hostCall(setupActions[status] or "installJapaneseVoice")
  if launched == nil then
    return "unsupported"
  end
  if launched == true then
    return "pending_" .. status
  end
  return "refused"
end

local outcomeMessages = {
  ready = messages.ready,
  unsupported = unsupportedText,
  refused = refusedText,
  pending_hidden = pendingMessages.hidden,
}

function M.outcomeMessage(outcome)
  return outcomeMessages[outcome] or pendingMessages.missing
end

function M.ensure()
  return M.outcomeMessage(M.ensureOutcome())
end

function M.openSettings()
  return hostCall("openLanguageSettings") == true
end

return M

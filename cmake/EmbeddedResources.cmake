# The data carried inside the library. Each entry exports <prefix>Data,
# <prefix>End and <prefix>Size from libvelra_core.

# The built-in settings document.
velra_embed_data(velra_core_objects PREFIX settings_BasicSettings FILE "${CMAKE_CURRENT_SOURCE_DIR}/cpp/settings/default_settings.yml" SIZE_BITS 64)

# The 26 Lua modules, in preload order. LuaUnit is Debian's own file
# (package lua-unit), compiled here rather than copied into the tree.
find_file(VELRA_LUAUNIT_SOURCE luaunit.lua PATHS /usr/share/lua/5.4 NO_DEFAULT_PATH REQUIRED)
set(VELRA_LUA_DIR "${CMAKE_CURRENT_SOURCE_DIR}/lua")
velra_embed_data(velra_core_objects PREFIX lua_LuaUnit FILE "${VELRA_LUAUNIT_SOURCE}" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_DictManager FILE "${VELRA_LUA_DIR}/dictionary/manager.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_UtfChars FILE "${VELRA_LUA_DIR}/morphology/utf_chars.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_TextNormalize FILE "${VELRA_LUA_DIR}/morphology/text_normalize.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_SearchRequest FILE "${VELRA_LUA_DIR}/dictionary/requests.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_Inflector FILE "${VELRA_LUA_DIR}/inflection/main.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_IchidanInflector FILE "${VELRA_LUA_DIR}/inflection/ichidan.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_GodanInflector FILE "${VELRA_LUA_DIR}/inflection/godan.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_JapaneseTransforms FILE "${VELRA_LUA_DIR}/deinflection/transforms_ja.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_Deinflector FILE "${VELRA_LUA_DIR}/deinflection/main.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_MayBePosDeinflector FILE "${VELRA_LUA_DIR}/deinflection/maybe_pos.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_IrregularInflector FILE "${VELRA_LUA_DIR}/inflection/irregular.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_Stemmer FILE "${VELRA_LUA_DIR}/inflection/stemmer.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_IAdjectiveInflector FILE "${VELRA_LUA_DIR}/inflection/adjective_i.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_NaAdjectiveInflector FILE "${VELRA_LUA_DIR}/inflection/adjective_na.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_AdjectiveInflector FILE "${VELRA_LUA_DIR}/inflection/adjective.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_CopulaInflector FILE "${VELRA_LUA_DIR}/inflection/copula.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_AdverbInflector FILE "${VELRA_LUA_DIR}/inflection/adverb.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_InflectionForms FILE "${VELRA_LUA_DIR}/inflection/forms.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_Constructions FILE "${VELRA_LUA_DIR}/grammar/constructions.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_SpeechVoice FILE "${VELRA_LUA_DIR}/speech/voice.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_Vowels FILE "${VELRA_LUA_DIR}/inflection/vowels.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_Lexicon FILE "${VELRA_LUA_DIR}/lexicon/main.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_LexiconPOS FILE "${VELRA_LUA_DIR}/lexicon/word_pos.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_LexiconNumerals FILE "${VELRA_LUA_DIR}/lexicon/numerals.lua" SIZE_BITS 32 LUA)
velra_embed_data(velra_core_objects PREFIX lua_LexiconParticles FILE "${VELRA_LUA_DIR}/lexicon/particles.lua" SIZE_BITS 32 LUA)

# The five JLPT word lists (data/jlpt, made by tools/jlpt/make_jlpt_lists.py);
# level k reads velra_DictNk.
foreach(level 1 2 3 4 5)
  velra_embed_data(velra_core_objects PREFIX velra_DictN${level} FILE "${CMAKE_CURRENT_SOURCE_DIR}/data/jlpt/N${level}.txt" SIZE_BITS 64)
endforeach()

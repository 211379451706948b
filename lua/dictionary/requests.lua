-- SearchRequest: the request table that JmdictSearch.search takes. Requiring
-- the module also sets the global createSearchRequest, so that modules which
-- required it once may call it by that name.

-- A fresh table per call, so each caller sets only the fields it needs.
local function createSearchRequest()
  return {
    stringToSearch = "",  -- "*" and "?" are wildcards
    language = "eng",     -- gloss language
    searchInKanji = false,
    searchInKana = false,  -- checked by search, changes nothing
    searchInReading = false,
    searchInGlossary = false,
    searchInExamples = false,
  }
end

_G.createSearchRequest = createSearchRequest

return createSearchRequest

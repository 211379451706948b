// The due-card import: Anki's notes for a search (by default the due ones)
// copied into the local cache as study items, with the time, size and query
// of the import recorded in sync_meta.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "anki/ac_command_context.h"
#include "anki/ac_messages.h"
#include "anki/ac_store.h"
#include "anki/ac_worker.h"

namespace Anki {

struct ImportDueCommand : AcCommand {
  ImportDueCommand(std::string q, int l) : AcCommand(0), query(std::move(q)), limit(l) {}
  std::string query;  // empty: the default search
  int limit;          // 0 or below: every note found
};

// The working record of one import.
struct ImportState {
  AcCommandContext context;
  std::string queryDeck;
  std::unordered_map<std::int64_t, std::string> noteDecks;  // the first mapping of a note wins
};

AcResult executeImportDue(ImportState& state, std::string const& query, int limit, std::atomic<bool> const& cancel);
// None when the note has no usable surface.
std::optional<StudyItem> buildStudyItem(ImportState const& state, NoteInfo const& note);
std::string lookupNoteField(std::map<std::string, std::string> const& fields, std::string const& mappingName,
                            std::vector<std::string> const& candidates);

// The deck a search names ("deck:X", "deck:\"X Y\"", or "\"deck:X\"" up to the next blank).
std::string queryDeckOf(std::string const& query);
// The search sent again when the first finds nothing: "*" before the closing
// quote of a deck:"…" term, otherwise the search unchanged.
std::string wildcardQuery(std::string const& query);
// "is:due", narrowed by anki.game.source_deck and anki.game.source_tag.
std::string defaultImportQuery(std::string const& sourceDeck, std::string const& sourceTag);

}  // namespace Anki

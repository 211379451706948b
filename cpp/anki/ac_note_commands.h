// The note-adding commands: one note or a batch sent to Anki, each checked
// for duplicates locally and in Anki and recorded in exported_notes.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "anki/ac_bridge.h"
#include "anki/ac_command_context.h"
#include "anki/ac_worker.h"

namespace Anki {

// Owns copies of the host's texts; `note` points into them.
struct AddNoteCommand : AcCommand {
  explicit AddNoteCommand(ac_note const& from);
  AddNoteCommand(AddNoteCommand const&) = delete;
  AddNoteCommand& operator=(AddNoteCommand const&) = delete;

  ac_note note{};
  std::string deck, model, surface, reading, meaning, example_ja, example_en, tags;
};

// Record i of `notes` points at entry i of each text sequence.
struct AddBatchCommand : AcCommand {
  AddBatchCommand(ac_note const* from, int count);
  AddBatchCommand(AddBatchCommand const&) = delete;
  AddBatchCommand& operator=(AddBatchCommand const&) = delete;

  std::vector<ac_note> notes;
  std::vector<std::string> decks, models, surfaces, readings, meanings, examples_ja, examples_en, tags;
};

// Every text of the note (NULL counting as empty) is well-formed UTF-8.
bool isWellFormedNote(ac_note const& note);

std::string valueOrDefault(char const* value, std::string const& fallback);
// A new name is inserted even when empty; a known one changes only to a non-empty value.
void setNoteField(std::map<std::string, std::string>& fields, std::string const& name, char const* value);
std::map<std::string, std::string> buildNoteFields(AcCommandContext const& context, ac_note const& note);
std::vector<std::string> buildNoteTags(AcCommandContext const& context, ac_note const& note);

AcResult executeAddNote(AcCommandContext const& context, ac_note const& note, std::atomic<bool> const& cancel);
AcResult executeAddBatch(AcCommandContext const& context, ac_note const* notes, int count,
                         std::atomic<bool> const& cancel);

}  // namespace Anki

// A plain-text picture of every level in the list, for scripts and for checking loads from outside.
#pragma once

#include <string>

#include "editor/core/EditorModel.h"

namespace kubbo {

// For each list item: "Level k", 28 rows of 32 characters (. wall # reserved S, block = for its top
// and | below, a die's letter in lower case, ? for a blank letter), one "die SLOT LETTER NUMB COL
// ROW RANK" line per die, then a blank line. Painted from the codes as they stand; nothing is
// written.
std::string dumpLevels(const EditorModel& model);

}  // namespace kubbo

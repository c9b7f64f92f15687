// A plain-text picture of every level in the list, for scripts and for checking loads from outside.
#pragma once

#include <string>

#include "editor/core/EditorModel.h"

namespace kubbo {

// For each list item: "Level k"; 28 rows of 32 characters (empty '.', wall '#', reserved 'S',
// block '=' on its top cell and '|' on the two below, a die's letter in lower case or '?' for a
// blank one); one "die SLOT LETTER NUMB COL ROW RANK" line per die; a blank line. Painted from the
// codes as they stand: nothing is written into the levels.
std::string dumpLevels(const EditorModel& model);

}  // namespace kubbo

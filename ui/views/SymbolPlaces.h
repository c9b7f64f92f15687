// What the views need to name places with the open image's symbols: the mapper's banks as the
// views read them (live or from the snapshot), and label completion for the go-to fields.
#pragma once

#include <QStringList>

#include "debug/SymbolTable.h"

class QLineEdit;

namespace quarvo {

class CQuarvoDocument;

// The banks the mapper shows, through the document's reader (so also while the machine runs).
BankView bankViewOf(CQuarvoDocument& document);

// The label names that start with `prefix`, also SDCC's "_name" when `prefix` lacks the
// underscore, sorted, for a completer.
QStringList labelCompletions(const SymbolTable& symbols, const QString& prefix);

}  // namespace quarvo

// Quarvo's settings: everything the user expects to persist lives under "Quarvo".
#pragma once

#include <QSettings>

namespace quarvo {

inline QSettings quarvoSettings() {
    return QSettings(QStringLiteral("Quarvo"), QStringLiteral("Quarvo"));
}

}  // namespace quarvo

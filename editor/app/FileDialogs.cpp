// QtFileDialogs: QFileDialog set up from the window's dialog settings.
#include "editor/app/FileDialogs.h"

#include <QFileDialog>

namespace kubbo {

void QtFileDialogs::configure(QFileDialog& dialog, const FileDialogSettings& settings) {
    dialog.setObjectName(QString::fromLatin1(settings.name));
    dialog.setAcceptMode(settings.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(settings.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // "*.lib" is written as the open dialog's extension; a wildcard cannot be appended to a typed
    // name, so only what follows the last dot is used.
    QString extension = QString::fromLatin1(settings.defaultExtension);
    extension = extension.mid(extension.lastIndexOf(QLatin1Char('.')) + 1);
    dialog.setDefaultSuffix(extension);
    // "description|pattern" becomes Qt's "description (pattern)".
    const QStringList parts = QString::fromLatin1(settings.filter).split(QLatin1Char('|'));
    dialog.setNameFilter(parts.size() == 2 ? QStringLiteral("%1 (%2)").arg(parts[0], parts[1])
                                           : parts.value(0));
    dialog.setDirectory(QString::fromLatin1(settings.initialDirectory));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !settings.promptOverwrite);
}

QString QtFileDialogs::choose(QWidget* parent, const FileDialogSettings& settings) {
    QFileDialog dialog(parent);
    configure(dialog, settings);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace kubbo

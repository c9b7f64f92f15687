// FileDialogs: how the window asks for a file name, behind an interface that tests replace.
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace kubbo {

// The settings of one of the window's file dialogs, as the window defines them.
struct FileDialogSettings {
    const char* name;              // SaveDialog1, OpenDialog1, SaveDialog2
    bool save;                     // a save dialog, else an open dialog
    const char* defaultExtension;  // as written for the dialog
    const char* filter;            // "description|pattern"
    const char* initialDirectory;
    bool promptOverwrite;
};

inline constexpr FileDialogSettings kSaveDialog1{"SaveDialog1", true, "lib", "librarys|*.lib", ".", true};
inline constexpr FileDialogSettings kOpenDialog1{"OpenDialog1", false, "*.lib", "librarys|*.lib", ".",
                                             false};
inline constexpr FileDialogSettings kSaveDialog2{"SaveDialog2", true, "sms", "Rom files|*.sms", ".", true};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file, or an empty string when the user cancels.
    virtual QString choose(QWidget* parent, const FileDialogSettings& settings) = 0;
};

// The real dialogs.
class QtFileDialogs final : public FileDialogs {
public:
    QString choose(QWidget* parent, const FileDialogSettings& settings) override;
    // Sets up a dialog; kept apart so its settings can be checked without a modal run.
    static void configure(QFileDialog& dialog, const FileDialogSettings& settings);
};

}  // namespace kubbo

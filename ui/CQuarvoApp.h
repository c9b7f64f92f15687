// The application: the ten document templates (and the breakpoint template), the main frame, the
// one open document, the command line, File Open and the recent-file list.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ui/DocView.h"

namespace quarvo {

class AutoResetEvent;
class CQuarvoDocument;
class CQuarvoMainFrame;
class Machine;

// The one machine of the process, and the tick event its worker waits on.
extern Machine g_machine;
extern AutoResetEvent g_tickEvent;

class CQuarvoApp : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRecentFiles = 4;

    explicit CQuarvoApp(Machine& machine = g_machine);
    ~CQuarvoApp() override;

    // Templates, main frame, command line ([--go] [IMAGE]); false ends the program.
    bool InitInstance(const QStringList& arguments);

    CQuarvoMainFrame* mainFrame() const { return mainFrame_.get(); }
    const std::vector<CMultiDocTemplate>& templates() const { return templates_; }
    const CMultiDocTemplate* templateFor(int resourceId) const;
    CQuarvoDocument* document() const { return document_; }

    // One document at a time: the same path only activates its window; another path closes the
    // open document (worker and timer stopped) before the new one is read.
    CQuarvoDocument* OpenDocumentFile(const QString& path);
    void OnFileOpen();
    void closeDocument();

    // The machine profile the user chose ("Match Master System Hardware"), kept in the settings;
    // a change takes effect at the next open or Reset.
    bool matchHardware() const;
    void setMatchHardware(bool on);

    // Sound output ("Sound", on by default) and its volume in percent, kept in the settings.
    bool soundEnabled() const { return soundEnabled_; }
    void setSoundEnabled(bool on);
    int soundVolume() const { return soundVolume_; }
    void setSoundVolume(int percent);

    // Saved states: File > Save State... / Load State..., and the quick slots 1-4, kept per image
    // in stateFolder (the application's data folder unless a test points it elsewhere).
    void OnStateCommand(int id);
    QString quickSlotPath(int slot) const;
    QString stateFolder;

    QStringList recentFiles() const;
    void addToRecentFiles(const QString& path);

    // The Open dialog; tests replace it. Returns an empty string when cancelled.
    std::function<QString()> openFileDialog;
    // The state file dialogs; `save` picks the Save dialog. Empty when cancelled.
    std::function<QString(bool save)> stateFileDialog;

  private:
    void onLastViewClosed(CQuarvoDocument* document);

    Machine& machine_;
    std::vector<CMultiDocTemplate> templates_;
    std::unique_ptr<CQuarvoMainFrame> mainFrame_;
    CQuarvoDocument* document_ = nullptr;
    bool closing_ = false;
    bool matchHardware_ = false;
    bool soundEnabled_ = true;
    int soundVolume_ = 100;
};

}  // namespace quarvo

// The child frames: a sub-window holding an optional dialog bar, the view and an optional status
// bar whose first pane shows the frame's status text; one subclass per family of windows.
#pragma once

#include <QMdiSubWindow>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QVBoxLayout;

namespace quarvo {

class CHexEdit;
class CQuarvoDocument;
class SymbolTable;
class ViewBase;

class CQuarvoChildFrame : public QMdiSubWindow {
    Q_OBJECT
  public:
    CQuarvoChildFrame();
    ~CQuarvoChildFrame() override;

    // Creates the bars; false when they could not be made (the frame is then not used).
    virtual bool OnCreate();
    // Places the view between the bars and shows the template's title.
    void setView(ViewBase* view, const QString& title);
    ViewBase* GetActiveView() const { return view_; }
    CQuarvoDocument* GetActiveDocument() const;

    void SetStatusText(const QString& text);
    QString statusText() const { return statusText_; }
    // Memory and instruction frames show the top line's address in their go-to box.
    virtual void SetGoToAddress(std::uint32_t) {}
    // The update handlers of the frame's panes and bar controls (the window's UI timer).
    virtual void updateCommandUI();

    QWidget* dialogBar() const { return dialogBar_; }
    QStatusBar* frameStatusBar() const { return statusBar_; }

  protected:
    // A closed frame's view leaves its document at once, before the frame is deleted.
    void closeEvent(QCloseEvent* event) override;
    QWidget* createDialogBar(int id);
    // A status bar whose first pane (1408) shows the status text and stretches.
    QStatusBar* createStatusBar();
    QLabel* addStatusPane(int id, const QString& sizingText);
    // The open image's symbols, for a go-to field that takes label names.
    std::function<const SymbolTable*()> labelSource();

    QWidget* body_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QWidget* dialogBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusPane_ = nullptr;
    ViewBase* view_ = nullptr;
    QString statusText_;
};

class CQuarvoScreenFrame : public CQuarvoChildFrame {
    Q_OBJECT
  public:
    bool OnCreate() override;
    ~CQuarvoScreenFrame() override;
    // Fixes the frame around the view, whose client area is 256 x 192 times the zoom.
    void fitToView();
    // Lets the view go to the whole screen, and takes it back afterwards.
    void detachView();
    void reattachView();
};

class CQuarvoRegisterFrame : public CQuarvoChildFrame {
    Q_OBJECT
  public:
    bool OnCreate() override;
};

class CQuarvoMemoryFrame : public CQuarvoChildFrame {
    Q_OBJECT
  public:
    bool OnCreate() override;
    void SetGoToAddress(std::uint32_t address) override;
    void updateCommandUI() override;

    CHexEdit* goToEdit() const { return goTo_; }
    QComboBox* widthCombo() const { return width_; }
    QCheckBox* asciiCheck() const { return ascii_; }

  private:
    CHexEdit* goTo_ = nullptr;
    QComboBox* width_ = nullptr;
    QCheckBox* ascii_ = nullptr;
    QLabel* pageFrames_[3] = {};
};

class CQuarvoInstructionFrame : public CQuarvoChildFrame {
    Q_OBJECT
  public:
    bool OnCreate() override;
    void SetGoToAddress(std::uint32_t address) override;

    CHexEdit* goToEdit() const { return goTo_; }
    QCheckBox* trackPcCheck() const { return trackPc_; }
    QCheckBox* expandCheck() const { return expand_; }
    QCheckBox* showSourceCheck() const { return showSource_; }

  private:
    CHexEdit* goTo_ = nullptr;
    QCheckBox* trackPc_ = nullptr;
    QCheckBox* expand_ = nullptr;
    QCheckBox* showSource_ = nullptr;
};

class CQuarvoBreakpointFrame : public CQuarvoChildFrame {
    Q_OBJECT
  public:
    bool OnCreate() override;
    void updateCommandUI() override;

  private:
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* removeAll_ = nullptr;
};

}  // namespace quarvo

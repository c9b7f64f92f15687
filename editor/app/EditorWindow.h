// EditorWindow: the program's window, the form with the Edit menu and the Play in Quarvo button.
#pragma once

#include <QMainWindow>

namespace kubbo {

class TForm1;

// The menu bar sits above the form, so the form keeps its own size and layout untouched.
class EditorWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit EditorWindow(QWidget* parent = nullptr);
    TForm1* form() const { return form_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    TForm1* form_;
};

}  // namespace kubbo

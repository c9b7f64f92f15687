// CQuarvoConsoleView: "Debug Console", the text the program writes to its debug console (ports
// 0xFC/0xFD), read-only, following the running machine; the program's clear empties it.
#pragma once

#include <QPlainTextEdit>
#include <cstdint>
#include <string>

#include "ui/DocView.h"

namespace quarvo {

class CQuarvoConsoleView : public QPlainTextEdit, public ViewBase {
    Q_OBJECT
  public:
    // Lines kept in the window; older ones scroll away.
    static constexpr int kMaxLines = 10000;

    explicit CQuarvoConsoleView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void OnInitialUpdate() override;
    // Any update (a stop, a reset) brings in the text not shown yet.
    void OnUpdate(int hint) override;
    // Reads the document's console log from where the view left off.
    void refresh();

    QSize sizeHint() const override;

  private:
    std::uint64_t position_ = 0;
    std::string chunk_;
};

}  // namespace quarvo

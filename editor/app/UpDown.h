// UpDown and NumberEdit: a read-only number field stepped by a pair of arrow buttons.
#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace kubbo {

// A read-only edit that reports clicks, because the user may click it to clear the message line.
class NumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberEdit(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Two stacked arrows that step a position within min ... max without wrapping and show it in
// the edit they are bound to.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(int minimum, int maximum, QWidget* parent = nullptr);

    void setBuddy(QLineEdit* edit);
    int position() const { return position_; }
    void setPosition(int position);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }

signals:
    // After every arrow click, also at a limit where the position stays.
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(int delta);

    int minimum_;
    int maximum_;
    int position_;
    QLineEdit* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace kubbo

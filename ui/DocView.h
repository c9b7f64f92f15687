// Our small document/view layer: the base of every view (its document, its frame, the initial
// update and the hinted updates) and the document template (frame and view factories, title).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quarvo {

class CQuarvoDocument;
class CQuarvoChildFrame;

class ViewBase {
  public:
    virtual ~ViewBase();

    // The widget that is the view (each view class is a QWidget of some kind).
    virtual QWidget* widget() = 0;
    // After the frame is created and before it shows: the platform's default updates the view.
    virtual void OnInitialUpdate();
    // A document update with one of the hints: repaint unless the view keeps state of its own.
    virtual void OnUpdate(int hint);

    CQuarvoDocument* GetDocument() const { return document_; }
    CQuarvoChildFrame* GetParentFrame() const { return frame_; }

  private:
    friend class CQuarvoDocument;
    friend class CQuarvoChildFrame;
    CQuarvoDocument* document_ = nullptr;
    CQuarvoChildFrame* frame_ = nullptr;
};

// One kind of window: which frame and view to create for the document, and the window title.
struct CMultiDocTemplate {
    int resourceId = 0;
    QString title;       // first part of the template string
    QString filterName;  // only the instruction template names a filter
    QString filterExtension = QStringLiteral(".sms");
    std::function<CQuarvoChildFrame*()> createFrame;
    std::function<ViewBase*()> createView;
    std::function<bool(ViewBase*)> isKind;
};

template <class Frame, class View>
CMultiDocTemplate makeTemplate(int resourceId, const QString& title, const QString& filter = {}) {
    CMultiDocTemplate t;
    t.resourceId = resourceId;
    t.title = title;
    t.filterName = filter;
    t.createFrame = [] { return new Frame(); };
    t.createView = [] { return new View(); };
    t.isKind = [](ViewBase* v) { return dynamic_cast<View*>(v) != nullptr; };
    return t;
}

}  // namespace quarvo

// CQuarvoSRAMZXRView: the extension registers of the system RAM, as a form of hex fields.
#pragma once

#include "ui/views/ZxrListView.h"

namespace quarvo {

class CQuarvoSRAMZXRView : public ZxrListView {
    Q_OBJECT
  public:
    CQuarvoSRAMZXRView();
};

}  // namespace quarvo

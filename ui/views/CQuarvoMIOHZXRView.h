// CQuarvoMIOHZXRView: the extension registers of the memory and I/O hub (none of them editable), as
// a form of hex fields.
#pragma once

#include "ui/views/ZxrListView.h"

namespace quarvo {

class CQuarvoMIOHZXRView : public ZxrListView {
    Q_OBJECT
  public:
    CQuarvoMIOHZXRView();
};

}  // namespace quarvo

// CQuarvoVDPZXRView: the extension registers of the video display processor, as a form of hex
// fields.
#pragma once

#include "ui/views/ZxrListView.h"

namespace quarvo {

class CQuarvoVDPZXRView : public ZxrListView {
    Q_OBJECT
  public:
    CQuarvoVDPZXRView();
};

}  // namespace quarvo

// CQuarvoCPUZXRView: the extension registers of the processor, as a form of hex fields.
#pragma once

#include "ui/views/ZxrListView.h"

namespace quarvo {

class CQuarvoCPUZXRView : public ZxrListView {
    Q_OBJECT
  public:
    CQuarvoCPUZXRView();

  protected:
    // A data register written shows what it stored only once its address register is written
    // again, so MADR and PADR writes re-select the view's MAAR and PAAR.
    void afterAcceptedWrite(Machine& machine, std::uint8_t index) override;
};

}  // namespace quarvo

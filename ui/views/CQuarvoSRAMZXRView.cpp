// CQuarvoSRAMZXRView: its registers, and which of them the user may write.
#include "ui/views/CQuarvoSRAMZXRView.h"

#include "machine/SystemRam.h"
#include "machine/ZxrCommon.h"

namespace quarvo {

namespace {
const std::vector<ZxrListView::Field> kFields = {
    {zxr::kAvr, "AVR (0x00):", false},      {zxr::kPocr, "POCR (0x01):", false},
    {zxr::kDsr, "DSR (0x02):", false},      {zxr::kDsur, "DSUR (0x03):", false},
    {zxr::kEair, "EAIR (0x04):", false},    {zxr::kEadr, "EADR (0x05):", false},
    {zxr::kEmvr, "EMVR (0x06):", false},    {zxr::kEcr, "ECR (0x08):", false},
    {zxr::kEdr, "EDR (0x09):", false},      {zxr::kDapsr, "DAPSR (0x0D):", false},
    {zxr::kDapcr, "DAPCR (0x0E):", false},  {zxr::kDapdr, "DAPDR (0x0F):", false},
    {SystemRam::kMar, "MAR (0x10):", true},
};
}  // namespace

CQuarvoSRAMZXRView::CQuarvoSRAMZXRView() : ZxrListView(ZxrDevice::systemRam, 3600, 20, kFields) {}

}  // namespace quarvo

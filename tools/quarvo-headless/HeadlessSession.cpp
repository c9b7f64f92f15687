// Runs a cartridge image without a window: opened, self-tested, reset and armed as the document does.
#include "HeadlessSession.h"

#include <cstdio>

#include "machine/ImageFile.h"
#include "machine/Machine.h"

namespace quarvo {

namespace {

constexpr std::uint16_t kConfiguration = 0x90;  // Master System, Export, compatibility mode
constexpr std::uint8_t kDsur = 0x03, kEair = 0x04, kEadr = 0x05, kEcr = 0x08, kEdr = 0x09,
                       kPc = 0xF4;
constexpr std::uint8_t kTraceEvent = 0x03;
// The debug events the document arms after every reset, in its order.
constexpr std::uint8_t kArmedEvents[] = {1, 3, 11, 12, 13, 14, 15, 22, 23};
constexpr const char* kSelfTestFailed = "FATAL ERROR: Machine Power-On Self-Test Failed.";

}  // namespace

HeadlessSession::HeadlessSession() : machine_(std::make_unique<Machine>()) {}

HeadlessSession::~HeadlessSession() = default;

std::string HeadlessSession::open(const std::string& path) {
    LoadedImage loaded = readImageFile(path);
    if (!loaded.ok()) {
        // An empty file or a header alone opens nothing and shows nothing in the emulator.
        return loaded.message.empty() ? std::string("Nothing to run in ") + path
                                      : std::string(loaded.message);
    }
    image_ = std::move(loaded.bytes);
    return start();
}

std::string HeadlessSession::openFileBytes(const std::vector<std::uint8_t>& file) {
    LoadedImage loaded = imageFromFileBytes(file);
    if (!loaded.ok()) {
        return loaded.message.empty() ? std::string("Nothing to run") : std::string(loaded.message);
    }
    image_ = std::move(loaded.bytes);
    return start();
}

std::string HeadlessSession::start() {
    Machine& m = *machine_;
    m.videoDisplayProcessor().setFrameSurface(&surface_);
    framesRun_ = 0;
    if (!m.powerOnSelfTest(image_.data(), static_cast<std::uint32_t>(image_.size()),
                           kConfiguration)) {
        return kSelfTestFailed;
    }
    // Reset and arm the debug events as the document does, then Go: clear the change flags,
    // disarm the per-instruction event and clear the stop.
    m.reset();
    auto& cpu = m.processor();
    for (std::uint8_t event : kArmedEvents) {
        cpu.writeZxr(kEair, event);
        cpu.writeZxr(kEadr, 0x80);
    }
    cpu.writeZxr(kDsur, 0);
    cpu.writeZxr(kEair, kTraceEvent);
    cpu.writeZxr(kEadr, 0);
    m.setStopFlag(false);
    return {};
}

bool HeadlessSession::run(int count, const std::vector<PadEvent>& events) {
    Machine& m = *machine_;
    for (int i = 0; i < count; ++i) {
        for (const PadEvent& e : events) {
            if (e.frame != framesRun_) continue;
            switch (e.kind) {
                case PadEvent::Kind::press: m.hub().pressPadBits(e.mask); break;
                case PadEvent::Kind::release: m.hub().releasePadBits(e.mask); break;
                case PadEvent::Kind::pause: m.hub().raisePause(); break;
            }
        }
        if (m.isStopped()) return false;
        m.runFrames(1);
        ++framesRun_;
        if (m.isStopped()) return false;
    }
    return true;
}

bool HeadlessSession::stopped() const { return machine_->isStopped(); }

std::string HeadlessSession::stopReason() const {
    auto& cpu = machine_->processor();
    std::uint16_t ecr = 0, edr = 0, pc = 0;
    cpu.readZxr(kEcr, ecr);
    cpu.readZxr(kEdr, edr);
    cpu.readZxr(kPc, pc);
    char text[64];
    std::snprintf(text, sizeof text, "ECR=0x%02X EDR=0x%04X PC=0x%04X", ecr, edr, pc);
    return text;
}

}  // namespace quarvo

// The document's sound through Qt Multimedia.
#include "ui/CQuarvoAudioOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>
#include <algorithm>
#include <array>
#include <cstdio>

#include "machine/SoundGenerator.h"
#include "ui/core/AudioQueue.h"

namespace quarvo {

namespace {
// A frame is 705.6 samples every 16 ms; the sink holds about three frames so the worker's tick
// and the timer below never leave it empty, and playback starts once two frames are queued.
constexpr int kSinkBufferBytes = 2 * 2200;
constexpr std::size_t kStartSamples = 1412;
constexpr int kFeedMilliseconds = 5;
}  // namespace

CQuarvoAudioOutput::CQuarvoAudioOutput(AudioQueue& queue, QObject* parent)
    : QObject(parent), queue_(queue) {
    QAudioFormat format;
    format.setSampleRate(SoundGenerator::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device.isFormatSupported(format)) {
        sink_ = std::make_unique<QAudioSink>(device, format);
        sink_->setBufferSize(kSinkBufferBytes);
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState && sink_->error() == QAudio::UnderrunError) ++underruns_;
        });
    }
    connect(&timer_, &QTimer::timeout, this, &CQuarvoAudioOutput::feed);
    timer_.start(kFeedMilliseconds);
}

CQuarvoAudioOutput::~CQuarvoAudioOutput() {
    if (qEnvironmentVariableIsSet("QUARVO_AUDIO_LOG")) {
        std::fprintf(stderr, "audio: %s, %llu samples written, %llu underruns, %llu dropped\n",
                     sink_ ? "device" : "no device", static_cast<unsigned long long>(written_),
                     static_cast<unsigned long long>(underruns_),
                     static_cast<unsigned long long>(queue_.dropped()));
    }
    if (sink_) sink_->stop();
}

void CQuarvoAudioOutput::setVolume(int percent) {
    if (sink_) sink_->setVolume(std::clamp(percent, 0, 100) / 100.0);
}

void CQuarvoAudioOutput::feed() {
    std::array<std::int16_t, 4096> samples;
    if (!sink_) {
        // Silence: the queue is still drained so it never holds stale sound.
        while (queue_.pop(samples) > 0) {
        }
        return;
    }
    if (!started_) {
        if (queue_.size() < kStartSamples) return;
        device_ = sink_->start();
        started_ = device_ != nullptr;
        if (!started_) {
            sink_.reset();
            return;
        }
    }
    const auto room = static_cast<std::size_t>(sink_->bytesFree() / 2);
    const std::size_t n = queue_.pop(std::span<std::int16_t>(samples.data(),
                                                             std::min(room, samples.size())));
    if (n > 0) {
        device_->write(reinterpret_cast<const char*>(samples.data()),
                       static_cast<qint64>(n * 2));
        written_ += n;
    }
}

}  // namespace quarvo

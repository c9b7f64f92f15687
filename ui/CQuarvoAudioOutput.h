// The document's sound through Qt Multimedia: samples the worker queued are written to a
// QAudioSink on a short timer. No output device means silence, not an error.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>

class QAudioSink;
class QIODevice;

namespace quarvo {

class AudioQueue;

class CQuarvoAudioOutput : public QObject {
    Q_OBJECT
  public:
    explicit CQuarvoAudioOutput(AudioQueue& queue, QObject* parent = nullptr);
    ~CQuarvoAudioOutput() override;

    // Volume 0-100 %.
    void setVolume(int percent);
    // Whether a device is playing (false: silence, the samples are drained and dropped).
    bool playing() const { return device_ != nullptr; }
    // Times the output ran dry while playing, and samples written to it. Without a device the
    // samples are taken at 44.1 kHz by the clock, so a dry queue still counts.
    std::uint64_t underruns() const { return underruns_; }
    std::uint64_t samplesWritten() const { return written_; }

  private:
    void feed();
    void logCounts();

    AudioQueue& queue_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* device_ = nullptr;
    QTimer timer_;
    bool started_ = false;
    QElapsedTimer clock_;  // no device: when the clock's consumption began
    std::uint64_t taken_ = 0;  // no device: samples taken since then
    std::uint64_t underruns_ = 0;
    std::uint64_t written_ = 0;
    std::uint64_t nextLog_ = 0;
};

}  // namespace quarvo

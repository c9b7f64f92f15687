// The periodic tick thread.
#include "ui/platform/TickTimer.h"

namespace quarvo {

std::uint32_t TickTimer::start(AutoResetEvent& event, std::chrono::nanoseconds period) {
    stop();
    if (failNextStart_.exchange(false)) return 0;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    try {
        thread_ = std::thread([this, &event, period] { loop(event, period); });
    } catch (const std::system_error&) {
        return 0;
    }
    std::uint32_t id = nextId_.fetch_add(1);
    if (id == 0) id = nextId_.fetch_add(1);
    return id;
}

void TickTimer::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TickTimer::loop(AutoResetEvent& event, std::chrono::nanoseconds period) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + period;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_until(lock, deadline, [this] { return stopping_; })) {
        event.set();
        deadline += period;
        // After a long stall (a suspended process, a loaded machine) start afresh instead of
        // firing a burst of ticks: lost ticks are never caught up.
        const auto now = Clock::now();
        if (now > deadline + period) deadline = now + period;
    }
}

}  // namespace quarvo

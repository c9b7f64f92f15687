// The frame surface the video display processor draws into: 256 x 192 RGB565 pixels.
#pragma once

#include <cstdint>

namespace quarvo {

// The screen view owns the real surface (a guarded image); the headless runner and the tests keep
// one in plain memory. The line step locks it once per visible line, so each line is drawn with
// the video state of that line; pixel (x, y) is the 16-bit word at y * pitch + 2x.
class FrameSurface {
public:
    // On success gives the address of the first byte and the pitch in bytes; false skips the line.
    virtual bool lock(std::uint8_t*& address, int& pitch) = 0;
    virtual void unlock() = 0;

protected:
    ~FrameSurface() = default;
};

}  // namespace quarvo

// The maskable interrupt input as a device that raises it sees it (the hub implements it).
#pragma once

namespace quarvo {

// The video display processor only needs to drive the line; keeping its hub reference this narrow
// lets it be built and tested without the rest of the machine.
class InterruptLine {
  public:
    virtual void setInterruptLine(int level) = 0;  // 1 = asserted, 0 = released

  protected:
    ~InterruptLine() = default;
};

}  // namespace quarvo

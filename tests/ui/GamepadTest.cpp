// Gamepads, driven through SDL's virtual joystick (no hardware): plugged in while running, the
// d-pad and the left stick as directions, A and B as the buttons, Start as pause, and unplugged.
#include <SDL.h>
#include <signal.h>

#include <QStatusBar>

#include "QuarvoFixture.h"
#include "machine/Machine.h"
#include "ui/Gamepads.h"

namespace quarvo::test {
namespace {

class GamepadTest : public QuarvoFixture {
  protected:
    void SetUp() override {
        QuarvoFixture::SetUp();
        if (!app->gamepads()->available()) GTEST_SKIP() << "SDL's controller support did not start";
        // Counts NMIs (pause presses) at 0xC100, like the console's pause handler would.
        auto image = imageWith({0xF3, 0x31, 0xF0, 0xDF, 0x18, 0xFE});
        const std::uint8_t handler[] = {0xF5, 0x3A, 0x00, 0xC1, 0x3C, 0x32,
                                        0x00, 0xC1, 0xF1, 0xED, 0x45};
        std::copy(std::begin(handler), std::end(handler), image.begin() + 0x66);
        ASSERT_NE(openImage(image), nullptr);
    }
    void TearDown() override {
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        QuarvoFixture::TearDown();
    }
    void plugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Test Pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        ASSERT_TRUE(waitFor([&] { return app->gamepads()->connected() == 1; }));
        joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
        ASSERT_NE(joystick, nullptr);
    }
    std::uint8_t pad() {
        std::uint8_t value = 0;
        document()->machine().hub().readPort(0xDC, value);
        return value;
    }
    bool padBecomes(std::uint8_t value) {
        return waitFor([&] { return pad() == value; }, std::chrono::seconds(2));
    }
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(GamepadTest, ButtonsStickAndStartReachTheJoypadUntilUnplugged) {
    plugIn();
    EXPECT_EQ(frame().statusBar()->currentMessage(), QStringLiteral("Gamepad connected: Test Pad"));
    struct Case {
        int button;  // or -1 for the stick
        int axis;
        int value;
        std::uint8_t port;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, 0xFE},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0, 0xFD},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0, 0xFB},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, 0xF7},
        {SDL_CONTROLLER_BUTTON_A, -1, 0, 0xEF},
        {SDL_CONTROLLER_BUTTON_B, -1, 0, 0xDF},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, 30000, 0xF7},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, -30000, 0xFB},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, -30000, 0xFE},
        {-1, SDL_CONTROLLER_AXIS_LEFTY, 30000, 0xFD},
        {-1, SDL_CONTROLLER_AXIS_LEFTX, 8000, 0xFF},  // inside the dead zone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " axis " << c.axis);
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(joystick, c.button, 1);
        } else {
            SDL_JoystickSetVirtualAxis(joystick, c.axis, static_cast<Sint16>(c.value));
        }
        EXPECT_TRUE(padBecomes(c.port)) << int(pad());
        if (c.button >= 0) {
            SDL_JoystickSetVirtualButton(joystick, c.button, 0);
        } else {
            SDL_JoystickSetVirtualAxis(joystick, c.axis, 0);
        }
        EXPECT_TRUE(padBecomes(0xFF));
    }

    // Start is the pause button: one press, one pause, however long it is held.
    goAndRun(2);
    auto pauses = [&] {
        std::uint8_t value = 0;
        document()->reader().readMemory(&value, 0xC100, 1);
        return value;
    };
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
    EXPECT_TRUE(waitFor([&] { return pauses() == 1; }));
    goAndRun(0);
    const auto frames = document()->core().screen().presentedFrames();
    ASSERT_TRUE(
        waitFor([&] { return document()->core().screen().presentedFrames() > frames + 5; }));
    EXPECT_EQ(pauses(), 1);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 0);
    suspendAndWait();

    // Unplugged while a button is held: the button is let go.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    ASSERT_TRUE(padBecomes(0xEF));
    SDL_JoystickDetachVirtual(device);
    device = -1;
    EXPECT_TRUE(waitFor([&] { return app->gamepads()->connected() == 0; }));
    EXPECT_TRUE(padBecomes(0xFF));
    EXPECT_EQ(frame().statusBar()->currentMessage(), QStringLiteral("Gamepad unplugged: Test Pad"));
}

TEST_F(GamepadTest, SdlLeavesTheTerminationSignalsAlone) {
    // Quarvo must still end on SIGTERM and Ctrl+C: SDL would catch them for a quit event.
    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
    }
}

}  // namespace
}  // namespace quarvo::test

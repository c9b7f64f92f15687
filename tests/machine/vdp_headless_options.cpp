// The headless runner's command line: keys, scripted events, defaults and refusals.
#include <gtest/gtest.h>

#include "HeadlessOptions.h"

namespace quarvo {
namespace {

// Feeds tables of pad key lists and argument vectors to parsePadKeys and parseHeadlessOptions and
// compares what comes back. Both give a value on success and none on a refusal, and a refused
// command line must also leave its reason in the error string passed in. Tables cover defaults and
// refusals by frame and event counts; two longer command lines then check the contents of the
// events and the file paths.
TEST(VdpHeadlessOptions, PadKeyListsMapToJoypadBits) {
    struct Case {
        const char* keys;
        int mask;  // -1: refused
    };
    // Keys are combined bit by bit, so "1,1" stays 0x10 and does not add up to 0x20. A trailing
    // comma leaves an empty key, which refuses the whole list, and names are case-sensitive.
    const Case cases[] = {{"up", 0x01}, {"down,left", 0x06}, {"right,1,2", 0x38}, {"1,1", 0x10},
                          {"", -1},     {"up,", -1},         {"jump", -1},        {"UP", -1}};
    for (const auto& c : cases) {
        const auto mask = parsePadKeys(c.keys);
        EXPECT_EQ(mask ? *mask : -1, c.mask) << c.keys;
    }
}

TEST(VdpHeadlessOptions, CommandLinesGiveOptionsOrAReason) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        int frames;
        std::size_t events;
    };
    // An explicit frame count beats the one --bench brings: 10, not 6000. Events count options,
    // not keys, so "3:up,1" adds one event.
    const Case cases[] = {
        {{"game.sms"}, true, 60, 0},
        {{"game.sms", "--bench"}, true, 6000, 0},
        {{"game.sms", "--bench", "--frames", "10"}, true, 10, 0},
        {{"game.sms", "--press", "3:up,1", "--release", "9:up", "--pause", "4"}, true, 60, 3},
        {{}, false, 0, 0},
        {{"game.sms", "--frames"}, false, 0, 0},
        {{"game.sms", "--vdp-png", "out/demo"}, true, 60, 0},
        {{"game.sms", "--vdp-png"}, false, 0, 0},
        {{"game.sms", "--frames", "-1"}, false, 0, 0},
        {{"game.sms", "--frames", "12x"}, false, 0, 0},
        {{"game.sms", "--press", "up"}, false, 0, 0},
        {{"game.sms", "--press", "x:up"}, false, 0, 0},
        {{"game.sms", "--loud"}, false, 0, 0},
        {{"game.sms", "--load-state"}, false, 0, 0},
        {{"game.sms", "--wav"}, false, 0, 0},
        {{"a.sms", "b.sms"}, false, 0, 0},
        {{"game.sms", "--png", ""}, false, 0, 0},
        {{"", "game.sms"}, false, 0, 0},
        {{"game.sms", ""}, false, 0, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto options = parseHeadlessOptions(c.args, error);
        // Stops the test on a mismatch, because the lines below dereference options. The message
        // guards against the empty argument list, where back() would be undefined.
        ASSERT_EQ(options.has_value(), c.ok) << (c.args.empty() ? "" : c.args.back());
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(options->frames, c.frames);
        EXPECT_EQ(options->events.size(), c.events);
    }
    std::string error;
    const auto options =
        parseHeadlessOptions({"g.sms", "--press", "3:up,1", "--pause", "4"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->events[0].frame, 3);
    EXPECT_EQ(options->events[0].kind, PadEvent::Kind::press);
    EXPECT_EQ(options->events[0].mask, kPadUp | kPadButton1);
    EXPECT_EQ(options->events[1].kind, PadEvent::Kind::pause);

    const auto files = parseHeadlessOptions(
        {"g.sms", "--load-state", "a.qst", "--save-state", "b.qst", "--wav", "c.wav"}, error);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->loadState, "a.qst");
    EXPECT_EQ(files->saveState, "b.qst");
    EXPECT_EQ(files->wav, "c.wav");
}

}  // namespace
}  // namespace quarvo

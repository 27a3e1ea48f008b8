#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/replay/replay_backend.h"
#include "platform/replay/replay_file.h"

namespace {

using platform::ReadingKind;

// A replay file around `body` (the lines after the first, each ending in a line break), with
// the end line that fits it.
std::string Sealed(const std::string& body) {
    // The checksum is taken over the format line and the body together, but not over the end line,
    // so a test can alter the frame count in the end line and leave the checksum matching.
    const std::string text = "perumia-replay 1\n" + body;
    int lines = 0;
    // Each line but the last closes a frame; the last holds what was read after the final frame
    // end. So "5 C0\n16 K+c8 .\n" has two lines and gets "end 1", and a body of one line gets "end
    // 0".
    for (char c : body) lines += c == '\n';
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    char end[64];
    // The checksum is padded to eight hex digits.
    std::snprintf(end, sizeof end, "end %d %08lx\n", lines - 1, crc);
    return text + end;
}

// What the writer made of the calls in `write`, as text.
template <typename Calls>
std::string Written(Calls write) {
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream sets the buffer and size only when the stream is flushed or closed. The inner
    // block finishes and destroys the writer before either is read. The buffer comes from malloc,
    // so it has to go back through free.
    std::FILE* memory = open_memstream(&buffer, &size);
    {
        platform::ReplayWriter writer(memory);
        write(writer);
        EXPECT_TRUE(writer.Finish());
    }
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(ReplayFile, RefusesWhatIsNoIntactReplay) {
    // As a file this has four lines: the format line, "5 C0", "16 K+c8 ." and "end 1" with the
    // checksum. The line numbers in the cases that cut or alter it follow from that.
    const std::string good = Sealed("5 C0\n16 K+c8 .\n");
    std::string flipped = good;
    // The step 16 becomes 76, a valid clock step, so nothing but the checksum can tell that the
    // file was changed.
    flipped[flipped.find("16")] = '7';  // one digit changed: still well formed
    std::string crlf;
    // The end line keeps the checksum of the text with plain line feeds, so accepting this copy
    // requires the carriage returns to be left out of the sum.
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    struct Case {
        const char* what;
        std::string text;
        const char* error;  // empty: accepted
    } cases[] = {
        {"intact", good, ""},
        {"with CR LF line ends", crlf, ""},
        {"no readings before the first frame", Sealed("\n16 K .\n"), ""},
        {"empty", "", "line 1: the file is empty"},
        {"foreign", "GIF89a\x01\x02", "line 1: not a perumia replay"},
        {"another version", "perumia-replay 2\n5\nend 0 00000000\n", "line 1: replay format version '2'"},
        {"header only", "perumia-replay 1\n", "line 1: the file stops without its end line"},
        {"cut short", good.substr(0, good.find("end")), "line 3: the file stops without its end line"},
        {"cut inside the end line", good.substr(0, good.size() - 4), "line 4: the end line is not"},
        {"end line right away", "perumia-replay 1\nend 0 00000000\n", "line 2: the end line comes before"},
        {"a digit changed", flipped, "line 4: the checksum does not match"},
        {"frames miscounted", Sealed("5\n16 K .\n").replace(Sealed("5\n16 K .\n").find("end 1"), 5, "end 2"),
         "line 4: the end line counts 2 frames but the file holds 1"},
        {"text after the end", good + "16 K .\n", "line 5: text after the end line"},
        {"unknown reading", Sealed("5 C0\n16 X .\n"), "line 3: unknown reading 'X'"},
        {"clock past 32 bits", Sealed("4294967296\n"), "line 2: the clock step '4294967296'"},
        {"signed clock", Sealed("-5\n"), "line 2: unknown reading '-5'"},
        {"key code not hex", Sealed("K+g1\n"), "line 2: a key change in 'K+g1'"},
        {"key change cut", Sealed("K+c\n"), "line 2: a key change in 'K+c'"},
        {"key pressed twice", Sealed("K+c8\nK+c8\n"), "line 3: key c8 goes down while down"},
        {"key released while up", Sealed("K-2c\n"), "line 2: key 2c goes up while up"},
        {"axis without value", Sealed("Jx\n"), "line 2: a controller axis in 'Jx'"},
        {"axis past 32 bits", Sealed("Jx99999999999\n"), "line 2: a controller axis"},
        {"button past 15", Sealed("J+g\n"), "line 2: a controller change in 'J+g'"},
        {"button released while up", Sealed("J-3\n"), "line 2: button 3 goes up while up"},
        {"drop without colon", Sealed("Fpath\n"), "line 2: dropped paths in 'Fpath'"},
        {"drop with a bad escape", Sealed("F:a%2\n"), "line 2: a dropped path has a '%'"},
        {"zero byte", Sealed(std::string("5\0 K\n", 5)), "line 2: a zero byte"},
        {"controller flag not 0 or 1", Sealed("C2\n"), "line 2: unknown reading 'C2'"},
        {"pads", Sealed("K P+u+sx-32768y32767\nP-u\n"), ""},
        {"pad reading of nothing", Sealed("P\n"), "line 2: a pad reading that changes nothing"},
        {"pad button unknown", Sealed("P+q\n"), "line 2: a pad change in 'P+q'"},
        {"pad button cut", Sealed("P+\n"), "line 2: a pad change in 'P+'"},
        {"pad pressed twice", Sealed("P+d\nP+d\n"), "line 3: pad d goes down while down"},
        {"pad released while up", Sealed("P-r\n"), "line 2: pad r goes up while up"},
        {"stick past its range", Sealed("Px32768\n"), "line 2: a stick position in 'Px32768'"},
        {"stick without value", Sealed("Py\n"), "line 2: a stick position in 'Py'"},
        {"stick where it is", Sealed("Px0\n"), "line 2: the stick's x is 0 already"},
    };
    for (const Case& c : cases) {
        platform::Replay replay;
        std::string error;
        const bool accepted = platform::ParseReplay(c.text, replay, error);
        if (*c.error == '\0') {
            EXPECT_TRUE(accepted) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(accepted) << c.what;
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for a prefix: the line number and the first words must fit, the rest of the message
            // is free.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
        }
    }
}

// Read as a cut recording may be, a killed game's file plays its whole frames; a damaged one
// is still refused, and an intact one reads as it always does.
TEST(ReplayFile, ReadsACutRecordingToItsLastWholeFrame) {
    const std::string good = Sealed("5 C0\n16 K+c8 .\n16 K .\n");
    // The same body counts one frame more once its end line is gone. In the intact file the last
    // line is the remainder after the last frame, giving 2; in a cut file every whole line counts
    // as a frame, giving 3.
    const std::string body = good.substr(0, good.find("end"));  // four lines, three of them frames
    std::string partFrame = body;
    partFrame.append("16 K+");
    std::string powerCut = body;
    // The zeros follow the last line break, so they belong to an unfinished line and are dropped
    // with it. A zero inside a finished line is damage and is refused even in this mode.
    powerCut.append(4096, '\0');
    std::string flipped = good;
    // The end line is whole here, so the file doesn't count as cut and the checksum still has to
    // match.
    flipped[flipped.find("16")] = '7';
    struct Case {
        const char* what;
        std::string text;
        int frames;         // -1: refused
        const char* error;  // the refusal's start
    } cases[] = {
        {"intact", good, 2, ""},
        {"cut after a frame", body, 3, ""},
        {"cut inside a frame", partFrame, 3, ""},
        {"cut inside the end line", good.substr(0, good.size() - 4), 3, ""},
        {"zero bytes after a power cut", powerCut, 3, ""},
        {"cut after the first line", "perumia-replay 1\n5 C0\n", 1, ""},
        {"header only", "perumia-replay 1\n", -1, "line 1: the file stops without its end line"},
        {"cut inside the first line", "perumia-rep", -1, "line 1: the file is cut short before its first line ends"},
        {"damaged before the cut", "perumia-replay 1\n5 C0\n16 X .\n16 K .\n", -1, "line 3: unknown reading 'X'"},
        {"a zero byte inside", std::string("perumia-replay 1\n5 C0\n16 K\0 .\n16 K .\n", 37), -1, "line 3: a zero byte"},
        {"a checksum that does not match", flipped, -1, "line 5: the checksum does not match"},
    };
    for (const Case& c : cases) {
        platform::Replay replay;
        std::string error;
        // The last argument asks for a cut file to be read as far as it goes.
        const bool accepted = platform::ParseReplay(c.text, replay, error, true);
        if (c.frames >= 0) {
            ASSERT_TRUE(accepted) << c.what << ": " << error;
            EXPECT_EQ(replay.frames, c.frames) << c.what;
            // Every accepted case except the intact file must be marked as cut, so a caller can
            // tell the two apart.
            EXPECT_EQ(replay.cut, c.text != good) << c.what;
        } else {
            EXPECT_FALSE(accepted) << c.what;
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.what << ": " << error;
        }
    }
    // Without asking for it, a cut file is refused as ever.
    platform::Replay replay;
    std::string error;
    EXPECT_FALSE(platform::ParseReplay(body, replay, error));
}

TEST(ReplayFile, WritesChangesAndReadsBackEveryReading) {
    platform::Message drop;
    drop.type = platform::MessageType::DropFiles;
    drop.files = {"my file:1%.bmp", "\xe3\x81\xba.wav", ""};
    platform::ControllerState pad;
    pad.x = -6;
    pad.buttons[0] = 0x80;
    pad.buttons[15] = 1;  // any byte but 0 is down
    uint8_t keys[256] = {};
    // The first keyboard and controller readings are written as changes from everything up and
    // centred, later ones as changes from the reading before.
    const std::string text = Written([&](platform::ReplayWriter& w) {
        w.Clock(4294967290u);
        w.OpenController(true);
        w.EndFrame();
        // Clock readings are written as unsigned 32-bit differences: 4 minus 4294967290 wraps to
        // 10. The same reading again gives 0.
        w.Clock(4);  // across the wrap: 10 ms later
        keys[0xC8] = 0x80;
        keys[0x2C] = 0x81;
        keys[0x18] = 0x7F;  // high bit clear: up
        w.Keyboard(keys);
        w.Controller(pad);
        w.NoMessage();
        w.EndFrame();
        w.Clock(4);
        keys[0xC8] = 0;
        w.Keyboard(keys);
        w.NoController();
        w.Message(drop);
        w.NoMessage();
        w.EndFrame();
        w.NoFocus();
        // Compared with the last controller reading, x goes from -6 to 0, y from 0 to 3 and button
        // 0 comes up, hence "Jx0y3-0". Button 15 is still down and isn't mentioned, even though a
        // reading without a controller came between.
        pad.x = 0;
        pad.y = 3;
        pad.buttons[0] = 0;
        w.Controller(pad);
        platform::Message destroy, quit, other;
        destroy.type = platform::MessageType::Destroy;
        quit.type = platform::MessageType::Quit;
        w.Message(destroy);
        w.Message(other);
        w.Message(quit);
    });
    // Cutting at the last "end" leaves the checksum out of the comparison. In the dropped paths,
    // the space, colon, percent sign and bytes beyond ASCII are escaped, because a space parts
    // readings and a colon parts paths; the empty third path shows only as the closing colon.
    EXPECT_EQ(text.substr(0, text.rfind("end")),
              "perumia-replay 1\n"
              "4294967290 C1\n"
              "10 K+2c+c8 Jx-6+0+f .\n"
              "0 K-c8 j F:my%20file%3a1%25.bmp:%e3%81%ba.wav: .\n"
              "U Jx0y3-0 D M Q\n");
    platform::Replay replay;
    std::string error;
    ASSERT_TRUE(platform::ParseReplay(text, replay, error)) << error;
    EXPECT_EQ(replay.frames, 3);
    // The lines hold 2, 4, 5 and 5 readings; each "." counts as one, being a look for messages
    // that found none.
    ASSERT_EQ(replay.readings.size(), 16u);
    EXPECT_EQ(replay.readings[0].value, 4294967290u);
    // The parser turns steps back into clock values: 4294967290 plus 10 wraps to 4.
    EXPECT_EQ(replay.readings[2].value, 4u);
    EXPECT_EQ(replay.readings[2].line, 3u);
    ASSERT_EQ(replay.files.size(), 3u);
    EXPECT_EQ(replay.files[0], "my file:1%.bmp");
    EXPECT_EQ(replay.files[1], "\xe3\x81\xba.wav");
    EXPECT_EQ(replay.controllers.back().y, 3);
    // The button was recorded with the value 1; the file keeps only down or up, and down reads
    // back as 0x80.
    EXPECT_EQ(replay.controllers.back().buttons[15], 0x80);

    // Written out again, the file is the same to the byte.
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    ASSERT_TRUE(platform::WriteReplay(replay, memory));
    EXPECT_EQ(std::string(buffer, size), text);
    std::free(buffer);
}

// A headless back end behind the replay, with the game's reads made by hand.
struct ReplayFixture : ::testing::Test {
    // Loaded by each test before it builds a replaying back end on it. The headless clock starts
    // at 50000, far from the recorded times, so a value from the wrong clock shows at once.
    platform::Replay replay;
    platform::HeadlessBackend inner{50000};

    // May be called again within one test, and the new body must then replace the old one. A
    // failed assertion here returns from Load only; the calling test goes on.
    void Load(const std::string& body) {
        std::string error;
        ASSERT_TRUE(platform::ParseReplay(Sealed(body), replay, error)) << error;
    }
};

TEST_F(ReplayFixture, ServesTheReadingsInTheirOrderWhateverTheViewerPresses) {
    // The steps add up to clock readings of 100, 116 and 121.
    Load("100 C1\n16 K+01 Jy-4 F:a .\n5 U j Q\n");
    platform::ReplayingBackend backend(inner, replay);
    inner.SetKey(0xCB, true);
    inner.SetController(true);
    EXPECT_EQ(backend.TimeGetTime(), 100u);
    EXPECT_TRUE(backend.OpenController());
    EXPECT_EQ(backend.TimeGetTime(), 116u);
    uint8_t keys[256] = {};
    ASSERT_TRUE(backend.ReadKeyboard(keys));
    EXPECT_EQ(keys[0x01], 0x80);
    EXPECT_EQ(keys[0xCB], 0);  // the viewer's Left is not the recorded player's
    platform::PadState pads;
    backend.ReadPads(pads);
    ASSERT_TRUE(pads.controllerRead);
    EXPECT_EQ(pads.controller.y, -4);
    platform::Message message;
    // The next message must still be the recorded drop; a quit queued here would put the game out
    // of step with the file.
    backend.PostQuitMessage();  // the game's own quit is in the file already
    ASSERT_TRUE(backend.PeekMessage(message));
    EXPECT_EQ(message.type, platform::MessageType::DropFiles);
    EXPECT_EQ(message.files, std::vector<std::string>{"a"});
    EXPECT_FALSE(backend.PeekMessage(message));
    EXPECT_EQ(backend.TimeGetTime(), 121u);
    // Cleared by hand although the recording still has this key down: a read without focus that
    // wrote to the array would set it again.
    keys[0x01] = 0;
    EXPECT_FALSE(backend.ReadKeyboard(keys));  // no focus: the state stays
    EXPECT_EQ(keys[0x01], 0);
    backend.ReadPads(pads);
    EXPECT_FALSE(pads.controllerRead);
    ASSERT_TRUE(backend.PeekMessage(message));
    EXPECT_EQ(message.type, platform::MessageType::Quit);
    EXPECT_EQ(backend.stop(), platform::ReplayingBackend::Stop::None);
    EXPECT_EQ(backend.unread(), 0u);
}

TEST_F(ReplayFixture, KeepsTheRecordedPaceBehindIt) {
    // The recorded clock reads 100, 130 and 1130. The first reading ties 100 to the viewer's
    // 50000, and each wait is reckoned from that pair and not from the moment Sleep is called, so
    // delays don't add up.
    Load("100\n30 1000\n");
    platform::ReplayingBackend backend(inner, replay);
    EXPECT_EQ(backend.TimeGetTime(), 100u);
    inner.AdvanceTime(3);  // the frame's work took 3 ms here
    // The viewer stands at 50003, so only 13 of the 16 ms are waited.
    backend.Sleep(16);     // waits until 16 ms after the first reading
    EXPECT_EQ(inner.TimeGetTime(), 50016u);
    EXPECT_EQ(backend.TimeGetTime(), 130u);
    backend.Sleep(2);  // 30 + 2 after the first reading
    EXPECT_EQ(inner.TimeGetTime(), 50032u);
    EXPECT_EQ(backend.TimeGetTime(), 1130u);
    // The viewer is now at 55032, while the recorded pace asks for 50000 + 1030 + 16 = 51046. That
    // moment has passed, so Sleep returns without moving the clock.
    inner.AdvanceTime(5000);  // far behind: no wait at all
    backend.Sleep(16);
    EXPECT_EQ(inner.TimeGetTime(), 55032u);
}

// A game recorded shortly before the recording machine's clock wrapped, or watched shortly
// before the viewer's does, keeps its pace: no wait of 49 days, none skipped.
TEST_F(ReplayFixture, KeepsThePaceAcrossTheWrapOfEitherClock) {
    // In turn the recorded clock wraps, the viewer's does, and both do at different steps. In the
    // last case the recorded clock goes from 4294967295 to 15 and the viewer's from 4294967284 to
    // 4. The sums in the checks below wrap the same way, being unsigned 32-bit.
    const struct {
        uint32_t recorded, viewer;
    } cases[] = {{4294967290u, 50000}, {100, 4294967290u}, {4294967295u, 4294967284u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recorded) + " watched at " + std::to_string(c.viewer));
        platform::HeadlessBackend viewer(c.viewer);
        Load(std::to_string(c.recorded) + "\n16 16\n");
        platform::ReplayingBackend backend(viewer, replay);
        EXPECT_EQ(backend.TimeGetTime(), c.recorded);
        backend.Sleep(16);
        EXPECT_EQ(viewer.TimeGetTime(), c.viewer + 16u);
        EXPECT_EQ(backend.TimeGetTime(), c.recorded + 16u);
        backend.Sleep(16);
        EXPECT_EQ(viewer.TimeGetTime(), c.viewer + 32u);
        EXPECT_EQ(backend.TimeGetTime(), c.recorded + 32u);
    }
}

TEST_F(ReplayFixture, EscapeOrClosingTheWindowLeaves) {
    for (bool closeWindow : {false, true}) {
        // A new viewer for each round, so the key or message of one way of leaving can't reach the
        // other.
        platform::HeadlessBackend viewer(0);
        Load("100\nK .\nK .\n");
        platform::ReplayingBackend backend(viewer, replay);
        uint8_t keys[256] = {};
        platform::Message message;
        backend.TimeGetTime();
        ASSERT_TRUE(backend.ReadKeyboard(keys));
        EXPECT_FALSE(backend.PeekMessage(message));
        if (closeWindow) {
            platform::Message destroy;
            destroy.type = platform::MessageType::Destroy;
            viewer.PostMessage(destroy);
        } else {
            viewer.SetKey(0x01, true);
        }
        // The recorded reading is still served after the viewer leaves; the quit comes with the
        // next look for messages, where the file itself holds none.
        ASSERT_TRUE(backend.ReadKeyboard(keys));
        ASSERT_TRUE(backend.PeekMessage(message));
        EXPECT_EQ(message.type, platform::MessageType::Quit);
        EXPECT_EQ(backend.stop(), platform::ReplayingBackend::Stop::Left);
    }
}

TEST_F(ReplayFixture, AReplayThatRunsOutOrDoesNotFitEndsTheRun) {
    Load("100\nK .\n");
    {
        platform::ReplayingBackend backend(inner, replay);
        uint8_t keys[256] = {};
        platform::Message message;
        backend.TimeGetTime();
        backend.ReadKeyboard(keys);
        backend.PeekMessage(message);
        EXPECT_EQ(backend.TimeGetTime(), 100u);  // nothing more: the clock stands
        EXPECT_EQ(backend.stop(), platform::ReplayingBackend::Stop::RanOut);
        EXPECT_FALSE(backend.ReadKeyboard(keys));
        ASSERT_TRUE(backend.PeekMessage(message));
        EXPECT_EQ(message.type, platform::MessageType::Quit);
        EXPECT_NE(backend.stopReason().find("line 4"), std::string::npos) << backend.stopReason();
    }
    {
        // A second back end on the same replay starts again at the first reading, since the place
        // reached belongs to the back end and not to the replay.
        platform::ReplayingBackend backend(inner, replay);
        uint8_t keys[256] = {};
        EXPECT_FALSE(backend.ReadKeyboard(keys));  // the file has the clock first
        EXPECT_EQ(backend.stop(), platform::ReplayingBackend::Stop::Mismatch);
        EXPECT_EQ(backend.stopReason(),
                  "the replay does not fit this game at line 2: the game reads the keyboard where the replay "
                  "holds a clock reading");
        // No clock reading was served before the mismatch, so the clock stands at 0 and not at the
        // file's 100.
        EXPECT_EQ(backend.TimeGetTime(), 0u);
        platform::Message message;
        ASSERT_TRUE(backend.PeekMessage(message));
        EXPECT_EQ(message.type, platform::MessageType::Quit);
    }
}

TEST(RecordingBackend, PassesOnAndKeepsExactlyWhatTheGameGets) {
    platform::HeadlessBackend inner(7);
    char* buffer = nullptr;
    size_t size = 0;
    platform::ReplayWriter writer(open_memstream(&buffer, &size));
    platform::RecordingBackend backend(inner, writer);
    inner.SetController(true);
    // From here each read both answers the caller and adds one entry to the recording; the calls
    // below match "7 C1 K+10 U j Q ." entry by entry. No frame is ended, so all of it stays on one
    // line.
    EXPECT_EQ(backend.TimeGetTime(), 7u);
    EXPECT_TRUE(backend.OpenController());
    uint8_t state[256] = {};
    state[0x10] = 0x81;
    state[0x11] = 0x7F;
    inner.SetKeys(state);
    uint8_t keys[256] = {};
    ASSERT_TRUE(backend.ReadKeyboard(keys));
    // The game must see the cleaned value, 0x80 for 0x81 and 0 for 0x7F. If it got the raw bytes,
    // it could act on something the replay can't give back.
    EXPECT_EQ(keys[0x10], 0x80);  // as the replay will give it
    EXPECT_EQ(keys[0x11], 0);
    inner.SetFocus(false);
    EXPECT_FALSE(backend.ReadKeyboard(keys));
    EXPECT_EQ(keys[0x10], 0x80);
    inner.UnplugController();
    platform::PadState pads;
    backend.ReadPads(pads);
    EXPECT_FALSE(pads.controllerRead);
    // Unlike in a replay, the quit goes through to the back end behind, and is recorded when the
    // game picks it up.
    backend.PostQuitMessage();
    platform::Message message;
    ASSERT_TRUE(backend.PeekMessage(message));
    EXPECT_FALSE(backend.PeekMessage(message));
    // Finish has to come before the buffer is read, as the memory stream's pointer and size aren't
    // up to date until then.
    ASSERT_TRUE(writer.Finish());
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text.substr(0, text.rfind("end")), "perumia-replay 1\n7 C1 K+10 U j Q .\n");
}

// The pads are written only as they change, and served again as they were.
TEST(RecordingBackend, ThePadsAsTheyChangeAndBackAgain) {
    platform::HeadlessBackend inner(7);
    char* buffer = nullptr;
    size_t size = 0;
    platform::ReplayWriter writer(open_memstream(&buffer, &size));
    platform::PadState held;
    held.up = true;
    held.south = true;
    held.stickX = -32768;
    // Each frame as the game reads it: the clock, then the pads.
    auto frame = [&](platform::Backend& backend, platform::PadState& pads) {
        backend.TimeGetTime();
        backend.ReadPads(pads);
    };
    {
        platform::RecordingBackend backend(inner, writer);
        EXPECT_FALSE(backend.OpenController());  // no controller: none is read or written
        inner.SetPads(held);
        platform::PadState pads;
        frame(backend, pads);
        EXPECT_TRUE(pads.up && pads.south);
        EXPECT_EQ(pads.stickX, -32768);
        EXPECT_FALSE(pads.controllerRead);
        writer.EndFrame();
        // The frame's line holds only the clock step, "0". A pad entry that changes nothing would
        // be refused by the parser.
        frame(backend, pads);  // nothing changed: nothing written
        writer.EndFrame();
        held.up = false;
        held.left = true;
        held.stickX = 0;
        held.stickY = 12000;
        inner.SetPads(held);
        // Only differences are written: up is released, left pressed and both stick axes moved.
        // South is still held and goes unmentioned.
        frame(backend, pads);
    }
    ASSERT_TRUE(writer.Finish());
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text.substr(0, text.rfind("end")), "perumia-replay 1\nC0 7 P+u+sx-32768\n0\n0 P-u+lx0y12000\n");

    platform::Replay replay;
    std::string error;
    ASSERT_TRUE(platform::ParseReplay(text, replay, error)) << error;
    platform::HeadlessBackend viewer(50000);
    platform::ReplayingBackend backend(viewer, replay);
    EXPECT_FALSE(backend.OpenController());
    platform::PadState pads;
    frame(backend, pads);
    EXPECT_TRUE(pads.up && pads.south && !pads.left);
    EXPECT_EQ(pads.stickX, -32768);
    // This frame has no pad entry in the file; that means no change, not pads at rest.
    frame(backend, pads);  // held as they were
    EXPECT_TRUE(pads.up && pads.south);
    frame(backend, pads);
    EXPECT_TRUE(!pads.up && pads.south && pads.left);
    EXPECT_EQ(pads.stickX, 0);
    EXPECT_EQ(pads.stickY, 12000);
    EXPECT_FALSE(pads.controllerRead);
    EXPECT_EQ(backend.stop(), platform::ReplayingBackend::Stop::None);
    EXPECT_EQ(backend.unread(), 0u);
}

TEST(RecordingBackend, AFailedWriteStopsTheRecordingOnly) {
    // Every write to this device fails as if the disk were full.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    // Without a buffer the failure shows at the first write; otherwise it would stay hidden until
    // a flush. setvbuf has to be called before anything is written, so it comes ahead of the
    // writer.
    std::setvbuf(full, nullptr, _IONBF, 0);
    platform::HeadlessBackend inner(7);
    platform::ReplayWriter writer(full);
    platform::RecordingBackend backend(inner, writer);
    // The game still gets its clock reading; the failure is kept in the writer, where ok and
    // Finish report it.
    EXPECT_EQ(backend.TimeGetTime(), 7u);
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.Finish());
}

}  // namespace

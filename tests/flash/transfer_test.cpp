/*
 * Drives Flash_transfer one step at a time against a simulated controller and checks the frames
 * sent, the image, the progress window, the boxes and the reported outcomes. The fixture's tick
 * answers the newest request from the controller's memory, hands the reply to the matching handler
 * and then steps the transfer, so time-outs are counted in steps and not by a clock. The answers
 * hook decides which requests get a reply. A test that runs several cases through tick clears
 * link.sent and answered together, as tick compares the two. The last tests call the text
 * functions directly on outcomes filled by hand.
 */
#include "flash/Flash_transfer.h"
#include "flash/T_kom_data.h"
#include "signals/Decimal_separator.h"
#include "support/recording_message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Shown = test::Recording_message_box::Shown;

const std::string reading_text = "Čtení z MCU";
// Used for more than the progress text of a write: the call that hides the window carries it after
// reads and verifies too, and the abort box shows it whichever operation gave up.
const std::string writing_text = "Writing to the device";
const Shown abort_box{Message_kind::error, writing_text};
const Shown data_error_box{Message_kind::plain, "CHYBA DAT"};
// Each answer's command is its request's plus one. A verify has no command of its own: it sends
// read requests and compares what comes back.
constexpr std::uint8_t read_request = 5;
constexpr std::uint8_t read_answer = 6;
constexpr std::uint8_t write_request = 7;
constexpr std::uint8_t write_answer = 8;

// Lowest byte first, whatever the byte order of the machine running the test: 0x0002ABCD goes out
// as CD AB 02 00.
void put_le32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The bounds-checked at() makes a frame too short for its record throw and fail the test. Each
// byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more does not end
// up in a sign bit.
std::uint32_t le32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8 |
           std::uint32_t{bytes.at(at + 2)} << 16 | std::uint32_t{bytes.at(at + 3)} << 24;
}

// Builds the 12-byte header, length, address and status, followed by the data. The length is
// written as given and not taken from the data, so a test can build a record that claims 256 bytes
// and carries 200.
Bytes record(std::uint32_t len, std::uint32_t address, std::uint32_t status, const Bytes& data = {}) {
    Bytes out;
    put_le32(out, len);
    put_le32(out, address);
    put_le32(out, status);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A frame as it was sent, with the whole record in data: the length at byte 0, the address at 4,
// the status at 8 and, for a write, the block's bytes from 12 on.
struct Sent {
    std::uint8_t command;
    Bytes data;
    std::uint32_t len() const { return le32(data, 0); }
    std::uint32_t address() const { return le32(data, 4); }
};

// The link as the transfer sees it: frames sent are kept, and the current frame is whatever the test puts
// there before calling a reply handler.
class Scripted_link final : public Transfer_link {
public:
    // The payload is copied, so the checks made after the transfer has gone on do not depend on
    // the sender's buffer.
    void send_frame(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) override {
        sent.push_back({command, Bytes(data, data + length)});
    }
    // Zero except while a reply is being delivered, because the test empties the frame afterwards.
    std::uint32_t data_length() const override { return static_cast<std::uint32_t>(frame.size()); }
    void read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const override {
        // This check has to come before the subtraction below, which is unsigned and would wrap to
        // a huge count for an offset past the end.
        if (offset >= frame.size())
            return;
        // A short frame gives what it has and leaves the rest of the buffer as the caller set it:
        // asked for 268 bytes of a 212-byte frame from offset 0, it copies 212.
        const std::size_t copied = std::min<std::size_t>(count, frame.size() - offset);
        std::copy_n(frame.begin() + offset, copied, buffer);
    }
    std::uint32_t port_opens() const override { return opens; }
    bool port_lost() const override { return lost; }

    std::vector<Sent> sent;
    Bytes frame;
    // The link's count of port opens; a test raises it as the link reopening the port.
    std::uint32_t opens = 1;
    // Reported through port_lost(). If it is true when the last time-out aborts the transfer, the
    // end box blames the port and not the controller.
    bool lost = false;
};

// Keeps each call in order for the checks and plays the user's part: a test sets cancel or
// on_hide, and the transfer runs into it by itself.
class Recording_progress final : public Progress {
public:
    // Runs when the window is hidden, as the window system's events would while it repaints.
    std::function<void()> on_hide;

    // The defaulted comparison lets whole lists of calls be checked with one EXPECT_EQ.
    struct Show {
        std::string text;
        std::uint32_t total;
        bool visible;
        bool operator==(const Show&) const = default;
    };

    void show(std::string_view text, std::uint32_t total, bool visible) override {
        shows.push_back({std::string(text), total, visible});
        visible_ = visible;
        // The hook is taken out before it is called, so a second hide, or one made from inside the
        // hook, does not run it again. The call is already recorded and visible_ already false by
        // then, which is the state a click during the repaint would meet.
        if (!visible && on_hide)
            std::exchange(on_hide, nullptr)();
    }
    void update(std::uint32_t remaining) override { updates.push_back(remaining); }
    void set_text(std::string_view text) override { texts.emplace_back(text); }
    // Asking clears the request, so one click on cancel is seen once. With several windows it
    // therefore ends the current one and leaves the next to run.
    bool cancel_requested() override { return std::exchange(cancel, false); }

    bool visible() const { return visible_; }

    std::vector<Show> shows;
    std::vector<std::uint32_t> updates;
    std::vector<std::string> texts;
    bool cancel = false;

private:
    bool visible_ = false;
};

// The text pane and the observer of transfer ends.
class Recording_report final : public Program_notes, public Transfer_observer {
public:
    void note(std::string_view text) override { lines.emplace_back(text); }
    // These lines are dropped: the tests here look at the pane's lines and at the outcomes
    // themselves.
    void record(std::string_view) override {}
    void transfer_ended(const Transfer_outcome& outcome) override { outcomes.push_back(outcome); }

    std::vector<std::string> lines;
    std::vector<Transfer_outcome> outcomes;
};

// A controller with its own memory that answers the last request on the tick after it went out, unless
// told to stay quiet about a request (numbered from 1 in the order they were sent).
class Transfer : public ::testing::Test {
protected:
    // The controller's memory starts as 0xFF throughout, so a byte that was not written shows. One
    // report object serves as both text pane and observer; set report to an empty value between
    // cases, and the pointers given here stay good.
    Transfer() : controller(T_flash::image_size, 0xFF) {
        transfer.set_text_pane(&report);
        transfer.set_observer(&report);
    }

    // One service tick: a reply that arrived is handled first, then the step.
    void tick() {
        // Counts on over all cases of a test. A loop limited by ticks is therefore limited for the
        // whole test and not for each case.
        ++ticks;
        if (link.sent.size() > answered) {
            // Set before the reply is delivered, because the handler can send the next block at
            // once. That request must count as new and wait for the next tick; set afterwards, it
            // would be marked as answered and would time out.
            answered = link.sent.size();
            if (answers(answered))
                deliver(answer(link.sent.back()));
        }
        transfer.step();
    }

    // The command chooses the handler and the data becomes the link's current frame, so a test can
    // deliver any reply it likes, fitting or not.
    struct Reply {
        std::uint8_t command;
        Bytes data;
    };

    // Acts as the controller: a read request gets the asked bytes with status 1, a write request
    // is stored and acknowledged with the same length and address but no data. The addresses are
    // used as they come, so a request must lie inside the controller's memory.
    Reply answer(const Sent& request) {
        const std::uint32_t len = request.len();
        const std::uint32_t address = request.address();
        if (request.command == read_request) {
            const auto from = controller.begin() + address;
            return {read_answer, record(len, address, 1, Bytes(from, from + len))};
        }
        // The block's bytes start after the 12-byte record header.
        std::copy(request.data.begin() + 12, request.data.end(), controller.begin() + address);
        return {write_answer, record(len, address, 1)};
    }

    // The frame exists only during the handler's call, as the handler reads it through the link.
    // An accepted reply also makes the transfer step, so a single call can send the next block or
    // enter the finish state.
    void deliver(const Reply& reply) {
        link.frame = reply.data;
        if (reply.command == read_answer)
            transfer.on_read_reply();
        else
            transfer.on_write_reply();
        link.frame.clear();
    }

    // Ticks until the transfer is idle; the number of ticks it took.
    int run(int max_ticks = 100000) {
        // Measured from here because ticks already holds those of earlier cases. The limit turns a
        // transfer that does not end into a failed check instead of a hanging test.
        const int first = ticks;
        while (transfer.busy() && ticks - first < max_ticks)
            tick();
        return ticks - first;
    }

    Bytes image_bytes(std::uint32_t address, std::uint32_t count) const {
        return Bytes(flash.at(address), flash.at(address) + count);
    }
    Bytes controller_bytes(std::uint32_t address, std::uint32_t count) const {
        return Bytes(controller.begin() + address, controller.begin() + address + count);
    }

    // A pattern that differs from block to block, so a block stored at the wrong place shows.
    static void fill(std::uint8_t* bytes, std::uint32_t first, std::uint32_t count, std::uint32_t seed) {
        // The product with 7 alone repeats every 256 bytes, which is exactly one block. The
        // quotient by 251 grows by one or two from a block to the next and so sets them apart; the
        // seed tells one memory or case from another.
        for (std::uint32_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t>((first + i) * 7 + (first + i) / 251 + seed);
    }

    // The order of these members matters: flash is built from box, and transfer from flash, link,
    // progress and box, so each has to stand below what it is given.
    test::Recording_message_box box;
    T_flash flash{box};
    Scripted_link link;
    Recording_progress progress;
    Flash_transfer transfer{flash, link, progress, box};
    Recording_report report;
    Bytes controller;
    // Called by tick with the number of a new request, counted from 1 since link.sent was last
    // cleared; false means that the controller stays silent. A request sent again has a new
    // number, so ignoring one block five times takes five numbers.
    std::function<bool(std::size_t request)> answers = [](std::size_t) { return true; };
    // How many of the frames in link.sent tick has dealt with. If link.sent is cleared and this is
    // not, the next requests get no answer until the list has grown past the old count.
    std::size_t answered = 0;
    int ticks = 0;
};

TEST_F(Transfer, BlockRecordIsLittleEndianAndDecodingStaysInsideTheRecord) {
    T_kom_data out;
    out.len = 3;
    out.address = 0x0002ABCD;
    out.status = 0;
    out.data[0] = 0xAA;
    out.data[1] = 0xBB;
    out.data[2] = 0xCC;
    // Encoding three data bytes fills 15: twelve of header, then AA BB CC.
    const auto bytes = out.encode(3);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 15),
              (Bytes{3, 0, 0, 0, 0xCD, 0xAB, 0x02, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC}));

    // An acknowledgement is the header alone: 00 01 00 00 is the length 256 and 00 50 00 00 the
    // address 0x5000, both lowest byte first.
    const Bytes ack{0x00, 0x01, 0, 0, 0x00, 0x50, 0, 0, 1, 0, 0, 0};
    const T_kom_data in = T_kom_data::decode(ack.data(), static_cast<std::uint32_t>(ack.size()));
    EXPECT_EQ(in.len, 256u);
    EXPECT_EQ(in.address, 0x5000u);
    EXPECT_EQ(in.status, 1u);

    // A short frame leaves the record as it was set up before the copy.
    const Bytes short_frame{1, 0, 0, 0, 0x10};
    // Five bytes cover the length and the lowest byte of the address. The address reads as 0x10
    // because its other three bytes keep their zeros, and so does the status.
    const T_kom_data cut = T_kom_data::decode(short_frame.data(), 5);
    EXPECT_EQ(cut.len, 1u);
    EXPECT_EQ(cut.address, 0x10u);
    EXPECT_EQ(cut.status, 0u);

    // The largest frame's data fits; more is not taken.
    const Bytes huge(1000, 0x77);
    // Decoding fills the data to its last byte but does not judge the length, which comes out as
    // 0x77777777. Whoever uses the record has to check len before trusting it as a count.
    const T_kom_data full = T_kom_data::decode(huge.data(), 1000);
    EXPECT_EQ(full.data.back(), 0x77);
    EXPECT_EQ(full.len, 0x77777777u);
}

TEST_F(Transfer, ReadingTheConfigurationAreaTakesSixtyFourBlocksIntoTheImage) {
    fill(controller.data() + 0x5000, 0x5000, 0x4000, 3);
    transfer.mcu_read(T_segment(0x5000, 0x4000));
    // The window is up with its text and total before the first step has run.
    ASSERT_EQ(progress.shows, (std::vector<Recording_progress::Show>{{reading_text, 0x4000, true}}));
    run();

    ASSERT_EQ(link.sent.size(), 64u);
    std::vector<std::uint32_t> expected_updates;
    for (std::uint32_t block = 0; block < 64; ++block) {
        SCOPED_TRACE(block);
        const std::uint32_t address = 0x5000 + block * 256;
        EXPECT_EQ(link.sent[block].command, read_request);
        EXPECT_EQ(link.sent[block].data, record(256, address, 0));
        // The progress gets what remained before each block, not after it: 0x4000 for the first,
        // 0x3F00 for the second and 0x100 for the last. Zero is not reported.
        expected_updates.push_back(0x4000 - block * 256);
    }
    EXPECT_EQ(progress.updates, expected_updates);
    EXPECT_EQ(image_bytes(0x5000, 0x4000), controller_bytes(0x5000, 0x4000));
    EXPECT_EQ(image_bytes(0x4FF0, 16), Bytes(16, 0xFF)) << "nothing outside the window";
    EXPECT_EQ(image_bytes(0x9000, 16), Bytes(16, 0xFF));
    EXPECT_EQ(progress.shows.back(), (Recording_progress::Show{writing_text, 1, false}));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Transfer, AFirmwareEndingAt0x2ABCDIsWrittenIn525FullBlocksAndOneOf255) {
    // The last firmware byte is at 0x2ABCD, so the count runs to 0x2ABCE.
    fill(flash.at(0xA000), 0xA000, 0x2ABCE - 0xA000, 9);
    // For this image used_end gives 0x2ABFF, and 0x200 more gives 0x2ADFF as the exclusive end.
    // The window is then 0x20DFF bytes long: 0x20D, or 525, whole blocks and 0xFF, or 255, bytes.
    const std::uint32_t end = flash.used_end(0xA000) + 0x200;
    ASSERT_EQ(end, 0x2ADFFu);
    transfer.mcu_write(T_segment(0xA000, end - 0xA000));
    EXPECT_EQ(progress.shows.front(), (Recording_progress::Show{writing_text, end - 0xA000, true}));
    run();

    ASSERT_EQ(link.sent.size(), 526u);
    for (std::size_t block = 0; block < link.sent.size(); ++block) {
        const Sent& frame = link.sent[block];
        const std::uint32_t address = 0xA000 + static_cast<std::uint32_t>(block) * 256;
        // The length in the last record is the real 255, with as many data bytes behind it; a
        // short block is not padded to 256.
        const std::uint32_t len = block < 525 ? 256 : 255;
        ASSERT_EQ(frame.command, write_request) << block;
        ASSERT_EQ(frame.data, record(len, address, 0, image_bytes(address, len))) << block;
    }
    EXPECT_EQ(link.sent.back().address(), 0x2AD00u);
    EXPECT_EQ(controller_bytes(0xA000, end - 0xA000), image_bytes(0xA000, end - 0xA000));
    EXPECT_EQ(controller_bytes(0x2ADFF, 1), Bytes{0xFF}) << "the window ends before 0x2ADFF";
    EXPECT_TRUE(box.shown.empty());
}

// Each row: the state after each of the steps that follow a start, with the one block of the window answered
// after the second step; the reply handler makes a step of its own.
TEST_F(Transfer, FirstRequestOnTheSecondStepAndTheFinishStateLastsOneStep) {
    struct Case {
        const char* name;
        std::function<void()> start;
        std::uint8_t request;
        std::uint8_t blocks_state;
    };
    // Sixteen bytes make a single short block, so one answer takes the transfer to its end.
    const T_segment one_block(0x5000, 16);
    const Case cases[] = {
        {"read", [&] { transfer.mcu_read(one_block); }, read_request, 3},
        {"verify", [&] { transfer.mcu_verify(one_block); }, read_request, 3},
        {"write", [&] { transfer.mcu_write(one_block); }, write_request, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the list of frames is cleared, as this test calls step and deliver itself and does
        // not go through tick.
        link.sent.clear();
        c.start();
        EXPECT_TRUE(transfer.busy());
        std::vector<std::uint8_t> states;
        std::vector<std::size_t> sent;
        std::vector<bool> visible;
        // Takes the state, the number of frames and the visibility together after each step, so
        // the three lists below can be read side by side.
        const auto note = [&] {
            states.push_back(transfer.state());
            sent.push_back(link.sent.size());
            visible.push_back(progress.visible());
        };
        // This step only starts the operation. The request goes out with the next one, which is
        // why the expected counts begin with 0 and 1.
        transfer.step();
        note();
        transfer.step();
        note();
        ASSERT_EQ(link.sent.size(), 1u);
        EXPECT_EQ(link.sent.front().command, c.request);
        // The reply handler itself moves the transfer to the finish state, without a further step.
        deliver(answer(link.sent.front()));
        note();
        transfer.step();
        note();
        const std::uint8_t s = c.blocks_state;
        // 3 stands while a read or verify works on its blocks and 4 while a write does; 5 is the
        // finish state, which lasts until the next step, and 0 is idle.
        EXPECT_EQ(states, (std::vector<std::uint8_t>{s, s, 5, 0}));
        EXPECT_EQ(sent, (std::vector<std::size_t>{0, 1, 1, 1}));
        // The last block hides the window, and the finish state hides it once more.
        EXPECT_EQ(visible, (std::vector<bool>{true, true, false, false}));
        const Recording_progress::Show hidden{writing_text, 1, false};
        ASSERT_GE(progress.shows.size(), 3u);
        // Compares the last three calls only, as progress.shows keeps growing over the three
        // cases.
        EXPECT_EQ(std::vector(progress.shows.end() - 3, progress.shows.end()),
                  (std::vector<Recording_progress::Show>{
                      {c.request == write_request ? writing_text : reading_text, 16, true}, hidden, hidden}));
        EXPECT_FALSE(transfer.busy());
        transfer.step();
        EXPECT_EQ(link.sent.size(), 1u) << "idle sends nothing";
    }
}

// What a reader between the ticks waits for: the whole answer to the block in flight, header and checksum
// (23 bytes), the 12-byte record and, for a read, the block's bytes; nothing before a block is sent, once its
// answer is in, or while it is being sent again.
TEST_F(Transfer, TheAwaitedAnswerIsTheWholeFrameForTheBlockInFlight) {
    // The window of 0x110 bytes makes one whole block and one of 16 bytes, so both lengths of a
    // read answer are met.
    const struct {
        const char* name;
        std::function<void()> start;
        std::uint32_t awaited;
    } cases[] = {
        {"read", [&] { transfer.mcu_read(T_segment(0x5000, 0x110)); }, 23 + 12 + 256},
        {"verify", [&] { transfer.mcu_verify(T_segment(0x5000, 0x110)); }, 23 + 12 + 256},
        {"write", [&] { transfer.mcu_write(T_segment(0x5000, 0x110)); }, 23 + 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        c.start();
        transfer.step();
        EXPECT_EQ(transfer.awaited_answer_length(), 0u) << "nothing sent yet";
        transfer.step();
        ASSERT_EQ(link.sent.size(), 1u);
        EXPECT_EQ(transfer.awaited_answer_length(), c.awaited);
        deliver(answer(link.sent.back()));
        ASSERT_EQ(link.sent.size(), 2u) << "the next block went out with the answer";
        // A write is acknowledged with the bare record, 35 bytes whatever the block's length. A
        // read answer shrinks with its block: 23 + 12 + 16 makes 51.
        const std::uint32_t last = c.awaited == 35 ? 35 : 23 + 12 + 0x10;
        EXPECT_EQ(transfer.awaited_answer_length(), last) << "the last block holds 16 bytes";
        // Unanswered, the block waits out its time-out; on the step that ends it none is in flight.
        for (std::uint32_t step = 0; step < Flash_transfer::reply_steps; ++step)
            transfer.step();
        EXPECT_EQ(transfer.awaited_answer_length(), 0u);
        transfer.step();
        EXPECT_EQ(transfer.awaited_answer_length(), last) << "sent again";
        deliver(answer(link.sent.back()));
        EXPECT_EQ(transfer.awaited_answer_length(), 0u) << "the last answer is in";
        // Nothing is awaited any more, but the transfer is still in its finish state; it has to go
        // idle here, as the next case's start would be refused otherwise.
        run();
    }
}

TEST_F(Transfer, BusyFromTheStartUntilTheFinishStateReturnsToIdle) {
    EXPECT_FALSE(transfer.busy());
    transfer.mcu_read(T_segment(0x5000, 0x400));
    // Holds the value right after the start, then one after each tick. The requests go out on
    // ticks 2 to 5, and tick 6 takes the fourth answer and ends idle, which gives seven values.
    std::vector<bool> busy{transfer.busy()};
    while (transfer.busy() && ticks < 100) {
        tick();
        busy.push_back(transfer.busy());
    }
    // The start, the start state, four blocks each answered on the tick after its request; the last reply
    // enters the finish state and the tick's own step leaves it.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true, true, true, false}));
}

TEST_F(Transfer, ASilentControllerGetsTheBlockEveryHundredStepsAndTheFifthExpiryAborts) {
    answers = [](std::size_t) { return false; };
    transfer.mcu_write(T_segment(0x5000, 0x4000));
    std::vector<int> sent_at;
    // The limit of 1000 ticks is about twice the 507 needed, so a transfer that goes on asking
    // fails the checks below instead of looping for ever.
    while (transfer.busy() && ticks < 1000) {
        const std::size_t before = link.sent.size();
        tick();
        if (link.sent.size() > before)
            sent_at.push_back(ticks);
        // Looked at in the middle of the loop because the box appears one step before the transfer
        // goes idle; after the loop the two could not be told apart.
        if (ticks == 506) {
            EXPECT_EQ(box.shown, std::vector<Shown>{abort_box}) << "the fifth expiry";
            EXPECT_TRUE(transfer.busy()) << "the finish state follows the abort";
        }
    }
    // Sent on the second step; 100 steps later the reply is overdue and it goes again on the next.
    EXPECT_EQ(sent_at, (std::vector<int>{2, 103, 204, 305, 406}));
    // Each round takes 101 steps, 100 of waiting and one to send again. The expiries fall on ticks
    // 102, 203, 304, 405 and 506, and the finish state takes tick 507.
    EXPECT_EQ(ticks, 507) << "aborted on the fifth expiry, finished one step later";
    for (const Sent& frame : link.sent)
        EXPECT_EQ(frame.address(), 0x5000u);
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    // With no block acknowledged the address is the window's start and the share is 0 %.
    EXPECT_EQ(box.details,
              std::vector<std::string>{"The write stopped at 0x00005000 (0 %): the controller did "
                                       "not answer.\nThe controller acknowledged no block: nothing "
                                       "was written."});
    EXPECT_FALSE(progress.visible());
}

// The link reopening the port under a transfer (an adapter pulled out and back, a controller silent for a
// while) is counted in the outcome; a port gone when the fifth time-out aborts is what the box blames.
TEST_F(Transfer, ReopensUnderTheTransferAreCountedAndAPortGoneAtTheAbortIsNamed) {
    const struct {
        const char* name;
        // Requests the controller ignores; while the first of each run waits out its time the link reopens
        // the port.
        std::vector<std::size_t> unanswered;
        // Holds only the first request of a run, so requests 10 to 14 going unanswered still make
        // one reopen.
        std::vector<std::size_t> reopened_at;
        bool lost_at_end;
        Transfer_outcome::End end;
    } cases[] = {
        {"back after a reopen", {10}, {10}, false, Transfer_outcome::End::completed},
        {"reopened twice", {10, 20}, {10, 20}, false, Transfer_outcome::End::completed},
        {"gone for good", {10, 11, 12, 13, 14}, {10}, true, Transfer_outcome::End::aborted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report = {};
        box.details.clear();
        link.sent.clear();
        link.lost = false;
        answered = 0;
        // The link's count goes on from case to case, so the number expected in the outcome is the
        // growth since here and not the count itself.
        const std::uint32_t opens_before = link.opens;
        // Besides choosing the answer, this hook plays the adapter. That works because tick calls
        // it once for each request, so opens goes up once for each listed number.
        answers = [&](std::size_t request) {
            const auto listed = [&](const std::vector<std::size_t>& list) {
                return std::find(list.begin(), list.end(), request) != list.end();
            };
            const bool ignored = listed(c.unanswered);
            if (listed(c.reopened_at))
                ++link.opens;
            // After the last request, number 14, nothing calls the hook again, so the port is
            // still lost when its wait runs out and the box is written.
            link.lost = c.lost_at_end && ignored;
            return !ignored;
        };
        transfer.mcu_write(T_segment(0x5000, 0x4000));
        run();
        ASSERT_EQ(report.outcomes.size(), 1u);
        EXPECT_EQ(report.outcomes[0].end, c.end);
        EXPECT_EQ(report.outcomes[0].reconnects, c.reopened_at.size());
        EXPECT_EQ(report.outcomes[0].reconnects, link.opens - opens_before);
        EXPECT_EQ(report.outcomes[0].port_lost, c.lost_at_end);
        if (c.lost_at_end) {
            ASSERT_EQ(box.details.size(), 1u);
            // Requests 10 to 14 are all for the tenth block, so nine were acknowledged: 0x5000 + 9
            // * 0x100 is 0x5900. Nine blocks of 64 are 14.06 %, which is shown as 15 %.
            EXPECT_TRUE(
                box.details[0].starts_with("The write stopped at 0x00005900 (15 %): the port was lost."))
                << box.details[0];
        }
    }
}

TEST_F(Transfer, TimeoutsAreCountedPerOperationNotPerBlock) {
    struct Case {
        std::vector<std::size_t> unanswered; // request numbers the controller ignores
        bool aborts;
    };
    // Four time-outs are survived whether they hit four different blocks or the first one four
    // times, and the fifth ends the read in both patterns. A count restarted by each answered
    // block would let the second case finish.
    const Case cases[] = {
        {{5, 20, 40, 60}, false},
        {{5, 20, 40, 60, 62}, true},
        {{1, 2, 3, 4}, false},
        {{1, 2, 3, 4, 5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.unanswered));
        box.shown.clear();
        link.sent.clear();
        answered = 0;
        // The hook holds c by reference and is replaced at the start of each case, before the
        // transfer asks again.
        answers = [&](std::size_t request) {
            return std::find(c.unanswered.begin(), c.unanswered.end(), request) == c.unanswered.end();
        };
        // The seed follows the number of ignored requests, 4, 5, 4 and 5, so a case's data differs
        // from the one before it. Together with the cleared image, this shows that the bytes
        // compared were read in this case.
        fill(controller.data() + 0x5000, 0x5000, 0x4000, static_cast<std::uint32_t>(c.unanswered.size()));
        flash.clear();
        transfer.mcu_read(T_segment(0x5000, 0x4000));
        run();
        if (c.aborts) {
            EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
            // An abort cuts the requests short: the fifth ignored one is number 62 at the latest,
            // well below the 69 that a finished read would take.
            EXPECT_LT(link.sent.size(), 64u + c.unanswered.size());
        } else {
            EXPECT_TRUE(box.shown.empty());
            EXPECT_EQ(link.sent.size(), 64u + c.unanswered.size()) << "each ignored block went again";
            EXPECT_EQ(image_bytes(0x5000, 0x4000), controller_bytes(0x5000, 0x4000));
        }
    }
}

// A reply the transfer must not take: after it the next block does not go out, the image is unchanged,
// and the block goes out again when its time is up.
TEST_F(Transfer, RepliesThatDoNotFitTheOutstandingBlockAreIgnored) {
    // The value differs from the 0xFF of the cleared image, so a block stored by mistake would
    // show.
    const Bytes data(256, 0x42);
    struct Case {
        const char* name;
        bool write;
        std::uint8_t command;
        Bytes reply;
    };
    // The outstanding block is 256 bytes at 0x5000, and each row breaks one condition or cuts the
    // frame. Length, address and status are compared in full: a status of 0x101 is refused
    // although its lowest byte is 1, and so is a read answer with too little data, even when its
    // own length is honest.
    const Case cases[] = {
        {"read answer for another address", false, read_answer, record(256, 0x5100, 1, data)},
        {"read answer with len above 256", false, read_answer, record(257, 0x5000, 1, Bytes(257, 0x42))},
        {"read answer longer than its frame", false, read_answer, record(256, 0x5000, 1, Bytes(200, 0x42))},
        {"read answer without its header", false, read_answer, Bytes{0, 1, 0, 0, 0, 0x50, 0, 0}},
        {"read answer shorter than the block", false, read_answer, record(128, 0x5000, 1, Bytes(128, 0x42))},
        {"read answer without data", false, read_answer, record(0, 0x5000, 1)},
        {"write acknowledgement for another address", true, write_answer, record(256, 0x4F00, 1)},
        {"write acknowledgement with status 0", true, write_answer, record(256, 0x5000, 0)},
        {"write acknowledgement with status 2", true, write_answer, record(256, 0x5000, 2)},
        {"write acknowledgement with status 0x101", true, write_answer, record(256, 0x5000, 0x101)},
        {"write acknowledgement with len above 256", true, write_answer, record(0x1000, 0x5000, 1)},
        {"write acknowledgement without status", true, write_answer, Bytes{0, 1, 0, 0, 0, 0x50, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        answered = 0;
        flash.clear();
        answers = [](std::size_t) { return false; };
        if (c.write)
            transfer.mcu_write(T_segment(0x5000, 0x4000));
        else
            transfer.mcu_read(T_segment(0x5000, 0x4000));
        // The first tick starts the operation and the second sends the block. The hook keeps the
        // controller silent, so the reply delivered below is the only one.
        tick();
        tick();
        ASSERT_EQ(link.sent.size(), 1u);
        deliver({c.command, c.reply});
        // The wait runs its full 100 steps from the sending: a refused reply neither shortens nor
        // restarts it. The block goes out again on the tick after these.
        for (int t = 0; t < 100; ++t)
            tick();
        EXPECT_EQ(link.sent.size(), 1u) << "the reply did not advance the transfer";
        EXPECT_EQ(image_bytes(0x5000, 256), Bytes(256, 0xFF));
        tick();
        ASSERT_EQ(link.sent.size(), 2u);
        EXPECT_EQ(link.sent[1].address(), 0x5000u) << "the same block again";
        // Ends the operation at its next block instead of waiting for all time-outs, so the
        // transfer is idle when the next case starts.
        progress.cancel = true;
        run();
    }
}

// The last block of a window is short; an answer of a whole block would store or compare the byte after
// the window. Such answers are asked for again until the operation gives up.
TEST_F(Transfer, AReadAnswerLongerThanTheBlockAskedForIsNeverTaken) {
    fill(controller.data() + 0x5000, 0x5000, 0x200, 4);
    // 0x1FF bytes make one whole block and one of 255, which leaves 0x51FF as the first byte
    // outside the window.
    const T_segment window(0x5000, 0x1FF);
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verify" : "read");
        flash.clear();
        // The image equals the controller inside the window and differs right behind it: the
        // pattern puts 0x50 at 0x51FF, where the image has 0xFF. A 256th byte taken would be
        // stored by a read or counted by a verify.
        std::copy_n(controller.begin() + 0x5000, 0x1FF, flash.at(0x5000));
        link.sent.clear();
        box.shown.clear();
        answered = 0;
        // Keeps tick from answering, since the loop below delivers its own altered replies.
        answers = [](std::size_t) { return false; };
        if (verify)
            transfer.mcu_verify(window);
        else
            transfer.mcu_read(window);
        std::size_t taken = 0;
        while (transfer.busy() && ticks < 5000) {
            tick();
            // An accepted answer sends the next block from inside the handler, so the list can
            // grow during this loop and the new frame is dealt with in the same round.
            while (taken < link.sent.size()) {
                // A copy, because its length is changed below and because delivering the answer
                // can append to link.sent, which may move the elements.
                Sent asked = link.sent[taken++];
                // A whole block for the last one, which asks for 255 bytes.
                if (asked.len() == 0xFF) {
                    // Turns the length from FF 00 into 00 01, that is from 255 to 256, so the
                    // simulated controller answers with a whole block for the right address.
                    asked.data[0] = 0x00;
                    asked.data[1] = 0x01;
                }
                deliver(answer(asked));
            }
        }
        EXPECT_EQ(*flash.at(0x51FF), 0xFF) << "nothing stored past the window";
        EXPECT_EQ(box.shown, std::vector<Shown>{abort_box}) << "the last block was never answered right";
        ASSERT_FALSE(report.outcomes.empty());
        EXPECT_EQ(report.outcomes.back().differing_bytes, 0u) << "no difference outside the window";
        // The first block was accepted, so the operation stopped at the second one, which starts
        // at 0x5100.
        EXPECT_EQ(report.outcomes.back().stopped_at, 0x5100u);
    }
}

TEST_F(Transfer, AReadAnswerReachingPastTheImageIsIgnored) {
    answers = [](std::size_t) { return false; };
    // The window takes the image's last 128 bytes, up to 0x100000. An answer of 256 bytes for the
    // same address would run to 0x100080.
    transfer.mcu_read(T_segment(0xFFF80, 0x80));
    tick();
    tick();
    ASSERT_EQ(link.sent.size(), 1u);
    ASSERT_EQ(link.sent[0].data, record(0x80, 0xFFF80, 0));
    // For the outstanding address, carried in full by its frame, but 128 bytes past the image.
    deliver({read_answer, record(256, 0xFFF80, 1, Bytes(256, 0x11))});
    EXPECT_EQ(image_bytes(0xFFF80, 0x80), Bytes(0x80, 0xFF));
    EXPECT_TRUE(transfer.busy());
    // The refused answer did not use up the request: the right one is still accepted without the
    // block being sent again.
    deliver({read_answer, record(0x80, 0xFFF80, 1, Bytes(0x80, 0x11))});
    EXPECT_EQ(image_bytes(0xFFF80, 0x80), Bytes(0x80, 0x11));
    // One tick for the finish state; the bytes are in the image before it.
    tick();
    EXPECT_FALSE(transfer.busy());
}

TEST_F(Transfer, AWindowReachingPastTheImageIsWorkedOnlyUpToItsEnd) {
    fill(flash.at(0xFFE00), 0xFFE00, 0x200, 1);
    // The window would end at 0x100E00. Only the 0x200 bytes inside the image are worked, which
    // makes two whole blocks.
    transfer.mcu_write(T_segment(0xFFE00, 0x1000));
    run();
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1].data, record(256, 0xFFF00, 0, image_bytes(0xFFF00, 256)));
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(Transfer, AVerifyWithTwoDifferingBlocksCompletesAndReportsOnce) {
    fill(controller.data() + 0x5000, 0x5000, 0x4000, 5);
    std::copy_n(controller.begin() + 0x5000, 0x4000, flash.at(0x5000));
    *flash.at(0x5123) ^= 1;
    *flash.at(0x8FFF) ^= 0x80;
    transfer.mcu_verify(T_segment(0x5000, 0x4000));
    // Taken after the two bytes were changed and before the first step, so it also holds the
    // differences, which a verify must leave as they are.
    const Bytes image_before = image_bytes(0x5000, 0x4000);
    run();
    EXPECT_EQ(link.sent.size(), 64u) << "every block was compared";
    // The text changes once, although two blocks differ.
    EXPECT_EQ(progress.texts, std::vector<std::string>{"CHYBA DAT"});
    EXPECT_EQ(box.shown, std::vector<Shown>{data_error_box});
    char detail[96];
    // The two bytes are taken from the memories themselves, so the expected text follows the fill
    // pattern. The first difference is the lower address, 0x5123; the one at 0x8FFF shows only in
    // the counts.
    std::snprintf(detail, sizeof detail,
                  "2 bytes differ in 2 blocks, first at 0x00005123: file %02X, controller %02X",
                  unsigned{*flash.at(0x5123)}, unsigned{controller[0x5123]});
    EXPECT_EQ(box.details, std::vector<std::string>{detail});
    EXPECT_EQ(image_bytes(0x5000, 0x4000), image_before) << "a verify stores nothing";

    // A later read and write end without it.
    for (const auto& start :
         std::vector<std::function<void()>>{[&] { transfer.mcu_read(T_segment(0x5000, 0x200)); },
                                            [&] { transfer.mcu_write(T_segment(0x5000, 0x200)); }}) {
        // The earlier verify's box is removed first, so an old difference carried into the read or
        // the write would show as a new box.
        box.shown.clear();
        start();
        run();
        EXPECT_TRUE(box.shown.empty());
    }
}

TEST_F(Transfer, AVerifyOfEqualMemoryEndsWithoutAnyMessage) {
    fill(controller.data() + 0xA000, 0xA000, 0x1000, 5);
    std::copy_n(controller.begin() + 0xA000, 0x1000, flash.at(0xA000));
    transfer.mcu_verify(T_segment(0xA000, 0x1000));
    run();
    EXPECT_EQ(link.sent.size(), 16u);
    EXPECT_TRUE(progress.texts.empty());
    EXPECT_TRUE(box.shown.empty());
}

// A cancelled read or verify ends without a word; a cancelled write leaves the controller with half of
// what it was sent, so its box says how far the new firmware went.
TEST_F(Transfer, CancelEndsTheOperationAtTheNextBlockAndOnlyAWriteSaysWhatItLeft) {
    struct Case {
        const char* name;
        std::function<void()> start;
        // Empty for a read and a verify, which must end without a box.
        std::vector<Shown> boxes;
        std::vector<std::string> details;
    };
    const T_segment firmware(0xA000, 0x4000);
    const Case cases[] = {
        {"read", [&] { transfer.mcu_read(firmware); }, {}, {}},
        {"verify", [&] { transfer.mcu_verify(firmware); }, {}, {}},
        {"write",
         [&] { transfer.mcu_write(firmware); },
         {{Message_kind::plain, writing_text}},
         {"The write was cancelled at 0x0000AA00 (16 %).\n"
          "The new firmware went to the controller up to 0x0000A9FF only: write it again."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        answered = 0;
        box.shown.clear();
        box.details.clear();
        c.start();
        // Leaves the tenth block sent but not yet answered, so the cancel falls while a block is
        // in flight.
        while (link.sent.size() < 10)
            tick();
        // The block in flight is still answered and counted. Ten blocks make 0xA00 bytes, so the
        // write stops at 0xAA00 and the last byte written is 0xA9FF; 10 of 64 blocks are 15.6 %,
        // shown as 16 %.
        progress.cancel = true;
        const int ticks_at_cancel = ticks;
        run();
        EXPECT_EQ(link.sent.size(), 10u) << "the tenth block was the last";
        EXPECT_LE(ticks - ticks_at_cancel, 3);
        EXPECT_EQ(box.shown, c.boxes);
        EXPECT_EQ(box.details, c.details);
        EXPECT_FALSE(progress.visible());
        // A request left standing would cancel the next case before its tenth block.
        EXPECT_FALSE(progress.cancel) << "consumed";
    }
}

// Cancelled before the controller acknowledged any block, a write has written nothing.
TEST_F(Transfer, AWriteCancelledBeforeAnyAcknowledgementSaysNothingWasWritten) {
    answers = [](std::size_t) { return false; };
    transfer.mcu_write(T_segment(0xA000, 0x4000));
    while (link.sent.size() < 2) // the first block went unanswered and goes again
        tick();
    // From here on the list shows only what is sent after the repeated first block, so an empty
    // list at the end means that the cancel kept it from going out a third time.
    link.sent.clear();
    answered = 0;
    // Asked before the block after the next expiry.
    for (int t = 0; t < 99; ++t)
        tick();
    // The block went out again on tick 103 and 99 ticks have passed, so its wait ends on the next
    // one. The transfer then meets the cancel where it would send the block again.
    progress.cancel = true;
    run();
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(box.details, std::vector<std::string>{"The write was cancelled at 0x0000A000 (0 %).\n"
                                                    "The controller acknowledged no block: nothing was "
                                                    "written."});
}

TEST_F(Transfer, CancelEndsOnlyTheCurrentWindowOfSeveral) {
    T_segment windows(0x5000, 0x400);
    windows.start[1] = 0x6000;
    windows.length[1] = 0x200;
    transfer.mcu_read(windows);
    // The total covers both windows, 0x400 and 0x200 bytes.
    EXPECT_EQ(progress.shows.front().total, 0x600u);
    while (link.sent.size() < 2)
        tick();
    progress.cancel = true;
    run();
    std::vector<std::uint32_t> addresses;
    for (const Sent& frame : link.sent)
        addresses.push_back(frame.address());
    // The cancel came while 0x5100 was in flight. The two blocks left in the first window are
    // skipped, and the second window is read in full because the request has been used up.
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x5000, 0x5100, 0x6000, 0x6100}));
}

// Half a read in the image, saved or written back, would pass for the controller's configuration: a read
// goes into the image only when it is whole.
TEST_F(Transfer, AReadThatDoesNotFinishLeavesTheImageAsItWas) {
    fill(controller.data() + 0x5000, 0x5000, 0x4000, 8);
    const T_segment configuration_window(0x5000, 0x4000);
    T_segment two_windows(0x5000, 0x400);
    two_windows.start[1] = 0x6000;
    two_windows.length[1] = 0x200;
    struct Case {
        const char* name;
        T_segment windows;
        bool cancel; // else the controller falls silent
        Transfer_outcome::End end;
    };
    // In the last case the second window is still read to its end, yet the outcome counts as
    // cancelled and neither window may reach the image.
    const Case cases[] = {
        {"cancelled", configuration_window, true, Transfer_outcome::End::cancelled},
        {"aborted", configuration_window, false, Transfer_outcome::End::aborted},
        {"cancelled in the first of two windows", two_windows, true, Transfer_outcome::End::cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image and the controller's area use seeds 1 and 8, so the two differ in each byte of
        // the windows and a single stored byte would show.
        fill(flash.at(0), 0, T_flash::image_size, 1);
        const Bytes before = image_bytes(0, T_flash::image_size);
        link.sent.clear();
        answered = 0;
        answers = [](std::size_t) { return true; };
        transfer.mcu_read(c.windows);
        // The third request goes out once two blocks have been answered, so there is data that
        // could have been stored.
        while (link.sent.size() < 3)
            tick();
        if (c.cancel)
            progress.cancel = true;
        else
            answers = [](std::size_t) { return false; };
        run();
        ASSERT_FALSE(report.outcomes.empty());
        EXPECT_EQ(report.outcomes.back().end, c.end);
        EXPECT_GT(report.outcomes.back().blocks, 0u) << "blocks were read";
        EXPECT_TRUE(image_bytes(0, T_flash::image_size) == before) << "the image changed";
    }

    // Whole, it is taken.
    const std::uint8_t outside = *flash.at(0x4FFF);
    answers = [](std::size_t) { return true; };
    transfer.mcu_read(configuration_window);
    run();
    EXPECT_EQ(image_bytes(0x5000, 0x4000), controller_bytes(0x5000, 0x4000));
    // Checks the byte just below the window, so taking the whole read does not touch its
    // neighbour.
    EXPECT_EQ(*flash.at(0x4FFF), outside);
}

// A start while one runs would leave the controller half written without a word.
TEST_F(Transfer, AStartWhileAnOperationRunsIsRefusedAndTheRunningOneKeepsItsTimeouts) {
    answers = [](std::size_t) { return false; };
    transfer.mcu_write(T_segment(0x5000, 0x4000));
    // The fifth sending of the first block follows the fourth expiry, so one more time-out is
    // enough to end the write.
    while (link.sent.size() < 5) // four expiries
        tick();
    const std::size_t shows = progress.shows.size();
    // Both starts must leave the running write alone. If either reset the count of time-outs, the
    // write would send its block more than the five times checked below.
    transfer.mcu_read(T_segment(0x6000, 0x300));
    transfer.mcu_verify(T_segment(0x6000, 0x300));
    EXPECT_EQ(progress.shows.size(), shows) << "nothing shown for a refused start";
    EXPECT_EQ(transfer.state(), Flash_transfer::writing);
    run();
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box}) << "the write's fifth expiry";
    for (const Sent& frame : link.sent) {
        EXPECT_EQ(frame.command, write_request);
        EXPECT_EQ(frame.address(), 0x5000u);
    }
    EXPECT_EQ(link.sent.size(), 5u);

    // Once idle, a start is taken again.
    answers = [](std::size_t) { return true; };
    // Three blocks, so the last request is for 0x6200.
    transfer.mcu_read(T_segment(0x6000, 0x300));
    run();
    EXPECT_EQ(link.sent.back().command, read_request);
    EXPECT_EQ(link.sent.back().address(), 0x6200u);
}

// Every block of a read must come whole: a controller that answers only half of each leaves the rest
// unread (a read keeps 0xFF there) or uncompared (a verify would pass), so it ends with the abort box.
TEST_F(Transfer, AControllerAnsweringShortBlocksAbortsInsteadOfPassing) {
    fill(controller.data() + 0x5000, 0x5000, 0x400, 2);
    std::copy_n(controller.begin() + 0x5000, 0x400, flash.at(0x5000));
    *flash.at(0x50F0) ^= 0xFF; // in the half the controller never sends
    struct Case {
        const char* name;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"read", [&] { transfer.mcu_read(T_segment(0x5000, 0x400)); }},
        {"verify", [&] { transfer.mcu_verify(T_segment(0x5000, 0x400)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        link.sent.clear();
        answered = 0;
        const Bytes image_before = image_bytes(0x5000, 0x400);
        c.start();
        // Does what tick does, but with an answer cut to half. The limit on ticks is for the whole
        // test, as the count is not reset between the cases.
        while (transfer.busy() && ticks < 100000) {
            ++ticks;
            if (link.sent.size() > answered) {
                answered = link.sent.size();
                const Sent& request = link.sent.back();
                const auto from = controller.begin() + request.address();
                // The record is consistent in itself, 128 bytes announced and 128 carried, for the
                // right address and with status 1. Only the comparison with the length asked for
                // can tell that it is short.
                deliver({read_answer, record(request.len() / 2, request.address(), 1,
                                             Bytes(from, from + request.len() / 2))});
            }
            transfer.step();
        }
        EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
        // Sent once and repeated after each of four time-outs; the fifth one aborts.
        EXPECT_EQ(link.sent.size(), 5u) << "the first block, asked five times";
        EXPECT_EQ(image_bytes(0x5000, 0x400), image_before) << "nothing half taken";
    }
}

// Modal boxes keep the timer ticking: steps run while the box is open.
class Ticking_box final : public Message_box {
public:
    void show(Message_kind kind, const std::string& text) override {
        shown.push_back({kind, text});
        // Ten steps are more than the ending operation needs to go idle, so the hook that runs
        // after the sixth finds the transfer free. The four steps left belong to whatever the hook
        // started.
        for (int t = 0; t < 10; ++t) {
            target->step();
            if (t == 5 && while_open)
                std::exchange(while_open, nullptr)();
        }
    }
    // Set after the construction, since the transfer needs the box first. It must point to the
    // transfer before a box can open, because show steps it without a check.
    Block_transfer* target = nullptr;
    // Runs once the ending operation has gone idle under the open box, as a user's click would.
    std::function<void()> while_open;
    std::vector<Shown> shown;
};

TEST_F(Transfer, StepsRunningWhileAnEndBoxIsOpenFinishOnceAndSendNothing) {
    struct Case {
        const char* name;
        // Takes the transfer as an argument, as these cases run on one of their own and not on the
        // fixture's.
        std::function<void(Flash_transfer&)> start;
        bool answered;
        Shown expected;
    };
    const Case cases[] = {
        {"abort", [](Flash_transfer& t) { t.mcu_write(T_segment(0x5000, 0x4000)); }, false, abort_box},
        {"verify mismatch", [](Flash_transfer& t) { t.mcu_verify(T_segment(0x5000, 0x200)); }, true,
         data_error_box},
    };
    *flash.at(0x5001) = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ticking_box ticking_box;
        // Shares the fixture's image, link and progress window but shows its boxes through the
        // ticking one. The fixture's transfer stays idle meanwhile.
        Flash_transfer nested{flash, link, progress, ticking_box};
        ticking_box.target = &nested;
        link.sent.clear();
        answered = 0;
        answers = [&](std::size_t) { return c.answered; };
        c.start(nested);
        std::size_t sent_at_box = 0;
        // Repeats the work of tick for the nested transfer, which tick does not step.
        for (int t = 0; t < 1000 && nested.busy(); ++t) {
            ++ticks;
            if (link.sent.size() > answered) {
                answered = link.sent.size();
                if (answers(answered)) {
                    link.frame = answer(link.sent.back()).data;
                    // The read handler is enough: the write case is never answered, and a verify
                    // gets read answers.
                    nested.on_read_reply();
                    link.frame.clear();
                }
            }
            nested.step();
            if (ticking_box.shown.size() == 1 && sent_at_box == 0)
                sent_at_box = link.sent.size();
        }
        EXPECT_FALSE(nested.busy());
        // Exactly one box: the steps made while it was open went through the finish state without
        // showing it again.
        EXPECT_EQ(ticking_box.shown, std::vector<Shown>{c.expected});
        EXPECT_EQ(link.sent.size(), sent_at_box);
        EXPECT_FALSE(progress.visible());
    }
}

// The text pane gets one line per verify, and one for a transfer that stopped early; the observer hears of
// every end, after the window is hidden and before the box.
TEST_F(Transfer, EachEndIsToldToThePaneAndTheObserver) {
    using End = Transfer_outcome::End;
    using Operation = Transfer_outcome::Operation;
    fill(controller.data() + 0x5000, 0x5000, 0x1000, 8);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> start;
        // Empty where the pane must stay silent, as for a read or a write that completed.
        std::optional<std::string> line;
        Operation operation;
        End end;
        std::uint32_t blocks;
    };
    // Copies the controller's area into the image, after which the rows change single bytes to
    // make the differences they want.
    const auto same_image = [&] { std::copy_n(controller.begin() + 0x5000, 0x1000, flash.at(0x5000)); };
    const auto verify = [&] { transfer.mcu_verify(T_segment(0x5000, 0x1000)); };
    const Case cases[] = {
        {"equal", same_image, verify, "Verify: OK, 4096 bytes compared", Operation::verify, End::completed,
         16},
        {"one byte",
         [&] {
             same_image();
             *flash.at(0x5A37) = 0x3C;
             controller[0x5A37] = 0xFF;
         },
         verify, "Verify: 1 byte differs in 1 block, first at 0x00005A37 (file 3C, controller FF)",
         Operation::verify, End::completed, 16},
        {"several bytes in two blocks",
         [&] {
             // The changed bytes are 0x52F0, 0x52F1 and 0x52FF in one block and 0x5E00 in another,
             // four bytes in two blocks. The inverted byte differs whatever the pattern holds
             // there.
             same_image();
             *flash.at(0x52F0) = 0x3C;
             controller[0x52F0] = 0xFF;
             for (std::uint32_t at : {0x52F1u, 0x52FFu})
                 *flash.at(at) ^= 0x55;
             *flash.at(0x5E00) = static_cast<std::uint8_t>(~controller[0x5E00]);
         },
         verify, "Verify: 4 bytes differ in 2 blocks, first at 0x000052F0 (file 3C, controller FF)",
         Operation::verify, End::completed, 16},
        {"read", [] {}, [&] { transfer.mcu_read(T_segment(0x5000, 0x1000)); }, std::nullopt, Operation::read,
         End::completed, 16},
        {"write", [] {}, [&] { transfer.mcu_write(T_segment(0x5000, 0x1000)); }, std::nullopt,
         Operation::write, End::completed, 16},
        {"read aborted", [&] { answers = [](std::size_t request) { return request <= 3; }; },
         [&] { transfer.mcu_read(T_segment(0x5000, 0x1000)); }, "Read aborted at 0x00005300", Operation::read,
         End::aborted, 3},
        {"write aborted", [&] { answers = [](std::size_t request) { return request <= 6; }; },
         [&] { transfer.mcu_write(T_segment(0x5000, 0x1000)); }, "Write aborted at 0x00005600",
         Operation::write, End::aborted, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done again for each case because some rows change the controller's memory.
        fill(controller.data() + 0x5000, 0x5000, 0x1000, 8);
        flash.clear();
        report = {};
        box.shown.clear();
        answers = [](std::size_t) { return true; };
        link.sent.clear();
        answered = 0;
        // Runs after the defaults are restored, since a row may replace the image's bytes or the
        // answers hook.
        c.prepare();
        c.start();
        run();
        EXPECT_EQ(report.lines, c.line ? std::vector<std::string>{*c.line} : std::vector<std::string>{});
        ASSERT_EQ(report.outcomes.size(), 1u);
        const Transfer_outcome& outcome = report.outcomes.front();
        EXPECT_EQ(outcome.operation, c.operation);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.blocks, c.blocks);
        // All 16 blocks of this window are whole ones, so the bytes follow from the count, also
        // when only 3 or 6 blocks were done.
        EXPECT_EQ(outcome.bytes, c.blocks * 256);
        EXPECT_EQ(outcome.first, 0x5000u);
        EXPECT_EQ(outcome.last_end, 0x6000u);
        if (c.end == End::aborted) {
            // The address is that of the first block without an answer: after three blocks it is
            // 0x5300.
            EXPECT_EQ(outcome.stopped_at, 0x5000 + c.blocks * 256);
            // progress_percent takes what remains first and then the total, so the done part is
            // subtracted here.
            EXPECT_EQ(outcome.percent, progress_percent(0x1000 - c.blocks * 256, 0x1000));
        }
    }
}

TEST_F(Transfer, ACancelledTransferSaysWhereItStopped) {
    transfer.mcu_write(T_segment(0x5000, 0x4000));
    while (link.sent.size() < 10)
        tick();
    progress.cancel = true;
    run();
    EXPECT_EQ(report.lines, std::vector<std::string>{"Write cancelled at 0x00005A00"});
    ASSERT_EQ(report.outcomes.size(), 1u);
    EXPECT_EQ(report.outcomes[0].end, Transfer_outcome::End::cancelled);
    // Ten blocks were acknowledged, and 0x5000 + 0xA00 gives the address. The pane writes it with
    // eight hex digits and the status message with six.
    EXPECT_EQ(report.outcomes[0].stopped_at, 0x5A00u);
    EXPECT_EQ(report.outcomes[0].percent, 16u) << "the share done: 10 of 64 blocks";
    EXPECT_EQ(status_message(report.outcomes[0], "Configuration"), "Cancelled at 16 % (0x005A00)");
}

// Hiding the window runs the window system's events; a click there must neither start under the ending
// operation nor swallow its box.
TEST_F(Transfer, AStartWhileTheEndingOperationHidesItsWindowIsRefusedAndItsBoxStillShows) {
    struct Case {
        const char* name;
        std::function<void()> start;
        bool answered;
        Shown expected;
    };
    *flash.at(0x5001) = 0;
    const Case cases[] = {
        {"abort", [&] { transfer.mcu_write(T_segment(0x5000, 0x4000)); }, false, abort_box},
        {"verify mismatch", [&] { transfer.mcu_verify(T_segment(0x5000, 0x200)); }, true, data_error_box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.shown.clear();
        link.sent.clear();
        answered = 0;
        answers = [&](std::size_t) { return c.answered; };
        c.start();
        // Set after the start, so the hook waits for the first hide of the ending operation. The
        // transfer still counts as busy then and has to refuse the read.
        progress.on_hide = [&] { transfer.mcu_read(T_segment(0x6000, 0x200)); };
        run();
        EXPECT_EQ(box.shown, std::vector<Shown>{c.expected});
        // The mask keeps the 4 KiB page: the write and the verify stay at 0x5000, while the
        // refused read would have asked at 0x6000.
        for (const Sent& frame : link.sent)
            EXPECT_EQ(frame.address() & 0xF000, 0x5000u) << "the read never started";
        EXPECT_FALSE(progress.visible());
    }
}

// A start made under the open end box, once the ending operation is idle, runs to its own end: the ending
// operation's step must not touch it when the box returns.
TEST_F(Transfer, AStartMadeUnderTheEndBoxRunsToItsEnd) {
    Ticking_box ticking_box;
    Flash_transfer nested{flash, link, progress, ticking_box};
    ticking_box.target = &nested;
    *flash.at(0x5001) = 0;
    fill(controller.data() + 0x6000, 0x6000, 0x200, 4);
    // Runs under the open box once the verify is idle, so this start must be accepted, unlike one
    // made while the window is being hidden.
    ticking_box.while_open = [&] { nested.mcu_read(T_segment(0x6000, 0x200)); };
    nested.mcu_verify(T_segment(0x5000, 0x100));
    // The second condition keeps the loop going until the box has been shown. No answers arrive
    // while it is open, as they are delivered by this loop; the read's first block is answered
    // after the box has returned.
    for (int t = 0; t < 1000 && (nested.busy() || ticking_box.shown.empty()); ++t) {
        if (link.sent.size() > answered) {
            answered = link.sent.size();
            link.frame = answer(link.sent.back()).data;
            nested.on_read_reply();
            link.frame.clear();
        }
        nested.step();
    }
    std::vector<std::uint32_t> addresses;
    for (const Sent& frame : link.sent)
        addresses.push_back(frame.address());
    // The verify asks for its one block, then the read asks for both of its own. A read disturbed
    // by the returning verify would miss one or repeat it.
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x5000, 0x6000, 0x6100}));
    EXPECT_EQ(ticking_box.shown, std::vector<Shown>{data_error_box}) << "one box, the verify's";
    EXPECT_EQ(image_bytes(0x6000, 0x200), controller_bytes(0x6000, 0x200));
    EXPECT_FALSE(nested.busy());
}

TEST(Transfer_report, StatusMessagesSayWhatWhereHowManyAndHowLong) {
    using End = Transfer_outcome::End;
    using Operation = Transfer_outcome::Operation;
    // The range of 0x36300 bytes is 867 blocks, and its exclusive end 0x40300 is printed as
    // 0x402FF. The percentage is printed as stored: 16 appears, although the 259 blocks up to
    // 0x1A300 would be nearer to 30 % of them.
    const auto outcome = [](Operation operation, End end, std::uint32_t differing = 0) {
        Transfer_outcome made;
        made.operation = operation;
        made.end = end;
        made.first = 0xA000;
        made.last_end = 0x40300;
        made.blocks = 867;
        made.bytes = 0x36300;
        made.stopped_at = 0x1A300;
        made.percent = 16;
        made.differing_bytes = differing;
        made.differing_blocks = differing > 0 ? 2 : 0;
        made.elapsed = std::chrono::milliseconds(17260);
        return made;
    };
    struct Case {
        Transfer_outcome outcome;
        const char* subject;
        const char* text;
    };
    const Case cases[] = {
        {outcome(Operation::write, End::completed), "Firmware",
         "Firmware written: 0xA000-0x402FF, 867 blocks, 17.3 s"},
        {outcome(Operation::verify, End::completed), "Firmware",
         "Firmware verified: 0xA000-0x402FF, 867 blocks, 17.3 s"},
        {outcome(Operation::verify, End::completed, 37), "Firmware",
         "Firmware verify failed, 37 bytes differ: 0xA000-0x402FF, 867 blocks, 17.3 s"},
        {outcome(Operation::read, End::completed), "Configuration",
         "Configuration read: 0xA000-0x402FF, 867 blocks, 17.3 s"},
        {outcome(Operation::write, End::cancelled), "Firmware", "Cancelled at 16 % (0x01A300)"},
        {outcome(Operation::write, End::aborted), "Firmware", "Firmware write aborted at 16 % (0x01A300)"},
        // A cut read takes nothing into the image.
        {outcome(Operation::read, End::aborted), "Configuration",
         "Configuration read aborted at 16 % (0x01A300); the image is unchanged"},
        {outcome(Operation::read, End::cancelled), "Configuration",
         "Cancelled at 16 % (0x01A300); the image is unchanged"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status_message(c.outcome, c.subject), c.text);

    // The separator is shared by the whole program, so it is put back below. The check between is
    // an EXPECT, which goes on after a failure, so the reset is still reached.
    set_decimal_separator(",");
    EXPECT_EQ(status_message(outcome(Operation::read, End::completed), "Memory"),
              "Memory read: 0xA000-0x402FF, 867 blocks, 17,3 s");
    set_decimal_separator(".");
}

// Beneath the described box texts: where an abort stopped and what the controller or the image holds now,
// and where a verify found the first difference.
TEST(Transfer_report, EndBoxesTellBeneathTheirTextWhereAndWhatIsLeft) {
    using End = Transfer_outcome::End;
    using Operation = Transfer_outcome::Operation;
    // The start address picks the wording: a write from 0xA000 is called firmware and one from
    // 0x5000 configuration. Zero blocks stands for a write of which nothing was acknowledged.
    const auto outcome = [](Operation operation, End end, std::uint32_t first, std::uint32_t differing = 0,
                            std::uint32_t blocks = 12) {
        Transfer_outcome made;
        made.operation = operation;
        made.end = end;
        made.first = first;
        made.blocks = blocks;
        // The first address not done, so the texts give 0x0001B2FF as the last one written.
        made.stopped_at = 0x1B300;
        made.percent = 42;
        made.differing_bytes = differing;
        // Gives 0 blocks for no difference, 1 for a single byte and 2 for more, which covers the
        // singular and the plural wording.
        made.differing_blocks = differing > 1 ? 2 : differing;
        made.first_difference = 0x1B170;
        made.file_byte = 0x00;
        made.controller_byte = 0xC4;
        return made;
    };
    struct Case {
        Transfer_outcome outcome;
        const char* detail;
    };
    // The empty texts at the end are for endings with nothing to add: a verify without
    // differences, a completed write and a cancelled read.
    const Case cases[] = {
        // A cut write says how far the new data went, or that none was acknowledged.
        {outcome(Operation::write, End::aborted, 0xA000),
         "The write stopped at 0x0001B300 (42 %): the controller did not answer.\n"
         "The new firmware went to the controller up to 0x0001B2FF only: write it again."},
        {outcome(Operation::write, End::aborted, 0x5000),
         "The write stopped at 0x0001B300 (42 %): the controller did not answer.\n"
         "The new configuration went to the controller up to 0x0001B2FF only: write it again."},
        {outcome(Operation::write, End::aborted, 0xA000, 0, 0),
         "The write stopped at 0x0001B300 (42 %): the controller did not answer.\n"
         "The controller acknowledged no block: nothing was written."},
        {outcome(Operation::write, End::cancelled, 0xA000),
         "The write was cancelled at 0x0001B300 (42 %).\n"
         "The new firmware went to the controller up to 0x0001B2FF only: write it again."},
        {outcome(Operation::write, End::cancelled, 0xA000, 0, 0),
         "The write was cancelled at 0x0001B300 (42 %).\n"
         "The controller acknowledged no block: nothing was written."},
        {outcome(Operation::read, End::aborted, 0x5000),
         "The read stopped at 0x0001B300 (42 %): the controller did not answer.\n"
         "The image is as it was before the read."},
        {outcome(Operation::verify, End::aborted, 0xA000),
         "The verify stopped at 0x0001B300 (42 %): the controller did not answer."},
        {outcome(Operation::verify, End::aborted, 0xA000, 3),
         "The verify stopped at 0x0001B300 (42 %): the controller did not answer.\n"
         "Up to there, 3 bytes differ in 2 blocks, first at 0x0001B170: file 00, controller C4."},
        {outcome(Operation::verify, End::completed, 0xA000, 1),
         "1 byte differs in 1 block, first at 0x0001B170: file 00, controller C4"},
        {outcome(Operation::verify, End::completed, 0xA000), ""},
        {outcome(Operation::write, End::completed, 0xA000), ""},
        {outcome(Operation::read, End::cancelled, 0x5000), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box_detail(c.outcome), c.detail);
}

TEST(Transfer_report, AnAbortedVerifyTellsTheDifferencesItHadFound) {
    Transfer_outcome outcome;
    outcome.operation = Transfer_outcome::Operation::verify;
    outcome.end = Transfer_outcome::End::aborted;
    outcome.stopped_at = 0x1A300;
    // Without differing bytes the line ends at the address. The byte fields are used only once the
    // count is above zero.
    EXPECT_EQ(pane_line(outcome), "Verify aborted at 0x0001A300");
    outcome.differing_bytes = 37;
    outcome.differing_blocks = 2;
    outcome.first_difference = 0x1A2F0;
    outcome.file_byte = 0x3C;
    outcome.controller_byte = 0xFF;
    EXPECT_EQ(pane_line(outcome), "Verify aborted at 0x0001A300; 37 bytes differ in 2 blocks, first at "
                                  "0x0001A2F0 (file 3C, controller FF)");
    // Only the ending changes. The stop address is still set but no longer appears, as a completed
    // verify did not stop anywhere.
    outcome.end = Transfer_outcome::End::completed;
    EXPECT_EQ(pane_line(outcome),
              "Verify: 37 bytes differ in 2 blocks, first at 0x0001A2F0 (file 3C, controller FF)");
}

} // namespace
} // namespace ovex

#include "flash/Flash_transfer.h"
#include "flash/T_kom_data.h"
#include "support/recording_message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ovex {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Shown = test::Recording_message_box::Shown;

const std::string reading_text = "Čtení z MCU";
const std::string writing_text = "Writing to the device";
const Shown abort_box{Message_kind::error, writing_text};
const Shown data_error_box{Message_kind::plain, "CHYBA DAT"};
constexpr std::uint8_t read_request = 5;
constexpr std::uint8_t read_answer = 6;
constexpr std::uint8_t write_request = 7;
constexpr std::uint8_t write_answer = 8;

void put_le32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t le32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes.at(at)} | std::uint32_t{bytes.at(at + 1)} << 8 |
           std::uint32_t{bytes.at(at + 2)} << 16 | std::uint32_t{bytes.at(at + 3)} << 24;
}

Bytes record(std::uint32_t len, std::uint32_t address, std::uint32_t status, const Bytes& data = {}) {
    Bytes out;
    put_le32(out, len);
    put_le32(out, address);
    put_le32(out, status);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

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
    void send_frame(std::uint8_t command, const std::uint8_t* data, std::uint32_t length) override {
        sent.push_back({command, Bytes(data, data + length)});
    }
    std::uint32_t data_length() const override { return static_cast<std::uint32_t>(frame.size()); }
    void read_data(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count) const override {
        if (offset >= frame.size())
            return;
        const std::size_t copied = std::min<std::size_t>(count, frame.size() - offset);
        std::copy_n(frame.begin() + offset, copied, buffer);
    }

    std::vector<Sent> sent;
    Bytes frame;
};

class Recording_progress final : public Progress {
public:
    // Runs when the window is hidden, as the window system's events would while it repaints.
    std::function<void()> on_hide;

    struct Show {
        std::string text;
        std::uint32_t total;
        bool visible;
        bool operator==(const Show&) const = default;
    };

    void show(std::string_view text, std::uint32_t total, bool visible) override {
        shows.push_back({std::string(text), total, visible});
        visible_ = visible;
        if (!visible && on_hide)
            std::exchange(on_hide, nullptr)();
    }
    void update(std::uint32_t remaining) override { updates.push_back(remaining); }
    void set_text(std::string_view text) override { texts.emplace_back(text); }
    bool cancel_requested() override { return std::exchange(cancel, false); }

    bool visible() const { return visible_; }

    std::vector<Show> shows;
    std::vector<std::uint32_t> updates;
    std::vector<std::string> texts;
    bool cancel = false;

private:
    bool visible_ = false;
};

// A controller with its own memory that answers the last request on the tick after it went out, unless
// told to stay quiet about a request (numbered from 1 in the order they were sent).
class Transfer : public ::testing::Test {
protected:
    Transfer() : controller(T_flash::image_size, 0xFF) {}

    // One service tick: a reply that arrived is handled first, then the step.
    void tick() {
        ++ticks;
        if (link.sent.size() > answered) {
            answered = link.sent.size();
            if (answers(answered))
                deliver(answer(link.sent.back()));
        }
        transfer.step();
    }

    struct Reply {
        std::uint8_t command;
        Bytes data;
    };

    Reply answer(const Sent& request) {
        const std::uint32_t len = request.len();
        const std::uint32_t address = request.address();
        if (request.command == read_request) {
            const auto from = controller.begin() + address;
            return {read_answer, record(len, address, 1, Bytes(from, from + len))};
        }
        std::copy(request.data.begin() + 12, request.data.end(), controller.begin() + address);
        return {write_answer, record(len, address, 1)};
    }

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
        for (std::uint32_t i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t>((first + i) * 7 + (first + i) / 251 + seed);
    }

    test::Recording_message_box box;
    T_flash flash{box};
    Scripted_link link;
    Recording_progress progress;
    Flash_transfer transfer{flash, link, progress, box};
    Bytes controller;
    std::function<bool(std::size_t request)> answers = [](std::size_t) { return true; };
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
    const auto bytes = out.encode(3);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 15),
              (Bytes{3, 0, 0, 0, 0xCD, 0xAB, 0x02, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC}));

    const Bytes ack{0x00, 0x01, 0, 0, 0x00, 0x50, 0, 0, 1, 0, 0, 0};
    const T_kom_data in = T_kom_data::decode(ack.data(), static_cast<std::uint32_t>(ack.size()));
    EXPECT_EQ(in.len, 256u);
    EXPECT_EQ(in.address, 0x5000u);
    EXPECT_EQ(in.status, 1u);

    // A short frame leaves the record as it was set up before the copy.
    const Bytes short_frame{1, 0, 0, 0, 0x10};
    const T_kom_data cut = T_kom_data::decode(short_frame.data(), 5);
    EXPECT_EQ(cut.len, 1u);
    EXPECT_EQ(cut.address, 0x10u);
    EXPECT_EQ(cut.status, 0u);

    // The largest frame's data fits; more is not taken.
    const Bytes huge(1000, 0x77);
    const T_kom_data full = T_kom_data::decode(huge.data(), 1000);
    EXPECT_EQ(full.data.back(), 0x77);
    EXPECT_EQ(full.len, 0x77777777u);
}

TEST_F(Transfer, ReadingTheConfigurationAreaTakesSixtyFourBlocksIntoTheImage) {
    fill(controller.data() + 0x5000, 0x5000, 0x4000, 3);
    transfer.mcu_read(T_segment(0x5000, 0x4000));
    ASSERT_EQ(progress.shows, (std::vector<Recording_progress::Show>{{reading_text, 0x4000, true}}));
    run();

    ASSERT_EQ(link.sent.size(), 64u);
    std::vector<std::uint32_t> expected_updates;
    for (std::uint32_t block = 0; block < 64; ++block) {
        SCOPED_TRACE(block);
        const std::uint32_t address = 0x5000 + block * 256;
        EXPECT_EQ(link.sent[block].command, read_request);
        EXPECT_EQ(link.sent[block].data, record(256, address, 0));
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
    fill(flash.at(0xA000), 0xA000, 0x2ABCE - 0xA000, 9);
    const std::uint32_t end = flash.used_end(0xA000) + 0x200;
    ASSERT_EQ(end, 0x2ADFFu);
    transfer.mcu_write(T_segment(0xA000, end - 0xA000));
    EXPECT_EQ(progress.shows.front(), (Recording_progress::Show{writing_text, end - 0xA000, true}));
    run();

    ASSERT_EQ(link.sent.size(), 526u);
    for (std::size_t block = 0; block < link.sent.size(); ++block) {
        const Sent& frame = link.sent[block];
        const std::uint32_t address = 0xA000 + static_cast<std::uint32_t>(block) * 256;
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
    const T_segment one_block(0x5000, 16);
    const Case cases[] = {
        {"read", [&] { transfer.mcu_read(one_block); }, read_request, 3},
        {"verify", [&] { transfer.mcu_verify(one_block); }, read_request, 3},
        {"write", [&] { transfer.mcu_write(one_block); }, write_request, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.sent.clear();
        c.start();
        EXPECT_TRUE(transfer.busy());
        std::vector<std::uint8_t> states;
        std::vector<std::size_t> sent;
        std::vector<bool> visible;
        const auto note = [&] {
            states.push_back(transfer.state());
            sent.push_back(link.sent.size());
            visible.push_back(progress.visible());
        };
        transfer.step();
        note();
        transfer.step();
        note();
        ASSERT_EQ(link.sent.size(), 1u);
        EXPECT_EQ(link.sent.front().command, c.request);
        deliver(answer(link.sent.front()));
        note();
        transfer.step();
        note();
        const std::uint8_t s = c.blocks_state;
        EXPECT_EQ(states, (std::vector<std::uint8_t>{s, s, 5, 0}));
        EXPECT_EQ(sent, (std::vector<std::size_t>{0, 1, 1, 1}));
        // The last block hides the window, and the finish state hides it once more.
        EXPECT_EQ(visible, (std::vector<bool>{true, true, false, false}));
        const Recording_progress::Show hidden{writing_text, 1, false};
        ASSERT_GE(progress.shows.size(), 3u);
        EXPECT_EQ(std::vector(progress.shows.end() - 3, progress.shows.end()),
                  (std::vector<Recording_progress::Show>{
                      {c.request == write_request ? writing_text : reading_text, 16, true}, hidden, hidden}));
        EXPECT_FALSE(transfer.busy());
        transfer.step();
        EXPECT_EQ(link.sent.size(), 1u) << "idle sends nothing";
    }
}

TEST_F(Transfer, BusyFromTheStartUntilTheFinishStateReturnsToIdle) {
    EXPECT_FALSE(transfer.busy());
    transfer.mcu_read(T_segment(0x5000, 0x400));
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
    while (transfer.busy() && ticks < 1000) {
        const std::size_t before = link.sent.size();
        tick();
        if (link.sent.size() > before)
            sent_at.push_back(ticks);
        if (ticks == 506) {
            EXPECT_EQ(box.shown, std::vector<Shown>{abort_box}) << "the fifth expiry";
            EXPECT_TRUE(transfer.busy()) << "the finish state follows the abort";
        }
    }
    // Sent on the second step; 100 steps later the reply is overdue and it goes again on the next.
    EXPECT_EQ(sent_at, (std::vector<int>{2, 103, 204, 305, 406}));
    EXPECT_EQ(ticks, 507) << "aborted on the fifth expiry, finished one step later";
    for (const Sent& frame : link.sent)
        EXPECT_EQ(frame.address(), 0x5000u);
    EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
    EXPECT_FALSE(progress.visible());
}

TEST_F(Transfer, TimeoutsAreCountedPerOperationNotPerBlock) {
    struct Case {
        std::vector<std::size_t> unanswered; // request numbers the controller ignores
        bool aborts;
    };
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
        answers = [&](std::size_t request) {
            return std::find(c.unanswered.begin(), c.unanswered.end(), request) == c.unanswered.end();
        };
        fill(controller.data() + 0x5000, 0x5000, 0x4000, static_cast<std::uint32_t>(c.unanswered.size()));
        flash.clear();
        transfer.mcu_read(T_segment(0x5000, 0x4000));
        run();
        if (c.aborts) {
            EXPECT_EQ(box.shown, std::vector<Shown>{abort_box});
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
    const Bytes data(256, 0x42);
    struct Case {
        const char* name;
        bool write;
        std::uint8_t command;
        Bytes reply;
    };
    const Case cases[] = {
        {"read answer for another address", false, read_answer, record(256, 0x5100, 1, data)},
        {"read answer with len above 256", false, read_answer, record(257, 0x5000, 1, Bytes(257, 0x42))},
        {"read answer longer than its frame", false, read_answer, record(256, 0x5000, 1, Bytes(200, 0x42))},
        {"read answer without its header", false, read_answer, Bytes{0, 1, 0, 0, 0, 0x50, 0, 0}},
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
        tick();
        tick();
        ASSERT_EQ(link.sent.size(), 1u);
        deliver({c.command, c.reply});
        for (int t = 0; t < 100; ++t)
            tick();
        EXPECT_EQ(link.sent.size(), 1u) << "the reply did not advance the transfer";
        EXPECT_EQ(image_bytes(0x5000, 256), Bytes(256, 0xFF));
        tick();
        ASSERT_EQ(link.sent.size(), 2u);
        EXPECT_EQ(link.sent[1].address(), 0x5000u) << "the same block again";
    }
}

TEST_F(Transfer, AReadAnswerReachingPastTheImageIsIgnored) {
    answers = [](std::size_t) { return false; };
    transfer.mcu_read(T_segment(0xFFF80, 0x80));
    tick();
    tick();
    ASSERT_EQ(link.sent.size(), 1u);
    ASSERT_EQ(link.sent[0].data, record(0x80, 0xFFF80, 0));
    // For the outstanding address, carried in full by its frame, but 128 bytes past the image.
    deliver({read_answer, record(256, 0xFFF80, 1, Bytes(256, 0x11))});
    EXPECT_EQ(image_bytes(0xFFF80, 0x80), Bytes(0x80, 0xFF));
    EXPECT_TRUE(transfer.busy());
    deliver({read_answer, record(0x80, 0xFFF80, 1, Bytes(0x80, 0x11))});
    EXPECT_EQ(image_bytes(0xFFF80, 0x80), Bytes(0x80, 0x11));
    tick();
    EXPECT_FALSE(transfer.busy());
}

TEST_F(Transfer, AWindowReachingPastTheImageIsWorkedOnlyUpToItsEnd) {
    fill(flash.at(0xFFE00), 0xFFE00, 0x200, 1);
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
    const Bytes image_before = image_bytes(0x5000, 0x4000);
    run();
    EXPECT_EQ(link.sent.size(), 64u) << "every block was compared";
    EXPECT_EQ(progress.texts, std::vector<std::string>{"CHYBA DAT"});
    EXPECT_EQ(box.shown, std::vector<Shown>{data_error_box});
    EXPECT_EQ(image_bytes(0x5000, 0x4000), image_before) << "a verify stores nothing";

    // A later read and write end without it.
    for (const auto& start :
         std::vector<std::function<void()>>{[&] { transfer.mcu_read(T_segment(0x5000, 0x200)); },
                                            [&] { transfer.mcu_write(T_segment(0x5000, 0x200)); }}) {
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

TEST_F(Transfer, CancelEndsTheOperationAtTheNextBlockWithoutAMessage) {
    transfer.mcu_write(T_segment(0x5000, 0x4000));
    while (link.sent.size() < 10)
        tick();
    progress.cancel = true;
    const int ticks_at_cancel = ticks;
    run();
    EXPECT_EQ(link.sent.size(), 10u) << "the tenth block was the last";
    EXPECT_LE(ticks - ticks_at_cancel, 3);
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(progress.visible());
    EXPECT_FALSE(progress.cancel) << "consumed";
}

TEST_F(Transfer, CancelEndsOnlyTheCurrentWindowOfSeveral) {
    T_segment windows(0x5000, 0x400);
    windows.start[1] = 0x6000;
    windows.length[1] = 0x200;
    transfer.mcu_read(windows);
    EXPECT_EQ(progress.shows.front().total, 0x600u);
    while (link.sent.size() < 2)
        tick();
    progress.cancel = true;
    run();
    std::vector<std::uint32_t> addresses;
    for (const Sent& frame : link.sent)
        addresses.push_back(frame.address());
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x5000, 0x5100, 0x6000, 0x6100}));
}

TEST_F(Transfer, ANewStartReplacesTheRunningOperationAndItsTimeouts) {
    answers = [](std::size_t) { return false; };
    transfer.mcu_write(T_segment(0x5000, 0x4000));
    while (link.sent.size() < 5) // four expiries
        tick();
    transfer.mcu_read(T_segment(0x6000, 0x300));
    EXPECT_EQ(progress.shows.back(), (Recording_progress::Show{reading_text, 0x300, true}));
    while (link.sent.size() < 7) // the read's first block went out again after an expiry of its own
        tick();
    EXPECT_TRUE(box.shown.empty());
    answers = [](std::size_t) { return true; };
    run();
    EXPECT_TRUE(box.shown.empty());
    std::vector<std::uint32_t> addresses;
    for (std::size_t i = 5; i < link.sent.size(); ++i) {
        EXPECT_EQ(link.sent[i].command, read_request);
        addresses.push_back(link.sent[i].address());
    }
    EXPECT_EQ(addresses, (std::vector<std::uint32_t>{0x6000, 0x6000, 0x6100, 0x6200}));
}

// Modal boxes keep the timer ticking: steps run while the box is open.
class Ticking_box final : public Message_box {
public:
    void show(Message_kind kind, const std::string& text) override {
        shown.push_back({kind, text});
        for (int t = 0; t < 10; ++t)
            target->step();
    }
    Block_transfer* target = nullptr;
    std::vector<Shown> shown;
};

TEST_F(Transfer, StepsRunningWhileAnEndBoxIsOpenFinishOnceAndSendNothing) {
    struct Case {
        const char* name;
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
        Flash_transfer nested{flash, link, progress, ticking_box};
        ticking_box.target = &nested;
        link.sent.clear();
        answered = 0;
        answers = [&](std::size_t) { return c.answered; };
        c.start(nested);
        std::size_t sent_at_box = 0;
        for (int t = 0; t < 1000 && nested.busy(); ++t) {
            ++ticks;
            if (link.sent.size() > answered) {
                answered = link.sent.size();
                if (answers(answered)) {
                    link.frame = answer(link.sent.back()).data;
                    nested.on_read_reply();
                    link.frame.clear();
                }
            }
            nested.step();
            if (ticking_box.shown.size() == 1 && sent_at_box == 0)
                sent_at_box = link.sent.size();
        }
        EXPECT_FALSE(nested.busy());
        EXPECT_EQ(ticking_box.shown, std::vector<Shown>{c.expected});
        EXPECT_EQ(link.sent.size(), sent_at_box);
        EXPECT_FALSE(progress.visible());
    }
}

TEST_F(Transfer, AStartMadeWhileTheEndingOperationHidesItsWindowRunsToItsEnd) {
    transfer.mcu_write(T_segment(0x5000, 0x100));
    progress.on_hide = [&] { transfer.mcu_read(T_segment(0x6000, 0x200)); };
    run();
    std::vector<std::pair<std::uint8_t, std::uint32_t>> requests;
    for (const Sent& frame : link.sent)
        requests.emplace_back(frame.command, frame.address());
    EXPECT_EQ(requests, (std::vector<std::pair<std::uint8_t, std::uint32_t>>{
                            {write_request, 0x5000}, {read_request, 0x6000}, {read_request, 0x6100}}));
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
} // namespace ovex

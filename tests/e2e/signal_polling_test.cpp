/*
 * Drives the program tick by tick against the simulated controller and checks the periodic
 * exchange of signal values. A tick may send a request, the fixture then serves the controller,
 * and a later tick takes the reply into the trace, the received signals and the rows. Signals are
 * 4-byte records: block 1 carries signals 0 to 58 in 236 bytes, block 2 signals 59 to 99 in 164.
 * The tests find their place in the 50-tick rhythm through the shared tick counter, so each must
 * start the program before it ticks or touches the window.
 */
#include "tests/e2e/program_on_com7.h"

#include "signals/TconfEdit.h"
#include "tests/sim/wire.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace ovex::test {
namespace {

using sim::test::wire_frame;

// A transfer that reports itself busy forever: its steps are empty, so nothing in it can finish
// while a test ticks.
class Busy_transfer final : public Block_transfer {
public:
    void mcu_read(const T_segment&) override {}
    void mcu_write(const T_segment&) override {}
    void mcu_verify(const T_segment&) override {}
    void on_read_reply() override {}
    void on_write_reply() override {}
    void step() override {}
    bool busy() const override { return true; }
};

// The program, the main window serving its own signals, facing the simulated controller with scheme 7.
class Signals_on_sim : public Program_on_com7 {
protected:
    // sim_config must be static, because it runs before any part of this object is constructed.
    Signals_on_sim() : Program_on_com7(sim_config()) {}

    static sim::Sim_config sim_config() {
        sim::Sim_config config = quiet_config();
        // This number comes back to the window as signal 79 and ends up in the scheme caption.
        config.scheme = 7;
        return config;
    }

    // Each test starts the program itself, some of them more than once with other settings.
    void start(const std::string& settings_text = "[com]\ncom=COM7\n") { start_shown(trace, settings_text); }

    TconfEdit& row(int signal) { return *form().signal_display.row(signal); }
    QString row_text(int signal) { return row(signal).value_edit->text(); }

    // Takes an index into the traced requests, normally the count noted earlier, so the result
    // holds just what was sent since then.
    std::vector<std::uint8_t> commands_after(std::size_t first) const {
        std::vector<std::uint8_t> commands;
        for (std::size_t i = first; i < trace.requests.size(); ++i)
            commands.push_back(trace.requests[i].command);
        return commands;
    }

    // Waits for the reply to the next request and gives the number of requests made so far.
    std::size_t next_reply() {
        // Sixty ticks are ample, as a request goes out every 25. The count returned includes the
        // request just answered, so it serves as the starting index for commands_after.
        const std::size_t replies = trace.replies.size();
        EXPECT_TRUE(tick_until([&] { return trace.replies.size() > replies; }, 60));
        return trace.requests.size();
    }

    // Holds a reference to the base's counter, not a copy, so each frame is stamped with the tick
    // current when it is traced.
    Tick_trace trace{ticks};
};

TEST_F(Signals_on_sim, block_2_goes_out_on_tick_25_and_block_1_on_tick_50_and_so_on) {
    start();
    run_to(200);
    const std::vector<Request> expected = {
        {25, block_2_read, 0},  {50, block_1_read, 0},  {75, block_2_read, 0},  {100, block_1_read, 0},
        {125, block_2_read, 0}, {150, block_1_read, 0}, {175, block_2_read, 0}, {200, block_1_read, 0}};
    EXPECT_EQ(trace.requests, expected);
    // Eight requests but at least seven replies: the answer to the request of tick 200 may still
    // be waiting for the next tick.
    ASSERT_GE(trace.replies.size(), 7u);
    EXPECT_EQ(trace.replies[0].command, block_2_reply);
    EXPECT_EQ(trace.replies[1].command, block_1_reply);
}

TEST_F(Signals_on_sim, rows_show_what_the_controller_reported) {
    start();
    run_to(60);
    ASSERT_GE(trace.replies.size(), 2u);
    // Texts that can be given in advance, from both blocks: 25 and 28 come with block 1, and 59,
    // 62, 72 and 80 with block 2.
    const struct {
        int signal;
        const char* text;
    } steady[] = {{sim::sensor_in_error, "ERR"},
                  {sim::sensor_not_fitted, "-x-"},
                  {25, "1"},
                  {28, "   "},
                  {59, "45.0"},
                  {72, "50.0"},
                  {80, "1.0"},
                  {62, "1"}};
    for (const auto& s : steady)
        EXPECT_EQ(row_text(s.signal), s.text) << s.signal;
    EXPECT_EQ(row(sim::sensor_in_error).value_edit->palette().color(QPalette::Base), TconfEdit::red);

    // Drifting values: every row of block 1 shows the record of the last block-1 reply.
    const Bytes& data = trace.replies[1].data;
    // Must stop the test on failure, since the loop reads the records by offset: signal 49
    // occupies bytes 196 to 199.
    ASSERT_EQ(data.size(), 236u);
    for (int signal : {0, 3, 5, 14, 35, 36, 49}) {
        const T_signal sent = T_signal::from_bytes(data.data() + 4 * signal);
        EXPECT_EQ(row_text(signal).toStdString(), sent.value_text().value()) << signal;
    }
}

TEST_F(Signals_on_sim, a_forced_relay_is_written_until_released_and_the_controller_obeys) {
    start();
    run_to(60);
    // The boiler pump runs for the first 15 s of the controller's clock; the technician switches it off.
    TconfEdit& relay = row(36);
    ASSERT_EQ(row_text(36), "1");
    QTest::mouseClick(relay.force_box, Qt::LeftButton);
    QTest::mouseClick(relay.name_label, Qt::LeftButton);
    ASSERT_EQ(row_text(36), "0");
    ASSERT_EQ(form().signal_display.shown()[36].value(), 0);
    ASSERT_EQ(form().signal_display.shown()[36].force(), 1);

    // The next reply raises the pending write; from then on every exchange is a write.
    const std::size_t before = next_reply();
    // The poll of tick 75 was still a read; the block-1 write of tick 100 is the first that can
    // carry signal 36.
    ASSERT_TRUE(tick_until([&] { return engine.signals().forced(36); }, 60));
    run_to(ticks + 60);
    const std::vector<std::uint8_t> written = commands_after(before);
    ASSERT_GE(written.size(), 3u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_TRUE(written[i] == block_1_write || written[i] == block_2_write)
            << i << ": " << int(written[i]);
        // A write carries the whole block, not just the forced signal: 59 records of 4 bytes or 41
        // of them.
        EXPECT_EQ(trace.requests[before + i].data_length, written[i] == block_1_write ? 236u : 164u);
    }
    // At 10 ms a tick the controller's clock is still far below 15 s, so a 0 here can only come
    // from the forcing.
    const T_signal held = engine.signals().at(engine.now())[36];
    EXPECT_EQ(held.value(), 0);
    EXPECT_EQ(held.force(), 1);
    EXPECT_EQ(row_text(36), "0");

    // Release just after a block-1 reply, so that the one write of the release is a block-1 write.
    ASSERT_TRUE(tick_until([&] { return form().tick_count == 10; }, 60));
    ASSERT_EQ(trace.replies.back().command, block_1_reply);
    QTest::mouseClick(relay.force_box, Qt::LeftButton);
    ASSERT_EQ(form().signal_display.shown()[36].force(), 0);
    const std::size_t released = trace.requests.size();
    run_to(ticks + 100);
    const std::vector<std::uint8_t> after = commands_after(released);
    // From position 10, the next 100 ticks hold four requests. The block-2 write comes first but
    // cannot carry signal 36; the block-1 write delivers the release, and reading resumes after
    // it.
    EXPECT_EQ(after, (std::vector<std::uint8_t>{block_2_write, block_1_write, block_2_read, block_1_read}));
    EXPECT_FALSE(engine.signals().forced(36));
    EXPECT_FALSE(form().signal_display.write_pending());
    EXPECT_EQ(row_text(36), "1") << "the pump follows the controller again";
}

TEST_F(Signals_on_sim, the_scheme_caption_follows_signal_79_in_both_languages) {
    start();
    ASSERT_TRUE(form().german());
    tick();
    EXPECT_EQ(form().schema->text(), "HYDRAULIK NR 0") << "no reply yet";
    // The first reply is block 2, which contains signal 79, so one reply is enough.
    ASSERT_TRUE(tick_until([&] { return !trace.replies.empty(); }, 60));
    EXPECT_EQ(form().schema->text(), "HYDRAULIK NR 7");

    QTest::mouseClick(form().nemecke_texty, Qt::LeftButton);
    ASSERT_FALSE(form().german());
    EXPECT_EQ(row(0).name_label->text(), "TEPLOTA TUV");
    // The row labels change with the click, but the caption is composed again on a tick.
    tick();
    EXPECT_EQ(form().schema->text(), "SCHEMA 7");
}

TEST_F(Signals_on_sim, no_request_goes_out_while_a_transfer_runs_the_window_is_hidden_or_no_port_is_open) {
    // Declared outside the loop so that it outlives each program it is bound to.
    Busy_transfer busy;
    const struct {
        const char* name;
        std::string settings;
        bool hide;
        bool transfer_running;
    } cases[] = {{"transfer", "[com]\ncom=COM7\n", false, true},
                 {"hidden", "[com]\ncom=COM7\n", true, false},
                 {"no port", "[com]\ncom=COM9\n", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace.requests.clear();
        // run_to counts to an absolute tick, so without the reset the second case would not tick
        // at all.
        ticks = 0;
        start(c.settings);
        if (c.hide)
            form().hide();
        if (c.transfer_running)
            globals->transfer.bind(&busy);
        run_to(110);
        // The streamed front() is evaluated only when the check fails, that is, when there is a
        // request to show.
        EXPECT_TRUE(trace.requests.empty()) << trace.requests.front();
        // 110 ticks are two full rounds of 50 and 10 more, passing four places where a request
        // would be due.
        EXPECT_EQ(form().tick_count, 10) << "the rhythm runs on all the same";
        end_program();
    }
}

TEST_F(Signals_on_sim, replies_of_the_wrong_length_are_ignored_and_block_2_lands_at_59_to_99) {
    start();
    // Ends within 20 ticks, before the first poll at tick 25, so no signal values have arrived and
    // the rows still show their dots.
    ASSERT_TRUE(tick_until(
        [&] { return globals->link.link_state == link_open && !globals->link.echo().empty(); }, 20));
    engine.faults().silent = true; // only the frames below come in now
    const T_signaly before = form().signal_display.received();

    // One record too few and one too many for block 1: 58 and 60 instead of 59.
    for (std::size_t length : {232u, 240u}) {
        SCOPED_TRACE(length);
        controller_sends(wire_frame(block_1_reply, Bytes(length, 0x21)));
        // Counting after the send is correct: the frame is only in the receive buffer until a tick
        // processes it.
        const std::size_t seen = trace.replies.size();
        ASSERT_TRUE(tick_until([&] { return trace.replies.size() > seen; }, 5));
        // 400 bytes are all 100 signals, so a partly applied reply would show too.
        EXPECT_EQ(std::memcmp(form().signal_display.received().data(), before.data(), 400), 0);
        EXPECT_EQ(row_text(0), "...");
    }

    Bytes data;
    for (int k = 0; k < 41; ++k) {
        T_signal record;
        record.set_kind(kind_tepl);
        record.set_state(state_ok);
        // Each value tells its position: record k belongs to signal 59 + k and holds 1000 + k.
        record.set_value(static_cast<std::int16_t>(1000 + k));
        data.insert(data.end(), record.bytes(), record.bytes() + 4);
    }
    controller_sends(wire_frame(block_2_reply, data));
    const std::size_t seen = trace.replies.size();
    ASSERT_TRUE(tick_until([&] { return trace.replies.size() > seen; }, 5));
    // The last signal of block 1 must stay untouched, which would catch a block placed one record
    // too low.
    EXPECT_EQ(form().signal_display.received()[58].value(), before[58].value());
    EXPECT_EQ(form().signal_display.received()[59].value(), 1000);
    EXPECT_EQ(form().signal_display.received()[99].value(), 1040);
    // Temperatures are shown in tenths: signal 89 is record 30, value 1030, text 103.0.
    EXPECT_EQ(row_text(59), "100.0");
    EXPECT_EQ(row_text(89), "103.0");
    // Signal 79 is record 20; the caption takes its value 1020 as a whole number, not in tenths.
    EXPECT_EQ(form().schema->text(), "HYDRAULIK NR 1020");
}

} // namespace
} // namespace ovex::test

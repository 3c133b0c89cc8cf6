#include "log/Port_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovex {
namespace {

// The port as a tick leaves it; the fields that matter are set per step.
struct Step {
    bool open = false;
    bool link_open = false;
    bool answering = false;
    const char* name = "COM7";
    const char* error = "";
    const char* echo = "";
    bool lost = false;
};

// A step of the link: the port open, the link meaning it open.
Step open(bool answering = false, const char* echo = "") {
    return {true, true, answering, "COM7", "", echo};
}

// The link closed a silent port (it opens it again on the next tick).
Step closed_for_silence() {
    return {};
}

Step refused(const char* error, const char* name = "COM7") {
    return {false, false, false, name, error, ""};
}

// The open port's device hung up or went away; the link still holds it open until the silence closes it.
Step lost(bool answering = true) {
    return {true, true, answering, "COM7", "", "MIV", true};
}

class History : public testing::Test {
protected:
    // Every record and reason the steps give, in order; a reason as "reason: ...".
    std::vector<std::string> follow(const std::vector<Step>& steps) {
        std::vector<std::string> told;
        for (const Step& step : steps) {
            Port_view view;
            view.name = step.name;
            view.open = step.open;
            view.link_open = step.link_open;
            view.answering = step.answering;
            view.open_error = step.error;
            view.echo = step.echo;
            view.lost = step.lost;
            Port_news news = history.follow(view);
            EXPECT_EQ(news.changes.size(), news.records.size()) << "one change for each line";
            told.insert(told.end(), news.records.begin(), news.records.end());
            changes.insert(changes.end(), news.changes.begin(), news.changes.end());
            if (news.reason)
                told.push_back("reason: " + *news.reason);
        }
        return told;
    }

    Port_history history;
    // What each line told, as the visit record keeps it.
    std::vector<Port_change> changes;
};

TEST_F(History, AnOpenedPortAndItsControllerAreToldOnceAndQuietTicksTellNothing) {
    EXPECT_EQ(
        follow({closed_for_silence(), open(), open(), open(true, "MIV-SIM 1.0"), open(true, "MIV-SIM 1.0")}),
        (std::vector<std::string>{"COM7 opened", "COM7: the controller answers: MIV-SIM 1.0"}));
    EXPECT_TRUE(follow({open(true), open(true)}).empty());
}

// A controller that stops answering makes the link close and reopen the port twice a second for as long as it
// stays silent: the first close and reopen are told, the rest counted until it answers again.
TEST_F(History, ASilentControllerGivesOneCloseAndReopenAndTheCountWhenItAnswersAgain) {
    follow({open(), open(true, "MIV")});
    std::vector<Step> silence;
    for (int turn = 0; turn < 5; ++turn) {
        silence.push_back(closed_for_silence());
        silence.push_back(open());
        silence.push_back(open());
    }
    EXPECT_EQ(follow(silence),
              (std::vector<std::string>{"COM7 closed: the controller stopped answering", "COM7 reopened"}));
    EXPECT_EQ(follow({open(true, "MIV")}),
              (std::vector<std::string>{"COM7: the controller answers: MIV (after 5 reopens)"}));

    // Back after a single reopen: no count to tell.
    EXPECT_EQ(follow({closed_for_silence(), open(), open(true)}),
              (std::vector<std::string>{"COM7 closed: the controller stopped answering", "COM7 reopened",
                                        "COM7: the controller answers"}));
}

TEST_F(History, APortWhoseControllerNeverAnswersIsToldOnceAndThenOnlyCounted) {
    EXPECT_EQ(follow({open(), closed_for_silence(), open(), closed_for_silence(), open(),
                      closed_for_silence(), open()}),
              (std::vector<std::string>{"COM7 opened", "COM7 closed: the controller does not answer",
                                        "COM7 reopened"}));
    EXPECT_EQ(follow({open(true)}),
              (std::vector<std::string>{"COM7: the controller answers (after 3 reopens)"}));
}

// The record keeps what each line tells as data; a lost port is the link's close of a silent one.
TEST_F(History, EachLineSaysWhatChanged) {
    follow({open(), open(true, "MIV"), closed_for_silence(), open(), open(true, "MIV"),
            Step{false, true, false, "COM8", "", ""}});
    EXPECT_EQ(changes,
              (std::vector<Port_change>{Port_change::opened, Port_change::answering, Port_change::lost,
                                        Port_change::reopened, Port_change::answering, Port_change::closed}));
}

TEST_F(History, APortChosenInTheListClosesTheOldOneAndOpensTheNewOne) {
    follow({open(true)});
    // The user picks COM8: the link still means a port to be open while the old one is closed under it.
    const Step com8_chosen{false, true, false, "COM8", "", ""};
    const Step com8_link_closed{false, false, false, "COM8", "", ""};
    const Step com8_open{true, true, false, "COM8", "", ""};
    EXPECT_EQ(follow({com8_chosen, com8_chosen, com8_link_closed, com8_open}),
              (std::vector<std::string>{"COM7 closed: COM8 chosen", "COM8 opened"}));
    // COM7 chosen again later is opened afresh, not reopened.
    const Step com7_chosen{false, true, false, "COM7", "", ""};
    EXPECT_EQ(follow({com7_chosen, closed_for_silence(), open()}),
              (std::vector<std::string>{"COM8 closed: COM7 chosen", "COM7 opened"}));
}

// An adapter pulled out is told on the tick it went, not when the link gives up on the silence a second and a
// half later; the close that follows adds no wrong reason, and the port coming back is told as a reopen.
TEST_F(History, ALostPortIsToldAtOnceAndItsReturnAsAReopen) {
    follow({open(), open(true, "MIV")});
    const char* missing = "No such file or directory";
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> told;
    } cases[] = {
        {"out for long",
         {lost(), lost(), lost(false), closed_for_silence(), refused(missing), refused(missing), open(),
          open(true, "MIV")},
         {"COM7 lost: waiting for it to come back", "reason: COM7: lost, waiting for it to come back",
          std::string("reason: COM7: ") + missing, "COM7 reopened",
          "reason: ", "COM7: the controller answers: MIV"}},
        {"bumped: back before the link closed it",
         {lost(), closed_for_silence(), open(), open(true, "MIV")},
         {"COM7 lost: waiting for it to come back", "reason: COM7: lost, waiting for it to come back",
          "COM7 reopened", "reason: ", "COM7: the controller answers: MIV"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(follow(c.steps), c.told);
    }
    // Lost again after it came back: told again.
    EXPECT_EQ(follow({lost()}),
              (std::vector<std::string>{"COM7 lost: waiting for it to come back",
                                        "reason: COM7: lost, waiting for it to come back"}));
}

// The link tries a refused port every tick; its reason is told when it changes, not every time.
TEST_F(History, TheReasonAPortDoesNotOpenIsToldOncePerChangeAndClearedWhenItOpens) {
    const char* denied = "Permission denied: add the user to the dialout group";
    const char* busy = "Device or resource busy: another program is using the port";
    EXPECT_EQ(follow({refused(denied), refused(denied), refused(denied)}),
              (std::vector<std::string>{std::string("reason: COM7: ") + denied}));
    EXPECT_EQ(follow({refused(busy), refused(busy), refused(busy, "COM8"), refused(busy, "COM8")}),
              (std::vector<std::string>{std::string("reason: COM7: ") + busy,
                                        std::string("reason: COM8: ") + busy}));
    const Step com8_open{true, true, false, "COM8", "", ""};
    EXPECT_EQ(follow({com8_open, com8_open}), (std::vector<std::string>{"COM8 opened", "reason: "}));

    // A port that never failed has no reason to clear.
    Port_history fresh;
    Port_view view;
    view.name = "COM7";
    view.open = true;
    view.link_open = true;
    EXPECT_FALSE(fresh.follow(view).reason);
}

} // namespace
} // namespace ovex

/*
 * Drives the simulated heating plant through minutes of its own time in an instant and checks how
 * it behaves, first alone and then inside the engine. The time given to advance is the total since
 * the start, not a step, so successive calls must pass rising values. The last test reads the same
 * plant through the engine's signals, where a forced record takes precedence over it.
 */
#include "tests/sim/sim_fixture.h"

#include "tools/miv_sim/Sim_plant.h"

#include <gtest/gtest.h>

namespace ovex::sim::test {
namespace {

using namespace std::chrono_literals;

TEST(Sim_plant, the_burner_keeps_the_boiler_between_its_set_points_and_heats_only_while_on) {
    Sim_plant plant;
    int switched_on = 0;
    int switched_off = 0;
    bool was_on = plant.burner();
    double last = plant.boiler();
    for (auto t = 100ms; t <= 600s; t += 100ms) {
        plant.advance(t);
        // A step in which the burner flips may hold both heating and cooling, so the direction of
        // the temperature is checked only in steps without a flip.
        if (plant.burner() != was_on)
            ++(plant.burner() ? switched_on : switched_off);
        else
            EXPECT_EQ(plant.boiler() > last, plant.burner()) << t.count();
        was_on = plant.burner();
        last = plant.boiler();
        // The first 30 seconds are left for the boiler to reach its band; after that it may
        // overshoot either switching point by less than 0.2.
        if (t > 30s) {
            EXPECT_GT(plant.boiler(), Sim_plant::burner_on_below - 0.2);
            EXPECT_LT(plant.boiler(), Sim_plant::burner_off_above + 0.2);
        }
    }
    EXPECT_GE(switched_on, 5);
    EXPECT_GE(switched_off, 5);
}

TEST(Sim_plant, the_mixing_valve_brings_zone_1_to_its_set_point_and_the_outdoor_temperature_drifts) {
    Sim_plant plant;
    // Starting more than 5 away from the set point keeps the later check, within 2, from passing
    // without any control.
    ASSERT_GT(std::abs(plant.zone_1_flow() - Sim_plant::zone_1_set_point), 5.0);
    plant.advance(300s);
    EXPECT_NEAR(plant.zone_1_flow(), Sim_plant::zone_1_set_point, 2.0);
    // Strictly between its end stops, so the valve is still regulating rather than fully open or
    // shut.
    EXPECT_GT(plant.valve(), 0.0);
    EXPECT_LT(plant.valve(), 100.0);
    const std::int16_t outdoor = plant.value(3).value();
    plant.advance(520s);
    EXPECT_NE(plant.value(3).value(), outdoor);
    EXPECT_GT(plant.value(3).value(), -50);
    EXPECT_LT(plant.value(3).value(), 0);
    EXPECT_FALSE(plant.value(0).has_value()) << "the hot water tank keeps its drift";
}

TEST(Sim_plant, the_same_clock_gives_the_same_plant_however_it_is_advanced) {
    Sim_plant fine;
    Sim_plant coarse;
    // 9000 steps of 10 ms must give exactly what two jumps, of 37 and 53 seconds, give, so the
    // outcome may not depend on how calls are spaced.
    for (auto t = 10ms; t <= 90s; t += 10ms)
        fine.advance(t);
    coarse.advance(37s);
    coarse.advance(90s);
    for (const int signal : {1, 3, 5, 6, 40, 42, 43, 59, 61})
        EXPECT_EQ(fine.value(signal), coarse.value(signal)) << signal;
}

class Plant_on_the_line : public Sim_test {
protected:
    Plant_on_the_line() : Sim_test(with_dynamics()) {}
    // Static because it runs as the argument of the base constructor, before any part of this
    // object exists.
    static Sim_config with_dynamics() {
        Sim_config config = quiet_config();
        config.dynamics = true;
        return config;
    }
};

TEST_F(Plant_on_the_line, the_block_answers_carry_the_plants_values_and_forcing_still_wins) {
    engine.advance(25s);
    const Sim_plant& plant = *engine.signals().plant();
    const T_signaly set = engine.signals().at(engine.now());
    for (const int signal : {1, 3, 5, 6, 40, 42, 43, 59, 61}) {
        EXPECT_EQ(set[signal].value(), plant.value(signal).value()) << signal;
        EXPECT_EQ(set[signal].state(), state_ok) << signal;
    }
    EXPECT_EQ(set[40].value(), set[61].value()) << "the boiler relay and the burner switch together";
    EXPECT_EQ(set[sensor_in_error].state(), state_chyb);

    // Starts from the current block and changes only record 5, at bytes 20 to 23, so the other
    // records go back with their force byte as it was.
    T_signal forced = set[5];
    forced.set_force(1);
    forced.set_value(123);
    Bytes block_1(static_cast<std::size_t>(block_bytes(1)));
    std::copy(set.data(), set.data() + block_1.size(), block_1.begin());
    std::copy(forced.bytes(), forced.bytes() + 4, block_1.begin() + 4 * 5);
    engine.signals().take_write(1, block_1);
    // Lets the plant move on, so 123 can only remain if the forced record outlasts further
    // updates.
    engine.advance(5s);
    EXPECT_EQ(engine.signals().at(engine.now())[5].value(), 123);
}

} // namespace
} // namespace ovex::sim::test

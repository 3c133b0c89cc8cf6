#include "bench/support/bench_figures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace ovex::bench {

std::size_t count_argument(int argc, char** argv, int index, std::size_t fallback, std::size_t floor) {
    if (argc <= index)
        return fallback;
    const long value = std::atol(argv[index]);
    return value > 0 && static_cast<std::size_t>(value) > floor ? static_cast<std::size_t>(value) : fallback;
}

Spread spread_of(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double fraction) {
        return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.99), samples.back()};
}

std::string load_text() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    std::ostringstream text;
    if (file >> one >> five >> fifteen)
        text << "load " << one << ' ' << five << ' ' << fifteen;
    else
        text << "load unknown";
    text << " on " << std::thread::hardware_concurrency() << " cores";
    return text.str();
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

} // namespace ovex::bench

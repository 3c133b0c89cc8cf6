#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ovex::bench {

// The whole number in argv[index] when it is above `floor`; the fallback when it is not, or is not given.
std::size_t count_argument(int argc, char** argv, int index, std::size_t fallback, std::size_t floor = 0);

// Median, 99th percentile and largest of the samples; a percentile is the sample that fraction of the way
// from the smallest to the largest, rounded down.
struct Spread {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// samples must not be empty.
Spread spread_of(std::vector<double> samples);

// "load 0.52 0.61 0.70 on 4 cores": the machine's load averages, printed beside every figure so that a run
// on a busy machine shows itself.
std::string load_text();

// "met" or "MISSED".
const char* verdict(bool met);

} // namespace ovex::bench

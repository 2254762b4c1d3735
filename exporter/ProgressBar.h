#pragma once

// The progress line on a terminal: "[#######.............] 37/160 maps, 52.1 maps/s".

#include <chrono>
#include <cstdio>
#include <string>

namespace tessvale {

class ProgressBar {
public:
    ProgressBar(std::FILE* terminal, std::size_t total);

    // Redraws the line, at most ten times a second unless force.
    void show(std::size_t done, bool force = false);
    // Takes the line away, so that other text can be printed where it was.
    void clear();

    // The line itself, for done of total maps after seconds.
    static std::string Line(std::size_t done, std::size_t total, double seconds);

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* terminal_;
    std::size_t total_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_{};
    bool visible_ = false;
};

// "1.2", and "1.2 s" for a time: the same whatever the locale says about decimal points.
std::string OneDecimal(double value);
std::string FormatSeconds(double seconds);

}  // namespace tessvale

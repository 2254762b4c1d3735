#pragma once

// The progress line on a terminal:
// "[#######.......................] 37/160 maps, 23%, 52.1 maps/s, 3 s left".

#include <chrono>
#include <cstdio>
#include <string>

namespace tessvale {

class ProgressBar {
public:
    // Without escapes (TERM=dumb) the line is redrawn with carriage returns and spaces only.
    ProgressBar(std::FILE* terminal, std::size_t total, bool escapes = true);

    // Redraws the line, at most ten times a second unless force.
    void show(std::size_t done, bool force = false);
    // Takes the line away, so that other text can be printed where it was.
    void clear();

    // The line itself, for done of total maps after seconds. The time left is given once a
    // map is done and a second has passed, which makes the rate worth going by.
    static std::string Line(std::size_t done, std::size_t total, double seconds);

private:
    using Clock = std::chrono::steady_clock;

    std::FILE* terminal_;
    std::size_t total_;
    bool escapes_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastShown_{};
    bool visible_ = false;
    std::size_t shownLength_ = 0;
};

// "1.2", and "1.2 s" for a time: the same whatever the locale says about decimal points.
std::string OneDecimal(double value);
std::string FormatSeconds(double seconds);
// A time still to wait, in whole seconds rounded up: "3 s", "2 min 05 s", "1 h 02 min".
std::string FormatTimeLeft(double seconds);

}  // namespace tessvale

/*
 * Draws a one-line progress display on a stream. Line turns done, total and elapsed seconds into
 * text. show measures time from the construction time start_, limits redraws by lastShown_, writes
 * the line after a carriage return and records its length. clear uses that length to blank the
 * line.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace tessvale {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kLeastSecondsForAnEstimate = 1.0;

std::string TwoDigits(long long value) {
    // Pads only a single digit: 5 gives "05", 42 stays "42".
    return (value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string OneDecimal(double value) {
    // Rounded to whole tenths first: 3.14 gives 31 tenths, printed "3.1"; 2.96 gives 30, printed
    // "3.0". Negative values count as 0.
    const auto tenths = static_cast<long long>(std::llround(std::max(value, 0.0) * 10));
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string FormatSeconds(double seconds) {
    return OneDecimal(seconds) + " s";
}

std::string FormatTimeLeft(double seconds) {
    // Rounded up before choosing the unit: 59.2 becomes 60, which gives "1 min 00 s". 3725 gives
    // "1 h 02 min", and the seconds are dropped.
    const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    if (whole < 3600) {
        return std::to_string(whole / 60) + " min " + TwoDigits(whole % 60) + " s";
    }
    return std::to_string(whole / 3600) + " h " + TwoDigits(whole / 60 % 60) + " min";
}

ProgressBar::ProgressBar(std::FILE* terminal, std::size_t total, bool escapes)
    : terminal_(terminal), total_(total), escapes_(escapes) {}

std::string ProgressBar::Line(std::size_t done, std::size_t total, double seconds) {
    // An empty run shows a full bar at 100%. For 37 of 160, the bar has 37*30/160 = 6 '#' and the
    // percentage is 37*100/160 = 23%.
    const std::size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
    const std::size_t percent = total == 0 ? 100 : done * 100 / total;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                       "] " + std::to_string(done) + "/" + std::to_string(total) + " maps, " +
                       std::to_string(percent) + "%";
    if (seconds > 0) {
        line += ", " + OneDecimal(double(done) / seconds) + " maps/s";
    }
    // Average seconds per map times the maps left: after 2 s with 4 of 10 done, 2/4*6 = 3 s.
    if (done > 0 && done < total && seconds >= kLeastSecondsForAnEstimate) {
        line += ", " + FormatTimeLeft(seconds / double(done) * double(total - done)) + " left";
    }
    return line;
}

void ProgressBar::show(std::size_t done, bool force) {
    const Clock::time_point now = Clock::now();
    // The first draw always passes, because visible_ is false until then.
    if (!force && visible_ && now - lastShown_ < kRedrawInterval) {
        return;
    }
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string line = Line(done, total_, seconds);
    if (escapes_) {
        // Back to the start of the line, then clear what a longer line left.
        std::fprintf(terminal_, "\r%s\033[K", line.c_str());
    } else {
        // Spaces cover what is left of a longer previous line: after 50 characters, a 45-character
        // line is followed by 5 spaces.
        const std::size_t cover = shownLength_ > line.size() ? shownLength_ - line.size() : 0;
        std::fprintf(terminal_, "\r%s%s", line.c_str(), std::string(cover, ' ').c_str());
    }
    std::fflush(terminal_);
    shownLength_ = line.size();
    visible_ = true;
}

void ProgressBar::clear() {
    if (visible_) {
        if (escapes_) {
            std::fputs("\r\033[K", terminal_);
        } else {
            // As many spaces as were shown, then a carriage return, so the next text starts at
            // column 0.
            std::fprintf(terminal_, "\r%s\r", std::string(shownLength_, ' ').c_str());
        }
        std::fflush(terminal_);
        visible_ = false;
        shownLength_ = 0;
    }
}

}  // namespace tessvale

#include "ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace tessvale {
namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string OneDecimal(double value) {
    const auto tenths = static_cast<long long>(std::llround(std::max(value, 0.0) * 10));
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string FormatSeconds(double seconds) {
    return OneDecimal(seconds) + " s";
}

ProgressBar::ProgressBar(std::FILE* terminal, std::size_t total)
    : terminal_(terminal), total_(total) {}

std::string ProgressBar::Line(std::size_t done, std::size_t total, double seconds) {
    const std::size_t filled = total == 0 ? kBarWidth : done * kBarWidth / total;
    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                       "] " + std::to_string(done) + "/" + std::to_string(total) + " maps";
    if (seconds > 0) {
        line += ", " + OneDecimal(double(done) / seconds) + " maps/s";
    }
    return line;
}

void ProgressBar::show(std::size_t done, bool force) {
    const Clock::time_point now = Clock::now();
    if (!force && visible_ && now - lastShown_ < kRedrawInterval) {
        return;
    }
    lastShown_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    // Back to the start of the line, then clear what a longer line left.
    std::fprintf(terminal_, "\r%s\033[K", Line(done, total_, seconds).c_str());
    std::fflush(terminal_);
    visible_ = true;
}

void ProgressBar::clear() {
    if (visible_) {
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        visible_ = false;
    }
}

}  // namespace tessvale

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessvale {

// Where an encoder puts its bytes: a file being written, or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes every byte or raises an error.
    virtual void write(const void* data, std::size_t size) = 0;
};

class MemorySink : public ByteSink {
public:
    void write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), bytes, bytes + size);
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace tessvale

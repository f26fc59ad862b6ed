/*
 * Takes over the given bytes and shows them through the base class view, refusing more than its
 * 32-bit size can express.
 */
#include "morvane/xml/xml_buffer.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

namespace morvane::xml {

MemoryBuffer::MemoryBuffer(std::string bytes) : bytes_(std::move(bytes)) {
    if constexpr (sizeof(std::size_t) > sizeof(std::uint32_t)) {
        if (bytes_.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("XML buffer larger than 4 GiB");
        }
    }
    // Points into the member, since the parameter's contents have been moved out.
    SetData(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
}

}  // namespace morvane::xml

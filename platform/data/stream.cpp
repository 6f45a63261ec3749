// The size and whole-content reads that TStream builds on Read and Seek.
#include "platform/data/stream.h"

std::int32_t TStream::Size() {
    const std::int32_t position = Position();
    const std::int32_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

std::string TStream::ReadAll() {
    std::string bytes(std::size_t(Size()), '\0');
    Seek(0, soBeginning);
    bytes.resize(std::size_t(Read(bytes.data(), std::int32_t(bytes.size()))));
    return bytes;
}

#pragma once
// TStream: a byte stream with a position, the form in which blob and memo fields hand over their
// contents (the data set derived from the framework supplies the stream class).

#include <cstdint>
#include <string>

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
    virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
    // The new position.
    virtual std::int32_t Seek(std::int32_t offset, TSeekOrigin origin) = 0;

    std::int32_t Position() { return Seek(0, soCurrent); }
    // Leaves the position where it was.
    std::int32_t Size();
    // Everything from the beginning to the end; the position ends at the end.
    std::string ReadAll();
};

#pragma once
// A pseudo-terminal for tests: the test holds the master side and points a COM port at the slave.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    void write(const std::vector<std::uint8_t>& bytes);
    // Reads exactly count bytes from the master side, waiting up to a few seconds in all.
    std::vector<std::uint8_t> read(std::size_t count);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Points VARNEX_COMn at path for as long as the object lives.
class ComPortVariable {
public:
    ComPortVariable(int number, const std::string& path);
    ~ComPortVariable();
    ComPortVariable(const ComPortVariable&) = delete;
    ComPortVariable& operator=(const ComPortVariable&) = delete;

private:
    std::string name_;
    std::string old_;
};

}  // namespace testing_support

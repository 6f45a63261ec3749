#pragma once
// Runs another program to its end, as tests and benchmarks do to compare with an independent tool.

#include <string>
#include <vector>

struct ProgramRun {
    int exitStatus = -1;  // -1 when the program could not start or did not exit normally
    double seconds = 0;
    long peakKilobytes = 0;  // the program's largest resident size
};

// Looks the program up on PATH; extraEnvironment ("NAME=value") comes on top of ours. Standard input
// is /dev/null. With output given, the program's standard output goes there instead of ours.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {},
                      std::string* output = nullptr);

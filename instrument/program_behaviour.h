#pragma once
// The three points where the muscle trainer's instrument code behaves differently from the two
// examination programs'. Each program sets its behaviour once at start-up.

#include <cstdint>

struct ProgramBehaviour {
    std::uint32_t retryPauseMs;    // between the tries of a device command
    std::uint32_t statusPauseMs;   // after every status query, without handling window events
    bool rememberServicePassword;  // a correct service password is not asked again in this run
};

inline constexpr ProgramBehaviour examinationBehaviour{50, 0, false};
inline constexpr ProgramBehaviour trainerBehaviour{100, 100, true};

void setProgramBehaviour(const ProgramBehaviour& behaviour);  // examinationBehaviour until set
const ProgramBehaviour& programBehaviour();

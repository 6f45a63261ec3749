// Holds the behaviour the program set at start-up (program_behaviour.h).

#include "instrument/program_behaviour.h"

namespace {
ProgramBehaviour current = examinationBehaviour;
}  // namespace

void setProgramBehaviour(const ProgramBehaviour& behaviour) { current = behaviour; }

const ProgramBehaviour& programBehaviour() { return current; }

#include "instrument/program_behaviour.h"

namespace {
ProgramBehaviour& current() {
    static ProgramBehaviour behaviour = kExaminationBehaviour;
    return behaviour;
}
}  // namespace

void setProgramBehaviour(const ProgramBehaviour& behaviour) { current() = behaviour; }

const ProgramBehaviour& programBehaviour() { return current(); }

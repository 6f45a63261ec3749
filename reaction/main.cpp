// Reaction, the sensorimotor reaction program.
#include "reaction/main_r.h"
#include "examwindow/exam_program_main.h"

int main(int argc, char** argv) { return runExamProgram<TMainForm>(argc, argv); }

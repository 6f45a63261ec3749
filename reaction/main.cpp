// Reaction, the sensorimotor reaction program.
#include "examwindow/exam_program_main.h"
#include "reaction/main_r.h"

int main(int argc, char** argv) { return runExamProgram<TMainForm>(argc, argv); }

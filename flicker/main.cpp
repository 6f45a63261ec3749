// Tamsel, the flicker-fusion program.
#include "flicker/main_tamsel.h"
#include "examwindow/exam_program_main.h"

int main(int argc, char** argv) { return runExamProgram<TMainForm>(argc, argv); }

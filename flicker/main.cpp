// Tamsel, the flicker-fusion program.
#include "examwindow/exam_program_main.h"
#include "flicker/main_tamsel.h"

int main(int argc, char** argv) { return runExamProgram<TMainForm>(argc, argv); }

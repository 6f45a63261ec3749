#pragma once
// What sets one examination program's main window apart from the other's: names, sizes, sections,
// grid rows and protocol rows. The window frame (ExamMainWindow) reads everything else from here.

#include <QList>
#include <QSize>
#include <QString>

struct ExamProgram {
    QString Caption;
    QString HelpFile;         // beside the program, without extension
    int HelpContext = 0;      // of the main window itself; 0 for none
    QString InstructionFile;  // shown before every examination
    QString Section;          // the program's settings and title lines
    QString FontSection;      // the title font
    QString FormSection;      // the window placement
    QSize DesignSize;
    bool StartMaximized = false;
    bool HasPause = false;  // the mean pause and the sound switch are parameters of the run
    QString AboutMode;      // the examination's name in the about box
    QString ProtocolHeading;
    int ParameterRows = 0;             // rows of the parameter grid; row 3 is a narrow gap
    QList<QString> ParameterCaptions;  // column 0 of the parameter grid, from row 0
    int ProtocolValueZeros = 32;
    // Pairs of parameter grid rows shown side by side in the protocol; -1 leaves a half empty.
    QList<std::pair<int, int>> ProtocolRows;
    QString MarkerDigits;    // the widest result label
    QString TableName;       // the examination table in the DBase folder
    int ResultMemoSize = 0;  // bytes of the stored result grid
};

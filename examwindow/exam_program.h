#pragma once
// What sets one examination program's main window apart from the other's: names, sizes, sections,
// grid rows and protocol rows. The window frame (ExamMainWindow) reads everything else from here.

#include <QList>
#include <QSize>
#include <QString>

struct ExamProgram {
    QString caption;
    QString helpFile;         // beside the program, without extension
    int helpContext = 0;      // of the main window itself; 0 for none
    QString instructionFile;  // shown before every examination
    QString section;          // the program's settings and title lines
    QString fontSection;      // the title font
    QString formSection;      // the window placement
    QSize designSize;
    bool startMaximized = false;
    bool hasPause = false;  // the mean pause and the sound switch are parameters of the run
    QString aboutMode;      // the examination's name in the about box
    QString protocolHeading;
    int parameterRows = 0;             // rows of the parameter grid; row 3 is a narrow gap
    QList<QString> parameterCaptions;  // column 0 of the parameter grid, from row 0
    int protocolValueZeros = 32;
    // Pairs of parameter grid rows shown side by side in the protocol; -1 leaves a half empty.
    QList<std::pair<int, int>> protocolRows;
    QString markerDigits;    // the widest result label
    QString tableName;       // the examination table in the DBase folder
    int resultMemoSize = 0;  // bytes of the stored result grid
};

#pragma once
// The protocol page of an examination drawn as one image: the title lines, the heading, the framed
// patient block, the framed parameter block and the chart with its results.

#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class TProtocolTitle;

// What the page shows besides the title lines and the chart.
struct ProtocolContent {
    struct Pair {
        QString caption;
        QString value;
    };
    // One line of the parameter block: a left and an optional right caption with their values.
    struct ParameterRow {
        Pair left;
        Pair right;
    };

    QString heading;
    QList<Pair> patient;  // name, sex and age, each followed by a line
    QString diagnosisCaption;
    QString diagnosis;          // wrapped at 70 characters
    int valueColumnZeros = 32;  // the parameter values start at the width of this many zeros
    QList<ParameterRow> parameters;
};

// Page width: the chart's width, at most 1000 pixels; the height is 1.6 times that.
QSize protocolPageSize(int chartWidth);

// Draws the page of the given size onto a painter whose coordinates are the page's pixels (the
// printer scales them to its paper); the chart image is stretched into the square below the blocks.
void drawProtocol(QPainter& painter, QSize pageSize, const ProtocolContent& content, const TProtocolTitle& title,
                  const QImage& chart);

// The page as an image, sized for the chart.
QImage BuildProtocol(const ProtocolContent& content, const TProtocolTitle& title, const QImage& chart);

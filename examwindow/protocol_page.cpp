// Draws the protocol page. Its text sizes and line pitch are shares of the page height, so the page
// looks the same at every chart size.
#include "examwindow/protocol_page.h"

#include "instrument/convert.h"
#include "instrument/ui/my_graph.h"
#include "instrument/ui/prot_title.h"
#include "platform/ui/canvas_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

using platform::ui::drawTextTopLeft;
using platform::ui::fontOfHeight;
using platform::ui::textWidth;

namespace {

// The columns of the two blocks, in zeros of the block's font: a caption starts one zero after the
// line on its left, a value at its column's line plus one zero.
struct PatientColumns {
    explicit PatientColumns(const QFontMetrics& m)
        : w0(m.horizontalAdvance(u'0')), xv(m.horizontalAdvance(QString(10, u'0'))) {}
    int w0, xv;
};

struct ParameterColumns {
    ParameterColumns(const QFontMetrics& m, int valueZeros, int mid)
        : w0(m.horizontalAdvance(u'0')), xv2(m.horizontalAdvance(QString(valueZeros, u'0'))), xr(mid + xv2) {}
    int w0, xv2, xr;
};

// Whether a text drawn at x ends before the line at `line`, half a zero clear of it.
bool endsBefore(const QFontMetrics& metrics, int x, const QString& text, int line) {
    return x + metrics.horizontalAdvance(text) + metrics.horizontalAdvance(u'0') / 2 <= line;
}

// A font wider than the page was laid out for would run a block's texts into each other or past the
// frame: the block's font keeps its size where everything fits and shrinks only as far as needed.
template <class Fits>
void shrinkUntilItFits(QFont& font, Fits fits) {
    while (font.pixelSize() > 1 && !fits(QFontMetrics(font))) font.setPixelSize(font.pixelSize() - 1);
}

}  // namespace

QSize protocolPageSize(int chartWidth) {
    const int w = std::min(chartWidth, 1000);
    return {w, w * 16 / 10};
}

void drawProtocol(QPainter& p, QSize pageSize, const ProtocolContent& content, const TProtocolTitle& title,
                  const QImage& chart) {
    const int wp = pageSize.width();
    const int hh = pageSize.height() / 60;  // heading size, and the pitch of every block line
    const int ht = pageSize.height() / 80;  // text size
    const int right = wp - 1;

    int y = 0;
    title.DrawOnCanvas(p, wp, y);

    p.save();
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    auto lineAcross = [&](int at) { p.drawLine(0, at, right, at); };

    QFont font = fontOfHeight(hh);
    font.setBold(true);
    p.setFont(font);
    drawTextTopLeft(p, (wp - textWidth(p, content.heading)) / 2, y, content.heading);

    std::vector<std::string> diagnosis;
    WrapText(content.diagnosis.toStdString(), 70, diagnosis);
    font.setPixelSize(std::max(1, ht));
    shrinkUntilItFits(font, [&](const QFontMetrics& m) {
        const PatientColumns c(m);
        bool fits = endsBefore(m, c.w0, content.diagnosisCaption, c.xv - c.w0);
        for (const auto& row : content.patient)
            fits = fits && endsBefore(m, c.w0, row.caption, c.xv - c.w0) && endsBefore(m, c.xv, row.value, right);
        for (const auto& line : diagnosis) fits = fits && endsBefore(m, c.xv, QString::fromStdString(line), right);
        return fits;
    });
    p.setFont(font);
    y += 2 * hh;
    const int top1 = y - 2;
    lineAcross(top1);

    const PatientColumns patient{QFontMetrics(font)};
    for (const auto& row : content.patient) {
        drawTextTopLeft(p, patient.w0, y, row.caption);
        drawTextTopLeft(p, patient.xv, y, row.value);
        y += hh;
        lineAcross(y - 2);
    }

    drawTextTopLeft(p, patient.w0, y, content.diagnosisCaption);
    for (const auto& line : diagnosis) {
        drawTextTopLeft(p, patient.xv, y, QString::fromStdString(line));
        y += hh;
    }
    const int bottom1 = y - 2;
    lineAcross(bottom1);
    for (int x : {0, patient.xv - patient.w0, right}) p.drawLine(x, top1, x, bottom1);

    font.setBold(false);
    font.setPixelSize(std::max(1, ht));
    const int mid = wp / 2;
    shrinkUntilItFits(font, [&](const QFontMetrics& m) {
        const ParameterColumns c(m, content.valueColumnZeros, mid);
        bool fits = true;
        for (const auto& row : content.parameters)
            fits = fits && endsBefore(m, c.w0, row.left.caption, c.xv2 - c.w0) &&
                   endsBefore(m, c.xv2, row.left.value, mid - c.w0) &&
                   endsBefore(m, mid, row.right.caption, c.xr - c.w0) && endsBefore(m, c.xr, row.right.value, right);
        return fits;
    });
    p.setFont(font);
    const ParameterColumns parameters(QFontMetrics(font), content.valueColumnZeros, mid);
    for (qsizetype i = 0; i < content.parameters.size(); ++i) {
        const auto& row = content.parameters[i];
        drawTextTopLeft(p, parameters.w0, y, row.left.caption);
        drawTextTopLeft(p, parameters.xv2, y, row.left.value);
        drawTextTopLeft(p, mid, y, row.right.caption);
        drawTextTopLeft(p, parameters.xr, y, row.right.value);
        y += hh;
        if (i + 1 < content.parameters.size()) lineAcross(y - 2);
    }
    const int bottom2 = y - 2;
    lineAcross(bottom2);
    const int w0 = parameters.w0;
    for (int x : {0, parameters.xv2 - w0, mid - w0, parameters.xr - w0, right}) p.drawLine(x, bottom1, x, bottom2);

    y += hh;
    // The square reaches one pixel past the page on the right, as the copy covers both corners.
    p.setClipRect(QRect(QPoint(0, 0), pageSize));  // a chart square below the page is cut off
    StretchBitmapToDC(p, chart, QRect(QPoint(0, y), QPoint(wp, y + wp)));
    p.restore();
}

QImage BuildProtocol(const ProtocolContent& content, const TProtocolTitle& title, const QImage& chart) {
    const QSize pageSize = protocolPageSize(chart.width());
    QImage page(pageSize, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    drawProtocol(p, pageSize, content, title, chart);
    return page;
}

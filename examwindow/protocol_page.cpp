// Draws the protocol page. Its text sizes and line pitch are shares of the page height, so the page
// looks the same at every chart size.
#include "examwindow/protocol_page.h"

#include "instrument/convert.h"
#include "instrument/ui/my_graph.h"
#include "instrument/ui/prot_title.h"
#include "platform/ui/canvas_text.h"

#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

using platform::ui::drawTextTopLeft;
using platform::ui::fontOfHeight;
using platform::ui::textWidth;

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

    font.setPixelSize(std::max(1, ht));
    p.setFont(font);
    y += 2 * hh;
    const int top1 = y - 2;
    lineAcross(top1);

    int w0 = textWidth(p, QStringLiteral("0"));
    const int xv = textWidth(p, QString(10, u'0'));
    for (const auto& row : content.patient) {
        drawTextTopLeft(p, w0, y, row.caption);
        drawTextTopLeft(p, xv, y, row.value);
        y += hh;
        lineAcross(y - 2);
    }

    std::vector<std::string> diagnosis;
    WrapText(content.diagnosis.toStdString(), 70, diagnosis);
    drawTextTopLeft(p, w0, y, content.diagnosisCaption);
    for (const auto& line : diagnosis) {
        drawTextTopLeft(p, xv, y, QString::fromStdString(line));
        y += hh;
    }
    const int bottom1 = y - 2;
    lineAcross(bottom1);
    for (int x : {0, xv - w0, right}) p.drawLine(x, top1, x, bottom1);

    font.setBold(false);
    p.setFont(font);
    w0 = textWidth(p, QStringLiteral("0"));
    const int xv2 = textWidth(p, QString(content.valueColumnZeros, u'0'));
    const int mid = wp / 2;
    const int xr = mid + xv2;
    for (qsizetype i = 0; i < content.parameters.size(); ++i) {
        const auto& row = content.parameters[i];
        drawTextTopLeft(p, w0, y, row.left.caption);
        drawTextTopLeft(p, xv2, y, row.left.value);
        drawTextTopLeft(p, mid, y, row.right.caption);
        drawTextTopLeft(p, xr, y, row.right.value);
        y += hh;
        if (i + 1 < content.parameters.size()) lineAcross(y - 2);
    }
    const int bottom2 = y - 2;
    lineAcross(bottom2);
    for (int x : {0, xv2 - w0, mid - w0, xr - w0, right}) p.drawLine(x, bottom1, x, bottom2);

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

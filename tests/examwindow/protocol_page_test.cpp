// The protocol page: its size, where its lines fall, the wrapped diagnosis, the chart square.
#include "examwindow/protocol_page.h"
#include "instrument/ui/prot_title.h"

#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

// Rows of the page that are a line across: nearly every pixel dark.
std::vector<int> linesAcross(const QImage& page, int belowChart) {
    // A row counts when more than nine tenths of it is dark, over 900 pixels on a page 1000 wide,
    // which a row of text does not reach. The rows come back from top to bottom, as the expected
    // list is built.
    std::vector<int> rows;
    for (int y = 0; y < belowChart; ++y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 100;
        if (dark > page.width() * 9 / 10) rows.push_back(y);
    }
    return rows;
}

// Three patient lines and four parameter rows: the line arithmetic in the tests below depends on
// these counts. Only the diagnosis varies, and with it the height of the first block.
ProtocolContent reactionContent(const QString& diagnosis) {
    ProtocolContent c;
    c.heading = QStringLiteral("Сенсомоторная реакция");
    c.patient = {{QStringLiteral("ФИО:"), QStringLiteral("Петров Пётр Петрович")},
                 {QStringLiteral("Пол:"), QStringLiteral("Муж.")},
                 {QStringLiteral("Возраст:"), QStringLiteral("54")}};
    c.diagnosisCaption = QStringLiteral("Диагноз:");
    c.diagnosis = diagnosis;
    c.valueColumnZeros = 32;
    // The second row leaves its right-hand pair empty and still takes a full line of the block.
    c.parameters = {{{QStringLiteral("Дата обследования"), QStringLiteral("2026.12.21")},
                     {QStringLiteral("Время обследования"), QStringLiteral("20:30:00")}},
                    {{QStringLiteral("Длит. обследования"), QStringLiteral("3 мин.")}, {}},
                    {{QStringLiteral("Яркость свечения стимула"), QStringLiteral("10")},
                     {QStringLiteral("Яркость подсветки экрана"), QStringLiteral("0")}},
                    {{QStringLiteral("Яркость точки фиксации"), QStringLiteral("10")},
                     {QStringLiteral("Средняя длит. паузы, с"), QStringLiteral("2")}}};
    return c;
}

// Mid-gray tells the chart from the white page and, with a qGray of 128, stays above the limit of
// 100 for a dark pixel.
QImage grayChart(int side) {
    QImage chart(side, side, QImage::Format_RGB32);
    chart.fill(QColor(128, 128, 128));
    return chart;
}

}  // namespace

class ProtocolPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir shots_;  // the pictures of the pages, kept out of the working folder

private slots:
    void pageSize_data() {
        QTest::addColumn<int>("chart");
        QTest::addColumn<QSize>("page");
        // The height is 1.6 times the width, rounded down: 526 gives 841.6 and so 841.
        QTest::newRow("526") << 526 << QSize(526, 841);
        QTest::newRow("1000") << 1000 << QSize(1000, 1600);
        QTest::newRow("1200 is held to 1000") << 1200 << QSize(1000, 1600);
    }

    void pageSize() {
        QFETCH(int, chart);
        QFETCH(QSize, page);
        QCOMPARE(protocolPageSize(chart), page);
        TProtocolTitle title;
        // The built page must agree with protocolPageSize() for the same chart side, including the
        // side that is held to 1000.
        QCOMPARE(BuildProtocol(reactionContent(QString()), title, grayChart(chart)).size(), page);
    }

    void linesFallAtTheLinePitch_data() {
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<int>("diagnosisLines");
        QTest::newRow("empty diagnosis keeps one line") << QString() << 1;
        QTest::newRow("short") << QStringLiteral("Глаукома") << 1;
        // 3 x 30 characters with blanks: wrapped at 70 into two lines.
        QTest::newRow("wrapped") << QString(29, u'ж') + u' ' + QString(29, u'ж') + u' ' + QString(29, u'ж') << 2;
        // Without a blank there is no place to break, so even 90 characters stay on one line.
        QTest::newRow("one long word stays whole") << QString(90, u'ж') << 1;
    }

    void linesFallAtTheLinePitch() {
        QFETCH(QString, diagnosis);
        QFETCH(int, diagnosisLines);
        TProtocolTitle title;
        title.TitleLines = {QStringLiteral("Глазная клиника"), QStringLiteral("Отделение периметрии")};
        QImage scratch(1000, 100, QImage::Format_RGB32);
        int y0 = 0;
        // Drawing the title on a scratch image as wide as the page moves y0 to where the title
        // ends. The blocks are measured from there, so the test needs no font heights of its own.
        title.DrawOnBitmap(scratch, y0);

        const QImage page = BuildProtocol(reactionContent(diagnosis), title, grayChart(1200));
        const int hh = 1600 / 60;  // 26: the pitch of every block line
        const int top1 = y0 + 2 * hh - 2;
        std::vector<int> expected = {top1, top1 + hh, top1 + 2 * hh, top1 + 3 * hh};
        // Three patient lines and then the diagnosis: one line puts bottom1 at top1 + 104, two
        // lines at top1 + 130.
        const int bottom1 = top1 + (3 + diagnosisLines) * hh;
        expected.push_back(bottom1);
        for (int row = 1; row <= 4; ++row) expected.push_back(bottom1 + row * hh);  // the last one is bottom2
        // One pitch and two pixels below the last line of the second block, which is at bottom1 +
        // 104.
        const int chartTop = bottom1 + 5 * hh + 2;
        QCOMPARE(linesAcross(page, chartTop), expected);
        // The chart fills the square below the blocks, both corners included, and nothing below it.
        QCOMPARE(QColor(page.pixel(0, chartTop)), QColor(128, 128, 128));
        // The gray runs from chartTop to chartTop + 1000 inclusive, and the next row is white
        // again.
        QCOMPARE(QColor(page.pixel(999, chartTop + 1000)), QColor(128, 128, 128));
        QCOMPARE(QColor(page.pixel(500, chartTop + 1001)), QColor(Qt::white));
        page.save(shots_.filePath(QStringLiteral("protocol_page_%1.png").arg(diagnosisLines)));
    }

    void framesJoinTheBlocks() {
        TProtocolTitle title;
        const QImage page = BuildProtocol(reactionContent(QString()), title, grayChart(526));
        // Vertical lines at the left and right edges run through both blocks.
        int y0 = 0;
        QImage scratch(526, 100, QImage::Format_RGB32);
        title.DrawOnBitmap(scratch, y0);
        // The pitch is 14 here, so the blocks span 8 * 14 = 112 pixels: three patient lines, one
        // for the empty diagnosis and four parameter rows.
        const int hh = 841 / 60;
        const int top1 = y0 + 2 * hh - 2;
        const int bottom2 = top1 + 4 * hh + 4 * hh;
        for (int y = top1; y <= bottom2; ++y) {
            QVERIFY2(qGray(page.pixel(0, y)) < 100, qPrintable(QString::number(y)));
            // Column 525 is the last one of the page.
            QVERIFY2(qGray(page.pixel(525, y)) < 100, qPrintable(QString::number(y)));
        }
    }

    void aLongTitleCutsTheChartAtThePageEdge() {
        TProtocolTitle title;
        // Forty title lines push the blocks and the chart so far down that the chart no longer
        // fits in full.
        for (int i = 0; i < 40; ++i) title.TitleLines << QStringLiteral("Строка заголовка %1").arg(i);
        const QImage page = BuildProtocol(reactionContent(QString(300, u'ж')), title, grayChart(526));
        QCOMPARE(page.size(), QSize(526, 841));  // one page; nothing moves to a second one
        // Row 840 is the last of the page and still shows the chart, so it is cut off and not
        // shrunk or dropped.
        QCOMPARE(QColor(page.pixel(260, 840)), QColor(128, 128, 128));
    }
};

QTEST_MAIN(ProtocolPageTest)
#include "protocol_page_test.moc"

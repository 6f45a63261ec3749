// The field chart: pixel positions of the points on both scales, picks, and what is drawn where.
#include "examwindow/field_chart.h"
#include "instrument/perimtr.h"
#include "instrument/rs_block.h"
#include "tests/support/message_box_recorder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// A plain data source whose fields the tests set directly. The chart asks it again when it draws:
// aTwoDigitResultStaysInsideItsMarker() fills results after the chart is built, and
// DrawPointResult() still finds the value.
class ChartState : public FieldChart::Source {
public:
    bool scale80 = true;
    bool left = true;
    // Keyed by (row, column) in the numbering of FPointXY80 and FPointXY30. A missing key means
    // that nothing is recorded there, which cellResult() reports as nullopt and not as 0.
    std::map<std::pair<int, int>, int> results;

    bool scaleFlag() const override { return scale80; }
    bool leftEye() const override { return left; }
    std::optional<int> cellResult(int row, int col) const override {
        const auto it = results.find({row, col});
        if (it == results.end()) return std::nullopt;
        return it->second;
    }
};

// A blended edge pixel such as (255, 128, 128) fails the test, so the counts rest on solid
// strokes.
bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }
bool isDark(QRgb c) { return qGray(c) < 100; }

// The area is clipped to the image first: a marker box reaching over the edge counts for its inner
// part, and one wholly outside gives 0. The right and bottom of a QRect are inclusive, hence <= in
// both loops.
int countPixels(const QImage& image, const QRect& area, bool (*test)(QRgb)) {
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) n += test(image.pixel(x, y));
    return n;
}

}  // namespace

class FieldChartTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testing_support::MessageBoxRecorder> boxes_;  // no port is free in tests
    std::unique_ptr<TPerimeter> perimeter_;
    // Declared before chart_, so when the members are destroyed in reverse order it outlives the
    // chart that was built on it.
    ChartState state_;
    std::unique_ptr<FieldChart> chart_;
    QTemporaryDir shots_;  // the pictures of the charts, kept out of the working folder

    // Replaces the chart of the previous call, so a reference returned earlier dangles from here
    // on. Scale and eye are set before the chart is built; the results stay as the test left them.
    FieldChart& chart(bool scale80, bool left = true, int size = 500) {
        state_.scale80 = scale80;
        state_.left = left;
        chart_ = std::make_unique<FieldChart>(state_, QStringLiteral("000"));
        chart_->setPoints(&perimeter_->Points);
        chart_->setSize(QSize(size, size));
        return *chart_;
    }

private slots:
    void initTestCase() {
        boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
        RSBlock = std::make_unique<TRS_Block>();
        perimeter_ = std::make_unique<TPerimeter>();
    }

    void cleanupTestCase() {
        // The chart holds a pointer to perimeter_->Points, so it goes before the perimeter. The
        // rest follows in the reverse of the order in initTestCase().
        chart_.reset();
        perimeter_.reset();
        RSBlock.reset();
    }

    // Runs before each data row too. Scale and eye need no reset here, because chart() sets both.
    void init() { state_.results.clear(); }

    void positions_data() {
        QTest::addColumn<bool>("scale80");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QPoint>("expected");
        // On the 500-pixel chart a point lies 232.5 * sin(eccentricity) from the centre (250,
        // 250): 229 pixels for 80 degrees, 116 for 30 and 20 for 5. Rows 1, 7, 13 and 19 are 0,
        // 90, 180 and 270 degrees, so a row is a step of 15.
        QTest::newRow("80: 0 degrees at 80") << true << 1 << 11 << QPoint(479, 250);
        QTest::newRow("80: 90 degrees at 30") << true << 7 << 6 << QPoint(250, 134);
        QTest::newRow("80: 180 degrees at 5") << true << 13 << 1 << QPoint(230, 250);
        QTest::newRow("80: 270 degrees at 80 is below") << true << 19 << 11 << QPoint(250, 479);
        QTest::newRow("30: 0 degrees at 30") << false << 1 << 6 << QPoint(466, 250);
        QTest::newRow("30: 90 degrees at 30") << false << 7 << 6 << QPoint(250, 34);
        // The small scale follows the sine as well: 30 degrees lies 216 pixels out and 15 degrees
        // 112, where a scale linear in the angle would give 108.
        QTest::newRow("30: blind spot 180 at 15") << false << 29 << 2 << QPoint(138, 250);
        QTest::newRow("30: empty blind-spot cell at the centre") << false << 25 << 5 << QPoint(250, 250);
    }

    void positions() {
        QFETCH(bool, scale80);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QPoint, expected);
        FieldChart& c = chart(scale80);
        QCOMPARE((scale80 ? c.FPointXY80 : c.FPointXY30)[row][col], expected);
    }

    void labelsOfTheShiftedSeventyDegreePoints() {
        FieldChart& c = chart(true);
        // With 15 degrees to a row these are the meridians 0, 15, 165, 180, 195 and 345, the ones
        // nearest the horizontal axis. Rows 3, 11, 15 and 23, at 30 degrees from the axis, keep
        // the label on the point.
        for (int row : {1, 2, 12, 13, 14, 24})
            QVERIFY2(c.FLabelXY80[row][10] != c.FPointXY80[row][10], qPrintable(QString::number(row)));
        for (int row : {3, 11, 15, 23}) QCOMPARE(c.FLabelXY80[row][10], c.FPointXY80[row][10]);
        QCOMPARE(c.FLabelXY80[1][11], c.FPointXY80[1][11]);
        // Meridian 3 instead of 0: a little above the horizontal axis, counter-clockwise.
        QCOMPARE(c.FLabelXY80[1][10],
                 QPoint(250 + qRound(232.5 * std::sin(70 * M_PI / 180) * std::cos(3 * M_PI / 180)),
                        250 - qRound(232.5 * std::sin(70 * M_PI / 180) * std::sin(3 * M_PI / 180))));
    }

    void boundaryRunsClockwise() {
        FieldChart& c = chart(true);
        // Left eye 90 degrees: 55 degrees of eccentricity, drawn below the centre (+sin).
        QCOMPARE(c.FBoundaryXY[7], QPoint(250, 250 + qRound(232.5 * std::sin(55 * M_PI / 180))));
        // Right eye 0 degrees: 75 degrees, to the right.
        QCOMPARE(c.FBoundaryXY[25], QPoint(250 + qRound(232.5 * std::sin(75 * M_PI / 180)), 250));
    }

    void picks_data() {
        QTest::addColumn<bool>("scale80");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::newRow("80: on a point") << true << QPoint(479, 250) << true << 1 << 11;
        // Column 1 lies at 5 degrees, x = 270, and its neighbour at x = 290, so the click is 10
        // pixels from both.
        QTest::newRow("80: halfway, the lower column wins") << true << QPoint(280, 250) << true << 1 << 1;
        // Points at 50 degrees on rows 12 and 13 round to (78, 204) and (72, 250), both 3 pixels
        // across and 23 along from the click.
        QTest::newRow("80: equal distance, the lower row wins") << true << QPoint(75, 227) << true << 12 << 8;
        QTest::newRow("80: nearest to the centre is a point without light")
            << true << QPoint(250, 250) << false << 0 << 0;
        // The click falls exactly on the point of row 2 at 5 degrees. The lit point (1, 1) is 5
        // pixels away, yet the pick fails instead of moving on to it.
        QTest::newRow("80: a point without light") << true << QPoint(270, 245) << false << 0 << 0;
        // The blind-spot point (26, 1) is 94 pixels out on the small chart, which is about 50 on
        // this one, right under the click. The pick still goes to the ordinary grid.
        QTest::newRow("80: a blind-spot point is not a candidate") << true << QPoint(300, 250) << true << 1 << 2;
        QTest::newRow("30: the blind-spot point itself") << false << QPoint(250 + 94, 250) << true << 26 << 1;
        QTest::newRow("30: the centre holds the empty cells") << false << QPoint(250, 250) << false << 0 << 0;
    }

    void picks() {
        QFETCH(bool, scale80);
        QFETCH(QPoint, click);
        QFETCH(bool, picked);
        QFETCH(int, row);
        QFETCH(int, col);
        FieldChart& c = chart(scale80);
        // No row of the table expects (9, 9), so a failed pick that wrote to FClickedPoint would
        // show.
        c.FClickedPoint = {9, 9};
        QCOMPARE(c.FindNearestPoint(click.x(), click.y()), picked);
        const FieldChart::Cell expected =
            picked ? FieldChart::Cell{std::uint8_t(row), std::uint8_t(col)} : FieldChart::Cell{9, 9};  // unchanged
        QCOMPARE(int(c.FClickedPoint.row), int(expected.row));
        QCOMPARE(int(c.FClickedPoint.col), int(expected.col));
    }

    void markerIsDrawnAndPaintedOver() {
        FieldChart& c = chart(true);
        c.FCurPoint = {1, 10};
        c.DrawCurrentPointMarker(true);
        // The marker is centred on the label position, which for this cell is 11 pixels above the
        // point.
        const QPoint at = c.FLabelXY80[1][10];
        QVERIFY(isRed(c.image().pixel(at)));
        QCOMPARE(c.FPrevPoint, c.FCurPoint);
        c.FCurPoint = {7, 6};
        c.DrawCurrentPointMarker(false);  // erases where the marker was, not at the new point
        QVERIFY(!isRed(c.image().pixel(at)));
        // The whole bounding box is searched, since a leftover piece of the outline would escape
        // the check of the centre pixel.
        QCOMPARE(
            countPixels(c.image(), QRect(at - QPoint(c.FMarkerRX, c.FMarkerRY), at + QPoint(c.FMarkerRX, c.FMarkerRY)),
                        isRed),
            0);
    }

    void markerBeyondThirtyDegreesIsNotDrawnOnTheSmallChart() {
        FieldChart& c = chart(false);
        const QImage before = c.image();
        c.FCurPoint = {1, 8};
        c.DrawCurrentPointMarker(true);
        c.DrawCurrentPointMarker(false);
        QCOMPARE(c.image(), before);
        // The cell is remembered as the previous one even though nothing was drawn for it.
        QCOMPARE(c.FPrevPoint, (FieldChart::Cell{1, 8}));
    }

    void resultsAreDrawnWhereTheScaleHasThem() {
        state_.results = {{{1, 6}, 345}, {{1, 9}, 678}};
        FieldChart& big = chart(true);
        big.image().save(shots_.filePath(QStringLiteral("field_chart_80.png")));
        for (const QPoint at : {big.FLabelXY80[1][6], big.FLabelXY80[1][9]}) {
            const QRect box(at - QPoint(big.FMarkerRX, big.FMarkerRY), at + QPoint(big.FMarkerRX, big.FMarkerRY));
            QVERIFY(countPixels(big.image(), box, isRed) > 0);   // the outline
            QVERIFY(countPixels(big.image(), box, isDark) > 3);  // the label
        }
        // This call destroys the chart behind big, so the checks on big have to come before it.
        FieldChart& small = chart(false);
        small.image().save(shots_.filePath(QStringLiteral("field_chart_30.png")));
        const QPoint shown = small.FPointXY30[1][6];
        QVERIFY(countPixels(small.image(), QRect(shown - QPoint(8, 8), shown + QPoint(8, 8)), isRed) > 0);
        // 50 degrees lies outside the small chart: no red anywhere beyond the disk on that side.
        QCOMPARE(countPixels(small.image(), QRect(485, 240, 15, 20), isRed), 0);
    }

    // The flicker program sizes its markers on two digits: its highest frequency still fits inside.
    void aTwoDigitResultStaysInsideItsMarker() {
        // Set by hand because this test builds its charts without chart(), and an earlier test may
        // have left the small scale.
        state_.scale80 = true;
        FieldChart wide(state_, QStringLiteral("000"));
        FieldChart c(state_, QStringLiteral("00"));
        for (FieldChart* each : {&wide, &c}) {
            each->setPoints(&perimeter_->Points);
            each->setSize(QSize(500, 500));
        }
        QVERIFY(c.FMarkerRX < wide.FMarkerRX);
        // QImage shares its data until one side is painted on, so this copy keeps the chart as it
        // was before the result.
        const QImage before = c.image();
        state_.results = {{{1, 6}, 60}};
        c.DrawPointResult(1, 6);
        const QPoint at = c.FLabelXY80[1][6];
        const QRect box(at - QPoint(c.FMarkerRX, c.FMarkerRY), at + QPoint(c.FMarkerRX, c.FMarkerRY));
        QVERIFY(countPixels(c.image(), box, isDark) > 3);
        // A pixel that changed outside the box would mean that the two digits run over the
        // outline.
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (c.image().pixel(x, y) != before.pixel(x, y))
                    QVERIFY2(box.contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    }

    void eyeAndScaleLabelsStandOnOppositeSides_data() {
        QTest::addColumn<bool>("left");
        QTest::newRow("left eye: OS at the upper left") << true;
        QTest::newRow("right eye: OD at the upper right") << false;
    }

    void eyeAndScaleLabelsStandOnOppositeSides() {
        QFETCH(bool, left);
        FieldChart& c = chart(true, left);
        // "OS"/"OD" is the larger text: 25 pixels high on a 500-pixel chart, from (10, 10).
        const QRect upperLeft(10, 10, 30, 25);
        // The mirror image of upperLeft: x from 460 to 489, again 10 pixels from the edge.
        const QRect upperRight(500 - 40, 10, 30, 25);
        const int leftInk = countPixels(c.image(), upperLeft, isDark);
        const int rightInk = countPixels(c.image(), upperRight, isDark);
        QVERIFY(leftInk > 0 && rightInk > 0);  // the eye on one side, the scale word on the other
        // The eye label is bolder than the scale word of 12 pixels.
        QVERIFY(left ? leftInk > rightInk : rightInk > leftInk);
        c.image().save(
            shots_.filePath(left ? QStringLiteral("field_chart_os.png") : QStringLiteral("field_chart_od.png")));
    }

    void withoutPointsTheChartIsEmpty() {
        // setPoints() is left out on purpose: giving the chart a size without points has to work
        // and leave no dark pixel.
        FieldChart c(state_, QStringLiteral("000"));
        c.setSize(QSize(200, 200));
        QCOMPARE(countPixels(c.image(), c.image().rect(), isDark), 0);
    }
};

QTEST_MAIN(FieldChartTest)
#include "field_chart_test.moc"

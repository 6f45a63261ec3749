// Implements layout_check.h: the controls of the dialog and of its group boxes and button
// boxes, each against its minimum size, the room of its box and its siblings; each text against the
// visible part of its label or grid cell.
#include "tests/support/layout_check.h"

#include "platform/ui/string_grid.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyleOptionGroupBox>
#include <QTextDocument>

#include <cmath>

namespace testing_support {

namespace {

// Finds controls and texts that a window does not show whole at its present size.
// dialogLayoutFaults looks at frames: checkBox judges the direct children of a box and calls
// itself on nested boxes. cutTexts looks at contents: for labels, grid cells, horizontal header
// titles and unwrapped text boxes in turn, it compares the room a text needs with the room it
// gets. Both only measure, so layout and fonts must be settled before the call.
bool isBox(const QWidget& w) {
    return qobject_cast<const QGroupBox*>(&w) || qobject_cast<const QDialogButtonBox*>(&w) ||
           w.metaObject() == &QWidget::staticMetaObject;
}

// The part of a box where its controls go: below a group box's title and inside its frame.
QRect room(const QWidget& box) {
    // initStyleOption is protected in QGroupBox, so the option is filled by hand; the title counts
    // because it takes room from the contents.
    if (const auto* group = qobject_cast<const QGroupBox*>(&box)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
    }
    return box.rect();
}

QString nameOf(const QWidget& w) {
    // Widgets without an object name go by their class; a group box's title helps to tell several
    // of them apart.
    QString name = w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
    if (const auto* group = qobject_cast<const QGroupBox*>(&w)) name += QStringLiteral(" \"%1\"").arg(group->title());
    return name;
}

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void checkBox(const QWidget& box, const QWidget& dialog, QStringList& faults) {
    QList<const QWidget*> controls;
    for (const QObject* child : box.children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        // Child windows are placed on the screen, not in the box, and hidden controls cannot be
        // seen to overlap.
        if (w && !w->isWindow() && w->isVisibleTo(&dialog)) controls << w;
    }
    const QRect inside = room(box);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget& c = *controls[i];
        // The hint alone may be -1 x -1 or below a minimum set on the widget, so the larger of the
        // two counts for each side.
        const QSize least = c.minimumSizeHint().expandedTo(c.minimumSize());
        if (c.width() < least.width() || c.height() < least.height())
            faults << QStringLiteral("%1 is %2, smaller than its %3x%4")
                          .arg(nameOf(c), text(c.geometry()))
                          .arg(least.width())
                          .arg(least.height());
        if (!inside.contains(c.geometry()))
            faults << QStringLiteral("%1 at %2 lies outside %3 (%4)")
                          .arg(nameOf(c), text(c.geometry()), nameOf(box), text(inside));
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (c.geometry().intersects(controls[j]->geometry()))
                faults << QStringLiteral("%1 at %2 overlaps %3 at %4")
                              .arg(nameOf(c), text(c.geometry()), nameOf(*controls[j]), text(controls[j]->geometry()));
        // Only containers are entered: the line edit inside a combo box, say, is that control's
        // own affair.
        if (isBox(c)) checkBox(c, dialog, faults);
    }
}

// The part of a rectangle of w (in w's coordinates) that w's parents leave visible, in the window's.
QRect visiblePart(const QWidget& w, QRect r, const QWidget& window) {
    // Clipping needs common coordinates, so the rectangle is first moved into the window's. A
    // label 100 wide at x 60 in a panel 120 wide keeps 60; one wholly outside its panel keeps a
    // width of 0.
    r.translate(w.mapTo(&window, QPoint(0, 0)));
    for (const QWidget* p = &w; p && p != &window; p = p->parentWidget())
        r &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
    return r;
}

}  // namespace

QStringList dialogLayoutFaults(const QWidget& dialog) {
    QStringList faults;
    checkBox(dialog, dialog, faults);
    return faults;
}

QStringList cutTexts(const QWidget& window) {
    QStringList cut;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || label->text().isEmpty()) continue;
        const QRect shown = visiblePart(*label, label->contentsRect(), window);
        // A wrapped label is given the shown width and can fail only by height; a single line can
        // fail either way.
        const QSize needed = label->wordWrap() ? QSize(shown.width(), label->heightForWidth(shown.width()))
                                               : label->fontMetrics().size(Qt::TextSingleLine, label->text());
        if (needed.width() > shown.width() || needed.height() > shown.height())
            cut << QStringLiteral("%1 \"%2\" needs %3x%4, shows %5x%6")
                       .arg(nameOf(*label), label->text())
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(shown.width())
                       .arg(shown.height());
    }
    for (const auto* grid : window.findChildren<platform::ui::StringGrid*>()) {
        if (!grid->isVisibleTo(&window)) continue;
        // The cell's text starts this far inside it and keeps as much room on its right.
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int col = 0; col < grid->columnCount(); ++col) {
                // cell takes the column first, the model's index below the row first.
                const QString text = grid->cell(col, row);
                if (text.isEmpty()) continue;
                // visualRect is relative to the viewport, so the viewport is the widget to clip
                // by; a cell scrolled out of sight shows 0 and is reported.
                const QRect cell = grid->visualRect(grid->model()->index(row, col));
                const int shown = visiblePart(*grid->viewport(), cell, window).width();
                // A text 40 wide with a margin of 3 needs 46.
                const int needed = grid->fontMetrics().horizontalAdvance(text) + 2 * margin;
                if (needed > shown)
                    cut << QStringLiteral("%1 cell %2,%3 \"%4\" needs %5, shows %6")
                               .arg(nameOf(*grid))
                               .arg(col)
                               .arg(row)
                               .arg(text)
                               .arg(needed)
                               .arg(shown);
            }
    }
    for (const auto* header : window.findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(&window) || header->orientation() != Qt::Horizontal || !header->model()) continue;
        // The title stands between the section's margins.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            // A hidden section has size 0 and would otherwise be reported for its title.
            if (header->isSectionHidden(section)) continue;
            const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
            const int needed = header->fontMetrics().horizontalAdvance(title) + 2 * margin;
            // The section's full size counts here, not the part left visible by scrolling.
            if (!title.isEmpty() && needed > header->sectionSize(section))
                cut << QStringLiteral("%1 title \"%2\" needs %3, shows %4")
                           .arg(nameOf(*header), title)
                           .arg(needed)
                           .arg(header->sectionSize(section));
        }
    }
    for (const auto* memo : window.findChildren<QPlainTextEdit*>()) {
        // With wrapping on, a long line continues below instead of running past the edge.
        if (!memo->isVisibleTo(&window) || memo->lineWrapMode() != QPlainTextEdit::NoWrap) continue;
        // The document keeps its margin on both sides, rounded up here so the room is not
        // overstated: a viewport of 200 with margin 4 leaves 192.
        const int room = memo->viewport()->width() - 2 * int(std::ceil(memo->document()->documentMargin()));
        for (const QString& line : memo->toPlainText().split(QLatin1Char('\n'))) {
            const int needed = memo->fontMetrics().horizontalAdvance(line);
            if (needed > room)
                cut << QStringLiteral("%1 line \"%2\" needs %3, shows %4")
                           .arg(nameOf(*memo), line)
                           .arg(needed)
                           .arg(room);
        }
    }
    return cut;
}

}  // namespace testing_support

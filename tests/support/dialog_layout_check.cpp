// Implements dialog_layout_check.h: the controls of the dialog and of its group boxes and button
// boxes, each against its minimum size, the room of its box and its siblings.
#include "tests/support/dialog_layout_check.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QStyleOptionGroupBox>

namespace testing_support {

namespace {

// Walks the controls of a shown dialog and reports those that are too small, stick out or overlap.
// dialogLayoutFaults starts checkBox on the dialog itself; checkBox tests the direct children and
// calls itself on those isBox accepts. All levels add to one list, so a box's own faults come
// before those of its contents.
bool isBox(const QWidget& w) {
    // Comparing the meta-object admits plain QWidget containers but no derived class, so the inner
    // parts of a compound control are left to that control.
    return qobject_cast<const QGroupBox*>(&w) || qobject_cast<const QDialogButtonBox*>(&w) ||
           w.metaObject() == &QWidget::staticMetaObject;
}

// The part of a box where its controls go: below a group box's title and inside its frame.
QRect room(const QWidget& box) {
    if (const auto* group = qobject_cast<const QGroupBox*>(&box)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style answers in the group box's own coordinates, the same as its children's
        // geometry().
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
    }
    return box.rect();
}

QString nameOf(const QWidget& w) {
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
        // isVisibleTo does not ask whether the dialog is on screen now, yet drops controls that
        // are explicitly hidden.
        if (w && !w->isWindow() && w->isVisibleTo(&dialog)) controls << w;
    }
    const QRect inside = room(box);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget& c = *controls[i];
        // minimumSizeHint is -1 x -1 for a widget without one; expandedTo takes the larger value
        // for each side.
        const QSize least = c.minimumSizeHint().expandedTo(c.minimumSize());
        if (c.width() < least.width() || c.height() < least.height())
            faults << QStringLiteral("%1 is %2, smaller than its %3x%4")
                          .arg(nameOf(c), text(c.geometry()))
                          .arg(least.width())
                          .arg(least.height());
        if (!inside.contains(c.geometry()))
            faults << QStringLiteral("%1 at %2 lies outside %3 (%4)")
                          .arg(nameOf(c), text(c.geometry()), nameOf(box), text(inside));
        // Starting at i + 1 names each pair once. Neighbours that touch do not count: x 0 with
        // width 10 ends at 9, and the next may start at 10.
        for (qsizetype j = i + 1; j < controls.size(); ++j)
            if (c.geometry().intersects(controls[j]->geometry()))
                faults << QStringLiteral("%1 at %2 overlaps %3 at %4")
                              .arg(nameOf(c), text(c.geometry()), nameOf(*controls[j]), text(controls[j]->geometry()));
        if (isBox(c)) checkBox(c, dialog, faults);
    }
}

}  // namespace

QStringList dialogLayoutFaults(const QWidget& dialog) {
    QStringList faults;
    checkBox(dialog, dialog, faults);
    return faults;
}

}  // namespace testing_support

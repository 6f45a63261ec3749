#pragma once
// RadioGroup: a framed group of radio buttons of which one (or none) is chosen, read and set by its
// index.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace platform::ui {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    // The items fill the columns row by row.
    RadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr, int columns = 1);

    int itemIndex() const;  // -1 when none is chosen
    void setItemIndex(int index);

signals:
    // The user chose an item (also the one already chosen).
    void clicked(int index);

private:
    QButtonGroup* buttons_;
};

}  // namespace platform::ui

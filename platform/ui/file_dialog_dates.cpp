// Implements file_dialog_dates.h.
#include "platform/ui/file_dialog_dates.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace platform::ui {

namespace {

// Passes the file model through, but for the text of its date column.
class DefaultLocaleDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int dateModifiedColumn = 3;  // QFileSystemModel's: name, size, type, date modified
        if (role == Qt::DisplayRole && index.column() == dateModifiedColumn)
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

void showDatesInDefaultLocale(QFileDialog& dialog) { dialog.setProxyModel(new DefaultLocaleDates(&dialog)); }

}  // namespace platform::ui

// TDBGrid: its data link, the table model over the link's window of rows, the delegate of the cell
// editor, and the scroll bar that stands for the data set's position.
#include "platform/ui/db_grid.h"

#include "platform/abort.h"
#include "platform/codepage.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/message_box.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaProperty>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>

// Shows the rows held by the data link and turns operator actions into moves of the data set, not
// of the view. Link events lead to refresh, which resets the model and restores widths, current
// cell and scroll bar, or to a narrower update that spares an open editor. Operator moves and
// edits run through guarded, which reports failures and then lines the selection up with the
// active record. syncing_ and sizing_ mark changes the grid makes itself, so that its signal
// handlers do not take them for the operator's.
class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid& grid) : grid_(grid) {}

protected:
    void ActiveChanged() override { grid_.refresh(); }
    void DataSetChanged() override { grid_.refresh(); }
    // Only the indicator changes; a reset here would close the cell editor whose opening began the edit.
    void EditingChanged() override { grid_.syncCurrent(); }
    void LayoutChanged() override { grid_.refresh(); }
    void RecordChanged(TField*) override;
    void UpdateData() override { grid_.commitEditor(); }

private:
    TDBGrid& grid_;
};

class TDBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TDBGrid& grid) : grid_(grid) {}

    // Rows are the records in the link's buffer, so row numbers count from the top of that window
    // and are not record numbers.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_.link_->RecordCount(); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : grid_.columnCount(); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
        return grid_.textOf(index.row(), index.column(), role == Qt::DisplayRole);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal) return grid_.columnTitle(section);
        // The indicator column: the current row, and whether it is being edited or inserted.
        if (section != grid_.currentRow()) return QString();
        const TDataSetState state = grid_.link_->DataSet()->State();
        return state == dsInsert ? QStringLiteral("*") : state == dsEdit ? QStringLiteral("I") : QStringLiteral("▶");
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const TField* field = grid_.fieldOf(index.column());
        if (!grid_.readOnly_ && field && field->CanModify() && !grid_.link_->ReadOnly) flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole) return false;
        bool stored = false;
        grid_.guarded([&] {
            // The text goes into the active record, so the edited row must become active first; an
            // exception on the way leaves stored false.
            grid_.moveTo(index.row());
            stored = grid_.storeText(index.column(), value.toString());
        });
        return stored;
    }

    void reset() {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) {
        if (columnCount({}) > 0) emit dataChanged(index(row, 0), index(row, columnCount({}) - 1));
    }

private:
    TDBGrid& grid_;
};

// The cell editor opens only on a record that could be put into edit.
class TDBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TDBGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    // Moves to the cell's row before asking for the edit state, since Edit acts on the active
    // record. When the link refuses or an exception is reported, the null result means that no
    // editor opens.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        bool editing = false;
        grid_.guarded([&] {
            grid_.moveTo(index.row());
            editing = grid_.link_->Edit();
        });
        return editing ? QStyledItemDelegate::createEditor(parent, option, index) : nullptr;
    }

private:
    TDBGrid& grid_;
};

void TDBGrid::Link::RecordChanged(TField*) {
    // Only the values of the current row changed; a reset would close an open editor.
    if (grid_.currentRow() >= 0) grid_.model_->rowChanged(grid_.currentRow());
}

TDBGrid::TDBGrid(QWidget* parent)
    : QFrame(parent),
      link_(std::make_unique<Link>(*this)),
      model_(std::make_unique<Model>(*this)),
      view_(new QTableView(this)),
      scrollBar_(new QScrollBar(Qt::Vertical, this)) {
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(scrollBar_);

    view_->setModel(model_.get());
    view_->setItemDelegate(new Delegate(*this));
    view_->setFrameShape(QFrame::NoFrame);
    // The grid shows the data set's window; the data set scrolls, not the view.
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);

    // A change of the view's current cell moves the data set to match. The column is remembered
    // because a model reset loses the current cell, and syncCurrent needs it to put the cell back.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (syncing_ || !current.isValid()) return;
                currentColumn_ = current.column();
                if (current.row() != currentRow()) guarded([&] { moveTo(current.row()); });
            });
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (popupMenu_) popupMenu_->popup(view_->viewport()->mapToGlobal(at));
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (sizing_) return;
        // An entry of 0 means the operator has not sized that column: sizing column 2 first gives
        // 0, 0, width.
        if (std::size_t(column) >= operatorWidths_.size()) operatorWidths_.resize(std::size_t(column) + 1, 0);
        operatorWidths_[std::size_t(column)] = width;
    });
    connect(scrollBar_, &QAbstractSlider::actionTriggered, this, &TDBGrid::scrollAction);
    connect(scrollBar_, &QAbstractSlider::sliderReleased, this, [this] {
        guarded([&] {
            TDataSet& dataSet = *link_->DataSet();
            const int position = scrollBar_->sliderPosition();
            // Slider positions start at 0 and record numbers at 1, so position 4 goes to record 5.
            // Without record numbers the range is 0 to 2, and letting go in the middle moves
            // nothing.
            if (dataSet.IsSequenced())
                dataSet.SetRecNo(position + 1);
            else if (position == scrollBar_->minimum())
                dataSet.First();
            else if (position == scrollBar_->maximum())
                dataSet.Last();
        });
        syncScrollBar();
    });
    refresh();
}

TDBGrid::~TDBGrid() {
    // The link's events would reach a grid that is half gone.
    link_->SetDataSource(nullptr);
    // The view is a child widget that the base class deletes after model_ is gone, so it lets go
    // of the model here.
    view_->setModel(nullptr);
}

TDataSource* TDBGrid::DataSource() const { return link_->DataSource(); }

void TDBGrid::setDataSource(TDataSource* source) {
    link_->SetDataSource(source);
    updateBufferCount();
    refresh();
}

void TDBGrid::setColumns(std::vector<TColumn> columns) {
    columns_ = std::move(columns);
    // Widths are stored by column position and would land on the wrong columns of a new layout.
    operatorWidths_.clear();
    refresh();
}

void TDBGrid::setReadOnly(bool value) {
    readOnly_ = value;
    refresh();
}

TField* TDBGrid::fieldOf(int column) const {
    const TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
    if (!dataSet || column < 0) return nullptr;
    if (!columns_.empty())
        return std::size_t(column) < columns_.size() ? dataSet->FindField(columns_[std::size_t(column)].FieldName)
                                                     : nullptr;
    // Column numbers count visible fields only: with the second of three fields hidden, column 1
    // is the third field.
    for (int i = 0, visible = 0; i < dataSet->FieldCount(); ++i)
        if (dataSet->Fields(i).Visible && visible++ == column) return &dataSet->Fields(i);
    return nullptr;
}

int TDBGrid::rowCount() const { return link_->RecordCount(); }

int TDBGrid::columnCount() const {
    // Configured columns count even while the link is inactive, so the grid keeps their titles
    // without data.
    if (!columns_.empty()) return int(columns_.size());
    const TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
    int count = 0;
    for (int i = 0; dataSet && i < dataSet->FieldCount(); ++i) count += dataSet->Fields(i).Visible ? 1 : 0;
    return count;
}

QString TDBGrid::textOf(int row, int column, bool display) const {
    TField* field = fieldOf(column);
    if (!field || row < 0 || row >= link_->RecordCount()) return {};
    const int active = link_->ActiveRecord();
    std::string text;
    // The field is read through the link's active record, so the link is pointed at the wanted row
    // for the read. The old row must come back even after a failure, or later moves and edits
    // would start from the painted row.
    link_->SetActiveRecord(row);
    try {
        text = display ? field->DisplayText() : field->Text();
    } catch (const std::exception&) {
        // A value that cannot be shown leaves its cell empty; painting never raises.
    }
    link_->SetActiveRecord(active);
    return QString::fromStdString(platform::cp1251ToUtf8(text));
}

QString TDBGrid::cellText(int row, int column) const { return textOf(row, column, true); }

QString TDBGrid::columnTitle(int column) const {
    if (std::size_t(column) < columns_.size() && !columns_[std::size_t(column)].Title.isEmpty())
        return columns_[std::size_t(column)].Title;
    const TField* field = fieldOf(column);
    return field ? QString::fromStdString(platform::cp1251ToUtf8(field->DisplayName())) : QString();
}

int TDBGrid::columnWidth(int column) const { return view_->columnWidth(column); }

int TDBGrid::currentRow() const { return link_->Active() ? link_->ActiveRecord() : -1; }

// Runs an action that may raise, ending EAbort silently and showing other standard exceptions in
// an error box. The caller gets no result, so it must learn of a failure from what the action left
// behind, as setData does with stored.
void TDBGrid::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
        platform::messageBox(platform::MessageKind::Error, error.what(), platform::MessageButtons::Ok);
    }
    // Runs after failures too: a refused move leaves the data set where it was, while the view may
    // already show another row as current.
    syncCurrent();
}

bool TDBGrid::storeText(int column, const QString& text) {
    TField* field = fieldOf(column);
    // Without a field or an edit state the text is not stored and the result is false; whatever
    // SetText raises goes on to the caller.
    if (!field || !link_->Edit()) return false;
    field->SetText(platform::utf8ToCp1251(text.toStdString()));
    return true;
}

// Stores the text of a still open editor without closing it. The value is read through the
// editor's user property, so the widget's type need not be known; with no editor open nothing
// happens.
void TDBGrid::commitEditor() {
    const QModelIndex index = view_->currentIndex();
    QWidget* editor = index.isValid() ? view_->indexWidget(index) : nullptr;
    if (!editor) return;
    // A refused text reaches whoever is posting, which then does not post.
    storeText(index.column(), editor->metaObject()->userProperty().read(editor).toString());
}

void TDBGrid::moveTo(int row) {
    // Rows are relative to the window, so from active row 2 a request for row 5 is MoveBy(3).
    if (link_->Active() && row != link_->ActiveRecord()) link_->DataSet()->MoveBy(row - link_->ActiveRecord());
}

void TDBGrid::moveBy(int distance) {
    guarded([&] {
        if (link_->Active()) link_->DataSet()->MoveBy(distance);
    });
}

void TDBGrid::refresh() {
    // While syncing_ is set, a change of the current cell during the reset does not move the data
    // set. sizing_ stays set until the widths are applied, or they would be recorded as the
    // operator's. syncCurrent must follow the reset, which drops the cell it sets.
    syncing_ = true;
    sizing_ = true;
    model_->reset();  // which also forgets the section widths
    syncing_ = false;
    applyColumnWidths();
    sizing_ = false;
    syncCurrent();
    syncScrollBar();
}

// Picks each width in order: the operator's own, the configured one, then an estimate from title
// and field. With a digit 7 pixels wide, a DisplayWidth of 10 and a title of 50 pixels, the
// estimate is max(50, 70) + 12 = 82.
void TDBGrid::applyColumnWidths() {
    const QFontMetrics metrics(view_->font());
    for (int column = 0; column < columnCount(); ++column) {
        int width = std::size_t(column) < operatorWidths_.size() ? operatorWidths_[std::size_t(column)] : 0;
        // A width laid out for another font still shows the whole title.
        if (width <= 0 && std::size_t(column) < columns_.size() && columns_[std::size_t(column)].Width > 0)
            width = std::max(columns_[std::size_t(column)].Width, view_->horizontalHeader()->sectionSizeHint(column));
        if (width <= 0) {
            const TField* field = fieldOf(column);
            const int characters = field ? field->DisplayWidth : 10;
            width = std::max(metrics.horizontalAdvance(columnTitle(column)),
                             characters * metrics.horizontalAdvance(QLatin1Char('0'))) +
                    12;
        }
        view_->setColumnWidth(column, width);
    }
}

void TDBGrid::syncCurrent() {
    const int row = currentRow();
    syncing_ = true;
    if (row >= 0 && row < model_->rowCount({}) && model_->columnCount({}) > 0) {
        // The remembered column can lie beyond a layout that has since become narrower. The clamp
        // needs at least one column, which the condition above ensures.
        const int column = std::clamp(currentColumn_, 0, model_->columnCount({}) - 1);
        view_->selectionModel()->setCurrentIndex(model_->index(row, column),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        view_->selectionModel()->clear();
    }
    syncing_ = false;
    // The indicator is drawn in the header and depends on the data set's state, so it is repainted
    // even when the current row stays the same.
    view_->verticalHeader()->viewport()->update();
}

// Sequenced data sets place the slider by record number; others only at the ends or between them.
void TDBGrid::syncScrollBar() {
    TDataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
    if (!dataSet || dataSet->IsEmpty()) {
        scrollBar_->setRange(0, 0);
        return;
    }
    int count = 0, position = 0;
    try {
        if (dataSet->IsSequenced()) {
            count = dataSet->RecordCount();
            position = dataSet->RecNo() - 1;
        }
    } catch (const std::exception&) {
        // Falls back to the three-position slider when the record numbers cannot be read.
        count = 0;
    }
    scrollBar_->blockSignals(true);
    // Record 5 of 20 gives the range 0 to 19 and the value 4. A record number below 1 makes the
    // position negative and takes the other branch.
    if (count > 0 && position >= 0) {
        scrollBar_->setRange(0, count - 1);
        scrollBar_->setPageStep(std::max(1, link_->BufferCount()));
        scrollBar_->setValue(position);
    } else {
        // 0 is the beginning, 2 the end and 1 anywhere between, matching the tests made when the
        // slider is released.
        scrollBar_->setRange(0, 2);
        scrollBar_->setPageStep(1);
        scrollBar_->setValue(dataSet->Bof() ? 0 : dataSet->Eof() ? 2 : 1);
    }
    scrollBar_->blockSignals(false);
}

void TDBGrid::scrollAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: moveBy(1); break;
        case QAbstractSlider::SliderSingleStepSub: moveBy(-1); break;
        case QAbstractSlider::SliderPageStepAdd: moveBy(link_->BufferCount()); break;
        case QAbstractSlider::SliderPageStepSub: moveBy(-link_->BufferCount()); break;
        case QAbstractSlider::SliderToMinimum: guarded([&] { link_->DataSet()->First(); }); break;
        case QAbstractSlider::SliderToMaximum: guarded([&] { link_->DataSet()->Last(); }); break;
        default: return;  // a dragged slider moves the data set when it is released
    }
    // The slider shows where the data set went, not where the step would have put it.
    syncScrollBar();
    // Qt moved the slider before this signal and takes the new value from it afterwards, so the
    // position must be set back to the synced value.
    scrollBar_->setSliderPosition(scrollBar_->value());
}

// Only whole rows count: 200 pixels at 24 a row buffer 8 records. The lower limits of 1 prevent a
// division by zero and a window without rows.
void TDBGrid::updateBufferCount() {
    const int rowHeight = std::max(1, view_->verticalHeader()->defaultSectionSize());
    link_->SetBufferCount(std::max(1, view_->viewport()->height() / rowHeight));
}

bool TDBGrid::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events before the view does; returning true ends them here, so the view does
    // not also move its own current cell.
    if (watched == view_->viewport() && event->type() == QEvent::Resize) {
        updateBufferCount();
    } else if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Not the view's own signal: the first click's move resets the rows and it would not come.
        emit doubleClicked();
    } else if (watched == view_->viewport() && event->type() == QEvent::Wheel) {
        // A wheel notch is usually 120 units, positive away from the operator, so 240 becomes two
        // records up. The event is consumed so that the view does not scroll by itself.
        const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        if (steps != 0) moveBy(-steps);
        return true;
    } else if (watched == view_ && event->type() == QEvent::KeyPress && link_->Active()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() & Qt::ControlModifier;
        TDataSet& dataSet = *link_->DataSet();
        switch (key->key()) {
            case Qt::Key_Up: moveBy(-1); return true;
            case Qt::Key_Down: moveBy(1); return true;
            case Qt::Key_PageUp: moveBy(-link_->BufferCount()); return true;
            case Qt::Key_PageDown: moveBy(link_->BufferCount()); return true;
            case Qt::Key_Home:
                // Without Control, Home is left to the view and does not move the data set.
                if (!control) break;
                guarded([&] { dataSet.First(); });
                return true;
            case Qt::Key_End:
                if (!control) break;
                guarded([&] { dataSet.Last(); });
                return true;
            case Qt::Key_Escape:
                // Outside an edit or insert there is nothing to cancel, so Escape is passed on.
                if (dataSet.State() != dsEdit && dataSet.State() != dsInsert) break;
                guarded([&] { dataSet.Cancel(); });
                return true;
            default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

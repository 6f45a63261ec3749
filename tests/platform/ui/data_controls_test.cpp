// The grid and the navigator over the in-memory data set, offscreen.
#include "platform/abort.h"
#include "platform/codepage.h"
#include "platform/message_box.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dozidor_navigator.h"
#include "tests/platform/data/memory_data_set.h"
#include "tests/support/message_box_recorder.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

// Simulated keys, clicks and model calls drive the grid and the navigator, and the tests check
// what happened to the data set behind them: its current record, state and stored bytes. The
// controls reach the data set through one shared TDataSource, so a change made by one control or
// by the data set itself has to show in the others. Message boxes go to a recorder, which keeps
// their text and hands back queued answers. Qt Test calls init() and cleanup() around each test,
// and the data set starts closed, so a test opens it when it is ready.
class DataControlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryDataSet> people_;
    std::unique_ptr<TDataSource> source_;
    std::unique_ptr<testing_support::MessageBoxRecorder> boxes_;
    QTemporaryDir shots_;  // the pictures of the controls, kept out of the working folder

    TField& fieldNamed(const char* name) { return people_->FieldByName(name); }
    // Fields hold 1251 text while fromStdString expects UTF-8, so this suits ASCII names such as
    // P01. Cyrillic names are compared through utf8ToCp1251 instead.
    QString currentName() { return QString::fromStdString(fieldNamed("NAME").AsString()); }

    // A grid over the people table tall enough for `rows` rows.
    std::unique_ptr<TDBGrid> showGrid(int rows) {
        auto grid = std::make_unique<TDBGrid>();
        grid->setDataSource(source_.get());
        // An empty title falls back to the field name and a width of 0 lets the grid choose one;
        // AGE tests both.
        grid->setColumns(
            {{"NAME", QString::fromUtf8("Ф.И.О."), 120}, {"AGE", {}, 0}, {"SEX", QString::fromUtf8("Пол"), 0}});
        const int rowHeight = grid->view()->verticalHeader()->defaultSectionSize();
        // The extra half row and 4 pixels leave room for the frame without fitting one more row.
        // With rows 30 pixels high, 8 rows need the header plus 240 + 15 + 4.
        grid->resize(400, grid->view()->horizontalHeader()->sizeHint().height() + rows * rowHeight + rowHeight / 2 + 4);
        grid->show();
        // The show and resize events must be handled first, since the grid's row count follows
        // from its height.
        QCoreApplication::processEvents();
        return grid;
    }

    // The point is in viewport coordinates, so clicks using it must go to viewport() and not to
    // the view.
    QPoint cellCentre(TDBGrid& grid, int row, int column) {
        return grid.view()->visualRect(grid.view()->model()->index(row, column)).center();
    }

private slots:
    void init() {
        people_ = std::make_unique<MemoryDataSet>(peopleSchema());
        // Thirty records named P01 to P30, more than any grid here shows, so scrolling is always
        // needed to reach the end.
        addPeople(*people_, 30);
        source_ = std::make_unique<TDataSource>(people_.get());
        boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
    }
    void cleanup() {
        // Undone in reverse order: the source holds a plain pointer to the data set and must go
        // first. Grids and navigators are locals of the tests and are gone by now.
        boxes_.reset();
        source_.reset();
        people_.reset();
    }

    void gridShowsTheBufferedWindowWithTitlesAndWidths() {
        people_->Open();
        // The handler supplies the display text in 1251, as the fields hold theirs, and the grid
        // has to convert it to Unicode.
        fieldNamed("SEX").OnGetText = [](TField& field, std::string& text, bool) {
            text = platform::utf8ToCp1251(field.AsBoolean() ? "Муж." : "Жен.");
        };
        const auto grid = showGrid(8);
        // The grid's rows are a window onto the data set, 8 of its 30 records, and not the whole
        // table.
        QCOMPARE(grid->rowCount(), 8);
        QCOMPARE(grid->columnCount(), 3);
        QCOMPARE(grid->columnTitle(0), QString::fromUtf8("Ф.И.О."));
        QCOMPARE(grid->columnTitle(1), QStringLiteral("AGE"));
        QCOMPARE(grid->columnWidth(0), 120);
        QVERIFY(grid->columnWidth(1) > 0);
        QCOMPARE(grid->cellText(0, 0), QStringLiteral("P01"));
        QCOMPARE(grid->cellText(7, 0), QStringLiteral("P08"));
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("22"));
        QCOMPARE(grid->cellText(0, 2), QString::fromUtf8("Муж."));
        QCOMPARE(grid->cellText(1, 2), QString::fromUtf8("Жен."));
        QCOMPARE(grid->view()->model()->headerData(0, Qt::Vertical).toString(), QString::fromUtf8("▶"));

        // Without columns every visible field shows, under its name.
        fieldNamed("COUNT").Visible = false;
        grid->setColumns({});
        // Six columns remain once COUNT is hidden, in field order.
        QCOMPARE(grid->columnCount(), 6);
        QCOMPARE(grid->columnTitle(2), QStringLiteral("SEX"));
        // A memo field shows a placeholder, not its contents.
        QCOMPARE(grid->cellText(0, 5), QStringLiteral("(memo)"));
        grid->grab().save(shots_.filePath(QStringLiteral("db_grid.png")));
    }

    void currentRowFollowsTheDataSet() {
        people_->Open();
        const auto grid = showGrid(5);
        QCOMPARE(grid->currentRow(), 0);
        people_->MoveBy(7);
        QCOMPARE(currentName(), QStringLiteral("P08"));
        // Seven records on from P01 is P08. The window of five scrolls just far enough to show it,
        // so it sits on the last row, 4, with P04 at the top.
        QCOMPARE(grid->currentRow(), 4);
        QCOMPARE(grid->view()->currentIndex().row(), 4);
        QCOMPARE(grid->cellText(4, 0), QStringLiteral("P08"));
        people_->Last();
        QCOMPARE(grid->cellText(4, 0), QStringLiteral("P30"));
        // The bar counts records from 0, so the last of 30 is 29.
        QCOMPARE(grid->scrollBar()->value(), 29);
        people_->Close();
        QCOMPARE(grid->rowCount(), 0);
        // A closed data set has no current row, and the grid reports -1 instead of keeping the old
        // one.
        QCOMPARE(grid->currentRow(), -1);
    }

    void keysClicksAndTheScrollBarMoveTheDataSet() {
        people_->Open();
        const auto grid = showGrid(5);
        QWidget* view = grid->view();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(currentName(), QStringLiteral("P02"));
        QTest::keyClick(view, Qt::Key_PageDown);
        // A page is the number of visible rows: P02 plus 5 is P07.
        QCOMPARE(currentName(), QStringLiteral("P07"));
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(currentName(), QStringLiteral("P30"));
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(currentName(), QStringLiteral("P01"));
        QTest::keyClick(view, Qt::Key_Up);
        // Moving up from the first record stays there and sets Bof, which the data set reports
        // only after such an attempt or at the start.
        QVERIFY(people_->Bof());

        // After Ctrl+Home the window shows P01 to P05, so row 3 is P04.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 3, 1));
        QCOMPARE(currentName(), QStringLiteral("P04"));
        QCOMPARE(grid->currentRow(), 3);

        QCOMPARE(grid->scrollBar()->maximum(), 29);
        // The bar moves the current record, not just the view: one step from P04 gives P05, at
        // position 4.
        grid->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(currentName(), QStringLiteral("P05"));
        QCOMPARE(grid->scrollBar()->value(), 4);
        grid->scrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(currentName(), QStringLiteral("P30"));
        grid->scrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        // One page back is five records, from P30 to P25.
        QCOMPARE(currentName(), QStringLiteral("P25"));
    }

    // A column the operator has widened keeps its width while the data set scrolls, opens again or
    // changes state; new columns take their own widths again.
    void columnWidthsTheOperatorSetStay() {
        people_->Open();
        const auto grid = showGrid(5);
        QHeaderView* header = grid->view()->horizontalHeader();
        header->resizeSection(0, 260);
        header->resizeSection(2, 90);
        // Each of these calls changes something the grid has to redraw. If it rebuilt its columns
        // on the way, the widths 260 and 90 would fall back to their defaults.
        people_->Next();
        people_->Last();
        people_->Edit();
        people_->Cancel();
        people_->Close();
        people_->Open();
        QCOMPARE(grid->columnWidth(0), 260);
        QCOMPARE(grid->columnWidth(2), 90);
        // Setting columns is the one step here that discards the operator's widths, so NAME is
        // back at the 120 given for it.
        grid->setColumns({{"NAME", {}, 120}, {"AGE", {}, 0}});
        QCOMPARE(grid->columnWidth(0), 120);
    }

    void doubleClickAndPopupMenu() {
        people_->Open();
        const auto grid = showGrid(5);
        QSignalSpy doubleClicks(grid.get(), &TDBGrid::doubleClicked);
        // The double click must also move the data set, so a handler of the signal finds the
        // clicked record current.
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 2, 0));
        QCOMPARE(doubleClicks.count(), 1);
        QCOMPARE(currentName(), QStringLiteral("P03"));

        QMenu menu;
        menu.addAction(QStringLiteral("item"));
        // The signal is emitted by hand in place of a right click. With no menu set, nothing may
        // open.
        emit grid->view()->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(!menu.isVisible());
        grid->setPopupMenu(&menu);
        emit grid->view()->customContextMenuRequested(QPoint(5, 5));
        // The menu is still open when the signal returns, so the grid must not show it with a
        // blocking exec(), which would hang the test here.
        QVERIFY(menu.isVisible());
        menu.close();
    }

    // Editing in place puts the data set into edit, stores the text, and moving on posts it.
    void editsInPlaceUnlessReadOnly() {
        people_->Open();
        const auto grid = showGrid(5);
        QAbstractItemModel* model = grid->view()->model();
        // Row 1 is not the current row, so setData has to move the data set to P02 before editing
        // it.
        const QModelIndex name = model->index(1, 0);
        QVERIFY(model->flags(name) & Qt::ItemIsEditable);
        QVERIFY(model->setData(name, QString::fromUtf8("Петров")));
        QCOMPARE(people_->State(), dsEdit);
        QCOMPARE(fieldNamed("NAME").AsString(), platform::utf8ToCp1251("Петров"));
        QCOMPARE(grid->cellText(1, 0), QString::fromUtf8("Петров"));
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
        QTest::keyClick(grid->view(), Qt::Key_Down);
        QCOMPARE(people_->State(), dsBrowse);
        // Records are stored in the OEM code page while fields give 1251, hence the two
        // conversions. Six bytes are compared because the name has six letters of one byte each;
        // the rest of the field is left out.
        QCOMPARE(people_->storedBytes(1, "NAME").substr(0, 6), platform::ansiToOem(platform::utf8ToCp1251("Петров")));

        // A refused value is shown and leaves the record as it was.
        QVERIFY(!model->setData(model->index(grid->currentRow(), 1), QStringLiteral("abc")));
        QCOMPARE(boxes_->boxes.size(), std::size_t(1));
        QCOMPARE(boxes_->boxes[0].text, std::string("'abc' is not a valid integer value"));
        // Escape must bring the data set back to browsing even though the value was refused.
        QTest::keyClick(grid->view(), Qt::Key_Escape);
        QCOMPARE(people_->State(), dsBrowse);

        fieldNamed("AGE").ReadOnly = true;
        // A read-only field blocks its own column; the grid's setting below also blocks NAME,
        // which was editable at the start.
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        grid->setReadOnly(true);
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    }

    // Opening the cell editor starts the edit, so the navigator offers Post and Cancel at once; a Post
    // from there (its buttons take no focus, the editor stays open) stores what the editor holds.
    void anOpenCellEditorIsPartOfTheEdit() {
        people_->Open();
        const auto grid = showGrid(5);
        TDozidorNavigator navigator;
        navigator.setDataSource(source_.get());
        QTableView* view = grid->view();
        // Opens the editor of a NAME cell and types into it without committing. The text is in the
        // line edit alone, so whatever reaches the record must be fetched by the control under
        // test. Returns false if the view gave no editor.
        const auto typeInto = [&](int row, const QString& text) {
            const QModelIndex index = view->model()->index(row, 0);
            view->setCurrentIndex(index);
            view->edit(index);
            auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(index));
            if (editor) editor->setText(text);
            return editor != nullptr;
        };

        QVERIFY(typeInto(1, QString::fromUtf8("Петров")));
        QCOMPARE(people_->State(), dsEdit);
        QVERIFY(navigator.button(nbPost)->isEnabled());
        QCOMPARE(view->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
        // click() leaves the focus where it is, so the editor does not close by itself. The post
        // has to collect its text first, or the old name would be stored.
        navigator.button(nbPost)->click();
        QCOMPARE(people_->State(), dsBrowse);
        QVERIFY(boxes_->boxes.empty());
        QCOMPARE(people_->storedBytes(1, "NAME").substr(0, 6), platform::ansiToOem(platform::utf8ToCp1251("Петров")));

        // Moving on posts the open editor's text too; Cancel drops it.
        QVERIFY(typeInto(2, QStringLiteral("Moved")));
        navigator.button(nbNext)->click();
        QCOMPARE(people_->storedBytes(2, "NAME").substr(0, 5), std::string("Moved"));
        QVERIFY(typeInto(3, QStringLiteral("Dropped")));
        navigator.button(nbCancel)->click();
        QCOMPARE(people_->State(), dsBrowse);
        // P04 is still the name, so the typed text did not reach the record.
        QCOMPARE(currentName(), QStringLiteral("P04"));

        // A record that cannot be edited gets no editor.
        people_->locked.insert(people_->records[4].id);
        // The lock is met when the edit starts, before an editor could appear, and is reported in
        // a single box.
        QVERIFY(!typeInto(4, QStringLiteral("locked")));
        QCOMPARE(people_->State(), dsBrowse);
        QCOMPARE(boxes_->boxes.size(), std::size_t(1));
        QCOMPARE(boxes_->boxes[0].text, std::string("Record is locked by another user"));
    }

    void navigatorButtonsFollowTheStateAndAct() {
        people_->Open();
        TDozidorNavigator navigator;
        navigator.setDataSource(source_.get());
        // Asks the button afresh on each call, so the same helper serves before and after a move.
        const auto enabled = [&](TDozidorNavigateBtn b) { return navigator.button(b)->isEnabled(); };
        // On the first record there is nowhere to go back to, so Top and Prev are off while Next
        // and Bttm are on.
        QVERIFY(!enabled(nbTop) && !enabled(nbPrev) && enabled(nbNext) && enabled(nbBttm));
        QVERIFY(enabled(nbEdit) && !enabled(nbPost) && !enabled(nbCancel) && enabled(nbDelete) && enabled(nbRefresh));

        QTest::mouseClick(navigator.button(nbNext), Qt::LeftButton);
        QCOMPARE(currentName(), QStringLiteral("P02"));
        QVERIFY(enabled(nbTop));
        navigator.button(nbBttm)->click();
        QCOMPARE(currentName(), QStringLiteral("P30"));
        QVERIFY(!enabled(nbNext) && !enabled(nbBttm));
        navigator.button(nbPrev)->click();
        navigator.button(nbTop)->click();
        QCOMPARE(currentName(), QStringLiteral("P01"));

        navigator.button(nbEdit)->click();
        QCOMPARE(people_->State(), dsEdit);
        QVERIFY(!enabled(nbEdit) && enabled(nbPost) && enabled(nbCancel));
        // Changes the edit buffer alone; Cancel must bring P01 back, while the same change
        // followed by Post stays.
        fieldNamed("NAME").SetAsString("Changed");
        navigator.button(nbCancel)->click();
        QCOMPARE(currentName(), QStringLiteral("P01"));
        navigator.button(nbEdit)->click();
        fieldNamed("NAME").SetAsString("Posted");
        navigator.button(nbPost)->click();
        QCOMPARE(people_->State(), dsBrowse);
        QCOMPARE(currentName(), QStringLiteral("Posted"));
        navigator.button(nbRefresh)->click();
        // The data set logs its internal calls, which shows that one click refreshes once.
        QVERIFY(std::count(people_->calls.begin(), people_->calls.end(), "InternalRefresh") == 1);

        // Deleting asks first unless told not to; No keeps the record.
        boxes_->answers.push_back(platform::mrNo);
        // The queued No answers the confirmation, so all 30 records remain.
        navigator.button(nbDelete)->click();
        QCOMPARE(people_->records.size(), std::size_t(30));
        QCOMPARE(boxes_->boxes.back().text, std::string("Delete record?"));
        navigator.ConfirmDelete = false;
        // With ConfirmDelete off no box opens, so no answer is queued. The next record, P02,
        // becomes current.
        navigator.button(nbDelete)->click();
        QCOMPARE(people_->records.size(), std::size_t(29));
        QCOMPARE(currentName(), QStringLiteral("P02"));

        // An abort from an event is silent; other refusals are shown.
        boxes_->boxes.clear();
        // The handler stays set for the rest of the test, but the steps that follow do not delete.
        people_->BeforeDelete = [](TDataSet&) { Abort(); };
        navigator.button(nbDelete)->click();
        QVERIFY(boxes_->boxes.empty());
        // P01 has been deleted, so records[0] is now P02, the current record, and the edit meets
        // the lock.
        people_->locked.insert(people_->records[0].id);
        navigator.button(nbEdit)->click();
        QCOMPARE(boxes_->boxes.size(), std::size_t(1));
        QCOMPARE(boxes_->boxes[0].text, std::string("Record is locked by another user"));
        QCOMPARE(people_->State(), dsBrowse);

        people_->Close();
        // The cast relies on the button values running without a gap from nbTop to nbRefresh. A
        // closed data set turns all of them off, Refresh included.
        for (int b = nbTop; b <= nbRefresh; ++b) QVERIFY(!enabled(TDozidorNavigateBtn(b)));
    }

    // With no record there is nothing to edit: the edit button would insert one, which a navigator
    // showing no insert button must not offer.
    void navigatorOnAnEmptyDataSetOffersNoEdit() {
        // Emptied before opening, so the navigator never sees a record until the append below.
        people_->records.clear();
        people_->Open();
        TDozidorNavigator navigator;
        navigator.setDataSource(source_.get());
        QVERIFY(!navigator.button(nbEdit)->isEnabled());
        QVERIFY(!navigator.button(nbDelete)->isEnabled());
        // Refresh needs an open data set but no record.
        QVERIFY(navigator.button(nbRefresh)->isEnabled());
        people_->AppendRecord({std::string("New")});
        // The append must reach the navigator through the source, as nothing here asks it to
        // update.
        QVERIFY(navigator.button(nbEdit)->isEnabled());
        QVERIFY(navigator.button(nbDelete)->isEnabled());
    }

    void navigatorShowsTheChosenButtonsWithHints() {
        TDozidorNavigator navigator;
        QSignalSpy clicks(&navigator, &TDozidorNavigator::clicked);
        // The visible buttons are a bit mask; clearing three bits hides those buttons and leaves
        // the rest.
        navigator.setVisibleButtons(allNavigatorButtons &
                                    ~(buttonBit(nbInsert) | buttonBit(nbCopy) | buttonBit(nbFind)));
        // Hints go by button position, so the second belongs to nbPrev. The list may be shorter
        // than the set of buttons.
        navigator.setHints({QString::fromUtf8("Первая"), QString::fromUtf8("Предыдущая")});
        navigator.show();
        QVERIFY(navigator.button(nbInsert)->isHidden() && navigator.button(nbCopy)->isHidden() &&
                navigator.button(nbFind)->isHidden());
        QVERIFY(!navigator.button(nbEdit)->isHidden());
        QCOMPARE(navigator.button(nbPrev)->toolTip(), QString::fromUtf8("Предыдущая"));
        people_->Open();
        navigator.setDataSource(source_.get());
        // BtnClick works for a button that is hidden: the insert happens and clicked is emitted
        // once, carrying the button's code.
        navigator.BtnClick(nbInsert);
        QCOMPARE(people_->State(), dsInsert);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks[0][0].value<TDozidorNavigateBtn>(), nbInsert);
        navigator.grab().save(shots_.filePath(QStringLiteral("dozidor_navigator.png")));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DataControlsTest)
#include "data_controls_test.moc"

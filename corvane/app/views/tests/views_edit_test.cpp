// Every editor refuses what its checks refuse, with the balloon text, and
// saves what they accept; isql-fb reads the result from the database file.
#include "views_fixture.h"

#include "corvane/app/views/button_edit.h"
#include "corvane/app/views/edit_ent_discount.h"
#include "corvane/app/views/edit_ent_order.h"
#include "corvane/app/views/edit_ent_publisher.h"
#include "corvane/app/views/edit_ent_suppliers.h"
#include "corvane/app/views/edit_ent_synonym.h"
#include "corvane/app/views/number_edit.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QValidator>

#include <cstdlib>

namespace corvane::testing {
namespace {

// Opens the editors for publishers, synonyms, discounts, wanted titles and suppliers from their
// views and checks both the refusals and the stored rows. Each expectDialog queues one visit, and
// each InsertNew or editCurrent that opens an editor uses up the next one, so visits and calls
// must agree in number and order. A visit fills the fields, presses OK and adds the balloon's text
// to balloons_, where an empty string means the input was accepted. The database tests call stop()
// before they query the rows, so that the program has let go of the database by then. The
// supplier's file rows are tested without a main window, on an editor of their own.
class EditorsTest : public ViewsTest {
protected:
    // A driver that fills the editor, presses OK and keeps the balloon shown.
    template <class E>
    std::function<int(QDialog&)> ok(std::function<void(E&)> fill) {
        // The returned driver keeps its own copy of fill, because it runs long after ok() has
        // returned. The cast to a reference throws if another editor than E was opened, so a queue
        // out of step is noticed at once.
        return [this, fill](QDialog& d) {
            auto& e = dynamic_cast<E&>(d);
            fill(e);
            e.btnOkClick();
            // Read after the press, since OK is what sets or clears the balloon. A refused editor
            // returns its unaccepted result, which ends the visit without saving.
            balloons_.push_back(e.balloonText().toStdString());
            return e.result();
        };
    }
    // Stands on the row whose field has the text.
    void goTo(THxViewMngr& m, const std::string& field, const std::string& text) {
        // A failed assertion leaves only this helper, not the test that called it, so later
        // failures in the same test may merely follow from this one.
        ASSERT_TRUE(m.GetDataSet().locate({field}, {text})) << field << "=" << text;
        // locate moves the data set only. The grid has to be brought to the same row before the
        // window is told to edit the current one.
        window_->syncGridToCurrent();
    }
    // Grows over the whole test, in the order of the visits; back() is the latest one.
    std::vector<std::string> balloons_;
};

TEST_F(EditorsTest, PublisherEditorChecksNamesAndSaves) {
    start();
    THxViewMngr& m = show(1);
    using E = THxEditEntPublisher;
    // Three visits in a row: blanks alone count as no name, a name that differs from an existing
    // one only in letter case is a duplicate, and the third is saved without its outer blanks.
    expectDialog(ok<E>([](E& e) { e.edName->setText("   "); }));
    expectDialog(ok<E>([](E& e) { e.edName->setText("эксмо"); }));  // case does not matter
    expectDialog(ok<E>([](E& e) { e.edName->setText("  Новое издательство  "); }));
    m.InsertNew();
    m.InsertNew();
    m.InsertNew();
    EXPECT_EQ(balloons_, (std::vector<std::string>{"Проверьте название издательства!",
                                                   "Издательство с таким именем уже существует!", ""}));
    // The view must have left its insert state after the last of the three calls, two of which
    // ended without a new row.
    EXPECT_FALSE(m.Inserting);
    EXPECT_EQ(valueText(m.GetDataSet().field("NAME")), "Новое издательство");
    // Renaming to another publisher's name is accepted; the synonyms and discounts read again.
    THxViewMngr* synonyms = window_->getViewMngr(2);
    // Opened beforehand so that it can be seen to close: the rename shuts this data set, and its
    // next use has to read the new name.
    synonyms->GetDataSet().open();
    goTo(m, "NAME", "АСТ");
    expectDialog(ok<E>([](E& e) {
        // Shows that the editor was loaded from the row goTo chose and not from the one inserted
        // last.
        EXPECT_EQ(e.edName->text().toStdString(), "АСТ");
        e.edName->setText("Эксмо");
    }));
    window_->editCurrent();
    EXPECT_EQ(balloons_.back(), "");
    EXPECT_FALSE(synonyms->GetDataSet().isOpen());
    // A view without insert does nothing.
    THxViewMngr& items = show(4);
    // No dialog is queued for these two calls, as none may open.
    items.InsertNew();
    items.EditCurrent();
    stop();
    EXPECT_NE(query("select ID, NAME from PUBLISHERS where NAME = 'Новое издательство';").find("Новое издательство"),
              std::string::npos);
    // Row 2 is the one that was called АСТ, so this proves that the rename reached the database
    // although another publisher already bears the name.
    EXPECT_NE(query("select NAME from PUBLISHERS where ID = 2;").find("Эксмо"), std::string::npos);
}

// A synonym's key is the publisher together with the text. The visits run through a missing
// publisher, a missing text, a pair that exists, the same text under another publisher, and the
// same text in other letter case.
TEST_F(EditorsTest, SynonymEditorChoosesThePublisherAndRefusesDuplicates) {
    start();
    THxViewMngr& m = show(2);
    using E = THxEditEntSynonym;
    expectDialog(ok<E>([](E& e) { e.edSynonym->setText("Что-то"); }));
    expectDialog(ok<E>([](E& e) { e.setPublisher(1, "Эксмо"); }));
    expectDialog(ok<E>([](E& e) {
        e.setPublisher(1, "Эксмо");
        e.edSynonym->setText("ЭКСМО-Пресс");
    }));
    // The publisher comes from the chooser, which stands on the editor's publisher first.
    expectDialog([this](QDialog& d) {
        auto& e = dynamic_cast<E&>(d);
        // Has to be registered before the click, because the click opens the chooser and comes
        // back only when it is closed; the choice is read on the very next lines.
        expectNestedDialog([](QDialog& chooser) {
            auto& c = dynamic_cast<THxViewMngrDlg&>(chooser);
            EXPECT_EQ(c.windowTitle().toStdString(), "Издательства");
            EXPECT_EQ(c.Grid->currentIndex().row(), 0);  // identifier 0 is not found: the first row
            // The beginning of a name is enough: Росм finds Росмэн, whose identifier 4 must then
            // arrive in the editor.
            EXPECT_TRUE(c.findText("Росм"));
            c.accept();
            return c.result();
        });
        e.bePublisher->button()->click();
        EXPECT_EQ(e.publisherId, 4);
        EXPECT_EQ(e.bePublisher->text().toStdString(), "Росмэн");
        e.edSynonym->setText(" ЭКСМО-Пресс ");  // taken for another publisher
        e.btnOkClick();
        balloons_.push_back(e.balloonText().toStdString());
        return e.result();
    });
    expectDialog(ok<E>([](E& e) {
        e.setPublisher(1, "Эксмо");
        e.edSynonym->setText("эксмо-пресс");  // letter case counts
    }));
    for (int i = 0; i < 5; ++i) m.InsertNew();
    EXPECT_EQ(balloons_, (std::vector<std::string>{"Выберите издательство!", "Проверьте значение синонима",
                                                   "Введенное значение синонима для выбранного поставщика уже существует",
                                                   "", ""}));
    EXPECT_FALSE(window_->getViewMngr(1)->GetDataSet().isOpen());  // closed after the choice
    // Editing onto another row's key is refused; a new text replaces the row found by the old key.
    goTo(m, "SYNONYM", "Эксмо-Медиа");
    // Changing the text to that of another row of the same publisher would give two rows one key,
    // so it is refused just as an insert would be.
    expectDialog(ok<E>([](E& e) { e.edSynonym->setText("ЭКСМО-Пресс"); }));
    window_->editCurrent();
    EXPECT_EQ(balloons_.back(), "Введенное значение синонима для выбранного поставщика уже существует");
    expectDialog(ok<E>([](E& e) { e.edSynonym->setText("Эксмо Медиа"); }));
    window_->editCurrent();
    EXPECT_EQ(balloons_.back(), "");
    // The view stands on the edited row again after the save, although the text it was found by
    // has changed.
    EXPECT_EQ(valueText(m.GetDataSet().field("SYNONYM")), "Эксмо Медиа");
    stop();
    // Each row comes out as publisher:synonym, so a single search checks both halves of the key,
    // as in 4:ЭКСМО-Пресс.
    const std::string rows = query("select PUBLISHER_ID || ':' || SYNONYM from PUB_SYN order by 1;");
    for (const char* expected : {"1:ЭКСМО-Пресс", "1:эксмо-пресс", "4:ЭКСМО-Пресс", "1:Эксмо Медиа"})
        EXPECT_NE(rows.find(expected), std::string::npos) << expected << "\n" << rows;
    // The old text must be gone. If it were still there, the edit would have added a row in place
    // of changing one.
    EXPECT_EQ(rows.find("Эксмо-Медиа"), std::string::npos);
}

TEST_F(EditorsTest, DiscountEditorChecksPairAndRange) {
    start();
    THxViewMngr& m = show(3);
    using E = THxEditEntDiscount;
    // Builds a filler for one combination; a number of 0 leaves that side unchosen. The values are
    // captured by copy because the filler runs after pair() has returned, and the discount's
    // pointer stays valid since it points to a literal.
    auto pair = [](int s, int p, const char* discount) {
        return [=](E& e) {
            if (s > 0) e.setSupplier(s, "s");
            if (p > 0) e.setPublisher(p, "p");
            e.edDiscount->setText(discount);
        };
    };
    expectDialog(ok<E>(pair(0, 1, "5")));
    expectDialog(ok<E>(pair(1, 0, "5")));
    // The limits are tried from both sides: 100.01 and -1 fall just outside, while 0 and 100 in
    // the last two visits are accepted, so both ends belong to the range.
    expectDialog(ok<E>(pair(2, 1, "100.01")));
    expectDialog(ok<E>(pair(2, 1, "-1")));
    expectDialog(ok<E>(pair(2, 1, "abc")));  // letters are refused, not read as 0
    // Supplier 1 already has a discount for publisher 1, and the pair is refused although its 5 is
    // a valid value.
    expectDialog(ok<E>(pair(1, 1, "5")));
    expectDialog(ok<E>(pair(2, 1, "0")));
    expectDialog(ok<E>(pair(2, 2, "100")));
    for (int i = 0; i < 8; ++i) m.InsertNew();
    EXPECT_EQ(balloons_,
              (std::vector<std::string>{"Выберите поставщика!", "Выберите издательство!", "Скидка должна быть от 0 до 100",
                                        "Скидка должна быть от 0 до 100", "Скидка должна быть от 0 до 100",
                                        "Для выбранной комбинации поставщика и \r\nиздательства скидка уже существует!",
                                        "", ""}));
    // Moving a discount onto an existing pair is refused; changing its value keeps its pair.
    goTo(m, "PUBLISHER_ID", "2");  // supplier 1, publisher 2
    expectDialog(ok<E>([](E& e) {
        // The search was by publisher 2 alone, and the visits above have just added the pair 2:2.
        // This makes sure the row of supplier 1 was found.
        EXPECT_EQ(e.supplierId, 1);
        EXPECT_EQ(e.edDiscount->value(), 7.5);
        e.setPublisher(1, "Эксмо");
    }));
    window_->editCurrent();
    EXPECT_EQ(balloons_.back(), "Для выбранной комбинации поставщика и \r\nиздательства скидка уже существует!");
    expectDialog(ok<E>([](E& e) {
        // Moves the row from the pair 1:2 to the free pair 1:4 and gives it a new value in the
        // same save.
        e.setPublisher(4, "Росмэн");
        e.edDiscount->setText("12.5");
    }));
    window_->editCurrent();
    EXPECT_EQ(balloons_.back(), "");
    stop();
    // Rows read as supplier:publisher=discount with two decimals, so the 12.5 typed above is
    // looked for as 1:4=12.50.
    const std::string rows =
        query("select SUPPLIER_ID || ':' || PUBLISHER_ID || '=' || DISCOUNT from DISCOUNTS order by 1;");
    for (const char* expected : {"1:1=10.00", "1:4=12.50", "2:1=0.00", "2:2=100.00", "2:3=12.00", "3:6=5.00"})
        EXPECT_NE(rows.find(expected), std::string::npos) << expected << "\n" << rows;
    // The moved row must not remain under its old pair as well.
    EXPECT_EQ(rows.find("1:2="), std::string::npos) << rows;
}

// Covers adding, an edit without changes and an edit with changes, and watches orderChanged all
// along: only a save that really alters a row may raise it.
TEST_F(EditorsTest, WantedTitleEditorNumbersChecksAndMarksTheOrderChanged) {
    // Done before start(), so the program sees this row from the beginning. Its ID of 7 sets the
    // identifiers apart from the numbers: the next title gets number 4 but ID 8.
    query("insert into ORDERS (ID, NUM, TITLE, CNT) values (7, 3, 'Седьмой', 1);");
    start();
    THxViewMngr& m = show(5);
    using E = THxEditEntOrder;
    expectDialog(ok<E>([](E& e) {
        EXPECT_EQ(e.edNum->text().toStdString(), "4");  // three titles: the fourth
        EXPECT_EQ(e.edCount->text().toStdString(), "1");
        e.edNum->clear();
    }));
    expectDialog(ok<E>([](E& e) { e.edCount->setText("0"); }));
    expectDialog(ok<E>([](E& e) {
        e.edName->setText(" Новая книга ");
        e.edISBN->setText("978-5-00-000000-0");
    }));
    m.InsertNew();
    m.InsertNew();
    // Two refused visits lie behind and the accepted one is still to come, so the flag has to be
    // down here.
    EXPECT_FALSE(module_->orderChanged);
    m.InsertNew();
    EXPECT_EQ(balloons_, (std::vector<std::string>{"Проверьте номер!", "Кол-во должно быть больше 1!", ""}));
    EXPECT_TRUE(module_->orderChanged);
    EXPECT_EQ(valueText(m.GetDataSet().field("ID")), "8");
    EXPECT_TRUE(m.GetDataSet().field("RYEAR").isNull());  // added without a year
    // Nothing changed: nothing written, the flag stays as it was.
    module_->orderChanged = false;
    // Presses OK on untouched fields. The flag was lowered just before, so that a needless write
    // would raise it again.
    expectDialog(ok<E>([](E&) {}));
    window_->editCurrent();
    EXPECT_FALSE(module_->orderChanged);
    // The letter case of the title is a change; a cleared year is stored as 0. A year with a
    // letter in it (or a sign) is refused with the field's balloon, and the editor stays open.
    goTo(m, "ID", "1");
    int yearRefusals = 0;
    // Written out without ok(), because one open editor has to take three presses of OK: two that
    // are refused and one that is accepted.
    expectDialog([&](QDialog& d) {
        auto& e = dynamic_cast<E&>(d);
        EXPECT_EQ(e.edYear->text().toStdString(), "2019");
        e.edName->setText("ВОЙНА И МИР. ТОМ 1");
        for (const char* year : {"19x9", "-12"}) {
            e.edYear->setText(year);
            e.btnOkClick();
            // Counts a refusal only if the balloon has the right text and the editor was not
            // accepted; both bad years must do so, which gives 2.
            if (e.balloonText() == "Год должен быть числом от 0 до 9999!" && e.result() != QDialog::Accepted)
                ++yearRefusals;
        }
        e.edYear->clear();
        e.btnOkClick();
        return e.result();
    });
    window_->editCurrent();
    EXPECT_EQ(yearRefusals, 2);
    EXPECT_TRUE(module_->orderChanged);
    // The title added without a year: another field edited, the year is written as the edit's value.
    goTo(m, "ID", "8");
    expectDialog(ok<E>([](E& e) {
        EXPECT_EQ(e.edYear->text().toStdString(), "");
        e.edAuthor->setText("Автор");
    }));
    window_->editCurrent();
    stop();
    // The year was null after the insert. Saving a change to the author turns it into 0, the value
    // of an empty year field.
    EXPECT_NE(query("select ID from ORDERS where ID = 8 and AUTHOR = 'Автор' and RYEAR = 0;").find("8"),
              std::string::npos);
    // Joining with || gives null as soon as one part is null, so finding the text also proves that
    // the cleared year is stored as a number.
    const std::string first = query("select TITLE || '|' || RYEAR from ORDERS where ID = 1;");
    EXPECT_NE(first.find("ВОЙНА И МИР. ТОМ 1|0"), std::string::npos) << first;
}

// The balloon only points: the next key and click reach the dialog, and mending the input ends it.
TEST_F(EditorsTest, TheBalloonLetsKeysAndClicksThroughAndGoesWhenTheInputIsMended) {
    start();
    THxViewMngr& m = show(5);
    // Set inside the driver and checked after it. They start as false, so a visit that breaks off
    // early fails all four checks.
    bool typedThrough = false, clickedThrough = false, goneAfterKey = false, goneAfterClick = false;
    expectDialog([&](QDialog& d) {
        auto& e = dynamic_cast<THxEditEntOrder&>(d);
        // The editor is really shown and its events are handled, because visibility, focus and
        // mouse clicks have no meaning on a hidden dialog.
        e.show();
        QApplication::processEvents();
        e.edNum->setText("1x");
        e.btnOkClick();
        auto* balloon = e.findChild<QFrame*>("BalloonHint");
        // Without a visible balloon there is nothing to try, and the pointer may be null. Leaving
        // here keeps the flags false.
        if (!balloon || !balloon->isVisible()) return static_cast<int>(QDialog::Rejected);
        screenShot("order-editor-number-balloon");
        // The cursor stands at the end after setText, so Backspace takes away the x and leaves the
        // valid number 1.
        QTest::keyClick(e.edNum, Qt::Key_Backspace);
        typedThrough = e.edNum->text() == "1";
        goneAfterKey = !balloon->isVisible();
        // A new mistake in another field calls the balloon up again; this time a click and not a
        // key has to make it go.
        e.edCount->setText("z");
        e.btnOkClick();
        QTest::mouseClick(e.edName, Qt::LeftButton);
        clickedThrough = e.edName->hasFocus() || QApplication::focusWidget() == e.edName;
        goneAfterClick = !balloon->isVisible();
        return static_cast<int>(QDialog::Rejected);
    });
    m.InsertNew();
    EXPECT_TRUE(typedThrough);
    EXPECT_TRUE(goneAfterKey);
    EXPECT_TRUE(clickedThrough);
    EXPECT_TRUE(goneAfterClick);
}

// The wanted-title editor checks the number and the count only: an entry without title, author
// and ISBN is saved, and an imported row without them still has its count changed.
TEST_F(EditorsTest, WantedTitleEditorSavesAnEntryWithoutTitleAuthorAndIsbn) {
    // The three columns are set to null before the start, as in an imported row, which an insert
    // through the editor would not show.
    query("update ORDERS set TITLE = NULL, AUTHOR = NULL, ISBN = NULL where ID = 1; commit;");
    start();
    THxViewMngr& m = show(5);
    using E = THxEditEntOrder;
    expectDialog(ok<E>([](E&) {}));  // the untouched editor: the proposed number, a count of 1
    expectDialog(ok<E>([](E& e) {
        // Blanks alone are not a title, yet here they are accepted, and the row must count as
        // untitled in the query below.
        e.edName->setText("   ");
        e.edPublisher->setText("Эксмо");
    }));
    for (int i = 0; i < 2; ++i) m.InsertNew();
    goTo(m, "ID", "1");
    expectDialog(ok<E>([this](E& e) {
        EXPECT_TRUE(e.edName->text().isEmpty());
        e.edCount->setValue(7);
        e.show();
        screenShot("order-editor-untitled");
    }));
    window_->editCurrent();
    // Two inserts and one edit, all without a balloon.
    EXPECT_EQ(balloons_, (std::vector<std::string>{"", "", ""}));
    stop();
    // Three untitled rows: ID 1, emptied above, and the two just added. Both null and the empty
    // string are counted, so the check does not depend on which of them the editor writes.
    const std::string rows = query("select 'n=' || count(*) from ORDERS where TITLE is null or TITLE = '';");
    EXPECT_NE(rows.find("n=3"), std::string::npos) << rows;
    const std::string edited = query("select 'cnt=' || CNT from ORDERS where ID = 1;");
    EXPECT_NE(edited.find("cnt=7"), std::string::npos) << edited;
}

TEST_F(EditorsTest, SupplierEditorChecksOnlyWhatItsTypeShows) {
    // Gives supplier 3 a type whose fields are checked in full, to set it against supplier 1,
    // where little more than the status and the discount counts.
    query("update SUPPLIERS set SUPPLIER_TYPE = 1 where ID = 3; commit;");
    start();
    THxViewMngr& m = show(0);
    using E = THxEditEntSuppliers;
    // A service supplier (type 2): only the status and the discount are written; the discount's range is checked.
    goTo(m, "ID", "1");
    expectDialog([this](QDialog& d) {
        auto& e = dynamic_cast<E&>(d);
        EXPECT_TRUE(e.edName->isReadOnly());
        // Read-only stops the user's typing but not setText from code. So the field does hold
        // another name, and the query at the end proves that it was not written.
        e.edName->setText("Другое имя");
        e.cbStatus->setChecked(false);
        // One editor takes all three values: 500 and -3 are refused and leave it open, 50 is
        // accepted and closes it.
        for (const char* discount : {"500", "-3", "50"}) {
            e.edDiscount->setText(discount);
            e.btnOkClick();
            balloons_.push_back(e.balloonText().toStdString());
        }
        return e.result();
    });
    window_->editCurrent();
    EXPECT_EQ(balloons_, (std::vector<std::string>{"Скидка должна быть от 0 до 100!",
                                                   "Скидка должна быть от 0 до 100!", ""}));
    // Starts the list anew with one empty entry, which is the leading empty string in the list
    // expected below.
    balloons_ = {""};
    // A supplier of type 1 is checked.
    goTo(m, "ID", "3");
    expectDialog([this](QDialog& d) {
        auto& e = dynamic_cast<E&>(d);
        // Presses OK and notes the balloon; the editor stays open after a refusal, so the fields
        // can be mended one at a time and each press shows the next complaint.
        auto press = [&] {
            e.btnOkClick();
            balloons_.push_back(e.balloonText().toStdString());
        };
        e.edName->clear();
        press();
        e.edName->setText("Город книг");  // its own name: no duplicate while editing
        e.edDiscount->setText("100.5");
        press();
        // With the file rows shown, the empty price name is now an error, although the same press
        // would pass with the rows hidden.
        e.showFileRows(true);  // shown file names are checked too
        e.edDiscount->setText("15");
        press();
        e.edPriceFilename->setText("/no/such/price.xls");
        press();
        // A web address passes without a file of that name on the disk, so the next complaint is
        // about the empty scheme name.
        e.edPriceFilename->setText("http://example.com/price.xls");
        press();
        e.edSchemeFilename->setText("/no/such.profile");
        press();
        // Hiding the rows takes the file names out of the check. The missing scheme is still in
        // its field, yet the next press is accepted.
        e.showFileRows(false);
        e.edLabel->setText("  ООО Город ");
        press();
        return e.result();
    });
    window_->editCurrent();
    EXPECT_EQ(balloons_, (std::vector<std::string>{"", "Проверьте имя поставщика!", "Скидка должна быть от 0 до 100!",
                                                   "Проверьте имя файла прайса!",
                                                   "Файл /no/such/price.xls не найден", "Проверьте имя файла схемы!",
                                                   "Файл /no/such.profile не найден", ""}));
    stop();
    const std::string rows =
        query("select ID || '|' || NAME || '|' || STATUS || '|' || DISCOUNT || '|' || LABEL from SUPPLIERS order by ID;");
    // Row 1 keeps its name and label and has only the new status 0 and discount 50.00; row 3 has
    // the trimmed label and its discount of 15.00.
    EXPECT_NE(rows.find("1|Книжный двор|0|50.00|ООО Книжный двор"), std::string::npos) << rows;
    EXPECT_NE(rows.find("3|Город книг|1|15.00|ООО Город"), std::string::npos) << rows;
}

TEST(SupplierFiles, EachFileRowOpensItsDialogInItsRememberedFolder) {
    // Qt needs its application object before the first widget is made, and no fixture creates one
    // here.
    app();
    TempFolder dir;
    std::filesystem::create_directories(dir.file("prices"));
    writeFile(dir.file("prices/june.xls"), "x");
    std::filesystem::create_directories(dir.file("schemes"));
    writeFile(dir.file("schemes/shop.profile"), "x");
    IniFile ini(dir.file("Corvane.ini"));
    // Only the price folder is remembered in advance. The scheme has none, so its folder must be
    // learned from the first choice.
    ini.write("WizardImportPrice", "PriceInitialDir", dir.file("prices"));
    std::vector<std::string> seen;
    {
        THxEditEntSuppliers e(nullptr, ini);
        e.showFileRows(true);
        // The file dialog's next answer. The runner holds it by reference, so changing it here
        // changes what the following opening does.
        std::string answer = "june.xls";
        // Takes the place of showing the file dialog: it notes the title, filters, folder and
        // mode, then selects the answer or, if that is empty, cancels.
        e.fileDialogRunner = [&](QFileDialog& d) {
            seen.push_back((d.windowTitle() + "|" + d.nameFilters().join(";") + "|" + d.directory().dirName()).toStdString() +
                           (d.fileMode() == QFileDialog::ExistingFile ? "|must exist" : "|any"));
            if (answer.empty()) return static_cast<int>(QDialog::Rejected);
            d.selectFile(QString::fromStdString(answer));
            return static_cast<int>(QDialog::Accepted);
        };
        // The button at the row's end opens the dialog.
        ASSERT_EQ(e.edPriceFilename->actions().size(), 1);
        e.edPriceFilename->actions().constFirst()->trigger();
        // The answer was the bare name june.xls, so the full path can come only from the folder
        // the dialog was opened in.
        EXPECT_EQ(e.edPriceFilename->text().toStdString(), dir.file("prices/june.xls"));
        answer = dir.file("schemes/shop.profile");
        ASSERT_EQ(e.edSchemeFilename->actions().size(), 1);
        e.edSchemeFilename->actions().constFirst()->trigger();
        EXPECT_EQ(e.edSchemeFilename->text().toStdString(), dir.file("schemes/shop.profile"));
        answer.clear();  // Cancel keeps the name
        e.chooseSchemeFile();
        EXPECT_EQ(e.edSchemeFilename->text().toStdString(), dir.file("schemes/shop.profile"));
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Выбор прайса|Microsoft Excell (*.xls)|prices|must exist");
    // Cut off before the second bar, because nothing stored here decides in which folder the first
    // scheme dialog opens.
    EXPECT_EQ(seen[1].substr(0, seen[1].find('|', seen[1].find('|') + 1)), "Выбор схемы|Файлы скриптов (*.profile)");
    // The third opening starts in schemes, the folder of the file chosen the time before, so the
    // choice is remembered within one editor too.
    EXPECT_EQ(seen[2], "Выбор схемы|Файлы скриптов (*.profile)|schemes|must exist");
    // The folders chosen are kept for the next editor.
    EXPECT_EQ(ini.readString("WizardImportPrice", "PriceInitialDir"), dir.file("prices"));
    EXPECT_EQ(ini.readString("WizardImportPrice", "SchemeInitialDir"), dir.file("schemes"));
}

// Tries both ways to change a status: the editor opened for several selected rows, and a click on
// the cell of a single row.
TEST_F(EditorsTest, SeveralSuppliersShareOneStatusAndTheStatusCellToggles) {
    start();
    THxViewMngr& m = show(0);
    QItemSelectionModel* sel = window_->grid()->selectionModel();
    // Clears the old selection first, so that exactly the given rows, counted from zero, are
    // selected afterwards, each over its whole width.
    auto selectRows = [&](std::initializer_list<int> rows) {
        sel->clearSelection();
        for (int r : rows)
            sel->select(window_->gridModel().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    // Rows 1..3: two connected, one not (demo supplier 4 is off).
    selectRows({1, 2, 3});
    using E = THxEditEntSuppliers;
    // One connected and one unconnected supplier are enough for the half-ticked state. The other
    // fields have no common value to edit, so they are disabled and say so.
    expectDialog(ok<E>([](E& e) {
        EXPECT_EQ(e.cbStatus->checkState(), Qt::PartiallyChecked);
        // Every field whole, the 10-character phones too.
        for (QLineEdit* edit : {e.edName, e.edLabel, e.edPhone, e.edPhone2, e.edPriceFilename, e.edSchemeFilename,
                                static_cast<QLineEdit*>(e.edDiscount)}) {
            EXPECT_FALSE(edit->isEnabled());
            EXPECT_EQ(edit->text().toStdString(), "Различные значения");
        }
    }));
    window_->editCurrent();
    selectRows({1, 2, 3});
    // A full tick is a decision for all selected rows: it connects supplier 4 and leaves the other
    // two as they are.
    expectDialog(ok<E>([](E& e) { e.cbStatus->setCheckState(Qt::Checked); }));
    window_->editCurrent();
    // A click on the status cell of a connected supplier disconnects it; other cells do nothing.
    const int statusColumn = window_->gridModel().columnOf("STATUS");
    const int labelColumn = window_->gridModel().columnOf("LABEL");
    goTo(m, "ID", "2");
    const int row = m.GetDataSet().current();
    // The signal is sent directly, with no need to find the cell on the screen. The label's click
    // comes first: if it toggled the status too, the second click would turn it back and the check
    // below would fail.
    emit window_->grid()->clicked(window_->gridModel().index(row, labelColumn));
    emit window_->grid()->clicked(window_->gridModel().index(row, statusColumn));
    EXPECT_EQ(window_->gridModel().data(window_->gridModel().index(row, statusColumn), Qt::CheckStateRole).toInt(),
              Qt::Unchecked);
    stop();
    const std::string rows = query("select ID || ':' || STATUS from SUPPLIERS order by ID;");
    // Shows both ways in the stored rows: 4:1 comes from the shared editor and 2:0 from the click,
    // while 3:1 stays connected.
    for (const char* expected : {"1:1", "2:0", "3:1", "4:1"}) EXPECT_NE(rows.find(expected), std::string::npos) << rows;
}

}  // namespace
}  // namespace corvane::testing

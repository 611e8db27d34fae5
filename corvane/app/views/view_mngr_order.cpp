/*
 * Keeps the list of ordered titles, with a modal editor for adding and changing them. Both
 * operations validate the number and the count, write on saving, flag the order as changed in the
 * module and reload the view. An edit that changes nothing is accepted without a write, and then
 * neither the flag nor the reload follows. A new record takes its ID from the highest one present,
 * while the number offered to the user comes from the row count.
 */
#include "corvane/app/views/view_mngr_order.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/edit_ent_order.h"
#include "corvane/app/views/number_edit.h"

#include <QLineEdit>

namespace corvane {

namespace {

// Text is trimmed here for comparing as well as for writing, so spaces typed around a title
// neither count as a change nor get stored.
std::string t(const QLineEdit* e) { return trimmed(e->text().toStdString()); }
// NULL reads as 0, which the callers treat like a value not filled in.
std::int64_t intOf(const fbapi::Value& v) { return v.isNull() ? 0 : v.asInt64(); }
// Used for new records only: 1998 is stored as 1998, while an empty or zero year becomes NULL.
fbapi::Value yearOrNull(const NumberEdit& e) {
    const int year = e.intValue();
    return year > 0 ? fbapi::Value::integer(year) : fbapi::Value::null();
}

}  // namespace

THxViewMngrOrder::THxViewMngrOrder(MainWindow& main) : THxViewMngr(main) {
    CanInsert = true;
    CanEdit = true;
    keyFields_ = {"ID"};
    fields_ = {
        {"ID", "", false, 0, "ORDERS.ID"},
        {"NUM", "Номер", true, 0, "ORDERS.NUM", true},
        {"TITLE", "Название", true, 20, "ORDERS.TITLE", true},
        {"AUTHOR", "Автор", true, 20, "ORDERS.AUTHOR", true},
        {"PUBLISHER", "Издательство", true, 20, "ORDERS.PUBLISHER", true},
        {"RYEAR", "Год", true, 5, "ORDERS.RYEAR", true},
        {"CNT", "Кол-во", true, 0, "ORDERS.CNT", true},
        {"QUERY", "Запрос", true, 20, "ORDERS.QUERY", true},
        {"COVER", "Обложка", true, 20, "ORDERS.COVER", true},
        {"ISBN", "ISBN", true, 0, "ORDERS.ISBN"},
    };
    dataSet_.setSelectSql("SELECT ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN FROM ORDERS");
}

std::string THxViewMngrOrder::GetSelectSQL() const {
    return "SELECT ORDERS.ID, ORDERS.NUM, ORDERS.TITLE,ORDERS.AUTHOR,ORDERS.PUBLISHER,ORDERS.RYEAR,ORDERS.CNT,"
           "ORDERS.QUERY,ORDERS.COVER, ORDERS.ISBN FROM ORDERS";
}

// Shared by insert and edit. The number must be filled in and the count must be at least 1; the
// first failing field gets the warning and stops the check.
bool THxViewMngrOrder::Validate(THxEditEntOrder& e) {
    if (e.edNum->text().trimmed().isEmpty() || e.edNum->intValue() <= 0) {
        e.warn(e.edNum, "Проверьте номер!");
        return false;
    }
    if (e.edCount->intValue() <= 0) {
        e.warn(e.edCount, "Кол-во должно быть больше 1!");
        return false;
    }
    return true;
}

void THxViewMngrOrder::EditRecord() {
    if (!dataSet_.hasCurrent()) return;
    THxEditEntOrder editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntOrder&>(ed)); };
    // These values stay as loaded and serve twice: to fill the editor and, on saving, to detect a
    // change.
    const auto num = intOf(dataSet_.field("NUM"));
    const auto year = intOf(dataSet_.field("RYEAR"));
    const auto count = intOf(dataSet_.field("CNT"));
    auto text = [this](const char* f) { return valueText(dataSet_.field(f)); };
    // A missing or non-positive number is offered as 1. Saving such a record untouched still
    // writes, because the loaded 0 differs from the 1 in the editor.
    editor.edNum->setValue(static_cast<double>(num <= 0 ? 1 : num));
    editor.edName->setText(QString::fromStdString(text("TITLE")));
    editor.edAuthor->setText(QString::fromStdString(text("AUTHOR")));
    editor.edPublisher->setText(QString::fromStdString(text("PUBLISHER")));
    if (year > 0)
        editor.edYear->setValue(static_cast<double>(year));
    else
        editor.edYear->clear();
    editor.edCount->setValue(static_cast<double>(count));
    editor.edQuery->setText(QString::fromStdString(text("QUERY")));
    editor.edCover->setText(QString::fromStdString(text("COVER")));
    editor.edISBN->setText(QString::fromStdString(text("ISBN")));
    // Tells a real write from an accepted editor without changes, which the dialog's result alone
    // cannot do.
    bool written = false;
    editor.OnSave = saveWith([&] {
        // The text fields are read from the dataset again at this point, so its current record
        // must still be the one being edited. Stored text with outer spaces differs from its
        // trimmed form and counts as changed.
        const bool same = num == editor.edNum->intValue() && text("TITLE") == t(editor.edName) &&
                          text("AUTHOR") == t(editor.edAuthor) && text("PUBLISHER") == t(editor.edPublisher) &&
                          text("QUERY") == t(editor.edQuery) && text("COVER") == t(editor.edCover) &&
                          text("ISBN") == t(editor.edISBN) && year == editor.edYear->intValue() &&
                          count == editor.edCount->intValue();
        if (same) return;
        // A year cleared while editing is stored as 0 (a new title without one gets NULL).
        executeWrite(
            "update ORDERS set NUM = ?, TITLE = ?, AUTHOR = ?, PUBLISHER = ?, RYEAR = ?, CNT = ?, QUERY = ?, "
            "COVER = ?, ISBN = ? where ID = ?",
            {fbapi::Value::integer(editor.edNum->intValue()), textOrNull(t(editor.edName)),
             textOrNull(t(editor.edAuthor)), textOrNull(t(editor.edPublisher)),
             fbapi::Value::integer(editor.edYear->intValue()),
             fbapi::Value::integer(editor.edCount->intValue()), textOrNull(t(editor.edQuery)),
             textOrNull(t(editor.edCover)), textOrNull(t(editor.edISBN)), dataSet_.field("ID")});
        written = true;
    });
    // Both a cancelled editor and an unchanged one end here, leaving the order flag and the grid
    // alone.
    if (runEditor(editor) != QDialog::Accepted || !written) return;
    module().orderChanged = true;
    // The update never touches ID, so the row keeps its key; an insert has to remember a new one
    // instead.
    SaveCurrentRecord(false);
    reloadAt();
}

void THxViewMngrOrder::AfterInsert() {
    THxEditEntOrder editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntOrder&>(ed)); };
    // On an empty table max(id) is NULL and reads as 0, so the first record gets ID 1.
    const auto maxId = intOf(readValue("select max(id) from orders"));
    const auto count = intOf(readValue("select count(id) from orders"));
    // ID and number can drift apart after deletions: with 4 rows left and a highest ID of 9, the
    // new record gets ID 10 and is offered number 5. The user may change the number but not the
    // ID.
    editor.edNum->setValue(static_cast<double>(count + 1));
    editor.edCount->setValue(1);
    editor.OnSave = saveWith([&] {
        executeWrite(
            "insert into ORDERS (ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN) "
            "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {fbapi::Value::integer(maxId + 1), fbapi::Value::integer(editor.edNum->intValue()),
             textOrNull(t(editor.edName)), textOrNull(t(editor.edAuthor)), textOrNull(t(editor.edPublisher)),
             yearOrNull(*editor.edYear), fbapi::Value::integer(editor.edCount->intValue()),
             textOrNull(t(editor.edQuery)), textOrNull(t(editor.edCover)), textOrNull(t(editor.edISBN))});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    module().orderChanged = true;
    // Built from the same maxId as the insert above, so the remembered key names the row just
    // written.
    rememberKey({std::to_string(maxId + 1)});
    reloadAt();
    THxViewMngr::AfterInsert();
}

}  // namespace corvane

/*
 * Lets the user add and rename publishers. EditRecord and AfterInsert each build an editor, give
 * it Validate and a save action, and run it; a dialog that is not accepted ends the method with
 * the view as it was. After an accepted edit the view is read again, and the synonym and discount
 * datasets are closed because they show publisher names.
 */
#include "corvane/app/views/view_mngr_publishers.h"

#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/edit_ent_publisher.h"

#include <QLineEdit>

namespace corvane {

THxViewMngrPublishers::THxViewMngrPublishers(MainWindow& main) : THxViewMngr(main) {
    CanInsert = true;
    CanEdit = true;
    keyFields_ = {"ID"};
    fields_ = {
        {"ID", "", false, 0, "PUBLISHERS.ID"},
        {"NAME", "Издательство", true, 50, "PUBLISHERS.NAME", true},
    };
    dataSet_.setSelectSql("SELECT ID, NAME  FROM PUBLISHERS");
}

bool THxViewMngrPublishers::Validate(THxEditEntPublisher& e) {
    // Trimmed in the same way as in both save actions, so the name that is checked is the name
    // that is written; one made of blanks counts as empty.
    const std::string name = trimmed(e.edName->text().toStdString());
    if (name.empty()) {
        e.warn(e.edName, "Проверьте название издательства!");
        return false;
    }
    if (storage().publisherExists(name) && Inserting) {
        e.warn(e.edName, "Издательство с таким именем уже существует!");
        return false;
    }
    return true;
}

void THxViewMngrPublishers::EditRecord() {
    if (!dataSet_.hasCurrent()) return;
    THxEditEntPublisher editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntPublisher&>(ed)); };
    editor.edName->setText(QString::fromStdString(valueText(dataSet_.field("NAME"))));
    // The action captures the editor by reference, so it may run only while runEditor is working
    // on this local object.
    editor.OnSave = saveWith([&] {
        executeWrite("update PUBLISHERS set NAME = ? where ID = ?",
                     {fbapi::Value::text(trimmed(editor.edName->text().toStdString())), dataSet_.field("ID")});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    SaveCurrentRecord(false);
    reloadAt();
    // The synonyms and discounts show the new name when next shown.
    for (int kind : {vkSynonyms, vkDiscounts})
        if (THxViewMngr* other = main_.getViewMngr(kind)) other->GetDataSet().close();
}

void THxViewMngrPublishers::AfterInsert() {
    THxEditEntPublisher editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntPublisher&>(ed)); };
    editor.OnSave = saveWith([&] {
        // The ID goes in as NULL, which leaves the numbering to the database. The new row is then
        // found as max(ID), which relies on IDs being given out in ascending order.
        executeWrite("insert into PUBLISHERS (ID, NAME) values (NULL, ?)",
                     {fbapi::Value::text(trimmed(editor.edName->text().toStdString()))});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    const auto id = readValue("select max(ID) from PUBLISHERS");
    rememberKey({valueText(id)});
    reloadAt();
    THxViewMngr::AfterInsert();
}

}  // namespace corvane

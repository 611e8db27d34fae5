/*
 * Keeps the alternative names of publishers. A row has no number of its own: the pair of publisher
 * and synonym is its key, so editing a row can change its key. EditRecord therefore stores the old
 * pair first, Validate compares with it, and the update finds the row by it. After an accepted
 * edit or insert the new pair is remembered and the view is read again at that row. The publisher
 * is picked through the publishers view, which connectChooser ties to the editor's button.
 */
#include "corvane/app/views/view_mngr_synonyms.h"

#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/button_edit.h"
#include "corvane/app/views/edit_ent_synonym.h"

#include <QLineEdit>

namespace corvane {

THxViewMngrSynonyms::THxViewMngrSynonyms(MainWindow& main) : THxViewMngr(main) {
    CanInsert = true;
    CanEdit = true;
    // The order matters: keyUsable reads the publisher from position 0 and the synonym from
    // position 1, and both rememberKey calls pass them in that order.
    keyFields_ = {"PUBLISHER_ID", "SYNONYM"};
    fields_ = {
        {"PUBLISHER_ID", "", false, 0, "PUB_SYN.PUBLISHER_ID"},
        {"NAME", "Издательство", true, 20, "PUBLISHERS.NAME", true},
        {"SYNONYM", "Синоним", true, 20, "PUB_SYN.SYNONYM", true},
    };
    dataSet_.setSelectSql(
        "SELECT PUB_SYN.PUBLISHER_ID, PUBLISHERS.NAME, PUB_SYN.SYNONYM FROM PUB_SYN JOIN PUBLISHERS ON "
        "PUB_SYN.PUBLISHER_ID = PUBLISHERS.ID");
}

// The left join keeps a synonym whose publisher is missing, with a null NAME. The select set in
// the constructor uses an inner join, which leaves such a row out.
std::string THxViewMngrSynonyms::GetSelectSQL() const {
    return "SELECT PUB_SYN.PUBLISHER_ID, PUBLISHERS.NAME, PUB_SYN.SYNONYM FROM PUB_SYN LEFT JOIN PUBLISHERS ON "
           "PUB_SYN.PUBLISHER_ID = PUBLISHERS.ID";
}

bool THxViewMngrSynonyms::keyUsable(const std::vector<std::string>& key) const {
    // atoi gives 0 for text that is no number, so the test for a positive value also refuses an
    // empty or non-numeric publisher: "7" with "abc" is usable, "" with "abc" is not.
    return key.size() == 2 && std::atoi(key[0].c_str()) > 0 && !key[1].empty();
}

void THxViewMngrSynonyms::connectChooser(THxEditEntSynonym& editor) {
    // The editor is the context object of the connection, so Qt drops the connection when the
    // editor is destroyed and the captured reference cannot be used after that.
    connect(editor.bePublisher, &ButtonEdit::buttonClicked, &editor, [this, &editor] {
        main_.guarded([&] {
            THxViewMngr* publishers = main_.getViewMngr(vkPublishers);
            if (!publishers) return;
            // When no record is chosen the editor keeps the publisher it had.
            if (!publishers->ChooseRecord("ID", std::to_string(editor.publisherId))) return;
            DataSet& ds = publishers->GetDataSet();
            editor.setPublisher(static_cast<int>(ds.field("ID").asInt64()),
                                QString::fromStdString(valueText(ds.field("NAME"))));
            // Closed only after both fields have been read into the editor, since ds belongs to
            // the publishers view and not to this method.
            ds.close();
        });
    });
}

bool THxViewMngrSynonyms::Validate(THxEditEntSynonym& e) {
    if (e.publisherId <= 0) {
        e.warn(e.bePublisher, "Выберите издательство!");
        return false;
    }
    const std::string synonym = trimmed(e.edSynonym->text().toStdString());
    if (synonym.empty()) {
        e.warn(e.edSynonym, "Проверьте значение синонима");
        return false;
    }
    // An edit that changes the key must not land on another row either.
    const bool keyChanged = Inserting || e.publisherId != oldPublisherId_ || synonym != oldSynonym_;
    // The test is skipped while the pair is unchanged, because the lookup would then find the
    // edited row itself and refuse a save that changes nothing.
    if (keyChanged && storage().synonymExists(synonym, e.publisherId)) {
        e.warn(e.edSynonym, "Введенное значение синонима для выбранного поставщика уже существует");
        return false;
    }
    return true;
}

void THxViewMngrSynonyms::EditRecord() {
    if (!dataSet_.hasCurrent()) return;
    THxEditEntSynonym editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntSynonym&>(ed)); };
    connectChooser(editor);
    // Must be set before the editor runs: Validate compares with the old pair, and the update
    // below needs it to find the row.
    oldPublisherId_ = static_cast<int>(dataSet_.field("PUBLISHER_ID").asInt64());
    oldSynonym_ = valueText(dataSet_.field("SYNONYM"));
    editor.setPublisher(oldPublisherId_, QString::fromStdString(valueText(dataSet_.field("NAME"))));
    editor.edSynonym->setText(QString::fromStdString(oldSynonym_));
    editor.OnSave = saveWith([&] {
        executeWrite("update PUB_SYN set PUBLISHER_ID = ?, SYNONYM = ? where PUBLISHER_ID = ? and SYNONYM = ?",
                     {fbapi::Value::integer(editor.publisherId),
                      fbapi::Value::text(trimmed(editor.edSynonym->text().toStdString())),
                      fbapi::Value::integer(oldPublisherId_), fbapi::Value::text(oldSynonym_)});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    const std::string synonym = trimmed(editor.edSynonym->text().toStdString());
    // The new pair is remembered, because after the update no row has the old one.
    rememberKey({std::to_string(editor.publisherId), synonym});
    reloadAt();
}

void THxViewMngrSynonyms::AfterInsert() {
    THxEditEntSynonym editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntSynonym&>(ed)); };
    connectChooser(editor);
    // No row is being replaced, so the old key is reset and nothing of an earlier edit stays in
    // it.
    oldPublisherId_ = 0;
    oldSynonym_.clear();
    editor.OnSave = saveWith([&] {
        executeWrite("insert into PUB_SYN (PUBLISHER_ID, SYNONYM) values (?, ?)",
                     {fbapi::Value::integer(editor.publisherId),
                      fbapi::Value::text(trimmed(editor.edSynonym->text().toStdString()))});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    const std::string synonym = trimmed(editor.edSynonym->text().toStdString());
    rememberKey({std::to_string(editor.publisherId), synonym});
    reloadAt();
    // The base step comes last and runs only for an accepted insert.
    THxViewMngr::AfterInsert();
}

}  // namespace corvane

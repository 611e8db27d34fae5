/*
 * Shows supplier and publisher pairs with their discount, and adds or changes one through a modal
 * editor. EditRecord and AfterInsert follow the same path: build the editor, hook up validation
 * and the two choosers, set the old pair, run the editor, then remember the resulting key and
 * reload. The old pair is shared state: Validate compares against it and the update uses it to
 * find the row, so it must be set before the editor runs.
 */
#include "corvane/app/views/view_mngr_discounts.h"

#include "corvane/app/core/storage_database.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/button_edit.h"
#include "corvane/app/views/edit_ent_discount.h"
#include "corvane/app/views/number_edit.h"

#include <cmath>

namespace corvane {

namespace {

// Turns the edited number into an exact decimal with two places, rounding to the nearest
// hundredth: 12.5 becomes 1250 with exponent -2, that is 12.50.
fbapi::Value percent(double v) { return fbapi::Value::decimal(fbapi::Decimal{std::llround(v * 100), -2}); }

}  // namespace

THxViewMngrDiscounts::THxViewMngrDiscounts(MainWindow& main) : THxViewMngr(main) {
    CanInsert = true;
    CanEdit = true;
    keyFields_ = {"SUPPLIER_ID", "PUBLISHER_ID"};
    fields_ = {
        {"SUPPLIER_ID", "", false, 0, "DISCOUNTS.SUPPLIER_ID"},
        {"PUBLISHER_ID", "", false, 0, "DISCOUNTS.PUBLISHER_ID"},
        {"SUPPLIER_NAME", "Поставщик", true, 20, "SUPPLIERS.NAME", true},
        {"PUBLISHER_NAME", "Издательство", true, 20, "PUBLISHERS.NAME", true},
        {"DISCOUNT", "Скидка, %", true, 0, "DISCOUNTS.DISCOUNT"},
    };
    dataSet_.setSelectSql(
        "SELECT D.SUPPLIER_ID, D.PUBLISHER_ID, S.NAME AS SUPPLIER_NAME, P.NAME AS PUBLISHER_NAME, D.DISCOUNT "
        "FROM DISCOUNTS D JOIN SUPPLIERS S ON D.SUPPLIER_ID = S.ID JOIN PUBLISHERS P ON D.PUBLISHER_ID = P.ID");
}

// Table names are written out in full here, so they match the origins given in the field list,
// such as SUPPLIERS.NAME. The left joins keep a discount whose supplier or publisher row is
// absent, while the constructor's inner joins drop it.
std::string THxViewMngrDiscounts::GetSelectSQL() const {
    return "SELECT DISCOUNTS.SUPPLIER_ID, DISCOUNTS.PUBLISHER_ID, SUPPLIERS.NAME AS SUPPLIER_NAME, PUBLISHERS.NAME "
           "AS PUBLISHER_NAME, DISCOUNTS.DISCOUNT FROM DISCOUNTS LEFT JOIN SUPPLIERS ON DISCOUNTS.SUPPLIER_ID = "
           "SUPPLIERS.ID LEFT JOIN PUBLISHERS ON DISCOUNTS.PUBLISHER_ID = PUBLISHERS.ID";
}

// Both ids have to parse to 1 or more. An empty or non-numeric part gives 0 and makes the key
// unusable; the size test comes first so that the indexing stays in range.
bool THxViewMngrDiscounts::keyUsable(const std::vector<std::string>& key) const {
    return key.size() == 2 && std::atoi(key[0].c_str()) >= 1 && std::atoi(key[1].c_str()) >= 1;
}

// The handlers hold a reference to the editor, which lives on the caller's stack. Passing the
// editor as the connection's context drops them with it. When no manager is found or the choice is
// cancelled, the editor keeps its present id and name.
void THxViewMngrDiscounts::connectChoosers(THxEditEntDiscount& editor) {
    auto choose = [this, &editor](int kind) {
        main_.guarded([&] {
            THxViewMngr* mngr = main_.getViewMngr(kind);
            if (!mngr) return;
            const int id = kind == vkSuppliers ? editor.supplierId : editor.publisherId;
            if (!mngr->ChooseRecord("ID", std::to_string(id))) return;
            DataSet& ds = mngr->GetDataSet();
            // Id and name are copied out of the chooser's current row before its dataset is closed
            // below.
            const int chosen = static_cast<int>(ds.field("ID").asInt64());
            const QString name = QString::fromStdString(valueText(ds.field("NAME")));
            if (kind == vkSuppliers)
                editor.setSupplier(chosen, name);
            else
                editor.setPublisher(chosen, name);
            ds.close();
        });
    };
    connect(editor.beSupplier, &ButtonEdit::buttonClicked, &editor, [choose] { choose(vkSuppliers); });
    connect(editor.bePublisher, &ButtonEdit::buttonClicked, &editor, [choose] { choose(vkPublishers); });
}

bool THxViewMngrDiscounts::Validate(THxEditEntDiscount& e) {
    if (e.supplierId < 1) {
        e.warn(e.beSupplier, "Выберите поставщика!");
        return false;
    }
    if (e.publisherId < 1) {
        e.warn(e.bePublisher, "Выберите издательство!");
        return false;
    }
    const double discount = e.edDiscount->value();
    if (discount < 0 || discount > 100) {
        e.warn(e.edDiscount, "Скидка должна быть от 0 до 100");
        return false;
    }
    // An edit that moves the discount to another pair must not overwrite that pair's row.
    const bool keyChanged = Inserting || e.supplierId != oldSupplierId_ || e.publisherId != oldPublisherId_;
    // The lookup runs only for a new pair. Editing pair 3/7 to another percentage skips it, since
    // the row found would be the one being edited; moving it to 3/8 checks that 3/8 is free.
    if (keyChanged && storage().discountExists(e.supplierId, e.publisherId)) {
        e.warn(e.beSupplier, "Для выбранной комбинации поставщика и \r\nиздательства скидка уже существует!");
        return false;
    }
    return true;
}

void THxViewMngrDiscounts::EditRecord() {
    if (!dataSet_.hasCurrent()) return;
    THxEditEntDiscount editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntDiscount&>(ed)); };
    connectChoosers(editor);
    // These ids keep the pair as it was loaded, because the user may pick another supplier or
    // publisher. The update sets the new pair and still finds the row by the old one.
    oldSupplierId_ = static_cast<int>(dataSet_.field("SUPPLIER_ID").asInt64());
    oldPublisherId_ = static_cast<int>(dataSet_.field("PUBLISHER_ID").asInt64());
    editor.setSupplier(oldSupplierId_, QString::fromStdString(valueText(dataSet_.field("SUPPLIER_NAME"))));
    editor.setPublisher(oldPublisherId_, QString::fromStdString(valueText(dataSet_.field("PUBLISHER_NAME"))));
    const auto& discount = dataSet_.field("DISCOUNT");
    editor.edDiscount->setValue(discount.isNull() ? 0 : discount.asDouble());
    editor.OnSave = saveWith([&] {
        executeWrite(
            "update DISCOUNTS set SUPPLIER_ID = ?, PUBLISHER_ID = ?, DISCOUNT = ? where SUPPLIER_ID = ? and "
            "PUBLISHER_ID = ?",
            {fbapi::Value::integer(editor.supplierId), fbapi::Value::integer(editor.publisherId),
             percent(editor.edDiscount->value()), fbapi::Value::integer(oldSupplierId_),
             fbapi::Value::integer(oldPublisherId_)});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    // The new pair is remembered, since after a move from 3/7 to 3/8 the old key no longer names
    // this row.
    rememberKey({std::to_string(editor.supplierId), std::to_string(editor.publisherId)});
    reloadAt();
}

void THxViewMngrDiscounts::AfterInsert() {
    THxEditEntDiscount editor(&main_);
    editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntDiscount&>(ed)); };
    connectChoosers(editor);
    // No valid pair contains -1, so whatever the user picks counts as changed and Validate looks
    // for a duplicate.
    oldSupplierId_ = -1;
    oldPublisherId_ = -1;
    editor.OnSave = saveWith([&] {
        executeWrite("insert into DISCOUNTS (SUPPLIER_ID, PUBLISHER_ID, DISCOUNT) values (?, ?, ?)",
                     {fbapi::Value::integer(editor.supplierId), fbapi::Value::integer(editor.publisherId),
                      percent(editor.edDiscount->value())});
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    rememberKey({std::to_string(editor.supplierId), std::to_string(editor.publisherId)});
    reloadAt();
    THxViewMngr::AfterInsert();
}

}  // namespace corvane

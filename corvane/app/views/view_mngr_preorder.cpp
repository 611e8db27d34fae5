/*
 * Shows the offers in PREORDER, colours rows by their ROWTYPE letter and lets the user pick an
 * offer. The constructor sets up the columns, the key SEQ and the colours; Activate hooks the
 * grid's double click to SelectItem and Deactivate gives the click back. SelectItem runs a stored
 * procedure in a write transaction, then reads the result again at the same SEQ. Activate also
 * looks at the module's orderChanged flag and can start a rebuild of the result.
 */
#include "corvane/app/views/view_mngr_preorder.h"

#include "corvane/app/views/colour_setting.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/main_window.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <QMessageBox>

namespace corvane {

namespace {

// One row letter: its name in the PreorderColors settings section, its two spellings and its
// default colour. The Latin and Cyrillic letters look the same on screen but are different bytes,
// so both have to be stored.
struct Litera {
    const char* key;
    const char* latin;
    const char* cyrillic;
    int r, g, b;
};

// Runs parallel to colours_: entry i here names and defaults colours_[i], and both loops take
// their bound from colours_. A new letter needs both arrays enlarged and the same position in
// each.
const Litera kLiteras[5] = {
    {"LiteraE", "E", "Е", 0, 220, 0},     {"LiteraA", "A", "А", 160, 255, 160}, {"LiteraH", "H", "Н", 255, 150, 150},
    {"LiteraM", "M", "М", 200, 200, 255}, {"LiteraS", "S", "С", 180, 180, 100},
};

}  // namespace

// The dataset starts with a select that has no SUPPLIERS join, so the LAST_UPDATE column declared
// here gets its values only under the select of GetSelectSQL.
THxViewMngrPreorder::THxViewMngrPreorder(MainWindow& main) : THxViewMngr(main) {
    keyFields_ = {"SEQ"};
    fields_ = {
        {"SEQ", "#", true, 0, "PREORDER.SEQ"},
        {"ID", "Авто", true, 0, "PREORDER.ID"},
        {"NUM", "Номер", true, 0, "PREORDER.NUM", true},
        {"TITLE", "Наименование", true, 20, "PREORDER.TITLE", true},
        {"AUTHOR", "Автор", true, 20, "PREORDER.AUTHOR", true},
        {"SUP_PUB", "Изд. пост.", true, 20, "PREORDER.SUP_PUB", true},
        {"SUP_ISBN", "ISBN", true, 20, "PREORDER.SUP_ISBN", true},
        {"PUBLISHER", "Изд. привед.", true, 20, "PREORDER.PUBLISHER", true},
        {"RYEAR", "Год", true, 0, "PREORDER.RYEAR", true},
        {"COVER", "Тип обложки", true, 20, "PREORDER.COVER", true},
        {"SUP_NAME", "Поставщик", true, 20, "PREORDER.SUP_NAME", true},
        {"ROWTYPE", "Литера", true, 0, "PREORDER.ROWTYPE", true},
        {"DISCOUNT", "Скидка, %", true, 0, "PREORDER.DISCOUNT", true},
        {"MISC", "Примечание", true, 10, "PREORDER.MISC", true},
        {"CNT", "Кол-во", true, 0, "PREORDER.CNT"},
        {"SUP_DISCOUNT_PRICE", "Цена со скидкой", true, 0, "PREORDER.SUP_DISCOUNT_PRICE", true},
        {"SUM_DISCOUNT_PRICE", "Сумма со скидкой", true, 0, "PREORDER.SUM_DISCOUNT_PRICE", true},
        {"SUP_PRICE", "Цена прайс", true, 0, "PREORDER.SUP_PRICE", true},
        {"SUM_PRICE", "Сумма прайс", true, 0, "PREORDER.SUM_PRICE", true},
        {"SUP_CODE", "Код", true, 20, "PREORDER.SUP_CODE", true},
        {"ITEM_NUM", "Склад", true, 0, "ITEMS.NUM"},
        {"ACTUAL_TIME", "Актуальность", false, 0, "ITEMS.ACTUAL_TIME"},
        {"LAST_UPDATE", "Актуальность", true, 0, "SUPPLIERS.LAST_UPDATE"},
    };
    // The dataset as loaded: without the supplier's last update.
    dataSet_.setSelectSql(
        "SELECT PREORDER.SEQ, PREORDER.ID, PREORDER.NUM, PREORDER.TITLE, PREORDER.AUTHOR, PREORDER.SUP_PUB, "
        "PREORDER.SUP_ISBN, PREORDER.PUBLISHER, PREORDER.RYEAR, PREORDER.COVER, PREORDER.SUP_NAME, "
        "PREORDER.ROWTYPE, PREORDER.DISCOUNT, PREORDER.CNT, PREORDER.SUP_DISCOUNT_PRICE, "
        "PREORDER.SUM_DISCOUNT_PRICE, PREORDER.SUP_PRICE, PREORDER.SUM_PRICE, PREORDER.SUP_CODE, PREORDER.MISC, "
        "PREORDER.SUPPLIER_ID, PREORDER.ITEM_ALT_ID, ITEMS.NUM AS ITEM_NUM, ITEMS.ACTUAL_TIME FROM PREORDER LEFT "
        "JOIN ITEMS ON PREORDER.SUPPLIER_ID = ITEMS.SUPPLIER_ID AND PREORDER.ITEM_ALT_ID = ITEMS.ALT_ID");
    // The class reads the colours here and nowhere else, so a setting changed later does not reach
    // a view that already exists. The defaults of kLiteras are passed along for each key.
    IniFile& ini = module().settings();
    for (std::size_t i = 0; i < colours_.size(); ++i) {
        const Litera& l = kLiteras[i];
        colours_[i] = colourFromSetting(ini.readInteger("PreorderColors", l.key), QColor(l.r, l.g, l.b));
    }
}

// Both joins are left joins, so an offer without a matching ITEMS row stays in the result with
// ITEM_NUM and ACTUAL_TIME null. SUPPLIERS is joined through ITEMS.SUPPLIER_ID, not through
// PREORDER, so LAST_UPDATE is null for such an offer too.
std::string THxViewMngrPreorder::GetSelectSQL() const {
    return "SELECT PREORDER.SEQ, PREORDER.ID, PREORDER.NUM, PREORDER.TITLE, PREORDER.AUTHOR, PREORDER.SUP_PUB, "
           "PREORDER.SUP_ISBN, PREORDER.PUBLISHER, PREORDER.RYEAR, PREORDER.COVER, PREORDER.SUP_NAME, "
           "PREORDER.ROWTYPE, PREORDER.DISCOUNT, PREORDER.CNT, PREORDER.SUP_DISCOUNT_PRICE, "
           "PREORDER.SUM_DISCOUNT_PRICE, PREORDER.SUP_PRICE, PREORDER.SUM_PRICE, PREORDER.SUP_CODE, "
           "PREORDER.MISC, PREORDER.SUPPLIER_ID, PREORDER.ITEM_ALT_ID, ITEMS.NUM AS ITEM_NUM, ITEMS.ACTUAL_TIME, "
           "SUPPLIERS.LAST_UPDATE FROM PREORDER LEFT JOIN ITEMS ON PREORDER.SUPPLIER_ID = ITEMS.SUPPLIER_ID AND "
           "PREORDER.ITEM_ALT_ID = ITEMS.ALT_ID LEFT JOIN SUPPLIERS ON (ITEMS.SUPPLIER_ID = SUPPLIERS.ID)";
}

// The match is exact and case-sensitive: "M" in either script gives colours_[3], "m" gives
// nothing. A known letter can also give nothing, when its stored colour is itself empty.
std::optional<QColor> THxViewMngrPreorder::colourOf(const std::string& rowType) const {
    for (std::size_t i = 0; i < colours_.size(); ++i)
        if (rowType == kLiteras[i].latin || rowType == kLiteras[i].cyrillic) return colours_[i];
    return std::nullopt;
}

// The returned function captures this view, so it must not be called after the view is gone. It
// looks ROWTYPE up by name at each call and therefore does not depend on the column order of the
// select; without that column the row stays uncoloured.
TableModel::RowColour THxViewMngrPreorder::rowColour() {
    return [this](DataSet& ds, int row) -> std::optional<QColor> {
        const int f = ds.fieldIndex("ROWTYPE");
        if (f < 0) return std::nullopt;
        return colourOf(valueText(ds.value(row, f)));
    };
}

void THxViewMngrPreorder::Activate() {
    THxViewMngr::Activate();
    main_.setGridDblClick([this](int row) { SelectItem(row); });
    // The double click is already hooked at this point, so it works whatever the answer is. Yes
    // and Cancel both clear the flag, and only Yes rebuilds; No leaves it set, so the next
    // activation asks again.
    if (!module().orderChanged) return;
    const int answer = main_.askYesNoCancel("Данные заказа изменились. Перестроить результат?");
    if (answer == QMessageBox::Yes) {
        module().orderChanged = false;
        main_.startRebuildResult();
    } else if (answer == QMessageBox::Cancel) {
        module().orderChanged = false;
    }
}

// Without the restore, a double click would go on calling SelectItem of this view after another
// one has taken over the grid.
void THxViewMngrPreorder::Deactivate() {
    THxViewMngr::Deactivate();
    main_.restoreGridDblClick();
}

// Only operation 2 is restricted; for other values the answer is true and message stays untouched.
// On a refusal message holds the text for the user.
bool THxViewMngrPreorder::CanDelete(int operation, std::string& message) {
    if (operation != 2) return true;
    const int field = dataSet_.fieldIndex("ROWTYPE");
    const std::vector<int> selected = main_.selectedRows();
    // With no row or one row selected the current record decides, not the selection. From two rows
    // on each selected row must carry "M", and the first that does not refuses the whole deletion:
    // M, M, E deletes nothing.
    if (selected.size() <= 1) {
        if (!dataSet_.hasCurrent() || valueText(dataSet_.value(dataSet_.current(), field)) != "M") {
            message = "Удалять можно только позиции, добавленные вручную из каталога";
            return false;
        }
        return true;
    }
    for (int row : selected) {
        if (valueText(dataSet_.value(row, field)) != "M") {
            message = "Невозможно удалить выделенные позиции.\r\nУдалять можно только позиции, добавленные вручную из "
                      "каталога";
            return false;
        }
    }
    return true;
}

void THxViewMngrPreorder::SelectItem(int row) {
    // Rows beyond the fetched count have no values to read yet, so the upper bound is the fetched
    // count and not the size of the table.
    if (!storage().connected() || !dataSet_.isOpen() || dataSet_.isEmpty() || row < 0 ||
        row >= dataSet_.fetchedCount())
        return;
    dataSet_.setCurrent(row);
    const std::int64_t seq = dataSet_.field("SEQ").asInt64();
    fbapi::Transaction& tr = storage().writeTransaction();
    try {
        module().writeLog("Execute procedure SELECT_ITEM with id = " + std::to_string(seq), LogStart);
        // The log gets the statement with the number written in, while the statement that runs
        // takes it as a parameter.
        storage().logSql("Execute", "EXECUTE PROCEDURE SELECT_ITEM(" + std::to_string(seq) + ")");
        fbapi::Statement st(tr, "EXECUTE PROCEDURE SELECT_ITEM(?)");
        st.setInt64(0, seq);
        st.execute(tr);
        st.close();
        storage().commit(tr);
    } catch (const std::exception& e) {
        // Rolled back before the message is shown, so the write transaction is not held open while
        // the user reads it. The exception ends here; an empty text is replaced by a general
        // message.
        storage().rollback(tr);
        if (*e.what()) main_.showException(e);
        else main_.showException(Error("Ошибка при выполнении процедуры SELECT_ITEM!"));
    } catch (...) {
        storage().rollback(tr);
        main_.showException(Error("Ошибка при выполнении процедуры SELECT_ITEM!"));
    }
    // Reached after a failure as well as after a commit, so the grid shows what the database holds
    // in both cases. The single value matches the one entry of keyFields_.
    rememberKey({std::to_string(seq)});
    reloadAt();
}

}  // namespace corvane

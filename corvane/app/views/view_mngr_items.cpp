/*
 * Lists the suppliers' offers and turns a double click on one into an order. While the view is
 * active it takes over the main window's grid double click, which leads to OrderItem: that makes
 * the row current, shows the offer in an editor and, on saving, runs a stored procedure in a write
 * transaction. Afterwards the preorder view's dataset is closed. Both the editor's text and the
 * procedure's parameters come from the dataset's current record, so it must not move in between.
 */
#include "corvane/app/views/view_mngr_items.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/edit_ent_item.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <QPlainTextEdit>
#include <QSpinBox>

namespace corvane {

THxViewMngrItems::THxViewMngrItems(MainWindow& main) : THxViewMngr(main) {
    keyFields_ = {"ALT_ID", "SUPPLIER_ID"};
    fields_ = {
        {"SUPPLIER_ID", "", false, 0, "ITEMS.SUPPLIER_ID"},
        {"SUPPLIER_NAME", "Поставщик", true, 20, "SUPPLIERS.NAME", true},
        {"TITLE", "Название", true, 20, "ITEMS.TITLE", true},
        {"AUTHOR", "Автор", true, 20, "ITEMS.AUTHOR", true},
        {"PUBLISHER", "Издательство", true, 20, "ITEMS.PUBLISHER", true},
        {"RYEAR", "Год", true, 5, "ITEMS.RYEAR", true},
        {"PRICE", "Цена", true, 0, "ITEMS.PRICE", true},
        {"ISBN", "ISBN", true, 0, "ITEMS.ISBN", true},
        {"CODE", "Код", true, 0, "ITEMS.CODE", true},
        {"COVER", "Обложка", true, 20, "ITEMS.COVER", true},
        {"NUM", "Склад", true, 0, "ITEMS.NUM"},
        {"ACTUAL_TIME", "Изменение", true, 0, "ITEMS.ACTUAL_TIME"},
        {"LAST_UPDATE", "Актуальность", true, 0, "SUPPLIERS.LAST_UPDATE"},
        {"ALT_ID", "", false, 0, "ITEMS.ALT_ID"},
    };
    dataSet_.setSelectSql(baseSelectSql());
    // Limited-buffer mode keeps 2 chunks of 100 rows, 200 rows in all, instead of the whole
    // catalogue.
    if (module().limitedBuffer()) dataSet_.setLimitedBuffer(kChunkRows, kChunksKept);
}

std::string THxViewMngrItems::baseSelectSql() {
    return "SELECT I.SUPPLIER_ID, S.NAME AS SUPPLIER_NAME, I.TITLE, I.AUTHOR, I.PUBLISHER, I.RYEAR, I.PRICE, I.ISBN, "
           "I.CODE, I.COVER, I.ALT_ID, I.NUM, I.ACTUAL_TIME, S.LAST_UPDATE FROM ITEMS I JOIN SUPPLIERS S ON "
           "I.SUPPLIER_ID = S.ID ORDER BY I.SUPPLIER_ID";
}

// Uses full table names that agree with the origins in the field list, and left joins that keep
// items without a supplier row. The opening select uses an inner join and orders by supplier
// instead.
std::string THxViewMngrItems::GetSelectSQL() const {
    return "SELECT ITEMS.SUPPLIER_ID, SUPPLIERS.NAME AS SUPPLIER_NAME, ITEMS.TITLE, ITEMS.AUTHOR, ITEMS.PUBLISHER, "
           "ITEMS.RYEAR, ITEMS.PRICE, ITEMS.ISBN, ITEMS.CODE, ITEMS.COVER, ITEMS.ALT_ID, ITEMS.NUM, "
           "ITEMS.ACTUAL_TIME, SUPPLIERS.LAST_UPDATE FROM ITEMS LEFT JOIN SUPPLIERS ON ITEMS.SUPPLIER_ID = "
           "SUPPLIERS.ID";
}

// A key is usable when both ALT_ID and SUPPLIER_ID parse to at least 1; empty or non-numeric text
// parses to 0 and is refused.
bool THxViewMngrItems::keyUsable(const std::vector<std::string>& key) const {
    return key.size() == 2 && std::atoi(key[0].c_str()) >= 1 && std::atoi(key[1].c_str()) >= 1;
}

void THxViewMngrItems::Activate() {
    // The mode is checked again because it may have been switched on after construction. It is
    // applied only while the dataset is closed, so rows already open are left as they are.
    if (module().limitedBuffer() && !dataSet_.isOpen()) dataSet_.setLimitedBuffer(kChunkRows, kChunksKept);
    THxViewMngr::Activate();
    main_.setGridDblClick([this](int row) { OrderItem(row); });
}

void THxViewMngrItems::Deactivate() {
    THxViewMngr::Deactivate();
    // The double click handler is set on the main window, so it has to be given back on leaving;
    // it would otherwise go on sending rows to OrderItem.
    main_.restoreGridDblClick();
}

// Year and price get a line only when they are above zero, while the other six fields are added
// regardless. The result therefore has six to eight lines, and a line's position does not tell
// which field it holds.
std::vector<std::string> THxViewMngrItems::OfferLines() {
    std::vector<std::string> lines;
    lines.push_back(valueText(dataSet_.field("SUPPLIER_NAME")));
    lines.push_back(valueText(dataSet_.field("TITLE")));
    lines.push_back(valueText(dataSet_.field("AUTHOR")));
    lines.push_back(valueText(dataSet_.field("PUBLISHER")));
    const auto& year = dataSet_.field("RYEAR");
    if (!year.isNull() && year.asInt64() > 0) lines.push_back(std::to_string(year.asInt64()));
    const auto& price = dataSet_.field("PRICE");
    // The price is shown with two decimals, so 250.5 reads 250.50.
    if (!price.isNull() && price.asDouble() > 0) lines.push_back(price.asDecimal().rescaled(-2).toString());
    lines.push_back(valueText(dataSet_.field("ISBN")));
    lines.push_back(valueText(dataSet_.field("CODE")));
    return lines;
}

// A row outside those fetched so far is ignored, as is any call on a closed or empty dataset.
void THxViewMngrItems::OrderItem(int row) {
    if (!dataSet_.isOpen() || dataSet_.isEmpty() || row < 0 || row >= dataSet_.fetchedCount()) return;
    dataSet_.setCurrent(row);
    THxEditEntItem editor(&main_);
    QString memo;
    for (const auto& line : OfferLines()) memo += QString::fromStdString(line) + "\n";
    // Removes the line break that the loop leaves after the last line.
    memo.chop(1);
    editor.MemoInfo->setPlainText(memo);
    editor.OnSave = saveWith([&] {
        const char* sql = "EXECUTE PROCEDURE ORDER_ITEM(:SUPPLIER_ID, :ALT_ID, :CNT)";
        try {
            inWriteTransaction([&](fbapi::Transaction& tr) {
                fbapi::Statement st = storage().statement(tr, sql);
                st.set("SUPPLIER_ID", dataSet_.field("SUPPLIER_ID"));
                st.set("ALT_ID", dataSet_.field("ALT_ID"));
                st.set("CNT", fbapi::Value::integer(editor.edCount->value()));
                st.execute(tr);
                st.close();
            });
        } catch (const std::exception& e) {
            // An exception with a message goes on unchanged; one with an empty message, or of an
            // unknown type, is replaced by a general text so the user has something to read.
            if (*e.what()) throw;
            throw Error("Ошибка при добавлении данных!");
        } catch (...) {
            throw Error("Ошибка при добавлении данных!");
        }
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    // The result reloads with the ordered title when it is next shown.
    if (THxViewMngr* result = main_.getViewMngr(vkPreorder)) result->GetDataSet().close();
}

}  // namespace corvane

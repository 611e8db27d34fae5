/*
 * Shows the suppliers, switches their status and edits their data. A click on a STATUS cell
 * reaches ToggleStatus through the handler that Activate installs and Deactivate removes.
 * EditRecord has two paths: with fewer than two selected rows it edits the current record's
 * fields, with more it changes only the status of the selected rows. Changes are written first and
 * the view is then read again from the database. Both selects are built from one column list by
 * qualified.
 */
#include "corvane/app/views/view_mngr_suppliers.h"

#include "corvane/app/core/app_module.h"
#include "corvane/app/core/storage_database.h"
#include "corvane/app/core/text_checks.h"
#include "corvane/app/core/text_util.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/edit_ent_suppliers.h"
#include "corvane/app/views/number_edit.h"

#include "fbapi/statement.h"
#include "fbapi/transaction.h"

#include <QCheckBox>
#include <cmath>
#include <QFileInfo>
#include <QLineEdit>

namespace corvane {

namespace {

// One list for both selects, so a column added here appears in both. It is split at commas, so an
// entry must be a plain column name and not an expression that contains a comma.
const char* const kColumns =
    "ID, NAME, CREATE_TIME, LAST_UPDATE, PRICEFILE, PRICEFILE_TIME, TEMPLATEFILE, TEMPLATEFILE_TIME, DISCOUNT, "
    "STATUS, SUPPLIER_TYPE, ALT_ID, LABEL, PHONE, PHONE2, EMAIL";

// Puts the prefix before each column name: "ID, NAME" with "S" becomes "S.ID, S.NAME". The names
// are trimmed because the list has blanks after its commas.
std::string qualified(const std::string& prefix) {
    std::string out;
    std::string cols = kColumns;
    std::size_t start = 0;
    while (start < cols.size()) {
        auto comma = cols.find(',', start);
        // The last name has no comma after it, so the end of the text stands in for one; start
        // then becomes size + 1 and the loop ends.
        if (comma == std::string::npos) comma = cols.size();
        std::string name = trimmed(cols.substr(start, comma - start));
        if (!out.empty()) out += ", ";
        out += prefix + "." + name;
        start = comma + 1;
    }
    return out;
}

QString q(const fbapi::Value& v) { return QString::fromStdString(valueText(v)); }
std::string t(const QLineEdit* e) { return trimmed(e->text().toStdString()); }

}  // namespace

THxViewMngrSuppliers::THxViewMngrSuppliers(MainWindow& main) : THxViewMngr(main) {
    CanEdit = true;
    keyFields_ = {"ID"};
    fields_ = {
        {"STATUS", "Статус", true, 0, "SUPPLIERS.STATUS", false, true},
        {"ID", "", false, 0, "SUPPLIERS.ID"},
        {"ALT_ID", "", false, 0, "SUPPLIERS.ALT_ID"},
        {"NAME", "Поставщик", false, 0, "SUPPLIERS.NAME", true},
        {"LABEL", "Наименование организации", true, 0, "SUPPLIERS.LABEL", true},
        {"PHONE", "Контактный телефон", true, 0, "SUPPLIERS.PHONE", true},
        {"PHONE2", "Контактный телефон доп.", true, 0, "SUPPLIERS.PHONE2", true},
        {"EMAIL", "Эл. почта", true, 20, "SUPPLIERS.EMAIL", true},
        {"CREATE_TIME", "Дата создания", false, 0, "SUPPLIERS.CREATE_TIME"},
        {"LAST_UPDATE", "Актуальность", true, 10, "SUPPLIERS.LAST_UPDATE"},
        {"PRICEFILE", "Файл прайса", false, 0, "SUPPLIERS.PRICEFILE", true},
        {"PRICEFILE_TIME", "Дата прайса", false, 0, "SUPPLIERS.PRICEFILE_TIME"},
        {"TEMPLATEFILE", "Файл профиля", false, 0, "SUPPLIERS.TEMPLATEFILE", true},
        {"TEMPLATEFILE_TIME", "Дата профиля", false, 0, "SUPPLIERS.TEMPLATEFILE_TIME"},
        {"DISCOUNT", "Скидка", true, 0, "SUPPLIERS.DISCOUNT", true},
        {"SUPPLIER_TYPE", "", false, 0, "SUPPLIERS.SUPPLIER_TYPE"},
    };
    // The alias S is known only inside this query. GetSelectSQL keeps the full table name, the
    // form in which the entries of fields_ are written.
    dataSet_.setSelectSql("SELECT " + qualified("S") + " FROM SUPPLIERS S");
}

std::string THxViewMngrSuppliers::GetSelectSQL() const {
    return "SELECT " + qualified("SUPPLIERS") + " FROM SUPPLIERS";
}

// The handler captures this view and is called for clicks in any column; ToggleStatus itself sorts
// out those outside STATUS.
void THxViewMngrSuppliers::Activate() {
    THxViewMngr::Activate();
    main_.setGridCellClick([this](int row, const std::string& field) { ToggleStatus(row, field); });
}

void THxViewMngrSuppliers::Deactivate() {
    THxViewMngr::Deactivate();
    // An empty handler, so that clicks in the next view's grid do not change a supplier here.
    main_.setGridCellClick({});
}

void THxViewMngrSuppliers::ToggleStatus(int row, const std::string& fieldName) {
    // Clicks on other columns and on rows that are not fetched end here, before the current record
    // is moved.
    if (fieldName != "STATUS" || !dataSet_.isOpen() || row < 0 || row >= dataSet_.fetchedCount()) return;
    dataSet_.setCurrent(row);
    const auto status = dataSet_.field("STATUS").asInt64();
    executeWrite("update SUPPLIERS set STATUS = ? where ID = ?",
                 {fbapi::Value::integer(status == 0 ? 1 : 0), dataSet_.field("ID")});
    SaveCurrentRecord(false);
    reloadAt();
}

bool THxViewMngrSuppliers::Validate(THxEditEntSuppliers& e) {
    // The discount edit is limited to 0-100 for every supplier; the other checks are for type 1 only.
    if (e.supplierType != 1) return checkDiscount(e);
    const std::string name = t(e.edName);
    if (name.empty()) {
        e.warn(e.edName, "Проверьте имя поставщика!");
        return false;
    }
    if (storage().supplierExists(name) && Inserting) {
        e.warn(e.edName, "Поставщик с таким именем уже существует!");
        return false;
    }
    // The file names are checked only where the editor shows them.
    if (e.filesShown()) {
        const std::string price = t(e.edPriceFilename);
        if (price.empty()) {
            e.warn(e.edPriceFilename, "Проверьте имя файла прайса!");
            return false;
        }
        // A price list may be an existing file or an address that isValidAddress accepts. The
        // scheme below has no such alternative and must exist as a file.
        if (!QFileInfo::exists(QString::fromStdString(price)) && !isValidAddress(price)) {
            e.warn(e.edPriceFilename, QString::fromStdString("Файл " + price + " не найден"));
            return false;
        }
        const std::string scheme = t(e.edSchemeFilename);
        if (scheme.empty()) {
            e.warn(e.edSchemeFilename, "Проверьте имя файла схемы!");
            return false;
        }
        if (!QFileInfo::exists(QString::fromStdString(scheme))) {
            e.warn(e.edSchemeFilename, QString::fromStdString("Файл " + scheme + " не найден"));
            return false;
        }
    }
    return checkDiscount(e);
}

// Both limits are allowed: 0 and 100 pass, 100.01 is refused. Validate ends here for each supplier
// type once its other checks have passed.
bool THxViewMngrSuppliers::checkDiscount(THxEditEntSuppliers& e) {
    const double discount = e.edDiscount->value();
    if (discount < 0 || discount > 100) {
        e.warn(e.edDiscount, "Скидка должна быть от 0 до 100!");
        return false;
    }
    return true;
}

void THxViewMngrSuppliers::EditRecord() {
    if (!dataSet_.hasCurrent()) return;
    const std::vector<int> selected = main_.selectedRows();
    THxEditEntSuppliers editor(&main_, module().settings());
    // Turns the edit's floating value into a whole number of hundredths, so the database gets an
    // exact decimal: 12.5 becomes 1250 with exponent -2. Rounding rather than cutting keeps a
    // value stored slightly below its true hundredth from losing one.
    auto decimal = [](double v) { return fbapi::Value::decimal(fbapi::Decimal{std::llround(v * 100), -2}); };
    // With no row or a single row selected, the current record is edited, whatever the selection
    // says.
    if (selected.size() < 2) {
        editor.OnValidate = [this](THxObjectEditor& ed) { return Validate(static_cast<THxEditEntSuppliers&>(ed)); };
        editor.edName->setText(q(dataSet_.field("NAME")));
        editor.edPriceFilename->setText(q(dataSet_.field("PRICEFILE")));
        editor.edSchemeFilename->setText(q(dataSet_.field("TEMPLATEFILE")));
        const auto& discount = dataSet_.field("DISCOUNT");
        editor.edDiscount->setValue(discount.isNull() ? 0 : discount.asDouble());
        editor.cbStatus->setChecked(dataSet_.field("STATUS").asInt64() != 0);
        editor.edLabel->setText(q(dataSet_.field("LABEL")));
        editor.edPhone->setText(q(dataSet_.field("PHONE")));
        editor.edPhone2->setText(q(dataSet_.field("PHONE2")));
        const auto& type = dataSet_.field("SUPPLIER_TYPE");
        // A null type counts as 0. Validate then skips the name and file checks, and the save
        // takes the long update below.
        editor.supplierType = type.isNull() ? 0 : static_cast<int>(type.asInt64());
        // Called once supplierType and the texts are set. The path for several records likewise
        // sets severalRecords and statusState before its own call.
        editor.prepare();
        editor.OnSave = saveWith([&] {
            const auto status = fbapi::Value::integer(editor.cbStatus->isChecked() ? 1 : 0);
            const auto id = dataSet_.field("ID");
            // For type 2 only the status and the discount are written. The other fields of such a
            // supplier keep their database values even if the editor holds different text.
            if (editor.supplierType == 2) {
                executeWrite("update SUPPLIERS set STATUS = ?, DISCOUNT = ? where ID = ?",
                             {status, decimal(editor.edDiscount->value()), id});
            } else {
                executeWrite(
                    "update SUPPLIERS set NAME = ?, PRICEFILE = ?, TEMPLATEFILE = ?, DISCOUNT = ?, STATUS = ?, "
                    "LABEL = ?, PHONE = ?, PHONE2 = ? where ID = ?",
                    {textOrNull(t(editor.edName)), textOrNull(t(editor.edPriceFilename)),
                     textOrNull(t(editor.edSchemeFilename)), decimal(editor.edDiscount->value()), status,
                     textOrNull(t(editor.edLabel)), textOrNull(t(editor.edPhone)), textOrNull(t(editor.edPhone2)),
                     id});
            }
        });
        if (runEditor(editor) != QDialog::Accepted) return;
        SaveCurrentRecord(false);
        reloadAt();
        return;
    }
    // From here on only the status can change, so this path sets no OnValidate and fills in no
    // other field.
    editor.severalRecords = true;
    std::int64_t sum = 0;
    // The IDs are copied before the dialog opens, so the save updates the rows selected at that
    // moment and does not depend on the current record.
    std::vector<fbapi::Value> ids;
    const int statusField = dataSet_.fieldIndex("STATUS");
    const int idField = dataSet_.fieldIndex("ID");
    for (int row : selected) {
        sum += dataSet_.value(row, statusField).asInt64();
        ids.push_back(dataSet_.value(row, idField));
    }
    // Statuses are 0 or 1, so their sum counts the connected suppliers. For three rows a sum of 0
    // gives state 0, a sum of 3 gives state 1, and 1 or 2 gives state 2, the mixed one. A status
    // above 1 would upset this count.
    editor.statusState = sum == 0 ? 0 : sum == static_cast<std::int64_t>(selected.size()) ? 1 : 2;
    editor.prepare();
    editor.OnSave = saveWith([&] {
        // A box left half checked means that the suppliers keep their differing statuses, so
        // nothing is written.
        if (editor.cbStatus->checkState() == Qt::PartiallyChecked) return;
        const auto status = fbapi::Value::integer(editor.cbStatus->isChecked() ? 1 : 0);
        // The updates for the whole selection share one transaction and one statement, which gets
        // new parameters for each ID.
        inWriteTransaction([&](fbapi::Transaction& tr) {
            fbapi::Statement st = storage().statement(tr, "update SUPPLIERS set STATUS = ? where ID = ?");
            for (const auto& id : ids) {
                st.set(0, status);
                st.set(1, id);
                st.execute(tr);
            }
            st.close();
        });
    });
    if (runEditor(editor) != QDialog::Accepted) return;
    // Nothing was written in this case, so the reload is skipped.
    if (editor.cbStatus->checkState() == Qt::PartiallyChecked) return;
    SaveCurrentRecord(false);
    reloadAt();
}

}  // namespace corvane

/*
 * Turns the rows of a parsed package into SQL statements. The row methods write through the Values
 * interface and do not see the mode: values() picks bound parameters or, when a script is set,
 * literal text collected for ScriptRunner. Supplier rows have to come before catalogue rows,
 * because applySuppliers runs at a catalogue block and fills supplierMap_, which localSupplier
 * then reads. The map, the counts and the once-per-run flags carry over from one package to the
 * next.
 */
#include "corvane/updater/package_loader.h"

#include "corvane/updater/answer_text.h"
#include "corvane/updater/script_runner.h"
#include "corvane/updater/updater_error.h"

#include "fbapi/value.h"

#include <algorithm>
#include <array>

namespace corvane::updater {

namespace {

constexpr const char* kSupplierInsert = "INSERT INTO SUPPLIERS_TMP(I,L,A,B,C,O) VALUES(?,?,?,?,?,?)";
constexpr const char* kItemInsert =
    "insert into items(supplier_id,title,author,publisher,ryear,cover,price,isbn,code,alt_id,num,actual_time) "
    "values(?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kDeleteOne = "DELETE FROM ITEMS WHERE ALT_ID=? AND SUPPLIER_ID=?";
constexpr const char* kDeleteAll = "DELETE FROM ITEMS WHERE SUPPLIER_ID=?";

// Insert columns by field letter: parameter index, kind, length.
enum class Kind { Text, Int, IntOrUnbound, Price, NullOrText };
struct InsertField {
    char letter;
    int param;
    Kind kind;
    std::size_t length;
};
// The parameter index has to match the column's place in kItemInsert, where 0 is supplier_id and
// is set apart: title is 1, price 6, actual_time 11. A length counts for Kind::Text only and is
// the limit given to cutCodePoints.
constexpr std::array<InsertField, 11> kInsertFields{{
    {'a', 1, Kind::Text, 512},
    {'b', 2, Kind::Text, 256},
    {'c', 3, Kind::Text, 128},
    {'d', 4, Kind::Int, 0},
    {'e', 5, Kind::Text, 64},
    {'f', 6, Kind::Price, 0},
    {'g', 7, Kind::Text, 32},
    {'h', 8, Kind::Text, 32},
    {'i', 9, Kind::IntOrUnbound, 0},
    {'j', 10, Kind::Int, 0},
    {'o', 11, Kind::NullOrText, 0},
}};

// Update assignments by field letter.
struct UpdateField {
    char letter;
    const char* column;
    Kind kind;
};
constexpr std::array<UpdateField, 10> kUpdateFields{{
    {'a', "title", Kind::Text},
    {'b', "author", Kind::Text},
    {'c', "publisher", Kind::Text},
    {'d', "ryear", Kind::Int},
    {'e', "cover", Kind::Text},
    {'f', "price", Kind::Price},
    {'g', "isbn", Kind::Text},
    {'h', "code", Kind::Text},
    {'j', "num", Kind::Int},
    {'o', "actual_time", Kind::NullOrText},
}};

// Prices: "." and "," both mark the decimals.
std::optional<fbapi::Decimal> parsePrice(std::string text) {
    for (auto& c : text)
        if (c == ',') c = '.';
    return fbapi::Decimal::parse(text);
}

// A name that is not one character long gives '\0', which matches no table entry. Case counts
// here, unlike in PackageRow::find.
char letterOf(const PackageField& f) { return f.name.size() == 1 ? f.name[0] : '\0'; }

std::string refused(const PackageField& f, const char* what) {
    return std::string("Неверное значение поля ") + f.name + " (" + what + "): " + cutCodePoints(f.text, 40);
}

}  // namespace

struct PackageLoader::Prepared {
    fbapi::Statement statement;
    explicit Prepared(fbapi::Statement&& s) : statement(std::move(s)) {}
};

// Indexes count from 0. One object serves statement after statement, so a row sets its values and
// calls execute() before values() is asked for the next statement.
class PackageLoader::Values {
public:
    virtual ~Values() = default;
    virtual void setInt64(int index, long long value) = 0;
    virtual void setText(int index, const std::string& value) = 0;
    virtual void setNull(int index) = 0;
    virtual void setDecimal(int index, const fbapi::Decimal& value) = 0;
    virtual void execute() = 0;
};

class PackageLoader::BoundValues : public Values {
public:
    explicit BoundValues(fbapi::Transaction& tr) : tr_(tr) {}
    void use(fbapi::Statement& st) { st_ = &st; }
    void setInt64(int index, long long value) override { st_->setInt64(index, value); }
    void setText(int index, const std::string& value) override { st_->setText(index, value); }
    void setNull(int index) override { st_->setNull(index); }
    void setDecimal(int index, const fbapi::Decimal& value) override { st_->setDecimal(index, value); }
    void execute() override { st_->execute(tr_); }

private:
    fbapi::Transaction& tr_;
    fbapi::Statement* st_ = nullptr;
};

// Writes each "?" of the statement as the literal of its value; one left unset is NULL,
// as a parameter left unbound is.
class PackageLoader::LiteralValues : public Values {
public:
    // Holds a reference to the loader's pointer, not a copy, because setScript is called after the
    // loader, and so this object, is built.
    explicit LiteralValues(ScriptRunner*& script) : script_(script) {}
    void use(const std::string& sql) {
        sql_ = &sql;
        literals_.assign(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), '?')), "NULL");
    }
    void setInt64(int index, long long value) override { at(index) = std::to_string(value); }
    void setText(int index, const std::string& value) override {
        std::string& out = at(index);
        out.assign(1, '\'');
        // A quote inside the text is doubled so it does not end the literal: O'Neil becomes
        // 'O''Neil'.
        for (char c : value) {
            if (c == '\'') out += '\'';
            out += c;
        }
        out += '\'';
    }
    void setNull(int index) override { at(index) = "NULL"; }
    void setDecimal(int index, const fbapi::Decimal& value) override { at(index) = value.toString(); }
    void execute() override {
        std::string line;
        line.reserve(sql_->size() + 64);
        std::size_t k = 0;
        // Walks the statement's own text, so a question mark inside a value is copied and not
        // taken for a parameter. Values 7 and 3 turn kDeleteOne into DELETE FROM ITEMS WHERE
        // ALT_ID=7 AND SUPPLIER_ID=3 and a semicolon. k cannot pass the end, since use() counted
        // the same marks.
        for (char c : *sql_) {
            if (c == '?')
                line += literals_[k++];
            else
                line += c;
        }
        line += ';';
        script_->add(std::move(line));
    }

private:
    std::string& at(int index) { return literals_.at(static_cast<std::size_t>(index)); }

    ScriptRunner*& script_;
    const std::string* sql_ = nullptr;
    std::vector<std::string> literals_;
};

PackageLoader::PackageLoader(fbapi::Transaction& tr, UpdaterHost& host, ProgressSink& progress, RunState& state)
    : tr_(tr),
      host_(host),
      progress_(progress),
      state_(state),
      bound_(std::make_unique<BoundValues>(tr)),
      literal_(std::make_unique<LiteralValues>(script_)) {}

PackageLoader::~PackageLoader() = default;

// Keeps one prepared statement for each distinct SQL text. If preparing throws, the slot stays
// empty and the next call tries again.
PackageLoader::Prepared& PackageLoader::prepared(const std::string& sql) {
    auto& slot = statements_[sql];
    if (!slot) slot = std::make_unique<Prepared>(fbapi::Statement(tr_, sql, false));
    // Without this a field absent from the row would take the value of the row before.
    slot->statement.clearParams();
    return *slot;
}

PackageLoader::Values& PackageLoader::values(const std::string& sql) {
    // LiteralValues keeps only the address of the text, and sql may be a temporary made from a
    // constant. The map key is used instead, as std::map never moves its nodes.
    if (script_) {
        // The text outlives the statement's values: update texts are kept like prepared ones.
        literal_->use(statements_.try_emplace(sql).first->first);
        return *literal_;
    }
    bound_->use(prepared(sql).statement);
    return *bound_;
}

bool PackageLoader::stopRequested() {
    if (state_.cancelled) {
        host_.log("___Прекращено пользователем", LogCancel);
        return true;
    }
    return host_.sessionEnding();
}

// Counts a row before it is handled, so skipped rows move the progress too.
void PackageLoader::countRow() {
    ++rowsProcessed_;
    progress_.setProgress(rowsProcessed_, state_.rowCount);
}

bool PackageLoader::loadPackageFile(const std::string& path) {
    host_.log("Чтение пакета из файла " + path, LogStart);
    const Package package = readPackageFile(path);
    host_.log("Обработка данных..", LogStart);
    return loadPackage(package, path);
}

bool PackageLoader::loadPackage(const Package& package, const std::string& fileName) {
    // Drops statements left by a package that was stopped midway, so they do not run with this
    // one.
    if (script_) script_->clear();
    if (package.rootName != "p") {
        host_.log("Не верный формат файла " + fileName, LogError);
        host_.log("XML root is not <p>", LogError);
        return false;
    }
    for (const auto& block : package.blocks) {
        if (stopRequested()) return false;
        if (block.name == "s") {
            for (const auto& row : block.rows) {
                countRow();
                supplierRow(row);
            }
            continue;
        }
        if (block.name != "i" && block.name != "d" && block.name != "u") continue;
        catalogueBlockStarted_ = true;
        // Has to precede the rows: localSupplier finds nothing until the supplier map is built.
        // Once the suppliers are applied, this call returns at once.
        applySuppliers(false);
        for (const auto& row : block.rows) {
            countRow();
            std::int64_t supplierId = 0;
            if (!localSupplier(row, supplierId)) continue;
            if (block.name == "i")
                insertRow(row, supplierId);
            else if (block.name == "d")
                deleteRow(row, supplierId);
            else
                updateRow(row, supplierId);
        }
    }
    if (script_) {
        std::string copy = fileName;
        if (copy.size() >= 4 && copy.compare(copy.size() - 4, 4, ".udb") == 0) copy.resize(copy.size() - 4);
        // The copy is saved before run(), which empties the script. A file a.udb gives a.sq; the
        // ending is matched with its case, so a.UDB gives a.UDB.sq.
        script_->saveCopy(copy + ".sq");
        host_.log("Добавление данных..", LogStart);
        script_->run();
    }
    return true;
}

// Translates the package's supplier ID into the local one. The lookup compares texts and the keys
// come from std::to_string, so 15 is found and 015 is not. A row without an s field is left out
// with no log line and no count in rowsSkipped_.
bool PackageLoader::localSupplier(const PackageRow& row, std::int64_t& id) {
    const PackageField* s = row.find("s");
    if (!s) return false;
    const auto it = supplierMap_.find(s->text);
    if (it == supplierMap_.end()) {
        host_.log(script_ ? "local supplier id not found, skip record id=" + s->text
                          : std::string("local supplier id not found, skip record"),
                  LogCancel);
        ++rowsSkipped_;
        return false;
    }
    id = it->second;
    return true;
}

// Fields may come in any order, and one that is missing stays NULL. A letter outside the six
// raises, which ends the load.
void PackageLoader::supplierRow(const PackageRow& row) {
    auto& st = values(kSupplierInsert);
    for (const auto& f : row.fields) {
        switch (letterOf(f)) {
        case 'i': {
            long long v = 0;
            if (!parseWholeNumber(f.text, v)) throw Error(refused(f, "целое число"));
            st.setInt64(0, v);
            break;
        }
        case 'l': st.setText(1, cutCodePoints(f.text, 32)); break;
        case 'a': st.setText(2, cutCodePoints(f.text, 12)); break;
        case 'b': st.setText(3, cutCodePoints(f.text, 12)); break;
        case 'c': st.setText(4, cutCodePoints(f.text, 100)); break;
        case 'o':
            if (f.text.empty())
                st.setNull(5);
            else
                st.setText(5, f.text);
            break;
        default: throw Error("Неизвестное поле строки поставщика: " + cutCodePoints(f.name, 40));
        }
    }
    st.execute();
}

// More lenient than updateRow: unknown fields are ignored, long texts are cut, and a ryear, num or
// price that does not parse becomes NULL instead of refusing the package. If a letter occurs
// twice, the later field wins.
void PackageLoader::insertRow(const PackageRow& row, std::int64_t supplierId) {
    auto& st = values(kItemInsert);
    st.setInt64(0, supplierId);
    for (const auto& f : row.fields) {
        const char letter = letterOf(f);
        const InsertField* field = nullptr;
        for (const auto& candidate : kInsertFields)
            if (candidate.letter == letter) field = &candidate;
        if (!field) continue;
        long long v = 0;
        switch (field->kind) {
        case Kind::Text: st.setText(field->param, cutCodePoints(f.text, field->length)); break;
        case Kind::Int:
            if (parseWholeNumber(f.text, v))
                st.setInt64(field->param, v);
            else
                st.setNull(field->param);
            break;
        // A bad alt_id is logged and left unset; values() started the statement with no values, so
        // it goes in as NULL.
        case Kind::IntOrUnbound:
            if (parseWholeNumber(f.text, v))
                st.setInt64(field->param, v);
            else
                host_.log("Ошибка при преобразовании строки в целое число " + cutCodePoints(f.text, 40), LogCancel);
            break;
        case Kind::Price:
            if (const auto price = parsePrice(f.text))
                st.setDecimal(field->param, *price);
            else
                st.setNull(field->param);
            break;
        case Kind::NullOrText:
            if (f.text.empty())
                st.setNull(field->param);
            else
                st.setText(field->param, f.text);
            break;
        }
    }
    st.execute();
}

// A row without an ID deletes the supplier's whole catalogue. An ID that is present but malformed
// raises, so it does not end in that wider delete.
void PackageLoader::deleteRow(const PackageRow& row, std::int64_t supplierId) {
    const PackageField* i = row.find("i");
    if (i) {
        long long altId = 0;
        if (!parseWholeNumber(i->text, altId)) throw Error(refused(*i, "целое число"));
        host_.log("Удаление записи ID " + std::to_string(altId) + " поставщика " + std::to_string(supplierId), LogStart);
        auto& st = values(kDeleteOne);
        st.setInt64(0, altId);
        st.setInt64(1, supplierId);
        st.execute();
    } else {
        host_.log("Удаление всех записей поставщика " + std::to_string(supplierId), LogStart);
        auto& st = values(kDeleteAll);
        st.setInt64(0, supplierId);
        st.execute();
    }
}

// Works in two passes: the first builds the SET list and notes the fields, the second sets their
// values in the same order. For ID 7 of local supplier 4 with f=12,50 and j=3 the list is
// price=?,num=? and parameters 0 to 3 are 12.50, 3, 7 and 4. Rows with the same fields in the same
// order share one statement. A row without an ID is passed over.
void PackageLoader::updateRow(const PackageRow& row, std::int64_t supplierId) {
    const PackageField* i = row.find("i");
    if (!i) return;
    long long altId = 0;
    if (!parseWholeNumber(i->text, altId)) throw Error(refused(*i, "целое число"));
    std::string sql = "update items set ";
    std::vector<std::pair<const UpdateField*, const PackageField*>> assignments;
    for (const auto& f : row.fields) {
        const char letter = letterOf(f);
        // These two select the row and are not assigned; both cases are listed because find()
        // ignores case.
        if (letter == 'i' || letter == 's' || letter == 'S' || letter == 'I') continue;
        const UpdateField* field = nullptr;
        for (const auto& candidate : kUpdateFields)
            if (candidate.letter == letter) field = &candidate;
        if (!field) throw Error("Неизвестное поле строки обновления: " + cutCodePoints(f.name, 40));
        sql += std::string(field->column) + "=?,";
        assignments.emplace_back(field, &f);
    }
    // Checked before pop_back(), which must find a comma to remove and not the space after set.
    if (assignments.empty()) throw Error("Строка обновления без полей, ID " + std::to_string(altId));
    sql.pop_back();
    sql += " where ALT_ID=? AND SUPPLIER_ID=?";
    auto& st = values(sql);
    int p = 0;
    for (const auto& [field, f] : assignments) {
        long long v = 0;
        switch (field->kind) {
        case Kind::Int:
        case Kind::IntOrUnbound:
            if (!parseWholeNumber(f->text, v)) throw Error(refused(*f, "целое число"));
            st.setInt64(p, v);
            break;
        case Kind::Price: {
            const auto price = parsePrice(f->text);
            if (!price) throw Error(refused(*f, "число"));
            st.setDecimal(p, *price);
            break;
        }
        case Kind::NullOrText:
            if (f->text.empty())
                st.setNull(p);
            else
                st.setText(p, f->text);
            break;
        case Kind::Text: st.setText(p, f->text); break;
        }
        ++p;
    }
    st.setInt64(p++, altId);
    st.setInt64(p, supplierId);
    host_.log("Обновление записи ID " + std::to_string(altId) + " поставщика " + std::to_string(supplierId), LogStart);
    st.execute();
}

// Does its work at most once, and only after a row was counted. Without final it also waits for a
// catalogue block; with final it serves a run that had supplier rows only.
void PackageLoader::applySuppliers(bool final) {
    if (suppliersApplied_ || rowsProcessed_ <= 0 || !(final || catalogueBlockStarted_)) return;
    host_.log("-=Получение данных о поставщиках завершено. запуск обновления данных...", LogInfo);
    host_.log("Всего записей о постащиках " + std::to_string(rowsProcessed_), LogInfo);
    catalogueBlockStarted_ = false;
    suppliersApplied_ = true;
    if (script_ && !script_->empty()) {
        // The supplier rows collected so far go in before the procedure reads them.
        script_->saveCopy(host_.updatesFolder() + "suppliers.sq");
        script_->run();
    }
    host_.log("___UPDATE_SUPPLIERS", LogStart);
    {
        fbapi::Statement proc(tr_, "EXECUTE PROCEDURE UPDATE_SUPPLIERS", false);
        proc.execute(tr_);
        proc.close();
    }
    host_.log("Построение списка поставщиков", LogStart);
    fbapi::Statement select(tr_, "select id, alt_id from suppliers", false);
    select.execute(tr_);
    while (select.fetch()) {
        // A supplier with no alt_id cannot be named by a package. The key is the package's ID and
        // the value the local one, so alt_id 15 with id 4 maps the text 15 to 4.
        if (select.isNull(1)) continue;
        supplierMap_[std::to_string(select.getInt64(1))] = select.getInt64(0);
    }
}

}  // namespace corvane::updater

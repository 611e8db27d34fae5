// The procedures of the storage database on the demo data and the sample wanted list.
#include "storage_fixture.h"

#include "fbapi/error.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>

using corvane::testing::Rows;
using corvane::testing::StorageFixture;

namespace {

// The sample workbook's rows, read by an independent reader (python3-xlrd).
std::vector<std::vector<std::string>> workbookRows(const std::string& file) {
    // Prints one line per sheet row with tabs between the cells. Excel numbers arrive as floats,
    // so they go through int() first: 1999.0 becomes "1999". The file name is passed as an
    // argument of the script.
    const std::string command =
        "/usr/bin/python3 -c \"import sys, xlrd\n"
        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
        "for r in range(s.nrows):\n"
        "    print('\\t'.join(str(int(v)) if isinstance(v, float) else v for v in s.row_values(r)))\" '" +
        file + "'";
    // pclose runs on every way out. If the pipe cannot be opened the result is empty, and the
    // caller's check for seven rows reports it.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::vector<std::vector<std::string>> rows;
    // fgets takes at most 4095 bytes at a time, so a printed row has to fit in that to stay one
    // row.
    std::array<char, 4096> buf{};
    while (pipe && std::fgets(buf.data(), buf.size(), pipe.get())) {
        std::string line = buf.data();
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::vector<std::string> cells;
        // getline gives no cell after a final tab: "a\tb\t" yields two cells, not three. The
        // padding to nine makes r[0] to r[8] valid for the caller even when the last columns are
        // blank.
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '\t')) cells.push_back(cell);
        while (cells.size() < 9) cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

// The wanted list is loaded once for the suite, and the search runs again before each test. Tests
// may therefore change PREORDER freely, but must leave the orders and the catalogue alone.
class OrderBooks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        storage = new StorageFixture(true);
        const auto rows = workbookRows(std::string(TESTDATA_DIR) + "/corvane_order.xls");
        // Stops the set-up before the rows are used if the script, its module or the workbook is
        // not available.
        ASSERT_EQ(rows.size(), 7u);
        // IDs run from 1 to 7 in workbook order, and the tests name the wanted titles by these
        // numbers.
        int id = 0;
        for (const auto& r : rows) {
            const std::string sid = std::to_string(++id);
            // Turns a blank cell into a database null. The returned pointer leads into the
            // caller's string, which has to live until exec returns; r and sid both do.
            auto textOrNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
            storage->exec("insert into orders (ID, NUM, TITLE, AUTHOR, PUBLISHER, RYEAR, CNT, QUERY, COVER, ISBN) "
                          "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {sid.c_str(), textOrNull(r[0]), textOrNull(r[1]), textOrNull(r[2]), textOrNull(r[3]),
                           textOrNull(r[4]), textOrNull(r[5]), textOrNull(r[6]), textOrNull(r[7]), textOrNull(r[8])});
        }
    }
    static void TearDownTestSuite() {
        delete storage;
        storage = nullptr;
    }
    void SetUp() override {
        // Set on purpose before the run: ORDERBOOKS has to clear the request and carry on, which
        // the first test confirms by reading 0.
        storage->exec("update params set param = 1 where id = 1");  // a stale stop request
        // The argument is the number of wrong letters allowed in a word. The run refills PREORDER,
        // so rows and marks made by an earlier test are gone and the numbering starts at 1 again.
        storage->exec("execute procedure ORDERBOOKS(2)");
    }

    static StorageFixture* storage;
};

StorageFixture* OrderBooks::storage = nullptr;

}  // namespace

TEST_F(OrderBooks, EveryWantedTitleGetsItsOffersOrAnHRow) {
    EXPECT_EQ(storage->value("select param from params where id = 1"), "0");
    const Rows rows = storage->rows(
        "select id, rowtype, sup_name, supplier_id, sup_price from preorder order by seq");
    std::map<std::string, std::string> letters;  // wanted id -> letters of its rows in order
    // The rows come in seq order, so two offers found by ISBN for title 1 join into "EE". A wanted
    // title with no row at all would give an empty string and fail its check.
    for (const auto& r : rows) letters[r[0]] += r[1];
    EXPECT_EQ(letters["1"], "EE");  // by ISBN at two active suppliers; the switched-off one is left out
    EXPECT_EQ(letters["2"], "S");   // "АСТ" wanted, "АСТ-Пресс" offered
    EXPECT_EQ(letters["3"], "A");   // two misspelt words
    EXPECT_EQ(letters["4"], "A");   // no publisher wanted
    EXPECT_EQ(letters["5"], "E");   // ISBN without hyphens
    EXPECT_EQ(letters["6"], "H");   // not in the catalogue
    EXPECT_EQ(letters["7"], "S");   // "Эксмо-Медиа" wanted, "Эксмо" offered
    for (const auto& r : rows) EXPECT_NE(r[3], "4") << "offer of a switched-off supplier";
    // Title 1 has two rows and the other six titles one each, which makes 8. With the lowest
    // number 1, the highest 8 and 8 rows, the numbering has no gaps.
    EXPECT_EQ(storage->value("select min(seq) || '-' || max(seq) || '-' || count(*) from preorder"), "1-8-8");
}

TEST_F(OrderBooks, PricesDiscountsAndSumsAreFilled) {
    // Wanted title 1, two copies: the cheaper offer first.
    const Rows rows = storage->rows(
        "select sup_name, publisher, sup_pub, discount, sup_price, sup_discount_price, cnt, sum_price, "
        "sum_discount_price, item_alt_id, num from preorder where id = 1 order by seq");
    ASSERT_EQ(rows.size(), 2u);
    // Supplier 2 has no discount for Эксмо (its "ЭКСМО-Пресс" is a synonym): its general 3 %.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Либра", "Эксмо", "ЭКСМО-Пресс", "3.00", "430.00", "417.10", "2",
                                                 "860.00", "834.20", "1", "1"}));
    // Supplier 1 grants 10 % on Эксмо.
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Книжный двор", "Эксмо", "Эксмо", "10.00", "450.00", "405.00", "2",
                                                 "900.00", "810.00", "1", "1"}));
    // With no offer found, the H row repeats the wanted title's own texts and count, and its
    // supplier stays null.
    const Rows h = storage->rows("select title, author, publisher, cnt, sup_name from preorder where rowtype = 'H'");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0], (std::vector<std::string>{"Алиса в стране чудес", "Кэрролл Л.", "Махаон", "1", "<null>"}));
}

TEST_F(OrderBooks, OrderItemAddsAnMRowAndSelectItemMarksOneOfferOfATitle) {
    // The third argument is the number of copies, and the sum of 600.00 for 3 copies means a price
    // of 200.00. The row gets number 9, right after the eight that SetUp produced, and a null id
    // because it answers no wanted title.
    storage->exec("execute procedure ORDER_ITEM(1, 2, 3)");
    const Rows m = storage->rows("select seq, rowtype, title, cnt, sum_price, id from preorder where rowtype = 'M'");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], (std::vector<std::string>{"9", "M", "Евгений Онегин", "3", "600.00", "<null>"}));
    // The procedure's own message must reach the caller inside the exception text, so the test
    // looks for it there and not just for a failure.
    try {
        storage->exec("execute procedure ORDER_ITEM(1, 999999, 1)");
        FAIL() << "an offer that is gone must fail";
    } catch (const fbapi::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Позиция каталога не найдена"), std::string::npos) << e.what();
    }

    // SELECT_ITEM takes the seq of a row and marks it with '*' in MISC. Rows 1 and 2 are the two
    // offers of title 1, and row 3 belongs to title 2.
    storage->exec("execute procedure SELECT_ITEM(1)");
    EXPECT_EQ(storage->value("select list(seq) from preorder where misc = '*'"), "1");
    storage->exec("execute procedure SELECT_ITEM(2)");  // the other offer of the same title
    EXPECT_EQ(storage->value("select list(seq) from preorder where misc = '*'"), "2");
    storage->exec("execute procedure SELECT_ITEM(3)");  // another title keeps its own choice
    // Two rows are marked by now, so the inner select sorts them first to give the list a fixed
    // order.
    EXPECT_EQ(storage->value("select list(seq, ',') from (select seq from preorder where misc = '*' order by seq)"),
              "2,3");
    storage->exec("execute procedure SELECT_ITEM(3)");  // chosen again: the mark goes
    EXPECT_EQ(storage->value("select list(seq) from preorder where misc = '*'"), "2");
    // The row's number is looked up by its letter. An H row holds no offer, so choosing it must
    // leave it unmarked.
    const std::string h = storage->value("select seq from preorder where rowtype = 'H'");
    storage->exec("execute procedure SELECT_ITEM(" + h + ")");
    EXPECT_EQ(storage->value("select misc from preorder where seq = " + h), "<null>");
}

TEST(StorageProcedures, UpdateSuppliersMergesTheTemporaryRows) {
    // A database of its own, because the test changes suppliers that the OrderBooks suite relies
    // on.
    StorageFixture storage(true);
    // Both values differ from what the merge gives a new supplier or could take from the temporary
    // row. Finding 0 and 15.00 afterwards shows that the merge keeps them for a known supplier.
    storage.exec("update suppliers set status = 0, discount = 15 where alt_id = 101");
    // Column i is matched with ALT_ID, l fills both NAME and LABEL, a and b the two phones, c the
    // e-mail and o the time of the last update. The empty string in b ends up as null.
    storage.exec("insert into suppliers_tmp (i, l, a, b, c, o) values (101, 'Книжный двор 2', '111', '', 'a@b.c', '2024-05-01 12:00:00')");
    // No supplier has ALT_ID 200, so this row must be added. Its unreadable time must become null
    // and not stop the merge.
    storage.exec("insert into suppliers_tmp (i, l, a, b, c, o) values (200, 'Новый', '222', '333', null, 'not a time')");
    storage.exec("execute procedure UPDATE_SUPPLIERS");
    EXPECT_EQ(storage.rows("select name, label, phone, phone2, email, status, discount, supplier_type, last_update "
                           "from suppliers where alt_id = 101")[0],
              (std::vector<std::string>{"Книжный двор 2", "Книжный двор 2", "111", "<null>", "a@b.c", "0", "15.00", "2",
                                        "2024-05-01 12:00:00.0000"}));
    // A new supplier starts with status 1 and type 2.
    const Rows added = storage.rows(
        "select name, phone, phone2, status, discount, supplier_type, last_update, id from suppliers where alt_id = 200");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0][0], "Новый");
    EXPECT_EQ(added[0][3], "1");
    EXPECT_EQ(added[0][5], "2");
    EXPECT_EQ(added[0][6], "<null>");
    EXPECT_EQ(added[0][7], "5");  // after the demo's four
    storage.exec("execute procedure UPDATE_SUPPLIERS");  // running twice adds nothing
    // Four demo suppliers and the one added: on the second run ALT_ID 200 is found and updated,
    // not inserted again.
    EXPECT_EQ(storage.value("select count(*) from suppliers"), "5");
}

TEST(StorageProcedures, TitlesMatchWithinTheAllowedWrongLetters) {
    StorageFixture storage(false);
    // The catalogue holds a single offer, so each case below can end only in that offer or in an H
    // row.
    storage.exec("insert into suppliers (id, name, status) values (1, 'П', 1)");
    storage.exec("insert into items (supplier_id, alt_id, title, author, publisher, price) "
                 "values (1, 1, 'Приключения Тома Сойера', 'Твен М.', 'Азбука', 100)");
    // The field errors goes to ORDERBOOKS as the number of wrong letters allowed per word, and
    // letter is the row type expected back.
    struct Case {
        const char* title;
        const char* author;
        int errors;
        const char* letter;
    } cases[] = {
        {"Приключения Тома Сойера", "Твен", 0, "A"},
        {"приключения  тома сойера!", "", 0, "A"},
        {"Приклюсения Тома Сойера", "Твен", 1, "A"},   // one wrong letter
        {"Приклюсения Тома Сойера", "Твен", 0, "H"},
        {"Прикючения Тома Сойера", "", 1, "A"},        // one letter missing
        {"Пиклюсения Тома Сойера", "", 2, "A"},        // two wrong
        {"Пиклюсения Тома Сойера", "", 1, "H"},
        {"Приключения Тома Сойера", "Твин", 2, "A"},   // a four-letter word allows one
        {"Приключения Тома Сойера", "Твинн", 2, "H"},  // not two
        {"Тома Сойера", "", 2, "A"},                   // a part of the title
        {"Приключения Гекльберри Финна", "", 2, "H"},
        {"Приклюсения Тона Сойра", "", 2, "A"},        // no word spelt right
        {"Приключения Тома Сойера", "Марк Твен", 2, "A"},  // one author word is enough
        {"Приключения Тома Сойера", "Марк Третий", 2, "H"},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that one wanted title is searched at a time. The list of row
        // types is then a single letter, and an extra row would show up as a longer text.
        storage.exec("delete from orders");
        // A case without an author stores an empty string, not null, and the title alone then
        // decides.
        storage.exec("insert into orders (id, num, title, author, cnt) values (1, 1, ?, ?, 1)", {c.title, c.author});
        storage.exec("execute procedure ORDERBOOKS(" + std::to_string(c.errors) + ")");
        EXPECT_EQ(storage.value("select list(rowtype) from preorder"), c.letter)
            << c.title << " / " << c.author << " / " << c.errors;
    }
}

TEST(StorageProcedures, ACommonWordBesideAMisspeltOneFindsItsOffer) {
    // The only word spelt right is common (no second word narrows the offers down).
    StorageFixture storage(false);
    storage.exec("insert into suppliers (id, name, status) values (1, 'П', 1)");
    // Together with offer 100 these make thirteen titles containing the common word. The temporary
    // strings behind the c_str() pointers live until the exec call is over.
    for (int i = 0; i < 12; ++i)
        storage.exec("insert into items (supplier_id, alt_id, title, author) values (1, ?, ?, 'Автор')",
                     {std::to_string(i).c_str(), ("Тайна номер " + std::to_string(i)).c_str()});
    storage.exec("insert into items (supplier_id, alt_id, title, author) values (1, 100, 'Тайна острова', 'Верн Ж.')");
    // Comes close to the misspelt word but lacks the common one, so it must not be offered.
    storage.exec("insert into items (supplier_id, alt_id, title) values (1, 101, 'Остров острова остров')");
    // "остравва" is two letters away from "острова", one changed and one too many, which is just
    // within the 2 allowed below.
    storage.exec("insert into orders (id, num, title, author, cnt) values (1, 1, 'Тайна остравва', 'Верн', 1)");
    storage.exec("execute procedure ORDERBOOKS(2)");
    EXPECT_EQ(storage.value("select list(rowtype || item_alt_id) from preorder"), "A100");
}

TEST(StorageProcedures, TheWordIndexFollowsTheCatalogue) {
    StorageFixture storage(false);
    storage.exec("insert into suppliers (id, name, status) values (1, 'П', 1)");
    storage.exec("insert into items (supplier_id, alt_id, title, author, isbn) values (1, 7, 'Белый клык', 'Лондон Д.', '5-01-2')");
    // Words are stored in capitals, and sorting by KIND puts those of the title before those of
    // the author. The initial "Д." is not indexed.
    EXPECT_EQ(storage.value("select list(word, ' ') from (select word from item_words order by kind, word)"),
              "БЕЛЫЙ КЛЫК ЛОНДОН");
    // The key is the ISBN without its hyphens, which lets a number written either way be found.
    EXPECT_EQ(storage.value("select isbn_key from items"), "5012");
    // The words of the old title have to go while the author's word stays; a leftover would let
    // the search find the book under its former title.
    storage.exec("update items set title = 'Зов предков' where alt_id = 7");
    EXPECT_EQ(storage.value("select list(word, ' ') from (select word from item_words order by kind, word)"),
              "ЗОВ ПРЕДКОВ ЛОНДОН");
    // A change that touches no text must neither lose words nor store them twice: two from the
    // title and one from the author remain.
    storage.exec("update items set price = 10 where alt_id = 7");
    EXPECT_EQ(storage.value("select count(*) from item_words"), "3");
    storage.exec("delete from items");
    EXPECT_EQ(storage.value("select count(*) from item_words"), "0");
}

TEST(StorageProcedures, CatalogueIndexesCanBeSwitchedOffForALoad) {
    StorageFixture storage(false);
    // These names must exist in the schema, since ALTER INDEX fails on an unknown one. Each index
    // is switched back on at once, so the catalogue is left with all five working.
    for (const char* index : {"SUPPLIERS_IDX1", "ITEMS_IDX1", "ITEMS_IDX2", "ITEMS_IDX3", "ITEMS_IDX4"}) {
        storage.exec(std::string("ALTER INDEX ") + index + " INACTIVE");
        storage.exec(std::string("ALTER INDEX ") + index + " ACTIVE");
    }
    // Ten names are asked for and each table has one row in the system catalogue, so a count of 10
    // means that none is missing.
    EXPECT_EQ(storage.value("select count(*) from rdb$relations where rdb$relation_name in ('SUPPLIERS', "
                            "'SUPPLIERS_TMP', 'ITEMS', 'ITEMS_TMP', 'PUBLISHERS', 'PUB_SYN', 'DISCOUNTS', 'ORDERS', "
                            "'PREORDER', 'PARAMS')"),
              "10");
    EXPECT_EQ(storage.value("select count(*) from rdb$procedures where rdb$procedure_name in ('ORDERBOOKS', "
                            "'ORDER_ITEM', 'SELECT_ITEM', 'UPDATE_SUPPLIERS')"),
              "4");
    // The system column is padded with blanks, so it is trimmed before the comparison.
    EXPECT_EQ(storage.value("select trim(rdb$character_set_name) from rdb$database"), "UTF8");
}

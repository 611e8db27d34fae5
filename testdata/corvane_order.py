# Writes corvane_order.xls, the sample wanted list of the Corvane demo database
# (needs python3-xlwt, installed by hand; the tests only read the result).
import xlwt

ROWS = [
    (1, "Война и мир. Том 1", "Толстой", "Эксмо", 2019, 2, "", "твердая", "978-5-699-12014-7"),
    (2, "Мастер и Маргарита", "Булгаков", "АСТ", 2020, 1, "", "", ""),
    (3, "Преступленее и накозание", "Достоевский", "Азбука", None, 1, "", "", ""),
    (4, "Евгений Онегин", "Пушкин", "", 2021, 3, "", "мягкая", ""),
    (5, "Программирование на C++", "Страуструп", "Питер", 2022, 1, "", "", "9785446112345"),
    (6, "Алиса в стране чудес", "Кэрролл Л.", "Махаон", 2015, 1, "", "", ""),
    (7, "Анна Каренина", "Толстой", "Эксмо-Медиа", None, 1, "", "", ""),
]

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Заказ")
for r, row in enumerate(ROWS):
    for c, value in enumerate(row):
        if value is not None and value != "":
            sheet.write(r, c, value)
book.save("corvane_order.xls")

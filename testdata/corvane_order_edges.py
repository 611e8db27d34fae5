# Writes corvane_order_edges.xls, a wanted list with the cells the import must cut or refuse:
#   /usr/bin/python3 corvane_order_edges.py   (python3-xlwt, installed by hand)
import xlwt

book = xlwt.Workbook(encoding="utf-8")
sheet = book.add_sheet("Заказ")
rows = [
    (1, "Т" * 600, "  Толстой\t", "Эксмо", 1999, 2, "запрос", "твердая", "978-5-699-12014-7"),
    (2, "Мастер и Маргарита", "Булгаков", "АСТ", "1999x", None, "", "", 9785446112345),
    ("3", "Евгений Онегин", "Пушкин", "A" * 200, "2021", 3.5, "", "м" * 70, "9" * 40),
    (4, "Анна Каренина\nТом 2", None, None, -5, True, "", "", ""),
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is not None and value != "":
            sheet.write(r, c, value)
for r in range(4, 10):
    sheet.write(r, 0, r + 1)
    sheet.write(r, 1, "Книга %d" % (r + 1))
book.save("corvane_order_edges.xls")

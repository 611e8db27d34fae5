// The main window's export and print commands: the grid's visible columns in
// their shown order and all of its rows (or, for printing, the selected ones),
// as the grid shows them.
#include "corvane/app/core/app_module.h"
#include "corvane/app/core/error.h"
#include "corvane/app/core/user_messages.h"
#include "corvane/app/export/data_set_source.h"
#include "corvane/app/export/export_dialog.h"
#include "corvane/app/export/grid_export.h"
#include "corvane/app/export/print_layout.h"
#include "corvane/app/main_window.h"
#include "corvane/app/views/file_dialog_fit.h"
#include "corvane/app/views/table_model.h"
#include "corvane/app/views/view_mngr.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>

#include <algorithm>
#include <cctype>

namespace corvane {

namespace {

constexpr const char* kExportFilter =
    "Text files (*.txt);;Comma separated values (*.csv);;HTML file (*.htm);;Rich Text Format (*.rtf);;"
    "Microsoft Excel Workbook (*.xls)";

// The grid's shown columns: logical index in the model, in the header's visual order.
std::vector<int> shownColumns(QTableView& grid) {
    std::vector<int> out;
    QHeaderView* h = grid.horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical)) out.push_back(logical);
    }
    return out;
}

// The grid's shown fields as a source of rows.
DataSetSource gridSource(QTableView& grid, TableModel& model, DataSet& ds) {
    std::vector<const FieldDef*> fields;
    for (int logical : shownColumns(grid))
        if (const FieldDef* f = model.fieldAt(logical)) fields.push_back(f);
    return DataSetSource(ds, std::move(fields));
}

bool endsWithExtension(const std::string& name, const std::string& ext) {
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    std::string upper = ext;
    for (auto* s : {&tail, &upper})
        std::transform(s->begin(), s->end(), s->begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return tail == upper;
}

}  // namespace

void MainWindow::exportGrid(int format, const std::string& fileName) {
    THxViewMngr* m = bound_;
    if (!m) return;
    DataSetSource source = gridSource(*grid_, *model_, m->GetDataSet());
    exportRows(format, fileName, m->GetCaption(), source);
    model_->showFetchedRows();
}

void MainWindow::exportCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m || m != bound_) return;
    IniFile& ini = module_->settings();
    int index = static_cast<int>(ini.readInteger("AppSettings", "ExportParams", 1));
    if (index < 1 || index > 5) index = 1;
    std::string fileName;
    if (saveFileRunner) {
        fileName = saveFileRunner("Экспорт данных", kExportFilter, index, m->GetCaption());
    } else {
        QFileDialog dialog(this, "Экспорт данных", QString(), kExportFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        const QStringList filters = dialog.nameFilters();
        dialog.selectNameFilter(filters.value(index - 1));
        dialog.selectFile(QString::fromStdString(m->GetCaption()));
        fitFileDialog(dialog);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            fileName = dialog.selectedFiles().front().toStdString();
            index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        }
    }
    if (fileName.empty()) return;
    if (index < 1 || index > 5) index = 1;
    ini.writeInteger("AppSettings", "ExportParams", index);
    const std::string ext = exportExtension(index);
    // The title takes the sheet's first row, so the question names the rows that really fit.
    if (index == efXls && getRecordCount(m->GetTableName()) > kXlsDataRows &&
        !askQuestion("В формат XLS можно сохранить только " + std::to_string(kXlsDataRows) + " записей! Продолжить?"))
        return;
    if (!endsWithExtension(fileName, ext)) fileName += "." + ext;

    THxExportDialog progress(this);
    progress.setWindowTitle(kProductTitle);
    progress.setExport([&] {
        DataSetSource source = gridSource(*grid_, *model_, m->GetDataSet());
        exportRows(index, fileName, m->GetCaption(), source, [&](long long) { progress.keepAlive(); });
    });
    runDialog(progress);
    model_->showFetchedRows();
    if (progress.failure()) std::rethrow_exception(progress.failure());
    messages_.show("Экспорт данных завершен", MessageIcon::Information);
}

void MainWindow::printCommand() {
    THxViewMngr* m = currentViewMngr();
    if (!m || m != bound_) return;
    bool selectedOnly = false;
    // The current row alone is no selection: a choice of rows is two or more.
    if (selectedRows().size() > 1) {
        const int answer = askYesNoCancel("Печатать только выделенные строки?");
        if (answer == QMessageBox::Cancel) return;
        selectedOnly = answer == QMessageBox::Yes;
        if (!selectedOnly) {
            const QModelIndex current = grid_->currentIndex();
            grid_->selectionModel()->clearSelection();
            grid_->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    printer.setColorMode(QPrinter::Color);
    printer.setDocName(QString::fromStdString(m->GetCaption()));
    const auto paint = [this, selectedOnly](QPrinter& p) { guarded([&] { printGrid(p, selectedOnly); }); };
    if (previewRunner) {
        previewRunner(printer, paint);
        return;
    }
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QString::fromStdString(m->GetCaption()));
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) { paint(*p); });
    runDialog(preview);
}

void MainWindow::printGrid(QPrinter& printer, bool selectedOnly) {
    THxViewMngr* m = bound_;
    if (!m) return;
    std::vector<int> rows;
    if (selectedOnly) {
        rows = selectedRows();
    } else {
        model_->fetchAllRows();
        for (int r = 0; r < model_->rowCount(); ++r) rows.push_back(r);
    }
    const std::vector<int> columns = shownColumns(*grid_);
    QPainter painter(&printer);
    if (!painter.isActive()) throw Error("Невозможно начать печать");
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFont headerFont("Tahoma", 8);
    const QFont gridFont("Arial", 8);
    QFont titleFont("Arial", 12, QFont::Bold);
    QFont boldGrid = gridFont;
    boldGrid.setBold(true);

    // The rows as the grid shows them: texts, alignment and the row's colour.
    PrintTable table;
    for (int c : columns) table.titles << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r : rows) {
        PrintRow row;
        for (int c : columns) {
            const QModelIndex at = model_->index(r, c);
            const QVariant check = model_->data(at, Qt::CheckStateRole);
            row.texts << (check.isValid() ? (check.toInt() == Qt::Checked ? QString("✓") : QString())
                                          : model_->data(at, Qt::DisplayRole).toString());
            row.right.push_back(model_->data(at, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        }
        const QVariant colour = model_->data(model_->index(r, columns.empty() ? 0 : columns.front()), Qt::BackgroundRole);
        if (colour.canConvert<QColor>()) row.colour = colour.value<QColor>();
        table.rows.push_back(std::move(row));
    }
    const double pad = printer.resolution() / 50.0;
    const PrintColumns fit = printColumnWidths(table, gridFont, boldGrid, printer, page.width(), pad);
    const std::vector<double>& widths = fit.widths;
    // A grid wider than the page is printed smaller, the page with it.
    const QRectF area(0, 0, page.width() / fit.scale, page.height() / fit.scale);
    const auto newPage = [&] {
        printer.newPage();
        painter.setTransform(QTransform::fromScale(fit.scale, fit.scale));
    };
    painter.setTransform(QTransform::fromScale(fit.scale, fit.scale));

    int pageNo = 1;
    double y = 0;
    auto pageHeader = [&] {
        painter.setFont(headerFont);
        const QRectF r(area.left(), area.top(), area.width(), QFontMetricsF(headerFont, &printer).height());
        painter.drawText(r, Qt::AlignRight | Qt::AlignTop, "Страница. " + QString::number(pageNo));
        y = r.bottom() + pad * 2;
    };
    auto drawRow = [&](const QStringList& texts, const QFont& font, const QColor& fill, const std::vector<bool>& right) {
        // Rows grow to fit their texts: every cell wraps within its column, never cut.
        std::vector<CellLayout> cells;
        double h = QFontMetricsF(font, &printer).height();
        for (int i = 0; i < texts.size(); ++i) {
            const auto at = static_cast<std::size_t>(i);
            cells.emplace_back(texts[i], font, printer, std::max(1.0, widths[at] - 2 * pad),
                               right.size() > at && right[at]);
            h = std::max(h, cells.back().height());
        }
        h += 2 * pad;
        if (y + h > area.bottom()) {
            newPage();
            ++pageNo;
            pageHeader();
        }
        double x = area.left();
        painter.setFont(font);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QRectF cell(x, y, widths[i], h);
            if (fill.isValid()) painter.fillRect(cell, fill);
            painter.drawRect(cell);
            cells[i].draw(painter, QPointF(x + pad, y + pad));
            x += widths[i];
        }
        y += h;
    };

    pageHeader();
    painter.setFont(titleFont);
    const double titleH = QFontMetricsF(titleFont, &printer).height();
    painter.drawText(QRectF(area.left(), y, area.width(), titleH), Qt::AlignHCenter, QString::fromStdString(m->GetCaption()));
    y += titleH + pad;
    painter.setFont(gridFont);
    const double lineH = QFontMetricsF(gridFont, &printer).height();
    painter.drawText(QRectF(area.left(), y, area.width(), lineH), Qt::AlignLeft, QString::fromUtf8(kProductTitle));
    y += lineH + pad;

    drawRow(table.titles, boldGrid, QColor(230, 230, 230), {});
    for (const PrintRow& row : table.rows) drawRow(row.texts, gridFont, row.colour, row.right);
    // After the grid, in bold, the date of the day.
    painter.setFont(boldGrid);
    if (y + lineH + pad > area.bottom()) {
        newPage();
        ++pageNo;
        pageHeader();
    }
    painter.drawText(QRectF(area.left(), y + pad, area.width(), lineH), Qt::AlignLeft,
                     QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

}  // namespace corvane

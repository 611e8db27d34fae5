/*
 * Prints a PDF page by page with a header and a footer line around its content. ChoosePrinter sets
 * up the printer first, since PagePrinter measures its bands in that printer's units when
 * constructed. ContentLayout then gives the page size left between the bands, and Print places the
 * PDF's pages there unscaled, so the PDF has to be laid out to that size. The band texts are
 * expanded from their codes anew for each page, because the page number changes.
 */
#include "tarnwick/ui/form_print.h"

#include "tarnwick/ui/gui_thread.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPixmapCache>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>

namespace tarnwick::ui {

// Each &b starts a new part: the first part is the left text, the last the right, and those
// between are joined as the centre. With title T on page 2 of 5, &w&b&p/&P gives T on the left and
// 2/5 on the right. Inserted values are not scanned again, so an & in a title stays.
BandText ExpandPrintCodes(const QString& codes, const PrintFields& fields) {
    QStringList parts{QString()};
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const QChar c = codes[i];
        if (c != QLatin1Char('&') || i + 1 == codes.size()) {
            parts.last() += c;
            continue;
        }
        switch (codes[++i].unicode()) {
        case 'w': parts.last() += fields.title; break;
        case 'u': parts.last() += fields.address; break;
        case 'd': parts.last() += fields.date.toString(QStringLiteral("dd.MM.yyyy")); break;  // never the process locale
        case 'p': parts.last() += QString::number(fields.page); break;
        case 'P': parts.last() += QString::number(fields.pages); break;
        case 'b': parts << QString(); break;
        case '&': parts.last() += QLatin1Char('&'); break;
        default: parts.last() += c + codes.mid(i, 1);  // not a code: kept as written
        }
    }
    BandText band;
    band.left = parts.first();
    if (parts.size() > 1) band.right = parts.last();
    if (parts.size() > 2) band.centre = parts.mid(1, parts.size() - 2).join(QString());
    return band;
}

bool ChoosePrinter(QPrinter& printer, const QString& title) {
    printer.setDocName(title);
    // Without a parent, as the form's other boxes: that would make the browser window native early.
    QPrintDialog dialog(&printer);
    QString file;
    // The zero timer fires once exec() below runs its event loop, so the answers are taken while
    // the dialog is open.
    QTimer::singleShot(0, &dialog, [&dialog, &file] {
        Gui::Start()->automation().Answer(&dialog, [&dialog, &file](const QString& verb, const QString& rest) {
            const QString button = verb == QLatin1String("button") ? rest.trimmed().toLower() : QString();
            if (verb == QLatin1String("print") && !rest.trimmed().isEmpty()) {
                file = rest.trimmed();
                dialog.done(QDialog::Accepted);  // the dialog's own accept would take its file field
            } else if (button == QLatin1String("ok")) {
                dialog.accept();
            } else if (verb == QLatin1String("close") || button == QLatin1String("cancel")) {
                dialog.reject();
            } else {
                // Any other verb or button leaves the dialog open and reports false.
                return false;
            }
            return true;
        });
    });
    const int result = dialog.exec();
    // The dialog's icons start the pixmap cache's flush timer on this thread; the cache, a global, ends
    // on the main thread at exit, which may not stop it: emptied, it has no timer.
    QPixmapCache::clear();
    if (result != QDialog::Accepted) return false;
    // Set after the dialog, so the file named by the print command wins over the output chosen
    // there.
    if (!file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    }
    return true;
}

PagePrinter::PagePrinter(QPrinter& printer, const QFont& font) : printer_(printer), font_(font) {
    // One line for the text and one as a gap before the content.
    band_ = QFontMetricsF(font_, &printer_).height() * 2;
}

QPageLayout PagePrinter::ContentLayout() const {
    const QRectF paint = printer_.pageLayout().paintRectPixels(printer_.resolution());
    const double toPoints = 72.0 / printer_.resolution();
    QSizeF size(paint.width() * toPoints, std::max(paint.height() - 2 * band_, 1.0) * toPoints);
    const bool landscape = size.width() > size.height();
    // QPageSize is given in portrait and Landscape swaps the sides again; without the transpose a
    // wide page would come out tall.
    if (landscape) size.transpose();
    return QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

namespace {

void DrawBand(QPainter& painter, const QRectF& rect, const BandText& text) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double right = metrics.horizontalAdvance(text.right), centre = metrics.horizontalAdvance(text.centre);
    // The left text (an address may be long) gives way to the others.
    const double room = text.centre.isEmpty() ? rect.width() - right - metrics.averageCharWidth() * 2
                                              : (rect.width() - centre) / 2 - metrics.averageCharWidth();
    // With a width of 1000, a right text of 200 and characters of 10, room is 780; a centre text
    // of 300 makes it 340.
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text.left, Qt::ElideRight, std::max(room, 0.0)));
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, text.centre);
    painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, text.right);
}

}  // namespace

bool PagePrinter::Print(const QByteArray& pdf, PrintFields fields) {
    // The document reads from the buffer, so the buffer is declared first and destroyed last.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() == QPdfDocument::Status::Loading) {
        QEventLoop loop;
        QObject::connect(&document, &QPdfDocument::statusChanged, &loop, [&loop](QPdfDocument::Status s) {
            if (s != QPdfDocument::Status::Loading) loop.quit();
        });
        // Asked again once connected: a change that came before would leave the loop waiting for
        // good.
        if (document.status() == QPdfDocument::Status::Loading) loop.exec();
    }
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) return false;

    QPainter painter;
    if (!painter.begin(&printer_)) return false;
    painter.setFont(font_);
    const QRectF paint(QPointF(0, 0), printer_.pageLayout().paintRectPixels(printer_.resolution()).size());
    const double lineHeight = QFontMetricsF(font_, &printer_).height();
    const QRectF header(paint.left(), paint.top(), paint.width(), lineHeight);
    const QRectF footer(paint.left(), paint.bottom() - lineHeight, paint.width(), lineHeight);
    // Enough for print, little enough for memory (an A4 page at 300 dpi is about 35 MB).
    const double dpi = std::min(printer_.resolution(), 300);
    fields.pages = document.pageCount();
    for (int i = 0; i < fields.pages; ++i) {
        // begin() has already opened the first page.
        if (i > 0 && !printer_.newPage()) return false;
        fields.page = i + 1;
        DrawBand(painter, header, ExpandPrintCodes(QString::fromUtf8(kPrintHeader), fields));
        DrawBand(painter, footer, ExpandPrintCodes(QString::fromUtf8(kPrintFooter), fields));
        const QSizeF points = document.pagePointSize(i);
        const QImage image = document.render(i, (points * dpi / 72.0).toSize());
        // The image keeps its printed size whatever its dpi: at 1200 dpi a page 600 points wide is
        // rendered 2500 pixels wide and drawn over 10000 printer units.
        const QSizeF target = points * printer_.resolution() / 72.0;
        painter.drawImage(QRectF(QPointF(paint.left(), paint.top() + band_), target), image);
    }
    return painter.end();
}

}  // namespace tarnwick::ui

#pragma once
// Printing a form's page with the browser's header and footer on every page: the page is turned
// into a PDF by the browser, and each of its pages is drawn onto the printer's page between a
// header and a footer band. Qt WebEngine prints without headers or footers of its own.
#include <QByteArray>
#include <QDate>
#include <QFont>
#include <QPageLayout>
#include <QString>

class QPrinter;

namespace tarnwick::ui {

// The header and footer the form's browser prints with (codes as below).
inline constexpr const char* kPrintHeader = "&w&bСтр. &p из &P";
inline constexpr const char* kPrintFooter = "&u&b&d";

struct PrintFields {
    QString title;    // &w: the window's title
    QString address;  // &u: the page's address
    QDate date;       // &d: in the short form of the locale
    int page = 1;     // &p
    int pages = 1;    // &P
};

// A band's texts: what comes before the first &b is left-aligned, after the last one right-aligned,
// between two of them centred; && is a literal &.
struct BandText {
    QString left, centre, right;
};
BandText ExpandPrintCodes(const QString& codes, const PrintFields& fields);

// Asks for the printer (answered by tests: "print FILE" prints into that PDF file, "button OK"
// as chosen, "close" or "button Cancel" prints nothing). False when nothing is to be printed.
bool ChoosePrinter(QPrinter& printer, const QString& title);

// Lays the header and footer out on the printer's page.
class PagePrinter {
public:
    PagePrinter(QPrinter& printer, const QFont& font);
    // The layout the browser's PDF is made with: the room between the bands, without margins.
    QPageLayout ContentLayout() const;
    // Draws each page of the PDF with its bands; false when the PDF cannot be read or the printer
    // cannot be started.
    bool Print(const QByteArray& pdf, PrintFields fields);

private:
    QPrinter& printer_;
    QFont font_;
    double band_;  // height of a band with its gap, in device pixels
};

}  // namespace tarnwick::ui

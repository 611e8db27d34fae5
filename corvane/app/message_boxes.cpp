#include "corvane/app/message_boxes.h"

#include "corvane/app/core/user_messages.h"

#include <QApplication>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

#include <memory>
#include <utility>

namespace corvane {

namespace {

// The file dialog's kinds of entries, which Debian's qtbase_ru.qm lacks (a newer context of Qt 6).
class FileKindTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static constexpr std::pair<const char*, const char*> kTexts[] = {
            {"Folder", "Папка"}, {"Drive", "Диск"}, {"Shortcut", "Ярлык"}, {"Unknown", "Неизвестно"}};
        for (const auto& [english, russian] : kTexts)
            if (qstrcmp(source, english) == 0) return QString::fromUtf8(russian);
        return {};
    }
};

}  // namespace

bool installQtTranslations() {
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Russian), "qtbase", "_", folder)) return false;
    translator->setParent(QCoreApplication::instance());  // lives as long as the application
    if (!QCoreApplication::installTranslator(translator.release())) return false;
    return QCoreApplication::installTranslator(new FileKindTexts(QCoreApplication::instance()));
}

std::unique_ptr<QMessageBox> makeMessageBox(QWidget* parent, QMessageBox::Icon icon, const std::string& text,
                                            QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, kProductTitle, QString(), buttons, parent);
    const QString plain = QString::fromStdString(text).replace("\r\n", "\n");
    if (plain.contains('\n')) {
        // Lines that do not break: the box's label takes the widest line's width.
        QStringList lines;
        for (const QString& line : plain.split('\n')) lines << line.toHtmlEscaped();
        box->setTextFormat(Qt::RichText);
        box->setText("<p style=\"white-space:pre\">" + lines.join("<br>") + "</p>");
    } else {
        box->setTextFormat(Qt::PlainText);
        box->setText(plain);
    }
    // Qt leaves 50 pixels beside the title for the window manager's icon and buttons, so a short
    // message's title was cut ("Корве…мар©"): the box is at least as wide as the whole title bar.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(title.horizontalAdvance(box->windowTitle()) + 7 * title.height(), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

void installMessageBoxes(UserMessages& messages) {
    messages.setBoxes(
        [](const std::string& text, MessageIcon icon) {
            QMessageBox::Icon qtIcon = QMessageBox::Critical;
            if (icon == MessageIcon::Warning) qtIcon = QMessageBox::Warning;
            if (icon == MessageIcon::Information) qtIcon = QMessageBox::Information;
            if (icon == MessageIcon::Question) qtIcon = QMessageBox::Question;
            makeMessageBox(nullptr, qtIcon, text, QMessageBox::Ok)->exec();
        },
        [](const std::string& text) {
            return makeMessageBox(nullptr, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No)->exec() ==
                   QMessageBox::Yes;
        });
}

}  // namespace corvane

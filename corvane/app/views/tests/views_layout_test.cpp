// The program's dialogs on a 1280 x 800 screen as a user first sees them: no
// text cut (each label and button measured with its font against its width),
// long questions without a break inside a sentence, the focus in an editor's
// first field, the optimisation window over the main window. With
// CORVANE_SCREENSHOT_DIR set, each dialog is saved there as a picture (under
// Xvfb: QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24"); CORVANE_SCREENSHOT_HOLD_MS
// keeps each on the screen that long, for a picture with the window manager's frame.
#include "views_fixture.h"

#include "corvane/app/backup_restore_dialog.h"
#include "corvane/app/error_dialog.h"
#include "corvane/app/filter_dialog.h"
#include "corvane/app/message_boxes.h"
#include "corvane/app/views/file_dialog_fit.h"
#include "corvane/app/update_controller.h"
#include "corvane/app/update_progress_window.h"
#include "corvane/app/views/edit_ent_discount.h"
#include "corvane/app/views/edit_ent_item.h"
#include "corvane/app/views/edit_ent_order.h"
#include "corvane/app/views/edit_ent_publisher.h"
#include "corvane/app/views/edit_ent_suppliers.h"
#include "corvane/app/views/edit_ent_synonym.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QListView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace corvane::testing {
namespace {

// Offscreen (the tests' default) with a screen of 1280 x 800, set before the application starts.
const bool screenSet = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) != "offscreen") return false;
    const std::string config = std::string(VIEWS_CACHE_DIR) + "/offscreen-1280x800.json";
    // Written aside and renamed: the suite's other processes may be reading the file meanwhile.
    const std::string written = config + "." + std::to_string(::getpid());
    std::ofstream(written) << R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    std::rename(written.c_str(), config.c_str());
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    return true;
}();

QStringList linesOf(const QLabel& label) {
    QString text = label.text();
    if (label.textFormat() == Qt::RichText || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return text.split(QRegularExpression("[\\n\\x{2028}\\x{2029}]"));
}

// The texts of the visible labels and buttons that their widgets do not show whole.
std::vector<std::string> clippedTexts(QWidget& root) {
    std::vector<std::string> out;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(&root)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            const QFontMetrics fm(label->font());
            const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
            // Each line whole on one line of the widget: never cut, never wrapped inside.
            for (const QString& line : linesOf(*label))
                if (fm.horizontalAdvance(line) > room)
                    out.push_back(line.toStdString() + " (" + std::to_string(fm.horizontalAdvance(line)) + " > " +
                                  std::to_string(room) + ")");
            if (label->wordWrap() && label->heightForWidth(label->contentsRect().width()) > label->contentsRect().height())
                out.push_back(label->text().toStdString() + " (too low)");
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
                out.push_back(button->text().toStdString() + " (" + std::to_string(button->sizeHint().width()) + " > " +
                              std::to_string(button->width()) + ")");
        }
    }
    return out;
}

class LayoutTest : public ViewsTest {
protected:
    // Shown as the user sees it, checked, and saved as a picture when asked.
    void look(QWidget& dialog, const std::string& name) {
        dialog.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // Under Xvfb with a window manager, time to take the window's picture with its frame.
        if (const char* hold = std::getenv("CORVANE_SCREENSHOT_HOLD_MS"); hold && *hold) {
            const QDeadlineTimer until(std::atoi(hold));
            while (!until.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        EXPECT_EQ(clippedTexts(dialog), std::vector<std::string>{}) << name;
        if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"); dir && *dir)
            dialog.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }
};

TEST_F(LayoutTest, TheScreenIs1280By800) {
    app();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_GE(screen.width(), 1280);
    EXPECT_GE(screen.height(), 800);
}

TEST_F(LayoutTest, FilterEditorShowsItsOptionWholeAndTheSqlInSeveralLines) {
    start();
    THxViewMngr& view = show(vkPublishers);
    TFrmDbFilter filter(window_.get(), module_->settingsFileName());
    filter.SetDataSet(view);
    filter.MessageCaption = kProductTitle;
    look(filter, "filter-editor");
    // At its smallest the option is still whole.
    filter.resize(filter.minimumSize());
    look(filter, "filter-editor-smallest");
    auto* caseSens = filter.findChild<QCheckBox*>("cbCaseSens");
    ASSERT_NE(caseSens, nullptr);
    EXPECT_GE(caseSens->width(), caseSens->sizeHint().width());
    // A new condition's field and operator lists are wide enough for their longest entries.
    filter.resize(filter.sizeHint());
    ASSERT_NE(filter.addCondition(), nullptr);
    look(filter, "filter-editor-condition");
    for (auto* combo : filter.findChildren<QComboBox*>()) {
        if (!combo->isVisible()) continue;  // a list of the tree before, not yet deleted
        EXPECT_GE(combo->width(), combo->sizeHint().width()) << combo->currentText().toStdString();
    }

    const std::string sql = "(UPPER(PUBLISHERS.NAME) LIKE UPPER('%Эксмо%')) OR (UPPER(PUBLISHERS.NAME) LIKE "
                            "UPPER('%Просвещение%')) OR (UPPER(PUBLISHERS.NAME) LIKE UPPER('%АСТ%'))";
    auto clause = filter.makeClauseDialog(sql);
    look(*clause, "filter-sql");
    auto* box = clause->findChild<QPlainTextEdit*>("ClauseText");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toPlainText().toStdString(), sql);
    EXPECT_GE(box->viewport()->height(), 3 * box->fontMetrics().lineSpacing());
}

TEST_F(LayoutTest, EditorsOpenWithTheFocusInTheirFirstField) {
    start();
    std::vector<std::pair<std::string, std::unique_ptr<QDialog>>> editors;
    editors.emplace_back("order", std::make_unique<THxEditEntOrder>(window_.get()));
    editors.emplace_back("publisher", std::make_unique<THxEditEntPublisher>(window_.get()));
    editors.emplace_back("supplier", std::make_unique<THxEditEntSuppliers>(window_.get(), module_->settings()));
    editors.emplace_back("synonym", std::make_unique<THxEditEntSynonym>(window_.get()));
    editors.emplace_back("discount", std::make_unique<THxEditEntDiscount>(window_.get()));
    editors.emplace_back("item", std::make_unique<THxEditEntItem>(window_.get()));
    for (auto& [name, editor] : editors) {
        look(*editor, "editor-" + name);
        // Fixed, so no window manager offers a resize handle, and large enough for its fields.
        EXPECT_EQ(editor->minimumSize(), editor->maximumSize()) << name;
        EXPECT_GE(editor->width(), editor->sizeHint().width()) << name;
        EXPECT_GE(editor->height(), editor->sizeHint().height()) << name;
        auto* form = editor->findChild<QFormLayout*>();
        ASSERT_NE(form, nullptr) << name;
        // The first row that takes input: its field or the field's edit (a chooser takes it in its button).
        QWidget* first = nullptr;
        for (int row = 0; row < form->rowCount() && !first; ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
            QWidget* field = item ? item->widget() : nullptr;
            if (field && field->isVisibleTo(editor.get()) && !field->findChild<QPlainTextEdit*>() &&
                !qobject_cast<QPlainTextEdit*>(field))
                first = field;
        }
        ASSERT_NE(first, nullptr) << name;
        QWidget* focus = editor->focusWidget();
        EXPECT_TRUE(focus && (focus == first || first->isAncestorOf(focus)))
            << name << ": " << (focus ? focus->objectName().toStdString() : std::string("no focus"));
        editor->hide();
    }
}

TEST_F(LayoutTest, ErrorDialogShowsItsButtonsWholeFoldedAndUnfolded) {
    start();
    TShowErrorDlg dialog(window_.get(), module_->log().fileName(), module_->settingsFileName(), {});
    dialog.setErrorText("Нет записи 0");
    dialog.setDetails({"Нет записи 0", "corvane::Error", "  at corvane::MainWindow::guarded"});
    look(dialog, "error-dialog");
    // A fixed border with the caption alone: no close box, no system menu, no minimise or maximise.
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint));
    EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    auto* more = dialog.findChild<QPushButton*>("btnShowInfo");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text().toStdString(), "Подробно >>");
    more->click();
    look(dialog, "error-dialog-details");
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

// Qt's own file dialog (no desktop's dialog at hand) keeps the layout a dialog was closed with
// for the next one: however narrow that was left, the places list and the files' columns show
// their texts whole.
TEST_F(LayoutTest, FileDialogsShowThePlacesAndTheFilesColumnsWhole) {
    QTemporaryDir config, dir;
    ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);  // the dialogs' own settings
    start();
    ASSERT_TRUE(installQtTranslations());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Заказы"));
    const auto open = [&] {
        auto dialog = std::make_unique<QFileDialog>(window_.get(), "Открыть заказ...", dir.path(), "Excel файлы (*.xls)");
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        return dialog;
    };
    {
        auto narrow = open();
        narrow->show();
        narrow->findChild<QSplitter*>("splitter")->setSizes({30, 600});
        narrow->findChild<QTreeView*>("treeView")->header()->resizeSection(3, 30);
    }
    auto dialog = open();
    fitFileDialog(*dialog);
    dialog->show();
    auto* files = dialog->findChild<QTreeView*>("treeView");
    auto* places = dialog->findChild<QListView*>("sidebar");
    ASSERT_TRUE(files && places);
    const auto* model = qobject_cast<const QFileSystemModel*>(files->model());
    ASSERT_NE(model, nullptr);
    // The folder is listed by the model's own thread.
    for (QDeadlineTimer deadline(10000); model->rowCount(files->rootIndex()) == 0 && !deadline.hasExpired();)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(model->rowCount(files->rootIndex()), 1);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(model->index(0, 2, files->rootIndex()).data().toString().toStdString(), "Папка");
    for (int column = 1; column < files->header()->count(); ++column) {
        const QString text = model->index(0, column, files->rootIndex()).data().toString();
        EXPECT_GT(files->header()->sectionSize(column), files->fontMetrics().horizontalAdvance(text)) << text.toStdString();
    }
    for (int row = 0; row < places->model()->rowCount(); ++row) {
        const QModelIndex place = places->model()->index(row, 0);
        EXPECT_GE(places->viewport()->width(), places->sizeHintForIndex(place).width())
            << place.data().toString().toStdString();
    }
    if (const char* shots = std::getenv("CORVANE_SCREENSHOT_DIR"); shots && *shots)
        dialog->grab().save(QString::fromStdString(std::string(shots) + "/file-dialog.png"));
}

TEST_F(LayoutTest, UpdateWindowShowsItsStatusLineWhole) {
    start();
    UpdateProgressWindow window(window_.get());
    UpdateProgressBridge bridge;
    window.connectBridge(bridge);
    bridge.addTaskLine("Подключение к серверу обновлений...");
    bridge.setStatusText("Загрузка пакета обновлений 12 из 15 (pkg11.udb) с сервера обновлений...");
    bridge.setTransfer(1234567890, 2.5e6);
    bridge.setMarquee(true);
    // A retry's line is longer than the designed message column: it shows whole.
    const QString retry = "Ошибка при отправке запроса на сервер, пауза 10 сек.";
    bridge.addTaskLine(retry.toStdString());
    QCoreApplication::processEvents();
    look(window, "update-window");
    auto* tasks = window.findChild<QTreeWidget*>();
    ASSERT_NE(tasks, nullptr);
    EXPECT_GE(tasks->columnWidth(1), tasks->fontMetrics().horizontalAdvance(retry));
    EXPECT_LE(tasks->columnWidth(0) + tasks->columnWidth(1), tasks->viewport()->width());
}

TEST_F(LayoutTest, LongQuestionsKeepEachLineWhole) {
    start();
    const std::pair<const char*, std::string> questions[] = {
        {"exit-question", MainWindow::exitQuestion()},
        {"forced-update-question", forcedUpdateQuestion("21.12.2026 03:15")},
    };
    for (const auto& [name, text] : questions) {
        auto box = makeMessageBox(window_.get(), QMessageBox::Question, text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        look(*box, name);
        auto* label = box->findChild<QLabel*>("qt_msgbox_label");
        ASSERT_NE(label, nullptr);
        // Every line of the text as the user reads it, no more, no fewer.
        QString expected = QString::fromStdString(text).replace("\r\n", "\n");
        EXPECT_EQ(linesOf(*label).join('\n').toStdString(), expected.toStdString()) << name;
        EXPECT_LE(box->width(), 1280);
        box->hide();
    }
}

TEST_F(LayoutTest, ShortMessagesAreAsWideAsTheirTitle) {
    start();
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    for (const char* text : {"Удалить запись?", "Да", ""}) {
        auto box = makeMessageBox(window_.get(), QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No);
        look(*box, std::string("short-question-") + std::to_string(std::strlen(text)));
        // The title whole beside the window manager's icon and buttons (about seven title heights).
        EXPECT_GE(box->width(), title.horizontalAdvance(box->windowTitle()) + 7 * title.height()) << text;
        EXPECT_LE(box->width(), 1280);
        box->hide();
    }
}

TEST_F(LayoutTest, SeveralSuppliersShowEveryFieldWhole) {
    start();
    THxEditEntSuppliers editor(window_.get(), module_->settings());
    editor.severalRecords = true;
    editor.statusState = 2;
    editor.prepare();
    look(editor, "editor-several-suppliers");
    for (QLineEdit* edit : {editor.edName, editor.edLabel, editor.edPhone, editor.edPhone2}) {
        EXPECT_EQ(edit->text().toStdString(), "Различные значения");
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->contentsRect().width() - 4)
            << edit->objectName().toStdString();
    }
}

TEST_F(LayoutTest, OptimisationWindowOpensOverTheMainWindow) {
    start();
    window_->move(300, 200);
    QApplication::processEvents();
    THxBackupRestoreDlg dialog(window_.get());
    dialog.setStep("(2/4) Чтение базы данных...");
    look(dialog, "optimisation");
    const QPoint mine = dialog.frameGeometry().center();
    const QPoint main = window_->frameGeometry().center();
    EXPECT_LE(std::abs(mine.x() - main.x()), 2) << mine.x() << " " << main.x();
    EXPECT_LE(std::abs(mine.y() - main.y()), 2) << mine.y() << " " << main.y();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Оптимизация базы данных");
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    for (const char* step : {"(1/4) Подготовка базы данных", "(3/4) Проверка базы данных...", "(4/4) Запись базы данных..."}) {
        dialog.setStep(step);
        EXPECT_EQ(clippedTexts(dialog), std::vector<std::string>{}) << step;
    }
}

}  // namespace
}  // namespace corvane::testing

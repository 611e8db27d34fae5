// Every command and view shows its image in menus, toolbars and the tray menu,
// with the desktop's icon theme and without one, and the seven view buttons
// all fit the toolbar of a window 1280 pixels wide.
#include "views_fixture.h"

#include "corvane/app/action_icons.h"
#include "corvane/app/update_controller.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace corvane::testing {
namespace {

// The commands of the menu table and the tray menu, and the seven view actions.
const char* const kActions[] = {
    "acFileImportOrder", "acFileExport",     "acFileUpdateDirFromService", "acFilePrint",       "acFileExit",
    "acEditInsert",      "acEditEdit",       "acEditDelete",               "acEditDeleteAll",   "acEditRebuild",
    "acEditFind",        "acEditIncSearch",  "acViewFilterApply",          "acViewFilterEdit",  "acViewFilterBySelected",
    "acFileParams",      "acServiceOpenLog", "acServiceBackup",            "acHelpFeedback",    "acHelpCheckNewVer",
    "acHelpAbout",       "acDataRefresh",    "acViewCountRec",             "acDataCancelQuery", "acTrayShowHide",
    "acTrayExit",        "acViewDBSuppliers", "acViewDBPublishers",        "acViewDBSynonyms",  "acViewDBDiscounts",
    "acViewDBItems",     "acViewDBPreorders", "acViewDBOrders",
};

// An icon that draws something at menu size (a broken picture draws nothing).
int paintedPixels(const QIcon& icon) {
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return painted;
}

class IconTest : public ViewsTest {
protected:
    void TearDown() override {
        QIcon::setThemeName(themeBefore_);
        QIcon::setFallbackThemeName(fallbackBefore_);
        ViewsTest::TearDown();
    }
    QString themeBefore_ = QIcon::themeName();
    QString fallbackBefore_ = QIcon::fallbackThemeName();
};

TEST_F(IconTest, EveryCommandDrawsAnImageWithAndWithoutAnIconTheme) {
    useFallbackIconTheme();
    for (const char* theme : {"Adwaita", "no-such-theme"}) {
        QIcon::setThemeName(theme);
        QIcon::setFallbackThemeName(theme);
        for (const char* name : kActions) {
            SCOPED_TRACE(std::string(theme) + " " + name);
            EXPECT_GT(paintedPixels(commandIcon(name)), 20);
        }
    }
    // The program's own picture stands in where the theme lacks the name.
    QIcon::setThemeName("no-such-theme");
    EXPECT_EQ(commandIcon("acEditInsert").name(), QString());
    QIcon::setThemeName("Adwaita");
    EXPECT_EQ(commandIcon("acEditInsert").name(), "list-add");
    EXPECT_TRUE(commandIcon("acNoSuchCommand").isNull());
}

TEST_F(IconTest, MenusToolbarsAndTrayShowTheImagesAndAllSevenViewsFit) {
    QIcon::setThemeName("no-such-theme");
    QIcon::setFallbackThemeName("no-such-theme");
    start();
    UpdateController updates(*window_, *module_);
    updates.start();
    window_->resize(1280, 760);
    window_->show();
    waitIdle();

    std::set<std::string> seen;
    std::vector<std::string> bare;
    for (QAction* action : window_->findChildren<QAction*>()) {
        const std::string name = action->objectName().toStdString();
        if (action->isSeparator() || action->menu()) continue;
        if (std::find(std::begin(kActions), std::end(kActions), name) != std::end(kActions)) seen.insert(name);
        // Every command a user sees in a menu carries an image, but the bars' switches, which show a tick.
        if (!action->associatedObjects().isEmpty() && !action->isCheckable() && action->icon().isNull())
            bare.push_back(action->text().toStdString());
    }
    EXPECT_EQ(bare, std::vector<std::string>{});
    for (const char* name : kActions) EXPECT_TRUE(seen.count(name)) << name;

    auto* data = window_->findChild<QToolBar*>("tbDataToolbar");
    auto* views = window_->findChild<QToolBar*>("tbMainToolbar");
    ASSERT_TRUE(data && views);
    EXPECT_EQ(data->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(views->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    ASSERT_EQ(views->actions().size(), 7);
    for (QAction* view : views->actions()) {
        QWidget* button = views->widgetForAction(view);
        ASSERT_NE(button, nullptr) << view->text().toStdString();
        EXPECT_TRUE(button->isVisible()) << view->text().toStdString() << " hides behind the toolbar's extension";
        EXPECT_LE(button->geometry().right(), views->width()) << view->text().toStdString();
        EXPECT_GT(paintedPixels(view->icon()), 20) << view->text().toStdString();
    }
    screenshot("main_window_icons");
}

}  // namespace
}  // namespace corvane::testing

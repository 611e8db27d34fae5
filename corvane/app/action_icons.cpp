/*
 * Ties commands to images through one fixed table keyed by the action's object name.
 * applyCommandIcons walks the actions below an object and asks commandIcon for each that has no
 * icon yet; commandIcon scans the table and lets Qt choose between the theme icon and the built-in
 * picture. useFallbackIconTheme changes the process-wide settings which that theme lookup reads.
 * It therefore belongs before the icons are handed out: an action that already received a picture
 * is skipped by a later pass.
 */
#include "corvane/app/action_icons.h"

#include <QAction>
#include <QDir>
#include <QObject>
#include <QStringList>

#include <array>

#include "corvane/app/program_icon.h"

namespace corvane {
namespace {

struct ActionImage {
    const char* action;
    // Must be "" and not a null pointer when there is none, because commandIcon reads its first
    // character.
    const char* themeName;  // empty: no standard name fits, only our own picture
    const char* picture;    // resources/pictures/<picture>.svg
};

// Keep the action names unique, since the search stops at the first match. Pictures may repeat:
// acFileExit and acTrayExit share "exit".
constexpr std::array kImages{
    ActionImage{"acFileImportOrder", "document-open", "import-order"},
    ActionImage{"acFileExport", "document-save-as", "export"},
    ActionImage{"acFileUpdateDirFromService", "system-software-update", "update-catalogue"},
    ActionImage{"acFilePrint", "document-print", "print"},
    ActionImage{"acFileExit", "application-exit", "exit"},
    ActionImage{"acEditInsert", "list-add", "insert"},
    ActionImage{"acEditEdit", "document-edit", "edit"},
    ActionImage{"acEditDelete", "list-remove", "delete"},
    ActionImage{"acEditDeleteAll", "edit-delete", "delete-all"},
    ActionImage{"acEditRebuild", "system-run", "rebuild"},
    ActionImage{"acEditFind", "edit-find", "find"},
    ActionImage{"acEditIncSearch", "system-search", "inc-search"},
    ActionImage{"acViewFilterApply", "view-filter", "filter-apply"},
    ActionImage{"acViewFilterEdit", "", "filter-edit"},
    ActionImage{"acViewFilterBySelected", "", "filter-selected"},
    ActionImage{"acFileParams", "preferences-system", "settings"},
    ActionImage{"acServiceOpenLog", "text-x-generic", "open-log"},
    ActionImage{"acServiceBackup", "", "optimise"},
    ActionImage{"acHelpFeedback", "mail-send", "feedback"},
    ActionImage{"acHelpCheckNewVer", "software-update-available", "check-new-version"},
    ActionImage{"acHelpAbout", "help-about", "about"},
    ActionImage{"acDataRefresh", "view-refresh", "refresh"},
    ActionImage{"acViewCountRec", "", "count-records"},
    ActionImage{"acDataCancelQuery", "process-stop", "cancel-query"},
    ActionImage{"acTrayShowHide", "", "show-hide"},
    ActionImage{"acTrayExit", "application-exit", "exit"},
    // The seven views have pictures of their own: no standard name says "suppliers".
    ActionImage{"acViewDBSuppliers", "", "view-suppliers"},
    ActionImage{"acViewDBPublishers", "", "view-publishers"},
    ActionImage{"acViewDBSynonyms", "", "view-synonyms"},
    ActionImage{"acViewDBDiscounts", "", "view-discounts"},
    ActionImage{"acViewDBItems", "", "view-items"},
    ActionImage{"acViewDBPreorders", "", "view-orders"},
    ActionImage{"acViewDBOrders", "", "view-preorder"},
};

}  // namespace

QIcon commandIcon(const QString& actionName) {
    for (const ActionImage& image : kImages) {
        // The comparison is exact and case-sensitive, so renaming an action without its row here
        // leaves it without an image.
        if (actionName != QLatin1String(image.action)) continue;
        // Loaded before the theme is asked, since fromTheme takes it as the fallback to return
        // when no theme has the name.
        const QIcon own = programPicture(QLatin1String(image.picture));
        if (*image.themeName == '\0') return own;
        return QIcon::fromTheme(QLatin1String(image.themeName), own);
    }
    // This null icon is what applyCommandIcons tests for, so that it leaves an unlisted action
    // alone.
    return {};
}

void applyCommandIcons(QObject& root) {
    // The search is recursive, so actions owned by nested widgets are found too; root itself is
    // not among the results.
    for (QAction* action : root.findChildren<QAction*>()) {
        // An icon set elsewhere wins over the table, and a repeated call does not replace icons.
        if (!action->icon().isNull()) continue;
        const QIcon icon = commandIcon(action->objectName());
        if (!icon.isNull()) action->setIcon(icon);
    }
}

void useFallbackIconTheme() {
    // Some platforms (offscreen) search no system folder for themes: add the XDG ones.
    QStringList paths = QIcon::themeSearchPaths();
    // Skipping empty parts makes an unset variable give an empty list, and "/a::/b" give just "/a"
    // and "/b".
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty()) dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& dir : dataDirs) {
        const QString icons = dir + QStringLiteral("/icons");
        // Appended after Qt's own paths, so those keep precedence; a folder already listed or
        // absent is not added.
        if (!paths.contains(icons) && QDir(icons).exists()) paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    // Outside a desktop session Qt asks only "hicolor", which holds no command icons; the
    // theme that install-deps puts in place then serves, and our own pictures after it.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

}  // namespace corvane

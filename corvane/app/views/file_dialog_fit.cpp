#include "corvane/app/views/file_dialog_fit.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace corvane {

void fitFileDialog(QFileDialog& dialog) {
    dialog.resize(dialog.size().expandedTo(QSize(800, 480)));
    auto* places = dialog.findChild<QListView*>("sidebar");
    auto* splitter = dialog.findChild<QSplitter*>("splitter");
    if (places && splitter) {
        const int width = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8;
        splitter->setSizes({width, std::max(width, dialog.width() - width)});
    }
    // Size, kind and date as wide as what they show; the name takes the rest.
    if (auto* files = dialog.findChild<QTreeView*>("treeView"))
        for (int column = 1; column < files->header()->count(); ++column)
            files->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

}  // namespace corvane

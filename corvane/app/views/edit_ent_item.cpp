/*
 * Builds a small dialog with a read-only text above a copy count. Because MemoInfo is read-only,
 * the base's showEvent passes over it and puts the focus in edCount.
 */
#include "corvane/app/views/edit_ent_item.h"

#include <QPlainTextEdit>
#include <QSpinBox>

namespace corvane {

THxEditEntItem::THxEditEntItem(QWidget* owner) : THxObjectEditor(owner) {
    setWindowTitle(QString::fromUtf8("Добавить текущую позицию"));
    setFixedSize(438, 260);
    MemoInfo = new QPlainTextEdit(this);
    MemoInfo->setObjectName("MemoInfo");
    MemoInfo->setReadOnly(true);
    MemoInfo->setFixedHeight(150);
    QPalette pal = MemoInfo->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    MemoInfo->setPalette(pal);
    edCount = new QSpinBox(this);
    edCount->setObjectName("edCount");
    // The spin box keeps the count between 1 and 32767, so it cannot yield zero.
    edCount->setRange(1, 32767);
    edCount->setValue(1);
    addRow({}, MemoInfo);
    addRow(QString::fromUtf8("Кол-во"), edCount);
}

}  // namespace corvane

#include "corvane/app/update_progress_window.h"

#include "corvane/app/views/form_placement.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

void UpdateProgressBridge::setProgress(std::int64_t position, std::int64_t max) {
    int percent = -1;
    if (position >= 0) {
        if (max <= 0) return;  // no known end: nothing changes
        percent = static_cast<int>(std::lround(static_cast<double>(position) * 100.0 / static_cast<double>(max)));
    }
    // Rows arrive by the hundred thousand: only a changed figure crosses threads.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    emit progress(percent);
}

UpdateProgressWindow::UpdateProgressWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Обновление данных");
    resize(390, 200);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    tasks_ = new QTreeWidget(this);
    tasks_->setHeaderLabels({"Время", "Сообщение"});
    tasks_->setColumnWidth(0, 80);
    tasks_->setColumnWidth(1, 285);
    tasks_->setRootIsDecorated(false);
    tasks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tasks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tasks_->header()->setSectionsClickable(false);
    message_ = new QLabel("Обновление данных...", this);
    message_->setObjectName("lbMessage");
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->hide();
    cancel_ = new QPushButton("Отмена", this);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel && onCancel()) cancelled_ = true;
    });
    speed_ = new QLabel(this);
    speed_->setMinimumWidth(150);
    speed_->setObjectName("speed");
    bytes_ = new QLabel(this);
    bytes_->setObjectName("bytes");
    status_ = new QStatusBar(this);
    status_->addWidget(speed_);
    status_->addWidget(bytes_, 1);
    status_->setSizeGripEnabled(false);
    auto* bottom = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(message_);
    texts->addWidget(bar_);
    bottom->addLayout(texts, 1);
    bottom->addWidget(cancel_, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tasks_, 1);
    layout->addLayout(bottom);
    layout->addWidget(status_);
    fitTexts();
}

void UpdateProgressWindow::connectBridge(UpdateProgressBridge& bridge) {
    connect(&bridge, &UpdateProgressBridge::statusText, this, [this](const QString& t) {
        if (cancelled_) return;
        message_->setText(t);
        fitTexts();
    });
    connect(&bridge, &UpdateProgressBridge::taskLine, this, [this](const QString& t) { addTask(t); });
    connect(&bridge, &UpdateProgressBridge::progress, this, [this](int p) { showProgress(p); });
    connect(&bridge, &UpdateProgressBridge::cancelEnabled, cancel_, &QPushButton::setEnabled);
    connect(&bridge, &UpdateProgressBridge::marquee, this, [this](bool on) {
        bar_->setRange(0, on ? 0 : 100);  // a range of 0..0 is Qt's running bar
        bar_->setVisible(on);
    });
    connect(&bridge, &UpdateProgressBridge::transfer, this, [this](qint64 total, double speed) {
        // Grouped the Russian way whatever the process locale says.
        bytes_->setText(QString("Получено %1 байт").arg(QLocale(QLocale::Russian).toString(static_cast<double>(total), 'f', 2)));
        speed_->setText(speedText(speed));
        fitTexts();
    });
}

void UpdateProgressWindow::fitTexts() {
    // Never smaller than designed, and never so small that a text of the status line is cut.
    // The sizes are taken now, not when the posted layout requests arrive.
    status_->layout()->activate();
    status_->updateGeometry();
    layout()->activate();
    const QSize need = layout()->totalMinimumSize().expandedTo(QSize(390, 200));
    setMinimumSize(need);
    if (width() < need.width() || height() < need.height()) resize(size().expandedTo(need));
}

QString UpdateProgressWindow::speedText(double bytesPerSecond) {
    if (bytesPerSecond >= 1024) return QString("Скорость %1 Кб/с").arg(std::lround(bytesPerSecond / 1024));
    return QString("Скорость %1 б/с").arg(std::lround(bytesPerSecond));
}

QString UpdateProgressWindow::statusText() const { return message_->text(); }

int UpdateProgressWindow::taskCount() const { return tasks_->topLevelItemCount(); }

void UpdateProgressWindow::addTask(const QString& text) {
    auto* item = new QTreeWidgetItem(tasks_, {QTime::currentTime().toString("HH:mm:ss"), text});
    tasks_->setCurrentItem(item);
    tasks_->scrollToItem(item);
    fitTaskLines();
}

void UpdateProgressWindow::fitTaskLines() {
    // A line longer than the column was cut with "..." ("пауза 10 с..."): the column takes it
    // whole; past the screen's width the list scrolls sideways rather than cut it.
    const int need = static_cast<const QAbstractItemView*>(tasks_)->sizeHintForColumn(1);
    if (need <= tasks_->columnWidth(1)) return;
    tasks_->setColumnWidth(1, need);
    const int missing = tasks_->columnWidth(0) + need - tasks_->viewport()->width();
    if (missing <= 0) return;
    int wanted = width() + missing;
    if (const QScreen* shownOn = screen()) wanted = std::min(wanted, shownOn->availableGeometry().width());
    if (wanted > width()) resize(wanted, height());
}

void UpdateProgressWindow::showProgress(int percent) {
    if (percent < 0) {
        bar_->hide();
        setWindowTitle("Обновление данных");
        return;
    }
    bar_->setRange(0, 100);
    bar_->show();
    bar_->setValue(percent);
    setWindowTitle(isMinimized() ? QString("%1% выполнено").arg(percent) : QString("Обновление данных"));
}

void UpdateProgressWindow::finish() {
    if (placementWrite) savePlacement(*this, placementWrite);
    closable_ = true;
    running_ = false;
    accept();
}

int UpdateProgressWindow::run() {
    // A loop of its own, not exec(): hiding the window with the program would end exec().
    running_ = true;
    if (parentWidget()) parentWidget()->installEventFilter(this);
    setWindowModality(Qt::ApplicationModal);
    if (placementRead) restorePlacement(*this, placementRead);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    if (running_) loop.exec(QEventLoop::DialogExec);
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    return result();
}

void UpdateProgressWindow::showProgressWindow() {
    if (!running_) return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void UpdateProgressWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window shown while the program is in the notification area is hidden at once.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (running_ && parentWidget() && !parentWidget()->isVisible()) hide();
        },
        Qt::QueuedConnection);
}

bool UpdateProgressWindow::eventFilter(QObject* watched, QEvent* event) {
    // The parent hidden into the notification area, or shown from there (not minimised by the system).
    if (running_ && watched == parentWidget() && !event->spontaneous()) {
        if (event->type() == QEvent::Hide && isVisible()) hide();
        // Raised once the parent's own showing (and raising) is done.
        if (event->type() == QEvent::Show && !isVisible())
            QMetaObject::invokeMethod(this, [this] { showProgressWindow(); }, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void UpdateProgressWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !running_) return;
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimized) {
        if (hideProgram) hideProgram();  // the whole program goes, as the main window's minimise does
    } else if (!isMinimized() && wasMinimized) {
        setWindowTitle("Обновление данных");
        if (restoreProgram) restoreProgram();
        raise();
        activateWindow();
    }
}

void UpdateProgressWindow::closeEvent(QCloseEvent* event) {
    if (closable_)
        event->accept();
    else
        event->ignore();
}

void UpdateProgressWindow::reject() {
    // Escape does not close the window: only the end of the run does.
    if (closable_) QDialog::reject();
}

}  // namespace corvane

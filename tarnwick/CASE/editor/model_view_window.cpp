/*
 * Builds the diagram window's widgets and actions and keeps them in step with the editor, which
 * holds the document, its mode and its scale. Actions call into the editor, and its repainted
 * signal runs ShowState, which copies the editor's state back to the tool bar, status label and
 * title. fileName_ changes only after a load or save has succeeded; Save, the title and the
 * closing question go by it. An empty fileName_ means the model has no file yet.
 */
#include "tarnwick/CASE/editor/model_view_window.h"

#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/editor/key_icons.h"
#include "tarnwick/CASE/editor/navigator.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarnwick::model {

namespace {

struct Tool {
    // Passed to the editor's SetMode and compared with its Mode, so the two must use the same
    // numbers.
    int mode;
    const char* text;
};

// The modes a host selects; the editor switches between the others itself.
// The document's table options that show the primary-key and foreign-key icons.
constexpr std::uint32_t kKeyIconOptions = 0x30;

// Link points (13): the selected link shows its points; a click makes one current, Delete deletes it.
constexpr Tool kTools[] = {{0, "Select"}, {2, "Ellipse"}, {3, "Rectangle"},    {4, "Table"},          {5, "Link"},
                           {13, "Link points"}, {14, "Note"}, {15, "View"}, {9, "Zoom in tool"}, {10, "Zoom out tool"}};

}  // namespace

// The order matters: BuildActions connects actions to editor_, and ShowState uses tools_,
// keyIcons_ and status_. The repainted signal is therefore connected only once all of these exist.
ModelViewWindow::ModelViewWindow(QWidget* parent) : QMainWindow(parent) {
    auto* centre = new QWidget(this);
    auto* layout = new QHBoxLayout(centre);
    editor_ = new CaseEditorWidget(centre);
    editor_->SetKeysImgList(KeyIcons());
    // Stretch 1 gives the editor all the extra width; the navigator's column keeps its fixed 200
    // pixels.
    layout->addWidget(editor_, 1);
    auto* side = new QVBoxLayout;
    navigator_ = new CaseNavigator(centre);
    navigator_->setFixedSize(200, 200);
    navigator_->SetCaseEditor(editor_);
    side->addWidget(navigator_);
    side->addStretch(1);
    layout->addLayout(side);
    setCentralWidget(centre);
    status_ = new QLabel(this);
    statusBar()->addWidget(status_);
    BuildActions();
    connect(editor_, &CaseEditorWidget::failed, this, &ModelViewWindow::ShowFailure);
    connect(editor_, &CaseEditorWidget::repainted, this, &ModelViewWindow::ShowState);
    resize(1000, 700);
    // Qt shows the unsaved mark in place of [*], so every title set here must contain it for
    // setWindowModified to work.
    setWindowTitle(tr("model-view[*]"));
    ShowState();
}

void ModelViewWindow::BuildActions() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* save = file->addAction(tr("&Save"), this, &ModelViewWindow::Save);
    save->setShortcut(QKeySequence::Save);
    QAction* saveAs = file->addAction(tr("Save &As..."), this, &ModelViewWindow::SaveAs);
    // Ctrl+Shift+S also where the platform's theme names no Save As key.
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    quit_ = file->addAction(tr("&Quit"), this, &QWidget::close);
    // Ctrl+Q also where the platform's theme names no quit key.
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QToolBar* bar = addToolBar(tr("Tools"));
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    // A QActionGroup is exclusive by default: checking one tool unchecks the previous one.
    tools_ = new QActionGroup(this);
    for (const Tool& t : kTools) {
        QAction* a = tools_->addAction(tr(t.text));
        a->setCheckable(true);
        a->setData(t.mode);
        // Uses triggered, not toggled, so that setChecked in ShowState does not call SetMode back.
        connect(a, &QAction::triggered, this, [this, mode = t.mode] { editor_->SetMode(mode); });
        bar->addAction(a);
        tools->addAction(a);
    }
    bar->addSeparator();
    QMenu* view = menuBar()->addMenu(tr("&View"));
    QAction* zoomIn = view->addAction(tr("Zoom &in"), editor_, &CaseEditorWidget::ZoomIn);
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    QAction* zoomOut = view->addAction(tr("Zoom &out"), editor_, &CaseEditorWidget::ZoomOut);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    shortView_ = view->addAction(tr("&Short view"));
    shortView_->setCheckable(true);
    connect(shortView_, &QAction::toggled, editor_, &CaseEditorWidget::SetShortView);
    keyIcons_ = view->addAction(tr("&Key icons"));
    keyIcons_->setCheckable(true);
    connect(keyIcons_, &QAction::toggled, this, &ModelViewWindow::SetKeyIcons);
    bar->addAction(zoomIn);
    bar->addAction(zoomOut);
    bar->addAction(shortView_);
    bar->addAction(keyIcons_);
}

// Finds the action by the mode stored as its data in BuildActions.
QAction* ModelViewWindow::ToolAction(int mode) const {
    for (QAction* a : tools_->actions())
        if (a->data().toInt() == mode) return a;
    return nullptr;
}

bool ModelViewWindow::Open(const QString& fileName) {
    // On failure the old file name and title stay as they were.
    if (!editor_->LoadModelFile(fileName)) return false;
    fileName_ = fileName;
    // If this changes the check mark, toggled calls SetShortView with the value the editor already
    // has.
    shortView_->setChecked(editor_->ShortView());
    setWindowTitle(tr("%1[*] - model-view").arg(QFileInfo(fileName).fileName()));
    ShowState();
    return true;
}

bool ModelViewWindow::SaveTo(const QString& fileName) {
    if (!editor_->SaveToFile(fileName)) return false;
    // Later calls of Save write to this file, also after a Save As.
    fileName_ = fileName;
    setWindowTitle(tr("%1[*] - model-view").arg(QFileInfo(fileName).fileName()));
    ShowState();
    return true;
}

bool ModelViewWindow::Save() { return fileName_.isEmpty() ? SaveAs() : SaveTo(fileName_); }

bool ModelViewWindow::SaveAs() {
    const QString name = QFileDialog::getSaveFileName(this, tr("Save the model as"), fileName_, tr("Models (*.model);;All files (*)"));
    // An empty name means the dialog was cancelled, which counts as not saved.
    return !name.isEmpty() && SaveTo(name);
}

bool ModelViewWindow::MaybeSave() {
    if (!editor_->Editor().Document().Changed) return true;
    const QString name = fileName_.isEmpty() ? tr("The new model") : tr("The model %1").arg(QFileInfo(fileName_).fileName());
    QMessageBox box(QMessageBox::Warning, tr("model-view"), tr("%1 has unsaved changes.").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setInformativeText(tr("Save them before closing?"));
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
    // A cancelled file dialog or a failed write returns false here, so the window stays open and
    // the changes are kept.
    case QMessageBox::Save: return Save();
    case QMessageBox::Discard: return true;
    // Cancel, and dismissing the box with Escape, keep the window open.
    default: return false;
    }
}

// The Quit action calls close() and so passes through here too.
void ModelViewWindow::closeEvent(QCloseEvent* event) {
    if (MaybeSave()) event->accept();
    else event->ignore();
}

// Changes only the two bits of kKeyIconOptions: 0x41 becomes 0x71 when switched on, and 0x71
// becomes 0x41 when switched off.
void ModelViewWindow::SetKeyIcons(bool on) {
    TDocument& d = editor_->Editor().Document();
    const std::uint32_t options = on ? d.TableOptions | kKeyIconOptions : d.TableOptions & ~kKeyIconOptions;
    // Without a real difference the document must not be marked changed, or closing would ask
    // about saving for nothing.
    if (options == d.TableOptions) return;
    d.TableOptions = options;
    d.SetChanged();
    editor_->RepaintAll();
}

void ModelViewWindow::ShowFailure(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, tr("model-view"), message, QMessageBox::Ok, this);
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ModelViewWindow::ShowState() {
    const TDocument& d = editor_->Editor().Document();
    // A mode without a tool leaves the last tool checked.
    if (QAction* tool = ToolAction(editor_->Editor().Mode)) tool->setChecked(true);
    {
        // Either bit checks the action, but SetKeyIcons sets both. With options 0x10, an unblocked
        // toggled signal would turn them into 0x30 and mark the document changed merely by showing
        // it.
        const QSignalBlocker quiet(keyIcons_);
        keyIcons_->setChecked((d.TableOptions & kKeyIconOptions) != 0);
    }
    status_->setText(tr("Scale %1").arg(editor_->Scale()));
    setWindowModified(d.Changed);
}

}  // namespace tarnwick::model

#include "tarnwick/CASE/editor/model_view_window.h"

#include "tarnwick/CASE/editor/editor_widget.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/editor/navigator.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarnwick::model {

namespace {

struct Tool {
    int mode;
    const char* text;
};

// The modes a host selects; the editor switches between the others itself.
constexpr Tool kTools[] = {{0, "Select"}, {2, "Ellipse"},  {3, "Rectangle"}, {4, "Table"},    {5, "Link"},
                           {14, "Note"},  {15, "View"},    {9, "Zoom in tool"}, {10, "Zoom out tool"}};

}  // namespace

ModelViewWindow::ModelViewWindow(QWidget* parent) : QMainWindow(parent) {
    auto* centre = new QWidget(this);
    auto* layout = new QHBoxLayout(centre);
    editor_ = new CaseEditorWidget(centre);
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
    connect(editor_, &CaseEditorWidget::docStatesChanged, this, [this](TDocument* d) { ShowStates(*d); });
    resize(1000, 700);
    setWindowTitle(tr("model-view"));
    ShowState();
}

void ModelViewWindow::BuildActions() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* save = file->addAction(tr("&Save"), this, &ModelViewWindow::Save);
    save->setShortcut(QKeySequence::Save);
    QAction* saveAs = file->addAction(tr("Save &As..."), this, &ModelViewWindow::SaveAs);
    saveAs->setShortcut(QKeySequence::SaveAs);
    file->addSeparator();
    file->addAction(tr("&Quit"), this, &QWidget::close)->setShortcut(QKeySequence::Quit);

    QToolBar* bar = addToolBar(tr("Tools"));
    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    tools_ = new QActionGroup(this);
    for (const Tool& t : kTools) {
        QAction* a = tools_->addAction(tr(t.text));
        a->setCheckable(true);
        a->setData(t.mode);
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
    bar->addAction(zoomIn);
    bar->addAction(zoomOut);
    bar->addAction(shortView_);
}

QAction* ModelViewWindow::ToolAction(int mode) const {
    for (QAction* a : tools_->actions())
        if (a->data().toInt() == mode) return a;
    return nullptr;
}

bool ModelViewWindow::Open(const QString& fileName) {
    if (!editor_->LoadModelFile(fileName)) return false;
    fileName_ = fileName;
    shortView_->setChecked(editor_->ShortView());
    setWindowTitle(tr("%1 - model-view").arg(QFileInfo(fileName).fileName()));
    ShowState();
    return true;
}

bool ModelViewWindow::SaveTo(const QString& fileName) {
    if (!editor_->SaveToFile(fileName)) return false;
    fileName_ = fileName;
    setWindowTitle(tr("%1 - model-view").arg(QFileInfo(fileName).fileName()));
    return true;
}

void ModelViewWindow::Save() {
    if (fileName_.isEmpty()) SaveAs();
    else SaveTo(fileName_);
}

void ModelViewWindow::SaveAs() {
    const QString name = QFileDialog::getSaveFileName(this, tr("Save the model as"), fileName_, tr("Models (*.model);;All files (*)"));
    if (!name.isEmpty()) SaveTo(name);
}

void ModelViewWindow::ShowFailure(const QString& message) {
    auto* box = new QMessageBox(QMessageBox::Warning, tr("model-view"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void ModelViewWindow::ShowState() {
    if (QAction* tool = ToolAction(editor_->Editor().Mode)) tool->setChecked(true);
    ShowStates(editor_->Editor().Document());
}

void ModelViewWindow::ShowStates(const TDocument& document) {
    status_->setText(tr("Scale %1   Undo states: %2").arg(editor_->Scale()).arg(document.States().size()));
}

}  // namespace tarnwick::model

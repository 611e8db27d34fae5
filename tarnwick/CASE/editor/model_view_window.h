#pragma once
// model-view's main window: a diagram editor with its navigator beside it, a tool bar for the
// object tools, zoom and the short view, and Save / Save As. Failures are shown in a message box
// that does not block the event loop.
#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QLabel;

namespace tarnwick::model {

class CaseEditorWidget;
class CaseNavigator;
class TDocument;

class ModelViewWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ModelViewWindow(QWidget* parent = nullptr);

    CaseEditorWidget& Editor() { return *editor_; }
    CaseNavigator& Navigator() { return *navigator_; }
    QString FileName() const { return fileName_; }
    // The tool bar's action that selects a mode (nullptr for a mode without a tool).
    QAction* ToolAction(int mode) const;

    bool Open(const QString& fileName);
    bool SaveTo(const QString& fileName);

public slots:
    void Save();
    void SaveAs();

private:
    void BuildActions();
    void ShowFailure(const QString& message);
    // The tool bar and status bar from the editor's current mode, scale and undo states.
    void ShowState();
    void ShowStates(const TDocument& document);

    CaseEditorWidget* editor_;
    CaseNavigator* navigator_;
    QActionGroup* tools_ = nullptr;
    QAction* shortView_ = nullptr;
    QLabel* status_ = nullptr;
    QString fileName_;
};

}  // namespace tarnwick::model

#pragma once
// model-view's main window: a diagram editor with its navigator beside it, a tool bar for the
// object tools, zoom, the short view and the key icons, and Save / Save As. Closing the window
// (Quit, Ctrl+Q, the window manager) with unsaved changes asks Save / Discard / Cancel first.
// Failures are shown in a message box that does not block the event loop.
#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class QCloseEvent;
class QLabel;

namespace tarnwick::model {

class CaseEditorWidget;
class CaseNavigator;

class ModelViewWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit ModelViewWindow(QWidget* parent = nullptr);

    CaseEditorWidget& Editor() { return *editor_; }
    CaseNavigator& Navigator() { return *navigator_; }
    QString FileName() const { return fileName_; }
    // The tool bar's action that selects a mode (nullptr for a mode without a tool).
    QAction* ToolAction(int mode) const;
    QAction* KeyIconsAction() const { return keyIcons_; }
    QAction* QuitAction() const { return quit_; }

    bool Open(const QString& fileName);
    bool SaveTo(const QString& fileName);

public slots:
    // False when nothing was written (the file dialog was cancelled or the file failed).
    bool Save();
    bool SaveAs();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void ShowFailure(const QString& message);
    // The tool bar, the key icons, the status bar and the title's unsaved mark from the editor.
    void ShowState();
    void SetKeyIcons(bool on);
    // True when the document may go: it is unchanged, or the user saved it or chose to discard it.
    bool MaybeSave();

    CaseEditorWidget* editor_;
    CaseNavigator* navigator_;
    QActionGroup* tools_ = nullptr;
    QAction* shortView_ = nullptr;
    QAction* keyIcons_ = nullptr;
    QAction* quit_ = nullptr;
    QLabel* status_ = nullptr;
    QString fileName_;
};

}  // namespace tarnwick::model

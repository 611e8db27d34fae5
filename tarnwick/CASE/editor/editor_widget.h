#pragma once
// The diagram editor's window: a scrolling Qt widget around the windowless editor object, which it
// owns. It keeps the scroll bars in step with the editor's scroll numbers, paints the document into
// the shared editor picture and copies the changed rectangle to the screen, hands mouse, wheel and
// key events to the input handling, and turns the editor's events into signals. Every operation a
// host calls runs through one guard: a failure is reported by `failed` and the widget stays usable.
#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/editor/editor_input.h"
#include "tarnwick/CASE/editor/surfaces.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QCursor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>

#include <memory>

namespace tarnwick::model {

class CaseNavigator;
class TDocumentMember;
class TGraphicalObject;

class CaseEditorWidget : public QAbstractScrollArea, public EditorInputHost {
    Q_OBJECT
    Q_PROPERTY(bool AllowRMBSelect READ AllowRMBSelect WRITE SetAllowRMBSelect)
    Q_PROPERTY(int TriangleWidth READ TriangleWidth WRITE SetTriangleWidth)
    Q_PROPERTY(int TriangleHalfHeight READ TriangleHalfHeight WRITE SetTriangleHalfHeight)
    Q_PROPERTY(int DocumentWidth READ DocumentWidth WRITE SetDocumentWidth)
    Q_PROPERTY(int DocumentHeight READ DocumentHeight WRITE SetDocumentHeight)
    Q_PROPERTY(int DefaultDocumentWidth READ DefaultDocumentWidth WRITE SetDefaultDocumentWidth)
    Q_PROPERTY(int DefaultDocumentHeight READ DefaultDocumentHeight WRITE SetDefaultDocumentHeight)
    Q_PROPERTY(bool MaskTables READ MaskTables WRITE SetMaskTables)
    Q_PROPERTY(bool MaskLinks READ MaskLinks WRITE SetMaskLinks)
    Q_PROPERTY(bool MaskNotes READ MaskNotes WRITE SetMaskNotes)
    Q_PROPERTY(bool MaskViews READ MaskViews WRITE SetMaskViews)
    Q_PROPERTY(bool ShortView READ ShortView WRITE SetShortView)
    Q_PROPERTY(bool NoAutoSelect READ NoAutoSelect WRITE SetNoAutoSelect)
    Q_PROPERTY(int MaximalDescriptionLength READ MaximalDescriptionLength WRITE SetMaximalDescriptionLength)
    Q_PROPERTY(int TableDrawMode READ TableDrawMode WRITE SetTableDrawMode)
    Q_PROPERTY(bool TableHeaderGradient READ TableHeaderGradient WRITE SetTableHeaderGradient)
    Q_PROPERTY(QColor TblHeaderStartColor READ TblHeaderStartColor WRITE SetTblHeaderStartColor)
    Q_PROPERTY(QColor TblHeaderStopColor READ TblHeaderStopColor WRITE SetTblHeaderStopColor)
    Q_PROPERTY(QList<QImage> KeysImgList READ KeysImgList WRITE SetKeysImgList)
    Q_PROPERTY(double PPGWidth READ PPGWidth WRITE SetPPGWidth)
    Q_PROPERTY(double PPGHeight READ PPGHeight WRITE SetPPGHeight)
    Q_PROPERTY(quint32 PPGColor READ PPGColor WRITE SetPPGColor)
    Q_PROPERTY(int PPGStyle READ PPGStyle WRITE SetPPGStyle)
    Q_PROPERTY(double Scale READ Scale WRITE SetScale NOTIFY scaleChanged)

public:
    explicit CaseEditorWidget(QWidget* parent = nullptr);
    ~CaseEditorWidget() override;

    // The clipboard format "CF_Case_Editor" as a MIME type (on Windows Qt registers it under that
    // name); the editor itself neither writes nor reads the clipboard.
    static QString ClipboardFormat() { return QStringLiteral("application/x-qt-windows-mime;value=\"CF_Case_Editor\""); }

    TCaseEditor& Editor() override { return *editor_; }
    EditorInput& Input() { return *input_; }

    // Reads a model file into a fresh document; false (and `failed`) when it cannot be read.
    bool LoadModelFile(const QString& fileName);
    bool SaveToFile(const QString& fileName);

    // The navigator refreshed after each paint; the pair detaches itself when either is destroyed.
    CaseNavigator* Navigator() const;
    void SetNavigator(CaseNavigator* navigator);

    // Published settings. `font()` is the font given to every new table, note, view and link.
    bool AllowRMBSelect() const { return editor_->AllowRMBSelect; }
    void SetAllowRMBSelect(bool v) { editor_->AllowRMBSelect = v; }
    int TriangleWidth() const;
    void SetTriangleWidth(int v);
    int TriangleHalfHeight() const;
    void SetTriangleHalfHeight(int v);
    int DocumentWidth() const { return editor_->DocumentWidth(); }
    void SetDocumentWidth(int v);
    int DocumentHeight() const { return editor_->DocumentHeight(); }
    void SetDocumentHeight(int v);
    int DefaultDocumentWidth() const { return editor_->DefaultDocumentWidth; }
    void SetDefaultDocumentWidth(int v) { editor_->DefaultDocumentWidth = v; }
    int DefaultDocumentHeight() const { return editor_->DefaultDocumentHeight; }
    void SetDefaultDocumentHeight(int v) { editor_->DefaultDocumentHeight = v; }
    bool MaskTables() const { return editor_->MaskTables(); }
    void SetMaskTables(bool v);
    bool MaskLinks() const { return editor_->MaskLinks(); }
    void SetMaskLinks(bool v);
    bool MaskNotes() const { return editor_->MaskNotes(); }
    void SetMaskNotes(bool v);
    bool MaskViews() const { return editor_->MaskViews(); }
    void SetMaskViews(bool v);
    bool ShortView() const;
    void SetShortView(bool v);
    bool NoAutoSelect() const { return editor_->NoAutoSelect; }
    void SetNoAutoSelect(bool v) { editor_->NoAutoSelect = v; }
    int MaximalDescriptionLength() const;
    void SetMaximalDescriptionLength(int v);
    int TableDrawMode() const;
    void SetTableDrawMode(int v);
    bool TableHeaderGradient() const { return editor_->TableHeaderGradient; }
    void SetTableHeaderGradient(bool v) { editor_->TableHeaderGradient = v; }
    QColor TblHeaderStartColor() const;
    void SetTblHeaderStartColor(const QColor& c);
    QColor TblHeaderStopColor() const;
    void SetTblHeaderStopColor(const QColor& c);
    // Key icons of table fields (0 to 7 by position in the primary key, 9 for a foreign key field).
    QList<QImage> KeysImgList() const { return keysImgList_; }
    void SetKeysImgList(const QList<QImage>& images);
    double PPGWidth() const { return editor_->PPGWidth; }
    void SetPPGWidth(double v);
    double PPGHeight() const { return editor_->PPGHeight; }
    void SetPPGHeight(double v);
    quint32 PPGColor() const { return editor_->PPGColor; }
    void SetPPGColor(quint32 v);
    int PPGStyle() const { return editor_->PPGStyle; }
    void SetPPGStyle(int v);
    double Scale() const { return editor_->Scale; }

    // The cursor of a mode (zoom in 9, zoom out 10, pan 11 and 12, link points 13); Qt's standard
    // ones until the host sets its own.
    QCursor ModeCursor(int mode) const override;
    void SetModeCursor(int mode, const QCursor& cursor) { modeCursors_[mode] = cursor; }

    // EditorInputHost.
    QSize ClientSize() const override;
    void RepaintAll() override;
    void UpdateOverlay() override;
    void ShowCursor(const QCursor& cursor) override;
    void ScrollTo(int horizontal, int vertical) override;
    LogFont NewObjectFont() const override;
    void AfterAddObject(TGraphicalObject& object) override;

public slots:
    void ZoomIn();
    void ZoomOut();
    void SetScale(double value);
    void CenterOnPoint(QPointF documentPoint);
    void ScrollToDocPoint(QPointF documentPoint);
    void SetMode(int mode);
    void RecreateDocument();
    void DeleteSelection();
    void ClearSelection();

signals:
    void afterAddObject(tarnwick::model::TGraphicalObject* object);
    void beforeDeleteObject(tarnwick::model::TDocumentMember* object);
    void selectionChanged();
    void scaleChanged(double scale);
    void beginTrace();
    void endTrace();
    // The undo states were reset or one was closed. A new document fires it while it is being made,
    // before Editor().Document() names it: read the states from `document`.
    void docStatesChanged(tarnwick::model::TDocument* document);
    void afterRecreateDocument();
    void beforeDeleteLayer(tarnwick::model::TLayer* layer);
    // The layer or area is gone: the pointer only identifies it.
    void afterDeleteLayer(const tarnwick::model::TLayer* layer);
    void beforeDeleteArea(tarnwick::model::TArea* area);
    void afterDeleteArea(const tarnwick::model::TArea* area);
    void repainted();
    // An operation failed; the widget is still usable.
    void failed(const QString& message);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Runs `work`; a failure is reported by `failed` and false returned.
    template <class Work>
    bool Guard(Work&& work) noexcept;
    // The editor's events as signals.
    void ConnectEditor();
    // Scroll bars from the editor's numbers (ranges, steps, positions), then the clamped positions back.
    void SyncScrollBars();
    // A setting changed that the picture shows.
    void Changed();

    EditorSurfaceLease surface_;
    std::unique_ptr<TCaseEditor> editor_;
    std::unique_ptr<EditorInput> input_;
    QPointer<CaseNavigator> navigator_;
    QList<QImage> keysImgList_;
    QMap<int, QCursor> modeCursors_;
    bool syncing_ = false;
};

}  // namespace tarnwick::model

/*
 * Links the editor object to Qt in both directions. Operations such as loading, zooming and key or
 * mouse input go through Guard into the editor or the input object; what changes there comes back
 * through the handlers set in ConnectEditor, as signals or as a call of RepaintAll. Scroll
 * positions live twice, in the editor and in Qt's bars: SyncScrollBars pushes the editor's numbers
 * out, scrollContentsBy brings the user's scrolling back, and syncing_ keeps one from triggering
 * the other. Drawing happens in paintEvent alone; the other methods just queue it. After a new
 * size or scale the order is editor value, UpdateScrollRanges, RepaintAll.
 */
#include "tarnwick/CASE/editor/editor_widget.h"

#include "tarnwick/CASE/editor/content_fit.h"

#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/navigator.h"
#include "tarnwick/CASE/link.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tarnwick::model {

namespace {

// Red goes into the lowest byte, green into the next, blue into the third, and alpha is dropped:
// red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023.
std::uint32_t ToModelColor(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

bool IsArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

// Windows' default character set: the face decides.
constexpr int kDefaultCharset = 1;

}  // namespace

// The exception ends here, so none reaches Qt's event loop or a host. The signal is emitted inside
// a noexcept function: a slot connected directly to `failed` must not throw, or the program
// terminates.
template <class Work>
bool CaseEditorWidget::Guard(Work&& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        emit failed(QString::fromUtf8(e.what()));
    } catch (...) {
        emit failed(tr("Unknown failure"));
    }
    return false;
}

// input_ takes this widget as its host while the widget is still being built, and editor_ is
// declared before it, so the editor exists by then.
CaseEditorWidget::CaseEditorWidget(QWidget* parent)
    : QAbstractScrollArea(parent), editor_(std::make_unique<TCaseEditor>()),
      input_(std::make_unique<EditorInput>(static_cast<EditorInputHost&>(*this))) {
    // The arrow keys move the selection, also inside a dialog; the widget is a tab stop.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held.
    viewport()->setMouseTracking(true);
    // Qt then skips erasing the background, which obliges paintEvent to cover the whole update
    // rectangle.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    ConnectEditor();
    resize(100, 100);
    // A hidden widget gets its resize event only when it is shown, so the client size is handed
    // over here by hand. The ranges are computed from it, and only then can the bars take them
    // over.
    editor_->ClientWidth = viewport()->width();
    editor_->ClientHeight = viewport()->height();
    editor_->UpdateScrollRanges();
    SyncScrollBars();
}

// Each handler ConnectEditor assigns is cleared here; one added there needs its line here too.
CaseEditorWidget::~CaseEditorWidget() {
    // The document's teardown must not call back into a half-destroyed widget.
    TCaseEditor& e = *editor_;
    e.OnBeforeDeleteObject = nullptr;
    e.OnSelectionChanged = e.OnScaleChanged = e.OnBeginTrace = e.OnEndTrace = e.AfterRecreateDocument = e.OnRepaint = nullptr;
    e.OnDocStatesChanged = nullptr;
    e.OnBeforeDeleteLayer = nullptr;
    e.OnAfterDeleteLayer = nullptr;
    e.OnBeforeDeleteArea = nullptr;
    e.OnAfterDeleteArea = nullptr;
    // Input handling refers to this widget as its host, so it goes while the widget and the editor
    // both still exist.
    input_.reset();
}

// The handlers capture `this` and live inside the editor, so they must not outlast the widget.
// OnRepaint is the one that acts on the widget itself; the others only emit a signal.
void CaseEditorWidget::ConnectEditor() {
    TCaseEditor& e = *editor_;
    e.OnBeforeDeleteObject = [this](TDocumentMember& m) { emit beforeDeleteObject(&m); };
    e.OnSelectionChanged = [this](TCaseEditor&) { emit selectionChanged(); };
    e.OnScaleChanged = [this](TCaseEditor& ed) { emit scaleChanged(ed.Scale); };
    e.OnBeginTrace = [this](TCaseEditor&) { emit beginTrace(); };
    e.OnEndTrace = [this](TCaseEditor&) { emit endTrace(); };
    e.AfterRecreateDocument = [this](TCaseEditor&) { emit afterRecreateDocument(); };
    e.OnDocStatesChanged = [this](TDocument& d) { emit docStatesChanged(&d); };
    e.OnRepaint = [this](TCaseEditor&) { RepaintAll(); };
    e.OnBeforeDeleteLayer = [this](TLayer& l) { emit beforeDeleteLayer(&l); };
    e.OnAfterDeleteLayer = [this](const TLayer* l) { emit afterDeleteLayer(l); };
    e.OnBeforeDeleteArea = [this](TArea& a) { emit beforeDeleteArea(&a); };
    e.OnAfterDeleteArea = [this](const TArea* a) { emit afterDeleteArea(a); };
    // ShortView refits tables and views with the fonts' measures.
    InstallContentFitter(e, !keysImgList_.isEmpty());
}

bool CaseEditorWidget::LoadModelFile(const QString& fileName) {
    const bool ok = Guard([&] { editor_->LoadModelFile(QFile::encodeName(fileName).toStdString()); });
    // Runs after a failed load as well, so that bars and picture match whatever document the
    // editor holds then.
    RepaintAll();
    return ok;
}

bool CaseEditorWidget::SaveToFile(const QString& fileName) {
    return Guard([&] { editor_->SaveToFile(QFile::encodeName(fileName).toStdString()); });
}

CaseNavigator* CaseEditorWidget::Navigator() const { return navigator_; }
void CaseEditorWidget::SetNavigator(CaseNavigator* navigator) { navigator_ = navigator; }

int CaseEditorWidget::TriangleWidth() const { return LinkTriangle::Width; }
// The width is a static value of the class, not of one editor, so setting it here changes it for
// other editors in the process too. The half height below works the same way.
void CaseEditorWidget::SetTriangleWidth(int v) {
    TCaseEditor::SetTriangleWidth(v);
    Changed();
}
int CaseEditorWidget::TriangleHalfHeight() const { return LinkTriangle::HalfHeight; }
void CaseEditorWidget::SetTriangleHalfHeight(int v) {
    TCaseEditor::SetTriangleHalfHeight(v);
    Changed();
}

void CaseEditorWidget::SetDocumentWidth(int v) {
    Guard([&] { editor_->SetDocumentWidth(v); });
}
void CaseEditorWidget::SetDocumentHeight(int v) {
    Guard([&] { editor_->SetDocumentHeight(v); });
}
void CaseEditorWidget::SetMaskTables(bool v) {
    Guard([&] { editor_->SetMaskTables(v); });
}
void CaseEditorWidget::SetMaskLinks(bool v) {
    Guard([&] { editor_->SetMaskLinks(v); });
}
void CaseEditorWidget::SetMaskNotes(bool v) {
    Guard([&] { editor_->SetMaskNotes(v); });
}
void CaseEditorWidget::SetMaskViews(bool v) {
    Guard([&] { editor_->SetMaskViews(v); });
}
bool CaseEditorWidget::ShortView() const { return editor_->Document().ShortView; }
void CaseEditorWidget::SetShortView(bool v) {
    Guard([&] { editor_->SetShortView(v); });
}
int CaseEditorWidget::MaximalDescriptionLength() const { return editor_->Document().MaximalDescriptionLength; }
void CaseEditorWidget::SetMaximalDescriptionLength(int v) {
    Guard([&] { editor_->SetMaximalDescriptionLength(v); });
}
int CaseEditorWidget::TableDrawMode() const { return editor_->Document().TableDrawMode; }
void CaseEditorWidget::SetTableDrawMode(int v) {
    Guard([&] { editor_->SetTableDrawMode(v); });
}
QColor CaseEditorWidget::TblHeaderStartColor() const { return ModelColor(editor_->TblHeaderStartColor); }
void CaseEditorWidget::SetTblHeaderStartColor(const QColor& c) { editor_->TblHeaderStartColor = ToModelColor(c); }
QColor CaseEditorWidget::TblHeaderStopColor() const { return ModelColor(editor_->TblHeaderStopColor); }
void CaseEditorWidget::SetTblHeaderStopColor(const QColor& c) { editor_->TblHeaderStopColor = ToModelColor(c); }

// The list is stored before the fitter is installed because the fitter's flag is read from it.
// paintEvent hands the same list to the painter.
void CaseEditorWidget::SetKeysImgList(const QList<QImage>& images) {
    keysImgList_ = images;
    // Fitted tables leave room for the icons only when there are icons.
    InstallContentFitter(*editor_, !keysImgList_.isEmpty());
    Changed();
}

void CaseEditorWidget::SetPPGWidth(double v) {
    // An equal value returns early and queues no paint; the other PPG setters do the same.
    if (v == editor_->PPGWidth) return;
    editor_->PPGWidth = v;
    Changed();
}
void CaseEditorWidget::SetPPGHeight(double v) {
    if (v == editor_->PPGHeight) return;
    editor_->PPGHeight = v;
    Changed();
}
void CaseEditorWidget::SetPPGColor(quint32 v) {
    if (v == editor_->PPGColor) return;
    editor_->PPGColor = v;
    Changed();
}
void CaseEditorWidget::SetPPGStyle(int v) {
    if (v == editor_->PPGStyle) return;
    editor_->PPGStyle = v;
    Changed();
}

// update() only queues a paint, and Qt merges several requests into one, so a run of setters costs
// a single redraw.
void CaseEditorWidget::Changed() { viewport()->update(); }

QCursor CaseEditorWidget::ModeCursor(int mode) const {
    if (const auto it = modeCursors_.find(mode); it != modeCursors_.end()) return *it;
    return DefaultModeCursor(mode);
}

QSize CaseEditorWidget::ClientSize() const { return viewport()->size(); }

// The bars come first: syncing may clamp the editor's scroll positions, and the paint must use the
// clamped ones.
void CaseEditorWidget::RepaintAll() {
    SyncScrollBars();
    viewport()->update();
}

void CaseEditorWidget::UpdateOverlay() { viewport()->update(); }

void CaseEditorWidget::ShowCursor(const QCursor& cursor) { viewport()->setCursor(cursor); }

// The positions may lie outside the document; RepaintAll brings them back into range through the
// bars.
void CaseEditorWidget::ScrollTo(int horizontal, int vertical) {
    editor_->Horizontal.position = horizontal;
    editor_->Vertical.position = vertical;
    RepaintAll();
}

LogFont CaseEditorWidget::NewObjectFont() const {
    const QFont f = font();
    // pointSizeF() is not positive for a font set in pixels, so the size is converted at 96 pixels
    // to the inch: 16 pixels give 16 * 72 / 96 = 12 points.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    // One bit for each style, so bold and underlined together give 1 + 4 = 5.
    const int style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
    return LogFont::Make(f.family().toStdString(), kDefaultCharset, static_cast<int>(std::lround(points)), style);
}

void CaseEditorWidget::AfterAddObject(TGraphicalObject& object) { emit afterAddObject(&object); }

void CaseEditorWidget::ZoomIn() {
    Guard([&] { editor_->ZoomIn(); });
}
void CaseEditorWidget::ZoomOut() {
    Guard([&] { editor_->ZoomOut(); });
}
void CaseEditorWidget::SetScale(double value) {
    Guard([&] {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too. The throw stays inside Guard and becomes a `failed` signal, with the old
        // scale kept.
        if (!(value >= 0.1 && value <= 16)) throw ModelError("The scale must lie between 0.1 and 16");
        editor_->SetScale(value);
        // The ranges depend on the scale and must be new before RepaintAll copies them to the
        // bars.
        editor_->UpdateScrollRanges();
        RepaintAll();
    });
}
void CaseEditorWidget::CenterOnPoint(QPointF p) {
    Guard([&] {
        editor_->CenterOnPoint({p.x(), p.y()});
        RepaintAll();
    });
}
void CaseEditorWidget::ScrollToDocPoint(QPointF p) {
    Guard([&] {
        editor_->ScrollToDocPoint({p.x(), p.y()});
        RepaintAll();
    });
}
void CaseEditorWidget::SetMode(int mode) {
    Guard([&] { input_->SetMode(mode); });
}
void CaseEditorWidget::RecreateDocument() {
    Guard([&] { editor_->RecreateDocument(); });
}
void CaseEditorWidget::DeleteSelection() {
    Guard([&] { editor_->DeleteSelection(); });
}
void CaseEditorWidget::ClearSelection() {
    Guard([&] {
        editor_->ClearSelection();
        RepaintAll();
    });
}

void CaseEditorWidget::SyncScrollBars() {
    // Setting a bar makes Qt call scrollContentsBy, which reads both bars. Without the flag,
    // moving the horizontal bar would overwrite the editor's vertical position with the old bar
    // value before that bar had been synced.
    if (syncing_) return;
    syncing_ = true;
    // A position stops where the document's far edge meets the window's.
    const auto sync = [](QScrollBar& bar, ScrollBar& numbers, int client) {
        // With range 999 and a client width of 300 the last position is 999 + 1 - 300 = 700. A
        // document smaller than the window gives 0, so the bar cannot move. The sum is done in
        // long long because range + 1 could overflow an int.
        bar.setRange(0, static_cast<int>(std::max<long long>(0, static_cast<long long>(numbers.range) + 1 - client)));
        bar.setSingleStep(numbers.increment);
        bar.setPageStep(std::max(1, client));
        bar.setValue(numbers.position);
        // setValue clamps to the range, so a position of 850 in that example comes back as 700.
        numbers.position = bar.value();
    };
    sync(*horizontalScrollBar(), editor_->Horizontal, viewport()->width());
    sync(*verticalScrollBar(), editor_->Vertical, viewport()->height());
    syncing_ = false;
}

bool CaseEditorWidget::event(QEvent* event) {
    // Qt offers a key as ShortcutOverride first; accepting that makes it arrive as a KeyPress
    // instead of firing a shortcut. The first pass only accepts, so the arrow acts once.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsArrow(key->key())) {
            // Neither a shortcut nor the dialog's focus moves take the arrows from the editor.
            if (event->type() == QEvent::KeyPress) keyPressEvent(key);
            // Accepted even if the input handling had no use for the key, so it doesn't travel on
            // to the parent.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CaseEditorWidget::paintEvent(QPaintEvent* event) {
    Guard([&] {
        const QRect update = event->rect() & viewport()->rect();
        QImage& picture = surface_.Picture(viewport()->size());
        {
            // This block ends the painter on the picture before the picture is copied to the
            // window.
            QPainter p(&picture);
            DiagramPainter painter(*editor_);
            painter.KeyImages = keysImgList_;
            painter.Paint(p, update);
            // The overlay goes on top of the document and is clipped to the rectangle that is
            // copied below.
            p.setClipRect(update);
            input_->PaintOverlay(p);
        }
        QPainter window(viewport());
        window.drawImage(update.topLeft(), picture, update);
    });
    // Sent after a failed paint too, since Guard has already swallowed the exception.
    emit repainted();
    if (navigator_) navigator_->Refresh();
}

void CaseEditorWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The client size must be in the editor before the ranges are computed, and the ranges before
    // RepaintAll passes them to the bars.
    editor_->ClientWidth = viewport()->width();
    editor_->ClientHeight = viewport()->height();
    Guard([&] { editor_->UpdateScrollRanges(); });
    RepaintAll();
}

// The deltas are ignored: the bars' absolute values are read, which Qt already keeps in range.
void CaseEditorWidget::scrollContentsBy(int, int) {
    if (syncing_) return;
    editor_->Horizontal.position = horizontalScrollBar()->value();
    editor_->Vertical.position = verticalScrollBar()->value();
    viewport()->update();
}

void CaseEditorWidget::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    Guard([&] { input_->MousePress(*event); });
}
void CaseEditorWidget::mouseMoveEvent(QMouseEvent* event) {
    Guard([&] { input_->MouseMove(*event); });
}
void CaseEditorWidget::mouseReleaseEvent(QMouseEvent* event) {
    Guard([&] { input_->MouseRelease(*event); });
}
void CaseEditorWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second press in quick succession is a press like any other.
    Guard([&] { input_->MousePress(*event); });
}
void CaseEditorWidget::wheelEvent(QWheelEvent* event) {
    // Stays false if the handler throws, so the base class then gets the event as if it were
    // unused. The key handlers below follow the same pattern.
    bool used = false;
    Guard([&] { used = input_->Wheel(*event); });
    if (!used) QAbstractScrollArea::wheelEvent(event);
}
void CaseEditorWidget::keyPressEvent(QKeyEvent* event) {
    bool used = false;
    Guard([&] { used = input_->KeyPress(*event); });
    // Unused arrows stop here because the base class would scroll the view with them.
    if (!used && !IsArrow(event->key())) QAbstractScrollArea::keyPressEvent(event);
}
void CaseEditorWidget::keyReleaseEvent(QKeyEvent* event) {
    bool used = false;
    Guard([&] { used = input_->KeyRelease(*event); });
    if (!used) QAbstractScrollArea::keyReleaseEvent(event);
}

}  // namespace tarnwick::model

#pragma once
// The diagram editor without its window: it owns one document and the selection, converts between
// window pixels and document units at a zoom scale, keeps the scroll numbers in step with the
// document's size, holds the display settings and loads model files. The Qt editor builds its
// window on top of this object; painting and input are not here.
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/resizers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::model {

struct ScrollBar {
    int position = 0, range = 0, increment = 1;
    bool visible = false;
};

class TCaseEditor {
public:
    TCaseEditor();
    ~TCaseEditor();
    TCaseEditor(const TCaseEditor&) = delete;
    TCaseEditor& operator=(const TCaseEditor&) = delete;

    TDocument& Document() { return *document_; }
    std::vector<std::unique_ptr<TResizer>> Selection;  // most recently added first
    double Scale = 1.0;
    std::uint8_t Mode = 0;
    // The link point being edited in link-point editing (mode 13), -1 for none: input sets it,
    // the selection handles frame it.
    int EditedLinkPoint = -1;
    // Sizes a table or view to its content (the fit needs font measures, which the windowless
    // editor lacks: the editor library installs it). Empty: ShortView refits nothing.
    std::function<TDocRect(TGraphicalObject&)> ContentFitter;
    ScrollBar Horizontal, Vertical;
    int ClientWidth = 100, ClientHeight = 100;

    bool AllowRMBSelect = false, NoAutoSelect = false, TableHeaderGradient = false;
    int DefaultDocumentWidth = 0, DefaultDocumentHeight = 0;
    std::uint32_t TblHeaderStartColor = 0x00C0C0C0, TblHeaderStopColor = 0x00FFFFFF;
    double PPGWidth = 0, PPGHeight = 0;
    std::uint32_t PPGColor = 0;
    int PPGStyle = 0;

    std::function<void(TDocumentMember&)> OnBeforeDeleteObject;
    // Around the removal of a layer or subject area; the after-event's member is only to compare
    // with (the list's caller may free it at once).
    std::function<void(TLayer&)> OnBeforeDeleteLayer;
    std::function<void(const TLayer*)> OnAfterDeleteLayer;
    std::function<void(TArea&)> OnBeforeDeleteArea;
    std::function<void(const TArea*)> OnAfterDeleteArea;
    std::function<void(TCaseEditor&)> OnSelectionChanged, OnScaleChanged, OnBeginTrace, OnEndTrace,
        AfterRecreateDocument, OnRepaint;
    std::function<void(TDocument&)> OnDocStatesChanged;
    // Reader warnings (dropped links, skipped areas).
    std::function<void(const std::string&)> OnWarning;

    // Document and file.
    void RecreateDocument();
    // As designed: never raises; false when the file could not be loaded (the document then holds
    // what was read, or the previous one when the file was no model file).
    bool LoadFromFile(const std::string& fileName) noexcept;
    // Raises ModelError for a missing file, a first record other than 10 or a damaged record.
    void LoadModelFile(const std::string& fileName);
    void LoadFromBytes(std::string_view bytes);
    void SaveToFile(const std::string& fileName);
    int DocumentWidth() const { return document_->Width; }
    int DocumentHeight() const { return document_->Height; }
    void SetDocumentWidth(int v);
    void SetDocumentHeight(int v);

    // Zoom and coordinates.
    bool CanZoomIn() const { return Scale < 16; }
    bool CanZoomOut() const { return Scale > 0.1; }
    void ZoomIn();
    void ZoomOut();
    void SetScale(double value);
    TDocPoint ClientToDoc(int x, int y) const;
    std::pair<int, int> DocToClient(const TDocPoint& p) const;
    void UpdateScrollRanges();
    void CenterOnPoint(const TDocPoint& p);
    void ScrollToDocPoint(const TDocPoint& p);

    // Selection.
    void SelectObject(TGraphicalObject& object);
    void ClearSelection();
    void DeselectObject(TGraphicalObject& object);
    void DeselectInvisible();
    // Deletes the selected objects with the links that end at them; the foreign keys of other
    // tables that reference a deleted table go too, so a produced script names no missing table.
    void DeleteSelection();
    bool SelectionHasLocked() const;
    TDocRect GetSelectionBounds();
    void UpdateResizersOf(const TGraphicalObject& object);

    // Trace bracket around link routing.
    bool BeginTrace();
    void EndTrace();
    bool Tracing() const { return tracing_; }

    // Display settings.
    bool MaskTables() const { return maskTables_; }
    bool MaskLinks() const { return maskLinks_; }
    bool MaskNotes() const { return maskNotes_; }
    bool MaskViews() const { return maskViews_; }
    void SetMaskTables(bool v);
    void SetMaskLinks(bool v);
    void SetMaskNotes(bool v);
    void SetMaskViews(bool v);
    void SetShortView(bool v);
    void SetMaximalDescriptionLength(int v);
    void SetTableDrawMode(int v);
    static void SetTriangleWidth(int v);
    static void SetTriangleHalfHeight(int v);

    void FireBeforeDeleteObject(TDocumentMember& m) {
        if (OnBeforeDeleteObject) OnBeforeDeleteObject(m);
    }
    void FireDocStatesChanged(TDocument& d) {
        if (OnDocStatesChanged) OnDocStatesChanged(d);
    }

private:
    void Repaint() {
        if (OnRepaint) OnRepaint(*this);
    }
    void SelectionChanged() {
        if (OnSelectionChanged) OnSelectionChanged(*this);
    }
    // Removes the resizers the predicate names; true when one went.
    template <class Pred>
    bool DropResizers(Pred pred);
    void SetScrollPosition(ScrollBar& bar, int position);
    // Removes, recorded as a change of their table, the foreign keys that reference a deleted table.
    void DropForeignKeysTo(const std::vector<TGraphicalObject*>& deleted);

    std::unique_ptr<TDocument> document_;
    bool tracing_ = false;
    bool maskTables_ = false, maskLinks_ = false, maskNotes_ = false, maskViews_ = false;
};

}  // namespace tarnwick::model

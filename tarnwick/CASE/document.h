#pragma once
// One database design: the drawable objects, layers and subject areas, the database objects that
// belong to no table, the script texts, the editor's display settings and the undo ring. The root
// record of a model file (tag 10).
#include "tarnwick/CASE/db_objects.h"
#include "tarnwick/CASE/layers.h"
#include "tarnwick/CASE/members.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::model {

class TCaseEditor;
class TCaseTable;
class TCaseView;
class TLink;
class TLinkableObject;

// A name with its object, as the document's query lists hold them.
template <class T>
struct NamedEntry {
    std::string name;
    T* object;
};

class TDocument : public TOwnedObject {
public:
    explicit TDocument(TCaseEditor* editor = nullptr);
    ~TDocument() override;

    TCaseEditor* Editor;
    std::int32_t Width = 7200, Height = 7200;
    std::unique_ptr<TBackdropCollection> Objects;
    std::unique_ptr<TLayersCollection> Layers;
    std::unique_ptr<TAreasCollection> Areas;
    TArea* MainArea = nullptr;
    double Value16 = 20.0;
    bool ShortView = false;
    std::int32_t TableDrawMode = 0;
    std::int32_t MaximalDescriptionLength = 50;
    bool AutoRouteLinks = false;
    std::uint32_t CaptionOptions = 1;  // bit 0 names, bit 1 descriptions
    std::int32_t Value26[2] = {10, 10};
    std::uint32_t TableOptions = 5;    // bits 0 to 6
    bool ShowOverflowMarks = true;
    bool ShowLinkNames = false;
    std::int32_t CharSet = 0;
    std::uint8_t Value34 = 0;
    std::int32_t Value14 = 0;
    std::string ScriptHeader, ScriptFooter, HookBlock, AutoIncrementBlock, CustomColors;
    TCDomains Domains;
    TCExceptions Exceptions;
    TCGenerators Generators;
    TCProcedures Procedures;
    bool RenumberHandles = false;

    // The two counters that number new objects and members (the design keeps them per process;
    // every document starts them afresh, so here each document has its own pair).
    std::int32_t ObjectNumberCounter = 1;
    std::int32_t HandleCounter = 101;

    // The seam to the link router (see link.h), set to RouteLink; empty: links stay as they are.
    std::function<std::vector<TDocPoint>(TLink& link, TArea* area, double margin)> Router;

    // Warnings of the reader (a dropped link, a skipped area); the editor hands them on.
    std::function<void(const std::string&)> OnWarning;

    std::string GetTypeName() const override { return "TDocument"; }
    void SaveToStream(RecordWriter& w) const override;
    void Save(RecordWriter& w);  // as SaveToStream, with the undo ring dropped and Changed cleared
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    // The XML form of the layout: the root element "document" around size, lists and handle.
    std::string ExportXML(int options) const;

    void SetSize(std::int32_t width, std::int32_t height);
    void SetShortView(bool v);
    void SetTableDrawMode(std::int32_t v);
    void SetMaximalDescriptionLength(std::int32_t v);
    TDocPoint UsedExtent(bool excludeLinks, TDocPoint& origin) const;
    void UpdateResizersOf(const class TGraphicalObject& object);

    const std::vector<NamedEntry<TCaseTable>>& GetTableList();
    const std::vector<NamedEntry<TCaseView>>& GetViewList();
    const std::vector<NamedEntry<TCTrigger>>& GetTriggerList();

    std::int32_t NextNameNumber() { return ObjectNumberCounter++; }
    std::int32_t NextHandle() { return HandleCounter++; }
    void Warn(const std::string& text) const {
        if (OnWarning) OnWarning(text);
    }

    // The undo ring.
    static constexpr int kRingSize = 10;
    void ClearStates();
    void ResetStates();
    bool BeginState(TStateStream*& stream);
    void EndState();
    TStateStream* CurrentState() const;
    bool StatesDisabled() const { return statesDisabled_; }
    // The states held, oldest first (for tests and a later replay).
    std::vector<const TStateStream*> States() const;

private:
    void CreateDefaultLayer();
    void CreateMainArea();
    void OpenNewState();
    void FireStatesChanged();

    std::vector<std::unique_ptr<TStateStream>> states_;
    int writeIndex_ = 0, oldestIndex_ = 0, openIndex_ = -1;
    bool statesDisabled_ = true;
    bool savedChanged_ = false, savedShowLinkNames_ = false;
    std::vector<NamedEntry<TCaseTable>> tableList_;
    std::vector<NamedEntry<TCaseView>> viewList_;
    std::vector<NamedEntry<TCTrigger>> triggerList_;
};

}  // namespace tarnwick::model

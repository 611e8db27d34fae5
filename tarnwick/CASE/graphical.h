#pragma once
// Everything drawn on a diagram: a member on layers and in subject areas with one rectangle per
// area (TGraphicalObject); with border, font and z-order (TTunableObject); with the links that
// start and end at it (TLinkableObject); and the two plain shapes, ellipse and rectangle.
#include "tarnwick/CASE/layers.h"
#include "tarnwick/CASE/members.h"

#include <functional>
#include <vector>

namespace tarnwick::model {

class TLink;

class TGraphicalObject : public TDocumentMember {
public:
    TGraphicalObject(TOwnedObject* owner, TDocument* document, const TDocRect& rect);

    std::vector<TLayer*> Layers;
    std::vector<TArea*> Areas;
    std::vector<TDocRect> Rects;
    bool Locked = false;

    virtual TDocRect GetRect();
    virtual void SetRect(const TDocRect& r);
    virtual void SetLeft(double x);
    virtual void SetTop(double y);
    virtual bool IsVisible();
    virtual void MoveBy(double dx, double dy);
    virtual bool ContainsPoint(const TDocPoint& p);
    virtual void AddToArea(TArea* area);
    virtual void RemoveFromArea(TArea* area);
    // A selection handle stands for an object and never updates the selection itself.
    virtual bool IsResizer() const { return false; }

    TLayer* GetLayer(int position) const;
    void AddLayer(TLayer* layer);
    bool IsOnLayer(const TLayer* layer) const;
    bool IsInArea(const TArea* area) const;
    int AreaIndex(const TArea* area) const;
    int CurrentAreaIndex();
    TDocRect GetRectInArea(const TArea* area) const;
    TDocRect GetRectAt(int position) const;
    TDocRect GetFirstRect() const { return GetRectAt(0); }
    void SetRectAt(int position, const TDocRect& r);
    bool IsLocked() const { return Locked; }

protected:
    // Reading the geometry records every graphical class shares. Area handles that name no area
    // are skipped together with their rectangle, so areas and rectangles stay paired.
    struct GeometryReader {
        std::vector<bool> kept;  // per area handle record: the area exists
        bool legacyRect = false;
        TDocRect legacy;
    };
    void BeginGeometry(GeometryReader& g);
    void ReadAreaHandle(GeometryReader& g, std::int32_t handle);
    void ReadRects(GeometryReader& g, RecordReader& r, const Record& rec);
    void ReadLegacyRect(GeometryReader& g, RecordReader& r, const Record& rec);
    void ReadLayerHandle(std::int32_t handle);
    void ReadLayerNumber(std::int32_t number);
    void ReadAreaNumber(GeometryReader& g, std::int32_t number);
    void EndGeometry(GeometryReader& g);
    void WriteAreas(RecordWriter& w, std::uint16_t areaTag, std::uint16_t rectsTag) const;
    void WriteLayers(RecordWriter& w, std::uint16_t layerTag) const;
    // The XML geometry: exists_on_areas and exists_on_layers; nested one level deeper when asked.
    void ExportGeometryXML(std::string& out, int level, int options, bool nested) const;
    void LoadGeometryXML(const pugi::xml_node& node, const std::string& context);
    void PutOnDefaultLayer();
};

class TTunableObject : public TGraphicalObject {
public:
    TTunableObject(TOwnedObject* owner, TDocument* document, const TDocRect& rect)
        : TGraphicalObject(owner, document, rect) {}
    std::int32_t BorderWidth = 1;
    std::uint32_t BorderColor = 0;
    LogFont Font;
    std::uint32_t FontColor = 0;
    std::int32_t ZOrder = 0;
    void SetFont(const LogFont& font) {
        Font = font;
        SetChanged();
    }
    // The position in the owner list, stored into ZOrder when written (-1 without owner).
    std::int32_t CurrentZOrder() const;
};

class TLinkableObject : public TTunableObject {
public:
    TLinkableObject(TOwnedObject* owner, TDocument* document, const TDocRect& rect);
    bool Shadow = false;
    std::vector<TLink*> OutLinks, InLinks;
    std::function<void(TLink&)> OnOutLinkMoved, OnInLinkMoved;
    bool LinksFollow = true;
    std::int32_t Number = 0;

    void SetRect(const TDocRect& r) override;
    void SetLeft(double x) override;
    void SetTop(double y) override;
    void MoveBy(double dx, double dy) override;
    void AddToArea(TArea* area) override;
    void RemoveFromArea(TArea* area) override;

    void AttachOutLink(TLink* link);
    void AttachInLink(TLink* link);
    void DetachOutLink(TLink* link);
    void DetachInLink(TLink* link);
    bool CrossesVertical(const TArea* area, double x, double y1, double y2, double margin) const;
    bool CrossesHorizontal(const TArea* area, double y, double x1, double x2, double margin) const;

protected:
    // The head of every box's XML element: handle, border, background, font, font colour, shadow.
    void ExportBoxXMLHead(std::string& out, int level, int options, std::uint32_t bkColor) const;
    void LoadBoxXMLHead(const pugi::xml_node& node, const std::string& context, std::uint32_t& bkColor);

private:
    void MoveSelfLinks(double dx, double dy);
};

// The ellipse (record 100) and the rectangle (record 150, tags +50).
class TShape : public TTunableObject {
public:
    TShape(TOwnedObject* owner, TDocument* document, std::uint16_t recordTag, const TDocRect& rect = {});
    std::uint16_t RecordTag;
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;
    const char* ElementName() const { return RecordTag == 100 ? "ellipse" : "rectangle"; }
};

class TEllipse : public TShape {
public:
    TEllipse(TOwnedObject* owner, TDocument* document, const TDocRect& rect = {}) : TShape(owner, document, 100, rect) {}
};

class TRectangle : public TShape {
public:
    TRectangle(TOwnedObject* owner, TDocument* document, const TDocRect& rect = {}) : TShape(owner, document, 150, rect) {}
};

}  // namespace tarnwick::model

#pragma once
// A line between two linkable objects, with its own geometry in every subject area it is in:
// control points, a polyline or a B-spline curve, the border points where it meets its ends and
// the end triangles. TTableLink (record 214) joins two tables, TGeneralLink (215) anything else.
#include "tarnwick/CASE/graphical.h"

#include <functional>

namespace tarnwick::model {

// The seam to the link router: a path from the source to the destination in an area, or nothing
// (the link then stays as it is). The editor fills it when it has a router.
using LinkRouter = std::function<std::vector<TDocPoint>(TLink& link, TArea* area, double margin)>;

// Process-wide sizes of the end triangles (document units).
struct LinkTriangle {
    static int Width;       // 17
    static int HalfHeight;  // 5
};

struct LinkAreaGeometry {
    std::vector<TDocPoint> Points;
    bool BrokenLine = false;
    std::vector<TDocPoint> CurvePoints;
    bool CurveValid = false;
    TDocPoint SourceBorderPoint, DestBorderPoint;
    TDocPoint SourceArrow[2], DestArrow[2];
    bool EndsValid = false;
    bool Routed = false;
};

class TLink : public TTunableObject {
public:
    // For loading: the reader binds the ends; the link appends itself to the members list.
    TLink(TOwnedObject* owner, TDocument* document, TDocMembersCollection* members);
    ~TLink() override;

    TLinkableObject* SourceObject = nullptr;
    TLinkableObject* DestObject = nullptr;
    TDocMembersCollection* Members;
    std::uint8_t LineStyle = 0;
    std::string LinkFieldName;
    bool ShowLinkName = true;
    std::uint8_t BeginDrawStyle = 0;
    std::uint8_t EndDrawStyle = 1;
    std::vector<LinkAreaGeometry> Geometry;  // one per entry of Areas

    virtual std::uint16_t RecordTag() const = 0;
    virtual const char* ElementName() const = 0;
    void SaveToStream(RecordWriter& w) const override;
    void LoadFromStream(RecordReader& r) override;
    void LoadFromXML(const pugi::xml_node& node) override;
    void ExportXMLOpen(std::string& out, int level, int options) const override;
    void ExportXMLBody(std::string& out, int level, int options) const override;
    void ExportXMLClose(std::string& out, int level, int options) const override;
    bool IsVisible() override;
    bool ContainsPoint(const TDocPoint& p) override;
    void AddToArea(TArea* area) override;
    void RemoveFromArea(TArea* area) override;
    void SetRect(const TDocRect& r) override { TGraphicalObject::SetRect(r); }

    // Lays the link out with the given points (at least 2) between the ends (the editor's creation).
    void Place(const std::vector<TDocPoint>& points, TLinkableObject* source, TLinkableObject* dest, bool brokenLine);

    int GetPointCount();
    bool IsBrokenLine();
    TDocPoint GetPoint(int index);
    int GetDrawPointCount();
    TDocPoint GetDrawPoint(int index);
    bool GetEndsValid();
    void SetPoint(int index, TDocPoint p);
    void DeletePoint(int index);
    void MovePoints(int first, int last, double dx, double dy);
    void SetShowLinkName(bool value);
    void SetRouted(bool value);
    void Route(int areaIndex = -1);
    TDocPoint ConstrainEndPoint(int index, TDocPoint p);
    bool HasVerticalSegmentNear(const TArea* area, double position, double low, double high, double margin) const;
    bool HasHorizontalSegmentNear(const TArea* area, double position, double low, double high, double margin) const;
    void SetSourceByHandle(std::int32_t handle);
    void SetDestByHandle(std::int32_t handle);
    // Curve, bounds and ends of one area computed anew.
    void Recompute(int areaIndex);

    static std::uint8_t StoredStyleCode(std::uint8_t value, bool drawStyle);
    static std::uint8_t StyleFromCode(std::int32_t code, bool drawStyle);

private:
    void ComputeCurve(LinkAreaGeometry& g);
    void UpdateBounds(int areaIndex);
    void ComputeEnds(int areaIndex);
    void Detach();
};

class TTableLink : public TLink {
public:
    using TLink::TLink;
    std::uint16_t RecordTag() const override { return 214; }
    const char* ElementName() const override { return "table_link"; }
};

class TGeneralLink : public TLink {
public:
    using TLink::TLink;
    std::uint16_t RecordTag() const override { return 215; }
    const char* ElementName() const override { return "general_link"; }
};

}  // namespace tarnwick::model

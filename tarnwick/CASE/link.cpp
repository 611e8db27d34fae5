/*
 * Keeps the geometry of a link between two linkable objects, with a separate set of points for
 * each area the link appears in. Areas, Rects and Geometry are parallel vectors, so entry i of
 * each belongs to the same area and they must grow and shrink together. Editing methods change the
 * points of the current area and then call Recompute, which derives the curve, the bounding
 * rectangle and the end triangles in that order. Loading first attaches the ends and collects the
 * points, then recomputes every area. Points, flags and styles are stored, while curves and
 * triangles are always derived again.
 */
#include "tarnwick/CASE/link.h"

#include "tarnwick/CASE/case_editor.h"
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/model_xml.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::model {

using namespace xml;

// Static, so one pair of sizes serves all links. Triangles already computed keep their old size
// until the next Recompute.
int LinkTriangle::Width = 17;
int LinkTriangle::HalfHeight = 5;

namespace {

// Throws instead of aborting, and stays active in every build, unlike the standard assert macro.
[[noreturn]] void Assert(const char* what) { throw std::logic_error(std::string("Assertion failed (MLink): ") + what); }

// Solves p1 + t*d1 = p3 + u*d2 and accepts t and u from 0 to 1, ends included. For (0,0)-(10,0)
// and (5,-5)-(5,5), cross is 100, t and u are 0.5 and the result is (5,0). Parallel segments
// report no hit even when they overlap, and the output point is written only on success.
bool Intersect(TDocPoint p1, TDocPoint p2, TDocPoint p3, TDocPoint p4, TDocPoint& at) {
    const double d1x = p2.x - p1.x, d1y = p2.y - p1.y, d2x = p4.x - p3.x, d2y = p4.y - p3.y;
    const double cross = d1x * d2y - d1y * d2x;
    if (std::fabs(cross) < 1e-6) return false;
    const double t = ((p3.x - p1.x) * d2y - (p3.y - p1.y) * d2x) / cross;
    const double u = ((p3.x - p1.x) * d1y - (p3.y - p1.y) * d1x) / cross;
    if (t < 0 || t > 1 || u < 0 || u > 1) return false;
    at = {p1.x + t * d1x, p1.y + t * d1y};
    return true;
}

// The first edge (top, right, bottom, left) of the rectangle that the segment meets.
bool HitRect(const TDocRect& r, TDocPoint a, TDocPoint b, TDocPoint& at) {
    // When the segment crosses two edges, the fixed edge order decides, not the distance from a. A
    // segment wholly inside the rectangle touches no edge and gives false.
    const TDocPoint tl{r.left, r.top}, tr{r.right, r.top}, br{r.right, r.bottom}, bl{r.left, r.bottom};
    return Intersect(tl, tr, a, b, at) || Intersect(tr, br, a, b, at) || Intersect(br, bl, a, b, at) ||
           Intersect(bl, tl, a, b, at);
}

double Dist2(TDocPoint a, TDocPoint b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// The triangle at a border point on the segment from A (away from the end) to B.
void Triangle(TDocPoint border, TDocPoint a, TDocPoint b, TDocPoint out[2]) {
    // Steps back from the border point by Width to find the base centre, then puts one corner on
    // each side. With a (0,0), b (100,0) and border (80,0) the corners are (63,-5) and (63,5).
    const double len = std::sqrt(Dist2(a, b));
    const double w = LinkTriangle::Width, h = LinkTriangle::HalfHeight;
    TDocPoint base = border;
    if (len > 0) {
        const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
        const TDocPoint c1{border.x - ux * w, border.y - uy * w}, c2{border.x + ux * w, border.y + uy * w};
        // Of the two points at distance Width from the border, the one nearer to a lies on the
        // link's side, outside the object the link runs into.
        base = Dist2(c1, a) <= Dist2(c2, a) ? c1 : c2;
    }
    // Handles horizontal segments, and also the case where a equals b: that leaves the base at the
    // border point and would make the division by pl below a division by zero.
    if (std::fabs(b.y - a.y) < 1e-6) {
        out[0] = {base.x, base.y - h};
        out[1] = {base.x, base.y + h};
        return;
    }
    // the perpendicular to AB through the base, at distance h on either side; larger x first
    double px = -(b.y - a.y), py = b.x - a.x;
    const double pl = std::sqrt(px * px + py * py);
    px /= pl;
    py /= pl;
    TDocPoint c1{base.x + px * h, base.y + py * h}, c2{base.x - px * h, base.y - py * h};
    // Fixes the corner order whatever the direction of the segment, so the same line drawn the
    // other way gives its corners in the same order.
    if (c2.x > c1.x) std::swap(c1, c2);
    out[0] = c1;
    out[1] = c2;
}

// Distance from p to the segment, or 1e6 when the foot of the perpendicular falls outside it,
// which callers read as not near. For p (0,10) and the segment (0,0)-(10,10), t is 0.5, the foot
// is (5,5) and the distance about 7.07.
double SegmentDistance(TDocPoint p, TDocPoint a, TDocPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Also catches a segment of zero length, so the division by the squared length below never
    // sees zero.
    if (dy == 0) return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) ? std::fabs(p.y - a.y) : 1e6;
    if (dx == 0) return p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y) ? std::fabs(p.x - a.x) : 1e6;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    if (t < 0 || t > 1) return 1e6;
    return std::sqrt(Dist2(p, {a.x + t * dx, a.y + t * dy}));
}

TDocPoint Centre(const TDocRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

// Stored codes start at 1, leaving 0 for a value out of range. Line styles 0 to 2 become 1 to 3;
// draw styles lose their top bit first, so 0x83 becomes 3 and is stored as 4.
std::uint8_t TLink::StoredStyleCode(std::uint8_t value, bool drawStyle) {
    if (!drawStyle) return value <= 2 ? static_cast<std::uint8_t>(value + 1) : 0;
    const int v = value & 0x7F;
    return v <= 11 ? static_cast<std::uint8_t>(v + 1) : 0;
}

// Reverses StoredStyleCode. A line style code outside 1 to 3 falls back to 0. For draw styles,
// codes 1 to 10 give 0 to 9, 12 gives 11, and everything else, including 11 and the out-of-range
// code 0, gives 10.
std::uint8_t TLink::StyleFromCode(std::int32_t code, bool drawStyle) {
    if (!drawStyle) return code >= 1 && code <= 3 ? static_cast<std::uint8_t>(code - 1) : 0;
    if (code >= 1 && code <= 10) return static_cast<std::uint8_t>(code - 1);
    if (code == 12) return 11;
    return 10;
}

TLink::TLink(TOwnedObject* owner, TDocument* document, TDocMembersCollection* members)
    : TTunableObject(owner, document, {}), Members(members) {
    // The base constructor may already have filled Areas, so Geometry is sized to match it from
    // the start.
    Geometry.resize(Areas.size());
}

TLink::~TLink() { Detach(); }

// Undoes the attach calls on both ends, which may be the same object. Clearing the pointers makes
// a second call harmless, as when Place detaches and the destructor does so again later.
void TLink::Detach() {
    if (SourceObject) SourceObject->DetachOutLink(this);
    if (DestObject) DestObject->DetachInLink(this);
    SourceObject = DestObject = nullptr;
}

// Connects the link to new ends and rebuilds its geometry from nothing. Both source and dest must
// be non-null, since they are used without a test.
void TLink::Place(const std::vector<TDocPoint>& points, TLinkableObject* source, TLinkableObject* dest, bool brokenLine) {
    // Checked before Detach, so a rejected call leaves the existing connection and points as they
    // were.
    if (points.size() < 2) Assert("a link needs two points");
    Detach();
    SourceObject = source;
    DestObject = dest;
    source->AttachOutLink(this);
    dest->AttachInLink(this);
    TDocument* d = Document();
    TArea* main = d ? d->Areas->DefaultArea() : nullptr;
    // The default area takes index 0. AddToArea copies from that entry, so it has to be filled and
    // recomputed before the other areas are added.
    Areas.assign(1, main);
    Rects.assign(1, {});
    Geometry.assign(1, {});
    // Areas that hold both ends, each listed once; a link can exist only where both of its objects
    // do.
    std::vector<TArea*> common;
    for (TArea* a : source->Areas)
        if (dest->IsInArea(a) && std::find(common.begin(), common.end(), a) == common.end()) common.push_back(a);
    // The given points belong to the area being shown. They can serve the default area directly
    // when that is the one shown, or when both objects have the same rectangles in both places.
    const bool follow = !d || d->MainArea == main ||
                        (SameDocRect(source->GetRect(), source->GetFirstRect()) && SameDocRect(dest->GetRect(), dest->GetFirstRect()));
    if (follow) {
        Geometry[0].Points = points;
        Geometry[0].BrokenLine = brokenLine;
        Recompute(0);
        for (TArea* a : common)
            if (a != main) AddToArea(a);
    } else {
        // The points do not fit the default area here, so it gets a straight line between the
        // object centres, and the given points go to the shown area further down.
        Geometry[0].Points = {Centre(source->GetRectInArea(main)), Centre(dest->GetRectInArea(main))};
        Recompute(0);
        for (TArea* a : common)
            if (a != main) AddToArea(a);
        const int i = AreaIndex(d->MainArea);
        // Index 0 is the default area, already handled, and -1 means the shown area does not
        // contain both ends.
        if (i > 0) {
            Geometry[static_cast<std::size_t>(i)].Points = points;
            Geometry[static_cast<std::size_t>(i)].BrokenLine = brokenLine;
            Recompute(i);
        }
    }
}

// Samples a uniform cubic B-spline through the control points. Two points or fewer give an empty
// curve that still counts as valid, because such a link is drawn from its points.
void TLink::ComputeCurve(LinkAreaGeometry& g) {
    g.CurvePoints.clear();
    const std::size_t n = g.Points.size();
    if (n > 2) {
        std::vector<TDocPoint> q;
        // Together with the original entry, the first point now occurs three times, and so does
        // the last. That makes the curve start and finish on the end points, which a B-spline
        // would otherwise miss.
        q.push_back(g.Points[0]);
        q.push_back(g.Points[0]);
        q.insert(q.end(), g.Points.begin(), g.Points.end());
        q.push_back(g.Points[n - 1]);
        q.push_back(g.Points[n - 1]);
        for (std::size_t s = 0; s + 3 < q.size(); ++s) {
            double t = 0;
            for (int k = 0; k <= 10; ++k, t += 0.1) {
                // The first sample of a later span equals the last one of the span before it, so
                // it is skipped. Three points give four spans and 11 + 3 * 10 = 41 samples.
                if (k == 0 && s > 0) continue;
                const double a = (1 - t) * (1 - t) * (1 - t), b = 3 * t * t * t - 6 * t * t + 4,
                             c = -3 * t * t * t + 3 * t * t + 3 * t + 1, e = t * t * t;
                g.CurvePoints.push_back({(a * q[s].x + b * q[s + 1].x + c * q[s + 2].x + e * q[s + 3].x) / 6,
                                         (a * q[s].y + b * q[s + 1].y + c * q[s + 2].y + e * q[s + 3].y) / 6});
            }
        }
    }
    g.CurveValid = true;
}

// Boxes the line that is really shown, so a curve must be computed first. For the points (0,0),
// (50,100), (100,0) the curve peaks at y of about 66.7, and the box ends there, not at 100. A link
// without points keeps its old rectangle.
void TLink::UpdateBounds(int i) {
    const LinkAreaGeometry& g = Geometry[static_cast<std::size_t>(i)];
    const auto& pts = (g.Points.size() <= 2 || g.BrokenLine) ? g.Points : g.CurvePoints;
    if (pts.empty()) return;
    TDocRect r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const TDocPoint& p : pts) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    if (static_cast<std::size_t>(i) < Rects.size() && Rects[static_cast<std::size_t>(i)] == r) return;
    if (static_cast<std::size_t>(i) >= Rects.size()) Rects.resize(static_cast<std::size_t>(i) + 1);
    Rects[static_cast<std::size_t>(i)] = r;
}

// Finds where the line crosses the borders of its two objects and builds a triangle at each
// crossing. EndsValid is cleared first, so every early return leaves the ends marked unusable.
void TLink::ComputeEnds(int i) {
    LinkAreaGeometry& g = Geometry[static_cast<std::size_t>(i)];
    g.EndsValid = false;
    if (!SourceObject || !DestObject || g.Points.size() < 2) return;
    TArea* area = Areas[static_cast<std::size_t>(i)];
    const auto& pts = (g.Points.size() <= 2 || g.BrokenLine) ? g.Points : g.CurvePoints;
    const TDocRect sr = SourceObject->GetRectInArea(area), dr = DestObject->GetRectInArea(area);
    std::size_t sHit = 0, dHit = 0;
    bool found = false;
    // Walks forward from the start, so the crossing nearest the source in line order wins if the
    // line meets its rectangle again later.
    for (std::size_t k = 0; k + 1 < pts.size() && !found; ++k)
        if (HitRect(sr, pts[k], pts[k + 1], g.SourceBorderPoint)) {
            found = true;
            sHit = k;
        }
    if (!found) return;
    found = false;
    // Walks back from the far end for the same reason. k stops at 1 because pts[k - 1] is read and
    // the index is unsigned.
    for (std::size_t k = pts.size() - 1; k >= 1 && !found; --k)
        if (HitRect(dr, pts[k - 1], pts[k], g.DestBorderPoint)) {
            found = true;
            dHit = k - 1;
        }
    if (!found) return;
    Triangle(g.DestBorderPoint, pts[dHit], pts[dHit + 1], g.DestArrow);
    // The segment is passed in reverse, since Triangle expects its last argument to lie on the
    // object's side.
    Triangle(g.SourceBorderPoint, pts[sHit + 1], pts[sHit], g.SourceArrow);
    g.EndsValid = true;
}

// Must follow every change to the points or to BrokenLine. Bounds and ends read CurvePoints, so
// the curve comes first; an index out of range is ignored.
void TLink::Recompute(int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= Geometry.size()) return;
    LinkAreaGeometry& g = Geometry[static_cast<std::size_t>(i)];
    // The curve is built for a broken line too, because GetDrawPoint reads CurvePoints whenever
    // the link has more than two points.
    if (g.Points.size() > 2) ComputeCurve(g);
    else {
        g.CurvePoints.clear();
        g.CurveValid = true;
    }
    UpdateBounds(i);
    ComputeEnds(i);
}

// Gives 0 when the link is not in the current area, which makes the index checks in the editing
// methods reject every index.
int TLink::GetPointCount() {
    const int i = CurrentAreaIndex();
    return i < 0 ? 0 : static_cast<int>(Geometry[static_cast<std::size_t>(i)].Points.size());
}

bool TLink::IsBrokenLine() {
    const int i = CurrentAreaIndex();
    return i >= 0 && Geometry[static_cast<std::size_t>(i)].BrokenLine;
}

bool TLink::GetEndsValid() {
    const int i = CurrentAreaIndex();
    return i >= 0 && Geometry[static_cast<std::size_t>(i)].EndsValid;
}

TDocPoint TLink::GetPoint(int index) {
    const int i = CurrentAreaIndex();
    if (i < 0) return {};
    auto& pts = Geometry[static_cast<std::size_t>(i)].Points;
    if (index < 0 || index >= static_cast<int>(pts.size())) Assert("point index out of range");
    const TDocPoint p = pts[static_cast<std::size_t>(index)];
    // Reading can change the link: a coordinate beyond 1e6 in size is reset through SetPoint,
    // which pulls an end point onto its object. The point is therefore read again for the return
    // value.
    if (std::fabs(p.x) > 1e6 || std::fabs(p.y) > 1e6) SetPoint(index, {0, 0});
    return pts[static_cast<std::size_t>(index)];
}

int TLink::GetDrawPointCount() {
    const int i = CurrentAreaIndex();
    if (i < 0) return 0;
    auto& g = Geometry[static_cast<std::size_t>(i)];
    // SetPoint and LoadFromStream clear CurveValid before recomputing; a curve still marked stale
    // is rebuilt here before its size is used.
    if (!g.CurveValid) Recompute(i);
    return g.Points.size() == 2 ? 2 : static_cast<int>(g.CurvePoints.size());
}

TDocPoint TLink::GetDrawPoint(int index) {
    const int i = CurrentAreaIndex();
    if (i < 0) return {};
    auto& g = Geometry[static_cast<std::size_t>(i)];
    if (!g.CurveValid) Recompute(i);
    const auto& pts = g.Points.size() == 2 ? g.Points : g.CurvePoints;
    if (index < 0 || index >= static_cast<int>(pts.size())) Assert("draw point index out of range");
    return pts[static_cast<std::size_t>(index)];
}

// Inner points pass unchanged. An end point not contained in its object is clamped to that
// object's rectangle: with x from 10 to 50 and y from 10 to 30, (70,20) becomes (50,20).
TDocPoint TLink::ConstrainEndPoint(int index, TDocPoint p) {
    const int n = GetPointCount();
    if (index < 0 || index >= n) Assert("point index out of range");
    TLinkableObject* end = index == 0 ? SourceObject : index == n - 1 ? DestObject : nullptr;
    if (!end || end->ContainsPoint(p)) return p;
    const TDocRect r = end->GetRect();
    // The min and max calls cope with a rectangle whose sides are swapped, as std::clamp requires
    // its lower bound not to exceed the upper.
    p.x = std::clamp(p.x, std::min(r.left, r.right), std::max(r.left, r.right));
    p.y = std::clamp(p.y, std::min(r.top, r.bottom), std::max(r.top, r.bottom));
    return p;
}

void TLink::SetPoint(int index, TDocPoint p) {
    // This call throws for a bad index and also when the link is not in the current area, so i
    // below cannot be negative.
    p = ConstrainEndPoint(index, p);
    const int i = CurrentAreaIndex();
    auto& pts = Geometry[static_cast<std::size_t>(i)].Points;
    if (pts[static_cast<std::size_t>(index)] == p) return;
    // Created only once a real change is certain, and before the first write, so setting the same
    // point again records nothing.
    ChangeRecorder record(*this);
    pts[static_cast<std::size_t>(index)] = p;
    Geometry[static_cast<std::size_t>(i)].CurveValid = false;
    Recompute(i);
    SetChanged();
}

// Both end points must remain, so a link of three points accepts only index 1 and one of two
// points accepts none.
void TLink::DeletePoint(int index) {
    const int n = GetPointCount();
    if (index <= 0 || index >= n - 1) Assert("only inner points can be deleted");
    const int i = CurrentAreaIndex();
    ChangeRecorder record(*this);
    auto& pts = Geometry[static_cast<std::size_t>(i)].Points;
    pts.erase(pts.begin() + index);
    // If only two points are left, this empties the curve and the bounds follow the straight line.
    Recompute(i);
    SetChanged();
}

// Shifts the points from first to last, both included. Indexes are checked before the empty-range
// test, so a reversed range with an index out of range still throws. End points are not clamped
// here as they are in SetPoint.
void TLink::MovePoints(int first, int last, double dx, double dy) {
    const int n = GetPointCount();
    if (first < 0 || first >= n || last < 0 || last >= n) Assert("point index out of range");
    if (last < first || (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6)) return;
    const int i = CurrentAreaIndex();
    ChangeRecorder record(*this);
    auto& pts = Geometry[static_cast<std::size_t>(i)].Points;
    for (int k = first; k <= last; ++k) {
        pts[static_cast<std::size_t>(k)].x += dx;
        pts[static_cast<std::size_t>(k)].y += dy;
    }
    Recompute(i);
    SetChanged();
}

void TLink::SetShowLinkName(bool value) {
    if (value == ShowLinkName) return;
    ChangeRecorder record(*this);
    ShowLinkName = value;
    SetChanged();
}

// The flag belongs to the current area's geometry alone, and HasVerticalSegmentNear and
// HasHorizontalSegmentNear skip areas where it is off.
void TLink::SetRouted(bool value) {
    const int i = CurrentAreaIndex();
    if (i < 0 || Geometry[static_cast<std::size_t>(i)].Routed == value) return;
    ChangeRecorder record(*this);
    Geometry[static_cast<std::size_t>(i)].Routed = value;
    SetChanged();
}

// Replaces one area's points with the path from the document's Router; a negative areaIndex means
// the current area. Without a Router, or with an empty path, the geometry stays as it is.
void TLink::Route(int areaIndex) {
    TDocument* d = Document();
    if (!d) return;
    const int i = areaIndex < 0 ? CurrentAreaIndex() : areaIndex;
    if (i < 0 || static_cast<std::size_t>(i) >= Areas.size()) return;
    // Remembers whether BeginTrace succeeded, so EndTrace is called only for a trace that was
    // opened here.
    const bool opened = d->Editor && d->Editor->BeginTrace();
    if (d->Router) {
        std::vector<TDocPoint> path = d->Router(*this, Areas[static_cast<std::size_t>(i)], 5);
        if (!path.empty()) {
            ChangeRecorder record(*this);
            auto& g = Geometry[static_cast<std::size_t>(i)];
            g.Points = std::move(path);
            // Set before Recompute, which picks between points and curve by this flag when it
            // works out bounds and ends.
            g.BrokenLine = true;
            Recompute(i);
            g.Routed = true;
            SetChanged();
        }
    }
    if (opened) d->Editor->EndTrace();
}

// Tells whether a routed link has a vertical run within margin of the given x that overlaps low to
// high or nearly reaches it.
bool TLink::HasVerticalSegmentNear(const TArea* area, double position, double low, double high, double margin) const {
    const int i = AreaIndex(area);
    if (i < 0 || !Geometry[static_cast<std::size_t>(i)].Routed) return false;
    const auto& pts = Geometry[static_cast<std::size_t>(i)].Points;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        if (std::fabs(pts[k + 1].x - pts[k].x) >= 1e-6 || std::fabs(pts[k].x - position) > margin) continue;
        const double lo = std::max(low, std::min(pts[k].y, pts[k + 1].y)), hi = std::min(high, std::max(pts[k].y, pts[k + 1].y));
        // A gap smaller than margin counts as overlap. A run from y 10 to 40 against 42 to 60
        // gives lo 42 and hi 40; with margin 5 the gap of 2 is a match.
        if (lo < hi || std::fabs(lo - hi) < margin) return true;
    }
    return false;
}

// The same test with the axes swapped. A run from x 0 to 20 against 30 to 50 leaves a gap of 10,
// which a margin of 5 rejects.
bool TLink::HasHorizontalSegmentNear(const TArea* area, double position, double low, double high, double margin) const {
    const int i = AreaIndex(area);
    if (i < 0 || !Geometry[static_cast<std::size_t>(i)].Routed) return false;
    const auto& pts = Geometry[static_cast<std::size_t>(i)].Points;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
        if (std::fabs(pts[k + 1].y - pts[k].y) >= 1e-6 || std::fabs(pts[k].y - position) > margin) continue;
        const double lo = std::max(low, std::min(pts[k].x, pts[k + 1].x)), hi = std::min(high, std::max(pts[k].x, pts[k + 1].x));
        if (lo < hi || std::fabs(lo - hi) < margin) return true;
    }
    return false;
}

bool TLink::IsVisible() { return SourceObject && DestObject && SourceObject->IsVisible() && DestObject->IsVisible(); }

// Hit test for the shown line: a point counts when it is less than 3 units from a segment,
// measured at right angles. It uses the same choice of points or curve as UpdateBounds.
bool TLink::ContainsPoint(const TDocPoint& p) {
    const int i = CurrentAreaIndex();
    if (i < 0) return false;
    auto& g = Geometry[static_cast<std::size_t>(i)];
    if (!g.CurveValid) Recompute(i);
    const auto& pts = (g.Points.size() <= 2 || g.BrokenLine) ? g.Points : g.CurvePoints;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
        if (SegmentDistance(p, pts[k], pts[k + 1]) < 3) return true;
    return false;
}

// Does nothing unless both ends are in the area and the link is not yet there.
void TLink::AddToArea(TArea* area) {
    if (!area || IsInArea(area) || !SourceObject || !DestObject || !SourceObject->IsInArea(area) ||
        !DestObject->IsInArea(area))
        return;
    ChangeRecorder record(*this);
    // The base call extends Areas, and the resize then brings Geometry level; the code below
    // relies on the last entry being the new area.
    TGraphicalObject::AddToArea(area);
    Geometry.resize(Areas.size());
    LinkAreaGeometry& g = Geometry.back();
    if (SameDocRect(SourceObject->GetRectInArea(area), SourceObject->GetFirstRect()) &&
        SameDocRect(DestObject->GetRectInArea(area), DestObject->GetFirstRect())) {
        // Both objects sit exactly as in their first area, so the points, curve, triangles and
        // flags of entry 0 are valid unchanged and need no Recompute.
        g = Geometry[0];
        Rects.back() = Rects[0];
    } else {
        g = {};
        // The objects are placed differently here, so the old points would miss them; a straight
        // line between the centres is the starting shape.
        g.Points = {Centre(SourceObject->GetRectInArea(area)), Centre(DestObject->GetRectInArea(area))};
        Recompute(static_cast<int>(Geometry.size()) - 1);
    }
}

void TLink::RemoveFromArea(TArea* area) {
    const int i = AreaIndex(area);
    if (!area || area->IsDefault || i < 0) return;
    ChangeRecorder record(*this);
    // The index was taken while Areas was still complete. The matching geometry has to go together
    // with the area, or later entries would pair with the wrong one.
    Geometry.erase(Geometry.begin() + i);
    TGraphicalObject::RemoveFromArea(area);
}

// The object must already be in Members, so a load has to read linkable objects before links. An
// unknown handle leaves the current source in place.
void TLink::SetSourceByHandle(std::int32_t handle) {
    if (!Members) return;
    for (auto& m : Members->members)
        if (auto* l = dynamic_cast<TLinkableObject*>(m.get()); l && l->Handle == handle) {
            if (SourceObject) SourceObject->DetachOutLink(this);
            SourceObject = l;
            l->AttachOutLink(this);
            return;
        }
}

// Works like SetSourceByHandle on the incoming side; the old end is released before the new one is
// attached.
void TLink::SetDestByHandle(std::int32_t handle) {
    if (!Members) return;
    for (auto& m : Members->members)
        if (auto* l = dynamic_cast<TLinkableObject*>(m.get()); l && l->Handle == handle) {
            if (DestObject) DestObject->DetachInLink(this);
            DestObject = l;
            l->AttachInLink(this);
            return;
        }
}

namespace {
// Matches on Number, for stream records that identify an end that way; gives null when nothing
// matches.
TLinkableObject* ByNumber(TDocMembersCollection* members, std::int32_t number) {
    if (!members) return nullptr;
    for (auto& m : members->members)
        if (auto* l = dynamic_cast<TLinkableObject*>(m.get()); l && l->Number == number) return l;
    return nullptr;
}
}  // namespace

// Writes per-area data as parallel tables in the order of the area records: point counts, then all
// points in one run, then one broken-line byte for each area. Curves and triangles are left out
// because loading derives them.
void TLink::SaveToStream(RecordWriter& w) const {
    const std::size_t p = w.Begin(RecordTag());
    w.Int(217, Handle);
    WriteStateRecords(w, 219, 218);
    w.Int(226, SourceObject ? SourceObject->Handle : 0);
    w.Int(227, DestObject ? DestObject->Handle : 0);
    for (const TArea* a : Areas) w.Int(228, a->Handle);
    w.Tag(211);
    w.Length(static_cast<std::uint32_t>(4 * Geometry.size()));
    // The point record needs its length before its data, so the total is summed while the counts
    // are written. Areas with 2 and 3 points give a count record of 8 bytes and a point record of
    // 80.
    std::size_t total = 0;
    for (const auto& g : Geometry) {
        w.RawInt(static_cast<std::int32_t>(g.Points.size()));
        total += g.Points.size();
    }
    w.Tag(210);
    w.Length(static_cast<std::uint32_t>(16 * total));
    for (const auto& g : Geometry)
        for (const TDocPoint& pt : g.Points) {
            w.RawDouble(pt.x);
            w.RawDouble(pt.y);
        }
    std::string broken;
    for (const auto& g : Geometry) broken.push_back(g.BrokenLine ? 1 : 0);
    w.Bytes(212, broken);
    w.Int(224, StoredStyleCode(LineStyle, false));
    w.Text(206, LinkFieldName);
    w.Flag(213, ShowLinkName);
    // An empty font is written as 60 zero bytes, the same length that loading keeps at most.
    w.Bytes(207, Font.empty() ? std::string(60, '\0') : Font.bytes);
    w.Int(208, static_cast<std::int32_t>(FontColor));
    w.Int(216, static_cast<std::int32_t>(BorderColor));
    w.Int(220, StoredStyleCode(BeginDrawStyle, true));
    w.Int(221, StoredStyleCode(EndDrawStyle, true));
    w.Flag(222, Locked);
    if (Owner) w.Int(225, CurrentZOrder());
    w.End(p);
}

// Collects the records first and combines them after the loop, because point counts, points and
// flags mean something only next to the list of areas.
void TLink::LoadFromStream(RecordReader& r) {
    Areas.clear();
    Rects.clear();
    std::vector<bool> kept;          // per area record: the area exists
    std::vector<std::int32_t> counts;  // per area record
    std::vector<std::uint8_t> broken;
    std::vector<TDocPoint> points;
    bool haveCounts = false, havePoints = false, haveBroken = false;
    bool legacyOne = false;
    std::int32_t legacyCount = 0;
    std::vector<TDocPoint> legacyPoints;
    bool legacyBroken = false, haveLegacyBroken = false;
    // An unknown or repeated area still gets an entry in kept. Without it, the tables that follow
    // would shift and give later areas the wrong points.
    auto addArea = [&](TArea* a) {
        if (a && IsInArea(a)) a = nullptr;
        kept.push_back(a != nullptr);
        if (a) Areas.push_back(a);
    };
    for (Record v = r.Next(); v.tag != 0; v = r.Next()) {
        switch (v.tag) {
        case 217: Handle = r.Int(v); break;
        case 219: State = r.Int(v); break;
        case 218: Index = r.Int(v); break;
        case 226: SetSourceByHandle(r.Int(v)); break;
        case 227: SetDestByHandle(r.Int(v)); break;
        // Identifies the source by Number, where record 226 uses the handle; record 202 does the
        // same for the destination.
        case 201:
            if (TLinkableObject* l = ByNumber(Members, r.Int(v))) {
                if (SourceObject) SourceObject->DetachOutLink(this);
                SourceObject = l;
                l->AttachOutLink(this);
            }
            break;
        case 202:
            if (TLinkableObject* l = ByNumber(Members, r.Int(v))) {
                if (DestObject) DestObject->DetachInLink(this);
                DestObject = l;
                l->AttachInLink(this);
            }
            break;
        case 228: {
            const std::int32_t h = r.Int(v);
            TArea* a = document_ ? document_->Areas->FindArea(h) : nullptr;
            if (!a && document_)
                document_->Warn("The link " + std::to_string(Handle) + " names the subject area " + std::to_string(h) +
                                " that the model does not have; it is skipped with its geometry.");
            addArea(a);
            break;
        }
        case 209: addArea(document_ ? document_->Areas->FindByNumber(r.Int(v)) : nullptr); break;
        case 211:
            counts.clear();
            for (std::size_t k = 0; k < v.length / 4; ++k) {
                const std::int32_t c = r.IntAt(v, k);
                // A negative count would turn into a huge size in the casts below, so it is
                // reported here.
                if (c < 0) r.Fail(v, "negative point count " + std::to_string(c));
                counts.push_back(c);
            }
            haveCounts = true;
            break;
        case 210:
            points.clear();
            for (std::size_t k = 0; k < v.length / 16; ++k) points.push_back({r.DoubleAt(v, 2 * k), r.DoubleAt(v, 2 * k + 1)});
            havePoints = true;
            break;
        case 212: {
            const std::string b = r.RawBytes(v);
            broken.assign(b.begin(), b.end());
            haveBroken = true;
            break;
        }
        // Records 203 to 205 describe a single geometry and are used only if no area record was
        // read.
        case 203:
            legacyOne = true;
            legacyCount = r.Int(v);
            if (legacyCount < 0) r.Fail(v, "negative point count " + std::to_string(legacyCount));
            break;
        case 204:
            legacyPoints.clear();
            for (std::size_t k = 0; k < v.length / 16; ++k)
                legacyPoints.push_back({r.DoubleAt(v, 2 * k), r.DoubleAt(v, 2 * k + 1)});
            break;
        case 205:
            legacyBroken = r.Flag(v);
            haveLegacyBroken = true;
            break;
        case 223: LineStyle = StyleFromCode(r.Byte(v), false); break;
        case 224: LineStyle = StyleFromCode(r.Int(v), false); break;
        case 206: LinkFieldName = r.Text(v); break;
        case 213: ShowLinkName = r.Flag(v); break;
        // Cuts the font data to 60 bytes, matching the size written for an empty font.
        case 207: Font.bytes = r.RawBytes(v).substr(0, 60); break;
        case 208: FontColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 216: BorderColor = static_cast<std::uint32_t>(r.Int(v)); break;
        case 220: BeginDrawStyle = StyleFromCode(r.Int(v), true); break;
        case 221: EndDrawStyle = StyleFromCode(r.Int(v), true); break;
        case 222: Locked = r.Flag(v); break;
        case 225: ZOrder = r.Int(v); break;
        default: break;
        }
    }
    // Pair the per-area tables with the area records, dropping the entries of skipped areas.
    const std::size_t records = kept.size();
    Geometry.clear();
    // With no area records, the link gets one geometry, placed in the document's MainArea when
    // there is one.
    if (records == 0) {
        if (document_ && document_->MainArea) Areas.push_back(document_->MainArea);
        Geometry.resize(1);
        if (legacyOne) {
            Geometry[0].Points = legacyPoints;
            // The count can only shorten the list: 2 with three points read keeps the first two,
            // while a larger count changes nothing.
            if (static_cast<std::size_t>(legacyCount) < Geometry[0].Points.size())
                Geometry[0].Points.resize(static_cast<std::size_t>(legacyCount));
        }
        if (haveLegacyBroken) {
            Geometry[0].BrokenLine = legacyBroken;
            Geometry[0].Routed = true;
        }
    } else {
        if (haveCounts && counts.size() < records) r.Fail({211, 0, r.position()}, "fewer point counts than areas");
        // Adds up the counts before any slicing, so the loop below cannot run past the end of
        // points.
        std::size_t total = 0;
        for (std::size_t k = 0; k < records && haveCounts; ++k) total += static_cast<std::size_t>(counts[k]);
        if (haveCounts && (!havePoints || points.size() < total))
            r.Fail({210, 0, r.position()}, "the point counts name more points than the record holds");
        std::size_t at = 0;
        // Takes each area's slice in turn and drops the slices of skipped areas. With counts 2, 3,
        // 2 and the second area skipped, the third still receives points 5 and 6, because the
        // position moves on regardless.
        for (std::size_t k = 0; k < records; ++k) {
            LinkAreaGeometry g;
            if (haveCounts) {
                const auto c = static_cast<std::size_t>(counts[k]);
                g.Points.assign(points.begin() + static_cast<std::ptrdiff_t>(at), points.begin() + static_cast<std::ptrdiff_t>(at + c));
                at += c;
            }
            if (haveBroken && k < broken.size()) g.BrokenLine = broken[k] != 0;
            if (haveBroken) g.Routed = true;
            if (kept[k]) Geometry.push_back(std::move(g));
        }
        // Every named area was skipped, so the link falls back to MainArea with an empty geometry.
        if (Areas.empty()) {
            if (document_ && document_->MainArea) Areas.push_back(document_->MainArea);
            Geometry.resize(1);
        }
    }
    Rects.resize(Areas.size());
    // Runs last, since bounds and ends need Areas, the points, the broken-line flags and the
    // attached objects in place.
    for (std::size_t k = 0; k < Geometry.size(); ++k) {
        Geometry[k].CurveValid = false;
        Recompute(static_cast<int>(k));
    }
    BorderWidth = 1;
    // A handle of 0 counts as none, so the link asks for a new one.
    if (Handle == 0) NewHandle();
}

// Reads the same data as the stream form, but with each area's points nested under it, so no
// tables need pairing. Both ends are looked up by handle and must already be loaded.
void TLink::LoadFromXML(const pugi::xml_node& node) {
    const std::string ctx = "TOwnedObject";
    Areas.clear();
    Rects.clear();
    Geometry.clear();
    Handle = static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "handle", ctx), ctx));
    SetSourceByHandle(static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "src_object_handle", ctx), ctx)));
    SetDestByHandle(static_cast<std::int32_t>(ConvertInteger(ReadValue(node, "dest_object_handle", ctx), ctx)));
    for (const pugi::xml_node& info : Children(NeedChild(node, "exists_on_areas", ctx))) {
        ExpectName(info, "area_info");
        const auto h = static_cast<std::int32_t>(ReadIntAttribute(info, "handle", ctx));
        (void)ReadIntValue(info, "pt_count", ctx);
        LinkAreaGeometry g;
        // the point children are the points; pt_count only says how many were written
        for (const pugi::xml_node& pt : Children(NeedChild(info, "points", ctx))) {
            ExpectName(pt, "point");
            g.Points.push_back({ReadFloatAttribute(pt, "x", ctx), ReadFloatAttribute(pt, "y", ctx)});
        }
        g.BrokenLine = ReadBoolValue(info, "broken_line", ctx);
        TArea* a = document_ ? document_->Areas->FindArea(h) : nullptr;
        // An unknown or repeated area is dropped with its points. Both vectors are extended only
        // after this test, which keeps them parallel.
        if (!a || IsInArea(a)) continue;
        Areas.push_back(a);
        Geometry.push_back(std::move(g));
    }
    LineStyle = StyleFromCode(static_cast<std::int32_t>(ReadIntValue(node, "line_style", ctx)), false);
    LinkFieldName = ReadText(node, "link_field_name", ctx);
    ShowLinkName = ReadBoolValue(node, "show_link_name", ctx);
    Font = ReadFont(node, "font", ctx);
    FontColor = static_cast<std::uint32_t>(ConvertInteger(ReadValue(node, "font_color", ctx), ctx));
    BorderColor = static_cast<std::uint32_t>(ConvertInteger(ReadValue(node, "color", ctx), ctx));
    BeginDrawStyle = StyleFromCode(static_cast<std::int32_t>(ReadIntValue(node, "begin_draw_style", ctx)), true);
    EndDrawStyle = StyleFromCode(static_cast<std::int32_t>(ReadIntValue(node, "end_draw_style", ctx)), true);
    Locked = ReadBoolValue(node, "locked", ctx);
    if (Areas.empty() && document_ && document_->MainArea) {
        Areas.push_back(document_->MainArea);
        Geometry.resize(1);
    }
    Rects.resize(Areas.size());
    for (std::size_t k = 0; k < Geometry.size(); ++k) {
        // Every geometry from XML is marked as routed, as stream loading does when a broken-line
        // record is present.
        Geometry[k].Routed = true;
        Recompute(static_cast<int>(k));
    }
    if (Handle == 0) NewHandle();
}

void TLink::ExportXMLOpen(std::string& out, int level, int options) const { out += OpenTag(ElementName(), level, options); }

// Writes the elements that LoadFromXML reads, with styles in the same stored codes as the stream.
// Areas and Geometry are walked by one index, so they must have equal length.
void TLink::ExportXMLBody(std::string& out, int b, int options) const {
    out += ValueElement("handle", b, options, Handle);
    out += ValueElement("src_object_handle", b, options, SourceObject ? SourceObject->Handle : 0);
    out += ValueElement("dest_object_handle", b, options, DestObject ? DestObject->Handle : 0);
    out += OpenTag("exists_on_areas", b, options);
    for (std::size_t i = 0; i < Areas.size(); ++i) {
        const LinkAreaGeometry& g = Geometry[i];
        Attributes a;
        AddIntAttribute(a, "handle", Areas[i]->Handle);
        out += FinishTag(JoinAttributes(OpenTag("area_info", b + 1, options, false), a), options, false);
        out += ValueElement("pt_count", b + 1, options, static_cast<long long>(g.Points.size()));
        out += OpenTag("points", b + 1, options);
        for (const TDocPoint& p : g.Points) {
            Attributes pa;
            AddFloatAttribute(pa, "x", p.x);
            AddFloatAttribute(pa, "y", p.y);
            out += FinishTag(JoinAttributes(OpenTag("point", b + 2, options, false), pa), options, true);
        }
        out += CloseTag("points", b + 1, options);
        out += BoolElement("broken_line", b + 1, options, g.BrokenLine);
        // Curve samples are extra output for a full export. LoadFromXML does not read them and
        // computes the curve from the points.
        if ((options & kFull) && !g.BrokenLine) {
            out += ValueElement("curve_pt_count", b + 2, options, static_cast<long long>(g.CurvePoints.size()));
            out += OpenTag("curve_points", b + 2, options);
            for (const TDocPoint& p : g.CurvePoints) {
                Attributes pa;
                AddFloatAttribute(pa, "x", p.x);
                AddFloatAttribute(pa, "y", p.y);
                out += FinishTag(JoinAttributes(OpenTag("point", b + 3, options, false), pa), options, true);
            }
            out += CloseTag("curve_points", b + 2, options);
        }
        out += CloseTag("area_info", b + 1, options);
    }
    out += CloseTag("exists_on_areas", b, options);
    out += ValueElement("line_style", b, options, StoredStyleCode(LineStyle, false));
    out += TextElement("link_field_name", b, options, LinkFieldName);
    out += BoolElement("show_link_name", b, options, ShowLinkName);
    out += FontElement("font", b, options, Font);
    out += ValueElement("font_color", b, options, FontColor);
    out += ValueElement("color", b, options, BorderColor);
    out += ValueElement("begin_draw_style", b, options, StoredStyleCode(BeginDrawStyle, true));
    out += ValueElement("end_draw_style", b, options, StoredStyleCode(EndDrawStyle, true));
    out += BoolElement("locked", b, options, Locked);
}

void TLink::ExportXMLClose(std::string& out, int level, int options) const { out += CloseTag(ElementName(), level, options); }

}  // namespace tarnwick::model

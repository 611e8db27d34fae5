/*
 * Finds a path of horizontal and vertical segments between two linked objects in one area.
 * RouteLink resolves the ends' area indexes, TraceRoute turns them into rectangles, and a
 * RouteSearch built for that one call gathers obstacles and candidate positions along the sides.
 * Its strict pass respects the obstacles; if that fails, a relaxed pass ignores them. Shapes are
 * tried from fewest points upwards and the first fit wins, so the path is not necessarily the
 * shortest. An empty result means no path. The first and last points lie on the objects' centre
 * lines, not on their borders.
 */
#include "tarnwick/CASE/link_router.h"

#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/link.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarnwick::model {

namespace {

// Tolerance for comparing coordinates, the smallest margin RouteCandidates accepts, and the extra
// that puts an outer line just over a margin away.
constexpr double kEps = 1e-6;
// At most 2^10 - 1 positions along a side: an object wider than 1,024 margins (5,120 units at the
// usual margin, most of a default document) gets no finer positions, so the shapes' nested
// searches over an absurd object from a damaged file stay bounded in time and memory.
constexpr std::size_t kMaxCandidates = 1023;
// The work one pass may do, counted in obstacle tests (a segment test costs one per object and
// link of the document), plus one for every line position and candidate pair looked at. The
// shapes' nested searches are cubic in the candidates; a damaged file (huge objects, a huge or
// undefined document size, thousands of links) could keep one call busy for minutes. A pass that
// spends this much gives up as if no path were free: the relaxed pass follows, or no path. Sane
// diagrams route with a small fraction of it (a link around a table in a 1,000-table diagram
// costs some thousand tests).
constexpr std::size_t kWorkLimit = 4'000'000;

enum Side { kTop = 1, kRight = 2, kBottom = 3, kLeft = 4 };

// Tells whether a leg leaving this side runs vertically, not whether the side itself does: top and
// bottom give true.
bool Vertical(int side) { return side == kTop || side == kBottom; }

double SideCoord(const TDocRect& r, int side) {
    switch (side) {
        case kTop: return r.top;
        case kRight: return r.right;
        case kBottom: return r.bottom;
        default: return r.left;
    }
}

double CentreX(const TDocRect& r) { return (r.left + r.right) / 2; }
double CentreY(const TDocRect& r) { return (r.top + r.bottom) / 2; }

bool Near(const TDocPoint& a, const TDocPoint& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }

// One routing call: its rectangles, candidate lists, obstacles and pass flag.
class RouteSearch {
public:
    // Sorts the document's members into links and boxes and fills the candidate lists. The
    // pointers are borrowed, so the members must stay alive while the search runs. For a link from
    // an object to itself the destination lists stay empty and both gaps 0, since Loop needs only
    // the source lists.
    RouteSearch(TDocument& d, TArea* area, double margin, const TLinkableObject& source, const TLinkableObject& dest,
                const TDocRect& s, const TDocRect& t, const TLink* routed)
        : area_(area), margin_(margin), src_(&source), dst_(&dest), s_(s), t_(t),
          width_(d.Width), height_(d.Height), self_(&source == &dest) {
        for (const auto& m : d.Objects->members) {
            if (auto* l = dynamic_cast<const TLink*>(m.get())) {
                // The link being routed must not be blocked by its own old segments. A null
                // pointer here leaves all links as obstacles.
                if (l != routed) links_.push_back(l);
            } else if (auto* o = dynamic_cast<const TLinkableObject*>(m.get())) {
                boxes_.push_back(o);
            }
        }
        srcX_ = RouteCandidates(s.left, s.right, margin);
        srcY_ = RouteCandidates(s.top, s.bottom, margin);
        if (!self_) {
            dstX_ = RouteCandidates(t.left, t.right, margin);
            dstY_ = RouteCandidates(t.top, t.bottom, margin);
            srcIsRight_ = s.left >= t.left;
            // Distance between the facing sides, negative when the extents overlap: a source from
            // 0 to 40 gives 60 with a destination from 100 to 140, and -20 with one from 20 to 60.
            hGap_ = srcIsRight_ ? s.left - t.right : t.left - s.right;
            srcIsLower_ = s.top >= t.top;
            vGap_ = srcIsLower_ ? s.top - t.bottom : t.top - s.bottom;
        }
    }

    // Even the relaxed pass can fail, for example when both objects are too small to offer any
    // candidate; the caller then gets an empty list.
    std::vector<TDocPoint> Run() {
        relaxed_ = false;
        if (!BoundedPass()) {
            relaxed_ = true;
            if (!BoundedPass()) result_.clear();
        }
        return std::move(result_);
    }

private:
    // Thrown by Spend and caught in BoundedPass, so the nested loops and lambdas need no stop
    // checks of their own.
    struct WorkLimitReached {};

    // Gives each pass a full budget. The shapes write result_ only just before returning true, so
    // a pass cut short leaves no half-built path.
    bool BoundedPass() {
        work_ = 0;
        try {
            return Pass();
        } catch (const WorkLimitReached&) {
            return false;
        }
    }

    void Spend(std::size_t cost) {
        work_ += cost;
        if (work_ > kWorkLimit) throw WorkLimitReached{};
    }

    bool Pass() {
        result_.clear();
        if (self_) {
            for (int side : {kTop, kRight, kBottom, kLeft})
                if (Loop(side)) return true;
            return false;
        }
        // Shapes come in order of their points: two for a straight line, three for a corner, four
        // for the rest. A straight line needs a gap in one direction and overlapping extents in
        // the other, so at most one of these two tests applies.
        if (hGap_ > 0 && vGap_ < 0 && StraightHorizontal()) return true;
        if (vGap_ > 0 && hGap_ < 0 && StraightVertical()) return true;
        // Corners and Around need no gap between the objects, so overlapping ones can still get a
        // path from them.
        if (Corners()) return true;
        if (hGap_ > 0 && GapVerticalMiddle()) return true;
        if (vGap_ > 0 && GapHorizontalMiddle()) return true;
        for (int side : {kTop, kRight, kBottom, kLeft})
            if (Around(side)) return true;
        return false;
    }

    // A vertical segment at x = pos, or a horizontal one at y = pos, from a to b (either order).
    bool Free(bool vertical, const TLinkableObject* ex1, const TLinkableObject* ex2, double pos, double a, double b) {
        if (relaxed_) {
            // A relaxed call still costs one unit, which keeps the nested searches bounded when
            // nothing is an obstacle.
            Spend(1);
            return true;
        }
        // Charged in full before testing, even if the first obstacle ends the loop.
        Spend(boxes_.size() + links_.size() + 1);
        const double low = std::min(a, b), high = std::max(a, b);
        for (const TLinkableObject* o : boxes_) {
            // A leg starts on the border of its own object, so callers exempt that object. Middle
            // and outer lines pass null twice and have to clear both ends as well.
            if (o == ex1 || o == ex2) continue;
            if (vertical ? o->CrossesVertical(area_, pos, low, high, margin_) : o->CrossesHorizontal(area_, pos, low, high, margin_))
                return false;
        }
        for (const TLink* l : links_)
            if (vertical ? l->HasVerticalSegmentNear(area_, pos, low, high, margin_)
                         : l->HasHorizontalSegmentNear(area_, pos, low, high, margin_))
                return false;
        return true;
    }

    const std::vector<double>& SourceList(int side) const { return Vertical(side) ? srcX_ : srcY_; }
    const std::vector<double>& DestList(int side) const { return Vertical(side) ? dstX_ : dstY_; }

    bool StraightHorizontal() {
        // The height both objects share, less a margin at each end. With a source from 0 to 40, a
        // destination from 20 to 60 and margin 5 this is 25 to 35; the source's candidates start
        // 20, 10, 30, so y = 30 is the first one tested.
        const double lo = std::max(s_.top, t_.top) + margin_, hi = std::min(s_.bottom, t_.bottom) - margin_;
        if (lo > hi) return false;
        const double x1 = srcIsRight_ ? t_.right : s_.right, x2 = srcIsRight_ ? s_.left : t_.left;
        // The source's positions are preferred; the destination's may still hit a shared band that
        // the source's miss.
        for (const auto* list : {&srcY_, &dstY_})
            for (double y : *list)
                if (y >= lo && y <= hi && Free(false, src_, dst_, y, x1, x2)) {
                    result_ = {{CentreX(s_), y}, {CentreX(t_), y}};
                    return true;
                }
        return false;
    }

    // StraightHorizontal with the axes swapped: the shared band lies along x, and the leg joins
    // one object's bottom to the other's top.
    bool StraightVertical() {
        const double lo = std::max(s_.left, t_.left) + margin_, hi = std::min(s_.right, t_.right) - margin_;
        if (lo > hi) return false;
        const double y1 = srcIsLower_ ? t_.bottom : s_.bottom, y2 = srcIsLower_ ? s_.top : t_.top;
        for (const auto* list : {&srcX_, &dstX_})
            for (double x : *list)
                if (x >= lo && x <= hi && Free(true, src_, dst_, x, y1, y2)) {
                    result_ = {{x, CentreY(s_)}, {x, CentreY(t_)}};
                    return true;
                }
        return false;
    }

    bool Corners() {
        const TDocRect u{std::min(s_.left, t_.left), std::min(s_.top, t_.top), std::max(s_.right, t_.right),
                         std::max(s_.bottom, t_.bottom)};
        const bool leftmost = std::fabs(s_.left - u.left) < kEps;
        // Sides for a bend at one corner of the union: the first pair when the source is leftmost,
        // otherwise the same pair with exit and entry exchanged.
        struct CornerShape {
            bool right, bottom;
            int exitLeftmost, entryLeftmost, exitOther, entryOther;
        };
        static constexpr CornerShape kCorners[] = {
            {false, false, kTop, kLeft, kLeft, kTop},
            {true, false, kRight, kTop, kTop, kRight},
            {false, true, kBottom, kLeft, kLeft, kBottom},
            {true, true, kRight, kBottom, kBottom, kRight},
        };
        for (const CornerShape& c : kCorners) {
            auto corner = [&](const TDocRect& r) { return TDocPoint{c.right ? r.right : r.left, c.bottom ? r.bottom : r.top}; };
            const TDocPoint uc = corner(u);
            // A union corner that belongs to one of the objects leaves no room for a bend. With a
            // source at top left and a destination at bottom right, only the top right and bottom
            // left corners remain.
            if (Near(uc, corner(s_)) || Near(uc, corner(t_))) continue;
            if (leftmost ? Corner(c.exitLeftmost, c.entryLeftmost) : Corner(c.exitOther, c.entryOther)) return true;
        }
        return false;
    }

    // Beyond a rectangle's side, up to the document's edge in that direction.
    bool Beyond(double v, const TDocRect& r, int side) const {
        // y grows downwards, so above means smaller. A position exactly on the document's edge is
        // still accepted.
        switch (side) {
            case kTop: return v < r.top && v >= 0;
            case kLeft: return v < r.left && v >= 0;
            case kBottom: return v > r.bottom && v <= height_;
            default: return v > r.right && v <= width_;
        }
    }

    // Joins a leg at c1 from the source to a leg at c2 into the destination. For a source of 0 to
    // 40 and a destination of 100 to 140 on both axes, leaving right and entering from the top,
    // the middle candidates c1 = 20 and c2 = 120 give (20,20), (120,20), (120,120).
    bool Corner(int exit, int entry) {
        const std::vector<double>& c1s = SourceList(exit);
        const std::vector<double>& c2s = DestList(entry);
        if (c1s.empty() || c2s.empty()) return false;
        const bool firstVertical = Vertical(exit);
        const double exitCoord = SideCoord(s_, exit), entryCoord = SideCoord(t_, entry);
        // The destination's side facing the source along the first leg; the quick test of a leg
        // up to it only holds when it lies ahead of the exit side.
        const double facing = SideCoord(t_, exit == kTop ? kBottom : exit == kBottom ? kTop : exit == kLeft ? kRight : kLeft);
        const bool facingAhead = (exit == kTop || exit == kLeft) ? facing <= exitCoord : facing >= exitCoord;
        // The gap the second leg crosses between the objects, when there is one.
        const bool secondCrossesH = firstVertical;  // the second leg is horizontal
        const double gap = secondCrossesH ? hGap_ : vGap_;
        const double gapLo = secondCrossesH ? (srcIsRight_ ? t_.right : s_.right) : (srcIsLower_ ? t_.bottom : s_.bottom);
        const double gapHi = secondCrossesH ? (srcIsRight_ ? s_.left : t_.left) : (srcIsLower_ ? s_.top : t_.top);
        std::vector<bool> dropped(c2s.size(), false);
        std::size_t droppedCount = 0;
        for (double c1 : c1s) {
            // Each c2 lies within the destination's extent, so the first leg covers this stretch
            // whichever c2 is chosen; one failure rules out c1 for all of them.
            if (facingAhead && !Free(firstVertical, src_, nullptr, c1, exitCoord, facing)) continue;
            // The bend has to lie outside the entry side here, and outside the exit side in the
            // test of c2 below; otherwise a leg would run back through its own object.
            if (!Beyond(c1, t_, entry)) continue;
            for (std::size_t k = 0; k < c2s.size(); ++k) {
                if (dropped[k]) continue;
                Spend(1);
                const double c2 = c2s[k];
                if (!Beyond(c2, s_, exit)) continue;
                if (!Free(firstVertical, src_, nullptr, c1, exitCoord, c2)) continue;
                if (!Free(!firstVertical, dst_, nullptr, c2, c1, entryCoord)) {
                    // The second leg crosses the whole gap whatever c1 is, so a c2 blocked there
                    // is dropped for good. If only the part alongside the source is blocked,
                    // another c1 may still work and c2 stays.
                    if (gap > 0 && !Free(!firstVertical, src_, dst_, c2, gapLo, gapHi)) {
                        dropped[k] = true;
                        if (++droppedCount == c2s.size()) return false;
                    }
                    continue;
                }
                if (firstVertical)
                    result_ = {{c1, CentreY(s_)}, {c1, c2}, {CentreX(t_), c2}};
                else
                    result_ = {{CentreX(s_), c1}, {c2, c1}, {c2, CentreY(t_)}};
                return true;
            }
        }
        return false;
    }

    // Puts the middle segment in the horizontal gap, trying its centre first: facing sides at 40
    // and 100 with margin 5 give p = 70, then 55 and 85. A gap under two margins has no candidate.
    bool GapVerticalMiddle() {
        const double sFace = srcIsRight_ ? s_.left : s_.right, tFace = srcIsRight_ ? t_.right : t_.left;
        for (double p : RouteCandidates(std::min(sFace, tFace), std::max(sFace, tFace), margin_)) {
            // With a vertical gap too, the middle segment spans it for any a and b, so one test
            // can reject p before the nested loops.
            if (vGap_ > 0 && !Free(true, nullptr, nullptr, p, std::min(s_.bottom, t_.bottom), std::max(s_.top, t_.top)))
                continue;
            for (double a : srcY_) {
                if (!Free(false, src_, nullptr, a, sFace, p)) continue;
                for (double b : dstY_)
                    if (Free(false, dst_, nullptr, b, p, tFace) && Free(true, nullptr, nullptr, p, a, b)) {
                        result_ = {{CentreX(s_), a}, {p, a}, {p, b}, {CentreX(t_), b}};
                        return true;
                    }
            }
        }
        return false;
    }

    // GapVerticalMiddle with the axes swapped: the middle segment is horizontal, at y = p.
    bool GapHorizontalMiddle() {
        const double sFace = srcIsLower_ ? s_.top : s_.bottom, tFace = srcIsLower_ ? t_.bottom : t_.top;
        for (double p : RouteCandidates(std::min(sFace, tFace), std::max(sFace, tFace), margin_)) {
            if (hGap_ > 0 && !Free(false, nullptr, nullptr, p, std::min(s_.right, t_.right), std::max(s_.left, t_.left)))
                continue;
            for (double a : srcX_) {
                if (!Free(true, src_, nullptr, a, sFace, p)) continue;
                for (double b : dstX_)
                    if (Free(true, dst_, nullptr, b, p, tFace) && Free(false, nullptr, nullptr, p, a, b)) {
                        result_ = {{a, CentreY(s_)}, {a, p}, {b, p}, {b, CentreY(t_)}};
                        return true;
                    }
            }
        }
        return false;
    }

    // The positions of a line outside side s, stepping outward from `start` to the document's edge.
    template <class Try>
    bool Outward(int side, double start, Try&& attempt) {
        const bool decreasing = side == kTop || side == kLeft;
        const double edge = Vertical(side) ? height_ : width_;
        // The step is taken before the first attempt, so the first line lies just over a margin
        // beyond start.
        const double step = margin_ + kEps;
        for (double pos = start;;) {
            pos += decreasing ? -step : step;
            // Also what ends the loop when the edge is undefined, as the comparison below is then
            // never true.
            Spend(1);
            if (decreasing ? pos <= 0 : pos >= edge) return false;
            // No value means try the next line further out; true or false ends the search on this
            // side.
            if (std::optional<bool> done = attempt(pos)) return *done;
        }
    }

    // Both legs leave by the same side and meet an outer line beyond both objects. For the top
    // side with tops at 50 and 80 and margin 5, the first line is just above y = 45.
    bool Around(int side) {
        const std::vector<double>& as = SourceList(side);
        const std::vector<double>& bs = DestList(side);
        if (as.empty() || bs.empty()) return false;
        const bool legsVertical = Vertical(side);
        const double start = side == kTop      ? std::min(s_.top, t_.top)
                             : side == kRight  ? std::max(s_.right, t_.right)
                             : side == kBottom ? std::max(s_.bottom, t_.bottom)
                                               : std::min(s_.left, t_.left);
        const double sSide = SideCoord(s_, side), tSide = SideCoord(t_, side);
        std::vector<bool> aDropped(as.size(), false), bDropped(bs.size(), false);
        std::size_t aCount = as.size(), bCount = bs.size();
        return Outward(side, start, [&](double line) -> std::optional<bool> {
            // The outer line spans the gap between the objects whichever legs are chosen, so a
            // block there rejects this line at once.
            if (legsVertical ? hGap_ > 0 : vGap_ > 0) {
                const double lo = legsVertical ? std::min(s_.right, t_.right) : std::min(s_.bottom, t_.bottom);
                const double hi = legsVertical ? std::max(s_.left, t_.left) : std::max(s_.top, t_.top);
                if (!Free(!legsVertical, nullptr, nullptr, line, lo, hi)) return std::nullopt;
            }
            for (std::size_t i = 0; i < as.size(); ++i) {
                if (aDropped[i]) continue;
                const double a = as[i];
                if (!Free(legsVertical, src_, nullptr, a, sSide, line)) {
                    // Moving the line outward only lengthens the leg, so a blocked leg stays
                    // blocked. The flags therefore outlive the single attempt, and the side is
                    // given up when either object has no leg left.
                    aDropped[i] = true;
                    if (--aCount == 0) return false;
                    continue;
                }
                for (std::size_t j = 0; j < bs.size(); ++j) {
                    if (bDropped[j]) continue;
                    const double b = bs[j];
                    if (!Free(legsVertical, dst_, nullptr, b, tSide, line)) {
                        bDropped[j] = true;
                        if (--bCount == 0) return false;
                        continue;
                    }
                    if (!Free(!legsVertical, nullptr, nullptr, line, a, b)) continue;
                    if (legsVertical)
                        result_ = {{a, CentreY(s_)}, {a, line}, {b, line}, {b, CentreY(t_)}};
                    else
                        result_ = {{CentreX(s_), a}, {line, a}, {line, b}, {CentreX(t_), b}};
                    return true;
                }
            }
            return std::nullopt;
        });
    }

    // Links an object to itself with two legs from one side. Candidate counts are 1, 3, 7 and so
    // on, so a side shorter than four margins has fewer than the two needed.
    bool Loop(int side) {
        const std::vector<double>& cs = SourceList(side);
        if (cs.size() < 2) return false;
        const bool legsVertical = Vertical(side);
        const double sSide = SideCoord(s_, side);
        const bool decreasing = side == kTop || side == kLeft;
        std::vector<bool> dropped(cs.size(), false);
        std::size_t left = cs.size();
        auto drop = [&](std::size_t k) {
            dropped[k] = true;
            --left;
        };
        // Outward adds a step first, so the nearest loop line is just over four margins from the
        // side.
        return Outward(side, sSide + (decreasing ? -3 : 3) * margin_, [&](double line) -> std::optional<bool> {
            for (std::size_t i = 0; i < cs.size(); ++i) {
                if (dropped[i]) continue;
                if (!Free(legsVertical, src_, nullptr, cs[i], sSide, line)) {
                    drop(i);
                    if (left < 2) return false;
                    continue;
                }
                // Starting after i visits each pair once; the order of the two legs makes no
                // difference to what is tested.
                for (std::size_t j = i + 1; j < cs.size(); ++j) {
                    if (dropped[j]) continue;
                    if (!Free(legsVertical, src_, nullptr, cs[j], sSide, line)) {
                        drop(j);
                        if (left < 2) return false;
                        continue;
                    }
                    if (!Free(!legsVertical, nullptr, nullptr, line, cs[i], cs[j])) continue;
                    if (legsVertical)
                        result_ = {{cs[i], CentreY(s_)}, {cs[i], line}, {cs[j], line}, {cs[j], CentreY(s_)}};
                    else
                        result_ = {{CentreX(s_), cs[i]}, {line, cs[i]}, {line, cs[j]}, {CentreX(s_), cs[j]}};
                    return true;
                }
            }
            return std::nullopt;
        });
    }

    TArea* area_;
    double margin_;
    const TLinkableObject* src_;
    const TLinkableObject* dst_;
    TDocRect s_, t_;
    double width_, height_;
    bool self_;
    bool srcIsRight_ = false, srcIsLower_ = false;
    double hGap_ = 0, vGap_ = 0;
    bool relaxed_ = false;
    std::size_t work_ = 0;
    std::vector<const TLinkableObject*> boxes_;
    std::vector<const TLink*> links_;
    // Kept in RouteCandidates' order, middle first, which is why the searches favour central
    // positions.
    std::vector<double> srcX_, srcY_, dstX_, dstY_;
    std::vector<TDocPoint> result_;
};

}  // namespace

// Spreads 2^k - 1 evenly spaced positions strictly between lo and hi, never closer than a margin
// to each other or the ends. For 0 to 60 with margin 5, room for 11 is cut to 7: 30, 15, 45, 7.5,
// 22.5, 37.5, 52.5.
std::vector<double> RouteCandidates(double lo, double hi, double margin) {
    if (lo > hi) std::swap(lo, hi);
    // A damaged file's infinite or undefined edge offers no positions.
    if (margin < kEps || !std::isfinite(lo) || !std::isfinite(hi)) return {};
    const double count = std::trunc((hi - lo) / margin - 1);
    // Written as a negation so that an undefined count, from an undefined margin, is rejected too.
    if (!(count > 0)) return {};
    std::size_t n = count >= static_cast<double>(kMaxCandidates) ? kMaxCandidates : static_cast<std::size_t>(count);
    // Rounds n down to a full set of halvings; a partial last round would crowd the positions
    // towards lo.
    for (std::size_t v = 1, doublings = 0; doublings < 16; ++doublings) {
        const std::size_t next = 2 * v + 1;
        if (next > n) {
            n = v;
            break;
        }
        v = next;
    }
    std::vector<double> out;
    out.reserve(n);
    // Odd numerators only, since the even ones repeat positions of earlier rounds.
    for (double denominator = 2; out.size() < n; denominator *= 2)
        for (double k = 1; k < denominator && out.size() < n; k += 2) out.push_back(lo + k / denominator * (hi - lo));
    return out;
}

// The destination's index comes before the source's, the reverse of the object order, and both are
// int, so a swap compiles unnoticed. The indexes are not checked here.
std::vector<TDocPoint> TraceRoute(TDocument& document, TLinkableObject& source, TLinkableObject& dest, int destAreaIndex,
                                  int sourceAreaIndex, TArea* area, double margin, const TLink* routed) {
    RouteSearch search(document, area, margin, source, dest, source.GetRectAt(sourceAreaIndex), dest.GetRectAt(destAreaIndex),
                       routed);
    return search.Run();
}

// Has the LinkRouter signature. An unbound end, a missing document or an end outside the area
// yields an empty path, which by that contract leaves the link as it is.
std::vector<TDocPoint> RouteLink(TLink& link, TArea* area, double margin) {
    TDocument* d = link.Document();
    if (!d || !link.SourceObject || !link.DestObject) return {};
    const int si = link.SourceObject->AreaIndex(area), di = link.DestObject->AreaIndex(area);
    if (si < 0 || di < 0) return {};
    return TraceRoute(*d, *link.SourceObject, *link.DestObject, di, si, area, margin, &link);
}

}  // namespace tarnwick::model

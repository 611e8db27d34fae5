// The link router without a window: candidate positions, the shapes in their order, the relaxed
// second pass, obstacles (objects and routed links) and TLink::Route through the document's seam.
#include "tarnwick/CASE/document.h"
#include "tarnwick/CASE/link.h"
#include "tarnwick/CASE/link_router.h"
#include "tarnwick/CASE/table.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarnwick::model;

namespace {

TCaseTable& AddTable(TDocument& d, const std::string& name, TDocRect r) {
    auto t = TCaseTable::CreateNew(d.Objects.get(), &d, name, r);
    TCaseTable& ref = *t;
    d.Objects->AddLast(std::move(t));
    return ref;
}

TLink& AddLink(TDocument& d, TLinkableObject& from, TLinkableObject& to, const std::vector<TDocPoint>& points) {
    auto l = std::make_unique<TGeneralLink>(d.Objects.get(), &d, d.Objects.get());
    TLink& ref = *l;
    d.Objects->AddLast(std::move(l));
    ref.Place(points, &from, &to, true);
    return ref;
}

std::vector<TDocPoint> Trace(TDocument& d, TLinkableObject& from, TLinkableObject& to) {
    return TraceRoute(d, from, to, 0, 0, d.MainArea, 5);
}

void ExpectPath(const std::vector<TDocPoint>& got, const std::vector<TDocPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << "point " << i;
    }
}

// Every segment horizontal or vertical, none within the margin of the obstacle.
void ExpectOrthogonalAround(const std::vector<TDocPoint>& path, const TLinkableObject& obstacle, TArea* area) {
    ASSERT_GE(path.size(), 2u);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const TDocPoint a = path[i], b = path[i + 1];
        const bool vertical = std::fabs(a.x - b.x) < 1e-6, horizontal = std::fabs(a.y - b.y) < 1e-6;
        EXPECT_TRUE(vertical || horizontal) << "segment " << i;
        if (vertical) {
            EXPECT_FALSE(obstacle.CrossesVertical(area, a.x, std::min(a.y, b.y), std::max(a.y, b.y), 5)) << i;
        }
        if (horizontal) {
            EXPECT_FALSE(obstacle.CrossesHorizontal(area, a.y, std::min(a.x, b.x), std::max(a.x, b.x), 5)) << i;
        }
    }
}

}  // namespace

TEST(LinkRouter, CandidatesCoarseToFine) {
    struct Case {
        double lo, hi, margin;
        std::vector<double> head;
        std::size_t count;
    };
    const Case cases[] = {
        {0, 20, 5, {10, 5, 15}, 3},               // n = 3
        {0, 15, 5, {7.5}, 1},                     // n = 2 falls to 1
        {0, 100, 5, {50, 25, 75, 12.5, 37.5}, 15},  // n = 19 falls to 15
        {100, 0, 5, {50, 25, 75}, 15},            // bounds ordered first
        {0, 9, 5, {}, 0},                         // narrower than two margins
        {0, 10, 5, {5}, 1},                       // exactly two margins: one
        {0, 100, 0, {}, 0},                       // no margin, no candidate
        {0, 1e12, 5, {5e11}, 1023},               // an absurd object stays bounded
    };
    for (const Case& c : cases) {
        const std::vector<double> got = RouteCandidates(c.lo, c.hi, c.margin);
        EXPECT_EQ(got.size(), c.count) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < c.head.size() && i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.head[i]);
    }
}

TEST(LinkRouter, StraightAndAroundAnObstacle) {
    TDocument d;
    TCaseTable& a = AddTable(d, "A", {0, 0, 100, 100});
    TCaseTable& b = AddTable(d, "B", {300, 0, 400, 100});
    // side by side: straight at the middle of the overlap, in either direction
    ExpectPath(Trace(d, a, b), {{50, 50}, {350, 50}});
    ExpectPath(Trace(d, b, a), {{350, 50}, {50, 50}});
    // one above the other
    TCaseTable& c = AddTable(d, "C", {0, 300, 100, 400});
    ExpectPath(Trace(d, a, c), {{50, 50}, {50, 350}});

    // a table between them: the path goes round it, orthogonal and a margin away
    TCaseTable& between = AddTable(d, "M", {150, -50, 250, 150});
    const std::vector<TDocPoint> path = Trace(d, a, b);
    EXPECT_GT(path.size(), 2u);
    ExpectOrthogonalAround(path, between, d.MainArea);
    EXPECT_NEAR(path.front().x, 50, 1e-9);
    EXPECT_NEAR(path.back().x, 350, 1e-9);
}

TEST(LinkRouter, RelaxedPassTakesTheFirstShapeWithCandidates) {
    TDocument d;
    d.Width = 500;
    d.Height = 140;
    TCaseTable& a = AddTable(d, "A", {0, 20, 100, 120});
    TCaseTable& b = AddTable(d, "B", {300, 20, 400, 120});
    AddTable(d, "Wall", {150, 0, 250, 140});  // nothing passes it inside the document
    ExpectPath(Trace(d, a, b), {{50, 70}, {350, 70}});
}

// Huge objects in a huge document with a wall between them: every shape's search is blocked, the
// gap shape's alone would take some 10^8 segment tests. The search gives up within its work limit
// and the relaxed pass answers at once.
TEST(LinkRouter, BlockedSearchIsBounded) {
    TDocument d;
    d.Width = 100000;
    d.Height = 100000;
    TCaseTable& a = AddTable(d, "A", {1000, 1000, 7000, 7000});
    TCaseTable& b = AddTable(d, "B", {9000, 1000, 15000, 7000});
    AddTable(d, "Wall", {7900, 0, 8100, 100000});
    ExpectPath(Trace(d, a, b), {{4000, 4000}, {12000, 4000}});
}

TEST(LinkRouter, SelfLinkLoops) {
    TDocument d;
    TCaseTable& t = AddTable(d, "T", {100, 100, 200, 200});
    const double above = 100 - 3 * 5 - (5 + 1e-6);
    ExpectPath(Trace(d, t, t), {{150, 150}, {150, above}, {125, above}, {125, 150}});

    // narrower than two margins: no x candidates, so no loop on the top or bottom
    TCaseTable& narrow = AddTable(d, "N", {500, 100, 509, 200});
    const double right = 509 + 3 * 5 + (5 + 1e-6);
    ExpectPath(Trace(d, narrow, narrow), {{504.5, 150}, {right, 150}, {right, 125}, {504.5, 125}});
}

TEST(LinkRouter, NarrowObjectLeavesThroughItsSides) {
    TDocument d;
    TCaseTable& narrow = AddTable(d, "N", {100, 0, 109, 100});
    TCaseTable& wide = AddTable(d, "W", {50, 300, 250, 400});
    // no straight vertical and no corner through its top or bottom: the corner leaves on the left
    ExpectPath(Trace(d, narrow, wide), {{104.5, 50}, {75, 50}, {75, 350}});
}

TEST(LinkRouter, RoutedLinksAreObstaclesOthersAreNot) {
    TDocument d;
    TCaseTable& a = AddTable(d, "A", {0, 0, 100, 100});
    TCaseTable& b = AddTable(d, "B", {300, 0, 400, 100});
    TCaseTable& e = AddTable(d, "E", {0, 1000, 100, 1100});
    TCaseTable& f = AddTable(d, "F", {300, 1000, 400, 1100});
    TLink& other = AddLink(d, e, f, {{50, 1050}, {50, 52}, {350, 52}, {350, 1050}});
    other.Geometry[0].Routed = false;
    ExpectPath(Trace(d, a, b), {{50, 50}, {350, 50}});
    other.Geometry[0].Routed = true;
    ExpectPath(Trace(d, a, b), {{50, 25}, {350, 25}});
}

TEST(LinkRouter, LinkRouteWorksWithoutAWindow) {
    TDocument d;
    d.AutoRouteLinks = true;
    TCaseTable& a = AddTable(d, "A", {0, 0, 100, 100});
    TCaseTable& b = AddTable(d, "B", {300, 0, 400, 100});
    TCaseTable& m = AddTable(d, "M", {150, -50, 250, 150});
    TLink& link = AddLink(d, a, b, {{50, 50}, {350, 50}});
    link.Route(0);
    const auto& g = link.Geometry[0];
    EXPECT_TRUE(g.Routed);
    EXPECT_TRUE(g.BrokenLine);
    ExpectOrthogonalAround(g.Points, m, d.MainArea);

    // moving an end routes the link again; its own old path does not stand in the way
    a.SetRect({0, 400, 100, 500});
    EXPECT_TRUE(link.Geometry[0].Routed);
    ExpectOrthogonalAround(link.Geometry[0].Points, m, d.MainArea);
    EXPECT_NEAR(link.Geometry[0].Points.front().y, 450, 50);
}

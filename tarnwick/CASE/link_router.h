#pragma once
// The link router: an orthogonal path (horizontal and vertical segments only) between two linkable
// objects of an area that keeps a margin from the other objects and from links already routed.
// A heuristic: a fixed sequence of path shapes, each with candidate positions ordered coarse to
// fine (middle of a side first); the first path whose segments are all free wins. When none is
// free the sequence runs again with every obstacle test switched off.
#include "tarnwick/CASE/model_stream.h"

#include <vector>

namespace tarnwick::model {

class TArea;
class TDocument;
class TLink;
class TLinkableObject;

// Positions along [lo, hi] by successive halving (1/2; 1/4, 3/4; 1/8, 3/8 ...), as many as fit
// 2^k - 1 of them with the margin between neighbours; none for a margin below 1e-6 or a range
// narrower than two margins.
std::vector<double> RouteCandidates(double lo, double hi, double margin);

// The path from the source to the destination in the area: empty (no path) or 2 to 4 points.
// The area indices are the area's positions in each object's own area list. `routed`, when
// given, is the link being laid out: its old path never blocks its new one.
std::vector<TDocPoint> TraceRoute(TDocument& document, TLinkableObject& source, TLinkableObject& dest,
                                  int destAreaIndex, int sourceAreaIndex, TArea* area, double margin,
                                  const TLink* routed = nullptr);

// The document's router: the path of a link in one of its areas (empty when an end lacks the area).
std::vector<TDocPoint> RouteLink(TLink& link, TArea* area, double margin);

}  // namespace tarnwick::model

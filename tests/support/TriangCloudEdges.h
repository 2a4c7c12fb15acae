#pragma once
// Edge checks on a document's triangle cloud for the tests: whether it is
// closed and consistently oriented, each directed edge (between shared point
// objects) used once and its reverse once too.

#include <map>
#include <utility>

#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexTriangle.h"

namespace orvena::test {

// Directed edges that are not used exactly once or whose reverse is missing:
// 0 for a closed, consistently oriented cloud.
inline int UnmatchedDirectedEdges(const CObjTriangCloud& cloud)
{
    std::map<std::pair<const void*, const void*>, int> directed;
    for (int i = 0; i < cloud.GetNumTriangles(); ++i) {
        const CSTLDuplexTriangle* t = cloud.GetTriangle(i);
        const void* c[3] = {t->GetPointA(), t->GetPointB(), t->GetPointC()};
        for (int k = 0; k < 3; ++k)
            ++directed[{c[k], c[(k + 1) % 3]}];
    }
    int unmatched = 0;
    for (const auto& [edge, uses] : directed)
        unmatched += uses != 1 || !directed.count({edge.second, edge.first});
    return unmatched;
}

}   // namespace orvena::test

#pragma once
// Repair operations on triangle clouds read from STL files. Stack-created
// function class; user-interface thread only.

#include "core/CORVABase.h"

class CObjTriangCloud;

class CORVASTLStuff : public CORVABase {
public:
    // Welds a triangle soup: points closer than a tenth of the source's
    // minimum side length become one point at their mean position (greedy
    // in list order, compared with the first unmerged point of each
    // neighbourhood), and the triangles are re-pointed to the survivors.
    // The target (empty) receives the survivors (state 3) and all triangles,
    // the minimum side length and the bounding box. The source stops being
    // sole owner and keeps in its point list only the points merged away
    // (state -1), which deleting it frees; the two clouds may be deleted in
    // either order. Its triangle list stays as it was, for reading only while
    // the target lives. 0, or -1 after the message "Invalid MinsideLen!" when
    // the source's minimum side length is negative or not a number.
    int MergeCoincidentPoints(CObjTriangCloud& source, CObjTriangCloud& target);
};

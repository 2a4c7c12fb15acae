#pragma once
// The point pairs between two parts of an adjustment: point i of `first`,
// moved by the part of the element's column, should meet point i of
// `second`, moved by the part of the element's row. Flat lists x, y, z, ...
// in the common frame minus the run's centre, so that the adjustment's
// rotations turn about that centre. Part 0 is the part held fixed.

#include "core/CMathFloatVector.h"

class CORVAMatchMatrixElement {
public:
    CORVAMatchMatrixElement() : m_First(0), m_Second(0) {}
    virtual ~CORVAMatchMatrixElement() = default;

    CMathFloatVector m_First;
    CMathFloatVector m_Second;
};

#pragma once
// A list of duplex points (not owned): one cell of CSTLDuplexGrid and the
// grid's query result. Starts with room for 10 points, which covers a cell
// of a typical welding grid without regrowth.

#include <vector>

class CSTLDuplexPoint;

class CSTLDuplexPointArray {
public:
    CSTLDuplexPointArray() { points.reserve(10); }
    virtual ~CSTLDuplexPointArray() {}
    CSTLDuplexPointArray(const CSTLDuplexPointArray&) = default;
    CSTLDuplexPointArray& operator=(const CSTLDuplexPointArray&) = default;
    CSTLDuplexPointArray(CSTLDuplexPointArray&&) noexcept = default;
    CSTLDuplexPointArray& operator=(CSTLDuplexPointArray&&) noexcept = default;

    std::vector<CSTLDuplexPoint*> points;
};

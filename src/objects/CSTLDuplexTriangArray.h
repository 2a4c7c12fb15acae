#pragma once
// A list of duplex triangles (not owned): one cell of CObjTriangCloudGrid.

#include <cstdint>
#include <vector>

class CSTLDuplexTriangle;

class CSTLDuplexTriangArray {
public:
    CSTLDuplexTriangArray() = default;
    virtual ~CSTLDuplexTriangArray() {}

    void Add(CSTLDuplexTriangle* triangle) { triangles.push_back(triangle); }
    // Throws std::out_of_range for an index outside the list.
    CSTLDuplexTriangle* GetAt(int32_t i) const { return triangles.at(static_cast<size_t>(i)); }
    int32_t GetCount() const { return static_cast<int32_t>(triangles.size()); }

    std::vector<CSTLDuplexTriangle*> triangles;
};

#pragma once
// The document's file readers. This library holds the one reader the scene
// objects need themselves (binary STL into a triangle-cloud soup); the
// document library adds the workspace, order and exchange-format readers to
// the same class.

#include <filesystem>

class CObjTriangCloud;

class CORVAImportData {
public:
    // Reads a binary STL file into an empty triangle cloud as a soup: three
    // new points per facet (never shared), each listing its facet, and one
    // triangle per facet with the file's normal unchanged, in file order.
    // Sets the bounding box from the vertices and the minimum side length
    // from the shortest facet side (at least 1e-4). Reports progress every
    // 200 facets and 0 at the end.
    // 0 on success; -1 when the file does not open, is shorter than its
    // 84-byte header, its stored facet count differs from (length - 84) / 50
    // (nothing is read then), or it cannot be read to the end (the cloud is
    // left as it was).
    static int ReadBinarySTLToTriangCloud(const std::filesystem::path& path, CObjTriangCloud& cloud);
};

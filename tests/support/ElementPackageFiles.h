#pragma once
// Element packages for the tests of the tools that place elements: meshes
// as OIS entries, and password-protected packages ("SurfData.bin", custom
// ".kxg") written with the ZIP kit, as the program reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "document/OrderBytes.h"
#include "document/ZipKit.h"
#include "objects/CObjTriMesh.h"

namespace orvena::test {

// N, M, the points' x y z and the triangles' corners.
inline std::vector<uint8_t> OisBytes(const CObjTriMesh& mesh)
{
    std::vector<uint8_t> e;
    document::PutInt32(e, mesh.GetNumPoints());
    document::PutInt32(e, mesh.GetNumTriangles());
    for (const CORVAPt& p : mesh.m_vPoints) {
        document::PutFloat(e, p.x);
        document::PutFloat(e, p.y);
        document::PutFloat(e, p.z);
    }
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        document::PutInt32(e, t.i0);
        document::PutInt32(e, t.i1);
        document::PutInt32(e, t.i2);
    }
    return e;
}

inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

inline std::vector<uint8_t> TextBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

using PackageEntries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

inline void WritePackage(const std::filesystem::path& path, const PackageEntries& entries, const std::string& password)
{
    document::ZipWriter writer(password);
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(writer.AddEntry(name, bytes));
    std::vector<uint8_t> archive;
    ASSERT_TRUE(writer.Finish(archive));
    std::filesystem::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(archive.data(), 1, archive.size(), file);
    std::fclose(file);
}

}   // namespace orvena::test

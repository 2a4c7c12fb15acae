#pragma once
// Fixtures of the document tests: a scratch folder, raw file bytes, binary
// STL files built byte by byte, and a document with its scripted services.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/testing/TestDoubles.h"

namespace orvena::test {

// A fresh folder under the system's temporary folder, removed with its files.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvena-doc-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    // Names in the folder, sorted (temporary files included).
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Tri {
    float a[3], b[3], c[3];
    float n[3] = {0.0f, 0.0f, 0.0f};
};

template <typename T>
void Put(std::string& s, T v)
{
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    s.append(b, sizeof(T));
}

// Binary STL bytes: the header text blank-padded to 80 bytes, the count
// (the number of triangles unless given) and 50-byte records.
inline std::string BinarySTL(const std::vector<Tri>& tris, const std::string& header = "binary", int64_t count = -1)
{
    std::string s = header;
    s.resize(80, ' ');
    Put<uint32_t>(s, static_cast<uint32_t>(count < 0 ? static_cast<int64_t>(tris.size()) : count));
    for (const Tri& t : tris) {
        for (const float* v : {t.n, t.a, t.b, t.c})
            for (int k = 0; k < 3; ++k)
                Put<float>(s, v[k]);
        Put<uint16_t>(s, 0);
    }
    return s;
}

// Two triangles sharing the edge (1,0,0)-(0,1,0).
inline std::vector<Tri> TwoTriangles()
{
    return {Tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Tri{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
}

// The scripted services, a document with a view, and a scratch folder; every
// CORVABase built while the fixture lives sees this document and view.
class DocumentFixture : public ::testing::Test {
protected:
    platform::testing::TestServices services;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
    ScratchFolder dir;

    CObjTriMesh* FirstMesh() const { return dynamic_cast<CObjTriMesh*>(doc.GetObjects().GetFirst()); }
};

// Positions of the mesh's triangle corners, triangle by triangle.
inline std::vector<std::array<float, 9>> CornerPositions(const CObjTriMesh& mesh)
{
    std::vector<std::array<float, 9>> out;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<float, 9> a{};
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            a[3 * k] = p.x;
            a[3 * k + 1] = p.y;
            a[3 * k + 2] = p.z;
        }
        out.push_back(a);
    }
    return out;
}

}   // namespace orvena::test

#pragma once
// Shared helpers of the primitive and curve object tests: record bytes, a
// document to duplicate into, a text drawer that records labels, and probes
// for the cloud and mesh picks the curve and plane objects hand their picks to.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "core/CORVAFile.h"
#include "core/CORVAQTrafo.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"

namespace orvena::test {

inline std::vector<uint8_t> SaveBytes(CORVAObject& object)
{
    CORVAFile file = CORVAFile::MemoryWriter();
    EXPECT_TRUE(object.Save(file));
    return file.MemoryBuffer();
}

inline bool LoadBytes(CORVAObject& object, const std::vector<uint8_t>& bytes, uint64_t* consumed = nullptr)
{
    CORVAFile file = CORVAFile::FromMemory(bytes);
    const bool ok = object.Load(file);
    if (consumed)
        *consumed = file.GetPosition();
    return ok;
}

// Little-endian record builder.
class Bytes {
public:
    Bytes& F(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return I(static_cast<int32_t>(u));
    }
    Bytes& F3(float x, float y, float z) { return F(x).F(y).F(z); }
    Bytes& I(int32_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(u >> (8 * k)));
        return *this;
    }
    Bytes& B(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    std::vector<uint8_t> b;
};

// Expects the object's stored box (xmin, xmax, ymin, ymax, zmin, zmax).
inline void ExpectBox(CORVAObject& o, std::initializer_list<float> expected, float tol = 1e-5f)
{
    float b[6];
    o.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    int k = 0;
    for (float e : expected) {
        EXPECT_NEAR(b[k], e, tol) << "box element " << k;
        ++k;
    }
}

// A quarter turn about z (x to y, y to −x), then the translation.
inline CORVAQTrafo QuarterTurnAboutZ(double tx, double ty, double tz)
{
    CORVAQTrafo t;
    t.SetFromMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1, tx, ty, tz);
    return t;
}

// A document that the objects constructed inside the fixture's lifetime use
// (Duplicate adds copies to it).
class DocFixture : public ::testing::Test {
protected:
    CORVADoc m_Doc;
    CORVAAfxObject::ScopedOverride m_Override{&m_Doc, nullptr, nullptr};

    // Hands a heap object to the document (it owns it from then on).
    template <class T>
    T* Add(T* object)
    {
        m_Doc.AddObject(nullptr, object, 0);
        return object;
    }
    CORVAObject* Last() const
    {
        CORVAObject* last = nullptr;
        for (CORVAObject* p = m_Doc.GetObjects().GetFirst(); p; p = p->GetNext())
            last = p;
        return last;
    }
};

// Records every string the object base hands to the view's text drawer.
class RecordingTextDraw : public COpenGLTextDraw {
public:
    void DrawString(const std::string& text, int font) override
    {
        texts.push_back(text);
        fonts.push_back(font);
    }
    std::vector<std::string> texts;
    std::vector<int> fonts;
};

}   // namespace orvena::test

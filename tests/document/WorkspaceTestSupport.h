#pragma once
// Fixtures of the workspace and object-reader tests: a little-endian byte
// builder for fixture files, a view with a camera record, a file host that
// records what the commands tell it, and a document filled with one object of
// every kind a workspace stores.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/FileHost.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"

namespace orvena::test {

// Builds fixture files field by field, little-endian.
class Bytes {
public:
    Bytes& I32(int32_t v) { return Pod(v); }
    Bytes& I16(int16_t v) { return Pod(v); }
    Bytes& F32(float v) { return Pod(v); }
    Bytes& U8(uint8_t v) { return Pod(v); }
    Bytes& Floats(std::initializer_list<float> values)
    {
        for (float v : values)
            F32(v);
        return *this;
    }
    // int32 length, then the bytes (no terminating zero).
    Bytes& Str(const std::string& text)
    {
        I32(static_cast<int32_t>(text.size()));
        s += text;
        return *this;
    }
    Bytes& Raw(const std::string& bytes)
    {
        s += bytes;
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    const std::string& str() const { return s; }
    size_t size() const { return s.size(); }

private:
    template <typename T>
    Bytes& Pod(T v)
    {
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        s.append(b, sizeof(T));
        return *this;
    }
    std::string s;
};

template <typename T>
T ValueAt(const std::string& bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// A view whose camera is a viewpoint record.
class CameraView : public CORVAView, public CViewpointAccess {
public:
    void GetViewpoint(CStorableVP& viewpoint) override
    {
        viewpoint = camera;
        ++gets;
    }
    void SetViewpoint(const CStorableVP& viewpoint) override
    {
        applied = viewpoint;
        ++sets;
    }
    CStorableVP camera;
    CStorableVP applied;
    int gets = 0;
    int sets = 0;
};

class RecordingFileHost : public document::FileHost {
public:
    std::string GetDataPath() const override { return dataPath; }
    void SetDataPath(const std::string& folder) override { dataPath = folder; }
    void AddRecentFile(const std::string& path) override { recent.push_back(path); }
    std::string dataPath;
    std::vector<std::string> recent;
};

// Services, a document shown in a camera view, a scratch folder and the host.
class WorkspaceFixture : public ::testing::Test {
protected:
    WorkspaceFixture() { m_previousHost = document::InstallFileHost(&host); }
    ~WorkspaceFixture() override { document::InstallFileHost(m_previousHost); }

    platform::testing::TestServices services;
    CORVADoc doc;
    CameraView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
    ScratchFolder dir;
    RecordingFileHost host;

    std::vector<CORVAObject*> Objects(const CORVADoc& d) const
    {
        std::vector<CORVAObject*> out;
        for (CORVAObject* p = d.GetObjects().GetFirst(); p; p = p->GetNext())
            out.push_back(p);
        return out;
    }
    std::vector<CORVAObject*> Objects() const { return Objects(doc); }

private:
    document::FileHost* m_previousHost = nullptr;
};

// One object of every kind a workspace stores with its data (1 to 9, 11, 13,
// 15, 17, and a B-spline curve as a second kind 6), each with attributes that
// differ from the defaults. Ids are those AddObject gives, but the mesh's is
// set to 40.
void FillWithEveryStoredKind(CORVADoc& doc);

}   // namespace orvena::test

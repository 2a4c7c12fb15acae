#pragma once
// The clasp tool on the closed crowned jaw: the tool opened headless on a
// ToolDocument, and its contour given through the curve tool's polyline
// import, along the jaw's outer wall around the front of the arch.

#include <filesystem>
#include <memory>
#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastClaspDlg.h"
#include "support/JawWallContour.h"
#include "support/ToolTestSupport.h"

namespace orvena::test {

// The closed jaw of about 20 000 triangles.
const CObjTriMesh& ClaspJaw();

// About `length` mm of the jaw's outer wall (JawWallContour).
inline CObjPtCloud ClaspContour(const CObjTriMesh& jaw, float length) { return JawWallContour(jaw, length); }

class ClaspToolDocument {
public:
    // The model: a copy of `jaw` named "WorkModel".
    explicit ClaspToolDocument(const CObjTriMesh& jaw = ClaspJaw());
    ~ClaspToolDocument();
    ClaspToolDocument(const ClaspToolDocument&) = delete;
    ClaspToolDocument& operator=(const ClaspToolDocument&) = delete;

    // Opens the tool of that kind on the model (editing `element` if given).
    CCastClaspDlg* Open(int kind, CORVAObject* element = nullptr);
    // Define, then the curve tool reads the polyline from a file and accepts
    // it as "ContourLine". False when the curve tool did not take it.
    bool DefineContour(const CObjPtCloud& curve);
    bool IsOpen() const { return tool && !token.expired(); }
    CToolWindow& Window() { return *tool->GetWindow(); }
    CORVAObject* Find(const char* name) { return td.doc.GetObjects().FindByName(name); }
    // An "Antagonist" slab whose top lies `below` mm under the jaw's lowest
    // point and reaches far beyond it sideways: every ray down from the
    // element meets that top.
    CObjTriMesh* AddAntagonistBelow(float below);

    ToolDocument td;
    CObjTriMesh* model = nullptr;
    CCastClaspDlg* tool = nullptr;
    std::weak_ptr<char> token;
};

}   // namespace orvena::test

/*
 * Builds the clasp tool's test scene and drives the tool without a user. The synthetic jaw is made
 * once per process, and a document works on its own copy of it. Opening the tool passes it the
 * model and keeps a lifetime token, which the destructor checks before it touches the raw tool
 * pointer. The contour goes in through Define and the curve tool's polyline import, so the tool
 * has to be open first.
 */
#include "CCastClaspFixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "analysis/curves/CPreplineDlg.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr int kJawTriangles = 20000;

}   // namespace

const CObjTriMesh& ClaspJaw()
{
    static const CObjTriMesh jaw = [] {
        CObjTriMesh m = MakeClosedSyntheticJaw(kJawTriangles);
        m.UpdateNormals();
        m.ComputeBoundingBox();
        return m;
    }();
    return jaw;
}

ClaspToolDocument::ClaspToolDocument(const CObjTriMesh& jaw)
{
    td.app.m_Settings.m_nStoreDimensions = 0;
    RememberedCastDimensions() = CastRememberedDimensions{};
    auto copy = std::make_unique<CObjTriMesh>(jaw);
    model = copy.get();
    td.doc.AddObject(nullptr, copy.release(), 0);
    model->SetName("WorkModel");
}

ClaspToolDocument::~ClaspToolDocument()
{
    if (IsOpen())
        tool->OnCancel();
}

CCastClaspDlg* ClaspToolDocument::Open(int kind, CORVAObject* element)
{
    tool = new CCastClaspDlg;
    // Taken before Create, because the tool may already be gone when Create returns; the token has
    // then expired and the caller gets null.
    token = tool->LifeToken();
    tool->SetKind(kind);
    tool->SetObjectList({model});
    tool->SetElementToEdit(element);
    tool->Create(CCastClaspDlg::TemplateId);
    if (!token.expired())
        tool->ShowWindow();
    return token.expired() ? nullptr : tool;
}

bool ClaspToolDocument::DefineContour(const CObjPtCloud& curve)
{
    // One file per process: ctest runs this suite's tests side by side.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("clasp_contour_" + std::to_string(::getpid()) + ".xyz");
    {
        // The inner block closes the stream, so the whole curve is written out before the import
        // reads it.
        std::ofstream out(file);
        out.precision(9);
        for (const CORVAPt& q : curve.m_vPoints)
            out << q.x << ' ' << q.y << ' ' << q.z << ' ' << q.nx << ' ' << q.ny << ' ' << q.nz << '\n';
    }
    tool->OnDefine();
    auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
    if (!curveTool) {
        std::filesystem::remove(file);
        return false;
    }
    td.services.ui.ExpectOpenFiles(std::vector<std::filesystem::path>{file});
    const int read = curveTool->ImportPolyline();
    std::filesystem::remove(file);
    return read == 0 && tool->editing;
}

CObjTriMesh* ClaspToolDocument::AddAntagonistBelow(float below)
{
    // With the jaw's lowest z at -5 and `below` at 2, the slab runs from z = -9 up to -7.
    const float top = model->m_fBBox[4] - below;
    auto antagonist = std::make_unique<CObjTriMesh>(MakeBox(-200.0f, -200.0f, top - 2.0f, 200.0f, 200.0f, top));
    antagonist->UpdateNormals();
    antagonist->ComputeBoundingBox();
    CObjTriMesh* raw = antagonist.release();
    td.doc.AddObject(nullptr, raw, 0);
    raw->SetName("Antagonist");
    return raw;
}

}   // namespace orvena::test

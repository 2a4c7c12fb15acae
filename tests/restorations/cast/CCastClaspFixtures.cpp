#include "CCastClaspFixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "analysis/curves/CPreplineDlg.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr int kJawTriangles = 20000;
constexpr int kContourPoints = 1400;

float Distance(const CORVAPt& a, const CORVAPt& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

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

CObjPtCloud ClaspContour(const CObjTriMesh& jaw, float length)
{
    const CObjPtCloud ring = MakeJawContour(kContourPoints);
    const std::vector<CORVAPt>& p = ring.m_vPoints;
    // The outer wall comes first, from the right end over the front: its
    // point nearest x = 0 is the front.
    const size_t outerEnd = p.size() * 2 / 5;
    size_t front = 0;
    for (size_t i = 1; i < outerEnd; ++i)
        if (std::fabs(p[i].x) < std::fabs(p[front].x))
            front = i;
    size_t first = front, last = front;
    for (float run = 0.0f; first > 0 && run < 0.5f * length; --first)
        run += Distance(p[first], p[first - 1]);
    for (float run = 0.0f; last + 1 < p.size() && run < 0.5f * length; ++last)
        run += Distance(p[last], p[last + 1]);
    CObjTriMesh& mesh = const_cast<CObjTriMesh&>(jaw);
    CORVAMeshGrid grid(&mesh, 3.0f * mesh.GetAverageEdgeLength());
    CObjPtCloud curve;
    for (size_t i = first; i <= last; ++i) {
        CORVAPt q = p[i];
        const float position[3] = {q.x, q.y, q.z};
        float s = 0.0f, t = 0.0f, d = 0.0f;
        int location = 0;
        if (const CORVAMeshTri* tri = grid.FindNearestTriangle(position, 1.0f, s, t, d, location, false)) {
            q.nx = tri->nx;
            q.ny = tri->ny;
            q.nz = tri->nz;
        }
        q.tag = 0;
        curve.m_vPoints.push_back(q);
    }
    curve.ComputeBoundingBox();
    return curve;
}

ClaspToolDocument::ClaspToolDocument()
{
    td.app.m_Settings.m_nStoreDimensions = 0;
    RememberedCastDimensions() = CastRememberedDimensions{};
    auto jaw = std::make_unique<CObjTriMesh>(ClaspJaw());
    model = jaw.get();
    td.doc.AddObject(nullptr, jaw.release(), 0);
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

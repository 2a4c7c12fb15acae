// The wizard's antagonist distance display: the listed result meshes drawn by
// their room below the opposing jaw, the room under the mouse as a label, and
// Enter stepping the antagonist through its looks.

#include <algorithm>

#include "analysis/curves/AntagonistDisplay.h"
#include "core/NumericLocale.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "restorations/telescopic/CCastTelCrownWizardDlg.h"
#include "tray/core/AntagonistClearance.h"

void CCastTelCrownWizardDlg::ToggleAntagonist()
{
    const bool placing = step == 2 && anatomicOuter;
    if (!distanceDisplay) {
        // Without an opposing jaw there is nothing to measure: the display
        // stays off rather than colour every mesh as uncovered.
        if (!antagonist)
            return;
        // The loop reads the box and the grid; both are made here, on this
        // thread, and kept.
        antagonist->ComputeBoundingBox();
        antagonist->GetMeshGrid(antagonist->GetAverageEdgeLength());
        distanceDisplay = true;
        ColourListedByDistance();
        antagonistCycle = 0;
        antagonist->SetVisible(0);
        keyHelp.clear();
        keyHelp.push_back(Text(ToggleAntagonistHint, "Enter: Toggle antagonist"));
    } else {
        distanceDisplay = false;
        for (CORVAObject* o : distanceList)
            o->m_cDrawFlags = 0;
        if (antagonist) {
            antagonist->SetVisible(savedAntagonistVisible);
            antagonist->m_fTransparency = savedAntagonistTransparency;
            antagonist->SetDisplayMode(savedAntagonistDisplayMode);
        }
        keyHelp.clear();
        distanceText.clear();
    }
    if (placing) {
        keyHelp.push_back(Text(RotateViewHint, "SHIFT + Mouse: Rotate / move / zoom view"));
        keyHelp.push_back(Text(RotateToothHint, "Mouse: Rotate / move / zoom tooth"));
    }
    RedrawViews();
}

void CCastTelCrownWizardDlg::CycleAntagonist()
{
    if (!antagonist || !distanceDisplay)
        return;
    orvena::analysis::CycleAntagonistDisplay(*antagonist, antagonistCycle);
    RedrawViews();
}

void CCastTelCrownWizardDlg::ColourListedByDistance()
{
    for (CORVAObject* o : distanceList) {
        o->m_cDrawFlags = DistanceDrawFlags;
        ComputeAntagonistDistance(dynamic_cast<CObjTriMesh*>(o));
    }
    distanceText.clear();
}

void CCastTelCrownWizardDlg::ClearDistanceColouring()
{
    for (CORVAObject* o : distanceList)
        o->m_cDrawFlags = 0;
}

void CCastTelCrownWizardDlg::ComputeAntagonistDistance(CObjTriMesh* mesh)
{
    if (!mesh)
        return;
    std::vector<float>& values = mesh->m_vVertexValues;
    values.assign(mesh->m_vPoints.size(), 0.0f);
    const CORVAMeshGrid* grid = antagonist ? antagonist->m_pMeshGrid.get() : nullptr;
    if (!grid)
        return;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    antagonist->GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);
    orvena::tray::ComputeClearanceDistances(grid, zmin, orvena::tray::kClearanceDirections, mesh->m_vPoints, values);
}

float CCastTelCrownWizardDlg::DistanceUnderCursor(int x, int y)
{
    if (distanceList.empty())
        return -1.0f;
    float origin[3], towardsEye[3];
    if (!PickRay(x, y, origin, towardsEye))
        return -1.0f;
    const float direction[3] = {-towardsEye[0], -towardsEye[1], -towardsEye[2]};
    const CObjTriMesh* nearest = nullptr;
    int nearestTriangle = -1;
    float nearestDistance = 0.0f;
    for (CORVAObject* o : distanceList) {
        auto* mesh = InDocument(o) ? dynamic_cast<CObjTriMesh*>(o) : nullptr;
        // A hidden object is not read: the user cannot see what it would say.
        if (!mesh || !mesh->GetVisible() || mesh->GetNumTriangles() == 0)
            continue;
        const CORVAMeshGrid* grid = mesh->GetMeshGrid(mesh->GetAverageEdgeLength());
        int triangle = -1;
        float hit[3];
        const float distance = grid->IntersectRay(origin, direction, triangle, hit, nullptr);
        if (triangle < 0 || triangle >= mesh->GetNumTriangles())
            continue;
        if (nearest && distance >= nearestDistance)
            continue;
        nearest = mesh;
        nearestTriangle = triangle;
        nearestDistance = distance;
        std::copy(hit, hit + 3, labelPoint);
    }
    if (!nearest)
        return -1.0f;
    const CORVAMeshTri& tri = nearest->m_vTriangles[static_cast<size_t>(nearestTriangle)];
    const std::vector<float>& values = nearest->m_vVertexValues;
    // A mesh never measured has no values: it reads as unknown, 0.
    const auto value = [&](int v) {
        return static_cast<size_t>(v) < values.size() ? values[static_cast<size_t>(v)] : 0.0f;
    };
    return (value(tri.i0) + value(tri.i1) + value(tri.i2)) / 3.0f;
}

void CCastTelCrownWizardDlg::UpdateDistanceLabel(int x, int y, int flags)
{
    if (!distanceDisplay)
        return;
    if (flags & (MouseKeyLeft | MouseKeyRight)) {
        distanceText.clear();
        return;
    }
    const float d = DistanceUnderCursor(x, y);
    distanceText = d < 0.0f ? std::string() : NumericLocale::Format("%.3f", static_cast<double>(d));
    RedrawViews();
}

void CCastTelCrownWizardDlg::DrawLate()
{
    CORVAView* view = PaintingView();
    if (view && !distanceText.empty())
        view->DrawLabel(labelPoint, distanceText);
}

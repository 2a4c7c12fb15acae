/*
 * Shows which point or pixel was picked and what the object stores there. OnObjectPicked sends an
 * image stack to ShowStackPixel, which asks the installed read-out for the values, and looks up
 * other objects through PointOf. Both paths leave the index, the marker position and the text in
 * the members that Draw uses. The read-out is one slot shared by all instances, so it can be
 * installed before a dialog exists.
 */
#include "analysis/inspection/CEditPointInfoDlg.h"

#include <GL/gl.h>

#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "core/CORVAString.h"
#include "document/ToolSupport.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"

namespace tools = orvena::document::tools;

namespace {

// The slot is a local static, so it is built on first use and is ready even if it is installed
// during static initialisation.
CEditPointInfoDlg::StackReadout& StackReadoutSlot()
{
    static CEditPointInfoDlg::StackReadout slot;
    return slot;
}

bool InRange(int index, int count) { return index >= 0 && index < count; }

}   // namespace

CEditPointInfoDlg::StackReadout CEditPointInfoDlg::SetStackReadout(StackReadout readout)
{
    // The caller gets the former read-out back and can restore it later; passing an empty function
    // removes the current one.
    return std::exchange(StackReadoutSlot(), std::move(readout));
}

CEditPointInfoDlg::CEditPointInfoDlg() : CInteractionDlg(EmptyTemplate)
{
    pickMode = PickModeObjects;
    tools::SetStatus(m_pApp, tools::LoadString(m_pApp, tools::PickHintString, tools::PickHintText), 1);
}

bool CEditPointInfoDlg::PointOf(const CORVAObject& object, int index, float position[3], int& tag)
{
    // The tag is reset first, so a kind that has none, or a failed lookup, cannot hand back an old
    // value.
    tag = -1;
    switch (object.GetKind()) {
    case kindPtCloud:
        // Both the kind and the actual class must match, because a failed cast gives null and ends
        // in false instead of a bad access.
        if (const auto* cloud = dynamic_cast<const CObjPtCloud*>(&object);
            cloud && InRange(index, cloud->GetNumPoints())) {
            const CORVAPt& p = cloud->m_vPoints[static_cast<size_t>(index)];
            p.GetCoords(position[0], position[1], position[2]);
            tag = p.tag;
            return true;
        }
        return false;
    case kindTriMesh:
        if (const auto* mesh = dynamic_cast<const CObjTriMesh*>(&object);
            mesh && InRange(index, mesh->GetNumPoints())) {
            mesh->m_vPoints[static_cast<size_t>(index)].GetCoords(position[0], position[1], position[2]);
            return true;
        }
        return false;
    case kindTriangCloud:
        if (const auto* cloud = dynamic_cast<const CObjTriangCloud*>(&object);
            cloud && InRange(index, cloud->GetNumPoints()) && cloud->GetPoint(index)) {
            cloud->GetPoint(index)->GetPosition(position[0], position[1], position[2]);
            return true;
        }
        return false;
    case kindPointCloud:
        if (const auto* cloud = dynamic_cast<const CObjPointCloud*>(&object);
            cloud && InRange(index, cloud->GetNumPoints()) && cloud->GetPoint(index)) {
            cloud->GetPoint(index)->GetCoords(position[0], position[1], position[2]);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CEditPointInfoDlg::ShowStackPixel(const CORVAObject& stack, int column, int row, const float hitPoint[3])
{
    // Only the column is kept as the index. Draw merely checks that it is not negative and places
    // the marker at the hit point.
    pickedIndex = column;
    for (int k = 0; k < 3; ++k)
        pickedPosition[k] = hitPoint[k];
    float grey = 0.0f;
    int absolute = 0;
    const StackReadout& read = StackReadoutSlot();
    // The slot is tested before the call because calling an empty std::function throws. If there
    // is no read-out or it returns false, the old text is cleared while the marker still moves.
    if (read && read(stack, column, row, grey, absolute))
        readout = StrPrintf("Cloud name: %s,  Point Idx: %d/%d,  Greyval: %f, Abs: %d", stack.GetName().c_str(), column,
                            row, static_cast<double>(grey), absolute);
    else
        readout.clear();
    tools::RedrawViews(m_pDoc);
}

void CEditPointInfoDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                                       int)
{
    if (!object)
        return;
    if (object->GetKind() == kindCTImageStack) {
        // For a stack the two pick indices carry the column and the row, not a point and an
        // element.
        ShowStackPixel(*object, pointIndex, elementIndex, hitPoint);
        return;
    }
    float position[3];
    int tag = -1;
    // Other kinds, and an index the object does not hold, keep the previous point.
    if (!PointOf(*object, pointIndex, position, tag))
        return;
    pickedIndex = pointIndex;
    // The marker uses the coordinates stored in the object, not the hit point of the click.
    for (int k = 0; k < 3; ++k)
        pickedPosition[k] = position[k];
    // This local string must outlive name, which points into it and is used by the formatting
    // calls below.
    const std::string objectName = object->GetName();
    const char* name = objectName.c_str();
    const double x = position[0], y = position[1], z = position[2];
    readout = StrPrintf("Cloud name: %s,  Point Idx: %i  X: %f  Y: %f  Z: %f", name, pointIndex, x, y, z);
    if (!m_pMonitor)
        return;
    // A tag of 327683 (0x00050003) logs CX 3 and CY 5. Negative tags, including the -1 for no tag,
    // take the plain line.
    if (object->GetKind() == kindPtCloud && tag >= 0)
        m_pMonitor->Log(StrPrintf("Cloud name: %s,  Point Idx: %i  X: %.6lf  Y: %.6lf  Z: %.6lf CX: %d CY: %d\n", name,
                                  pointIndex, x, y, z, tag & 0xFFFF, tag >> 16));
    else
        m_pMonitor->Log(
            StrPrintf("Cloud name: %s,  Point Idx: %i  X: %.6lf  Y: %.6lf  Z: %.6lf\n", name, pointIndex, x, y, z));
}

void CEditPointInfoDlg::Draw()
{
    if (pickedIndex >= 0) {
        glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(tools::DefaultPointSize(m_pApp) + 3.0f);
        glBegin(GL_POINTS);
        glVertex3fv(pickedPosition);
        glEnd();
        glPopAttrib();
    }
    DrawStatusBanner(readout);
}

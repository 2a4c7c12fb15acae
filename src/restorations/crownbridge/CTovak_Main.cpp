/*
 * Runs the commands that reduce a shape mesh and those that read and write shape files. The
 * reductions share one path: CTovak_OffsetTable computes a value table, OffsetByTable negates it
 * and offsets the shape into a new mesh, and ReplaceShape hands that mesh to the document. The
 * partial reductions first ask for their limits in a dialog and search for the curve that bounds
 * the area. Export and import are tied together by a naming rule: a shape's border is the point
 * cloud with the same name and the border status.
 */
#include "restorations/crownbridge/CTovak_Main.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_OffsetTable.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

constexpr const char* ReadyText = "Ready";

void ShowMessage(const std::string& text) { orvena::platform::Ui().Message(text); }

void OffsetFailed()
{
    ShowMessage(CTovak_Main::OffsetFailedMessage);
    orvena::platform::Status().SetText(0, ReadyText);
}

// The tooth axes of the active view: buccal toward the eye, mesial to the
// right, occlusal up. Without a view the world axes stand in.
void ReadToothAxes(const CORVAView* view, float* buccal, float* mesial, float* occlusal)
{
    // The world axes are written first, so the three outputs are defined even when there is no
    // view.
    const float z[3] = {0.0f, 0.0f, 1.0f}, x[3] = {1.0f, 0.0f, 0.0f}, y[3] = {0.0f, 1.0f, 0.0f};
    std::copy(z, z + 3, buccal);
    std::copy(x, x + 3, mesial);
    std::copy(y, y + 3, occlusal);
    if (!view)
        return;
    const COpenGLFunc& camera = view->GetOpenGL();
    camera.GetViewDirection(buccal);
    camera.GetRightVector(mesial);
    camera.GetUpVector(occlusal);
}

// The shape offset by the negated table into the empty result.
int OffsetByTable(CObjTriMesh& shape, CObjTriMesh* coping, std::vector<float>& table, CObjTriMesh& result)
{
    shape.GetAverageEdgeLength();
    // The table is negated in place, so an entry of 0.5 reaches the offset as -0.5 and the
    // caller's table is changed for good. Passing the same table twice would offset in the
    // opposite direction the second time.
    for (float& v : table)
        v = -v;
    CTovak_Tools tools;
    return tools.OffsetShapeMesh(shape, result, table, coping);
}

// May still be null when no application exists, so the callers test the result.
CORVAApp* CurrentApp(CORVAApp* app) { return app ? app : CORVAApp::GetCurrent(); }

}   // namespace

CTovak_Main::CTovak_Main() = default;

CTovak_Main::~CTovak_Main() = default;

// Takes ownership of result in every case: the document receives it, or it is deleted here when
// there is no document. Callers must release their unique_ptr into this call and not use the mesh
// afterwards.
void CTovak_Main::ReplaceShape(CObjTriMesh& shape, CObjTriMesh* result, const char* resultName)
{
    if (!m_pDoc) {
        delete result;
        return;
    }
    // Read before the shape is passed to AddObject; nothing after that call touches the shape.
    const int displayMode = shape.GetDisplayMode();
    m_pDoc->AddObject(&shape, result, 0);
    result->SetStatus(resultName);
    result->SetDisplayMode(displayMode);
    // The id is read only once the mesh has been added to the document.
    result->SetMosaicIndex(result->GetId());
}

// ---- check and full reduction ---------------------------------------------------

void CTovak_Main::CheckAnatomic(CObjTriMesh* shape, CObjTriMesh* coping)
{
    // Wall thickness is measured between two meshes, so both are required here, whereas
    // ReducedCoping accepts a null coping and passes it on.
    if (!shape || !coping)
        return;
    std::vector<float> table;
    CTovak_OffsetTable offsets;
    const int altered = offsets.ComputeWallThicknessTable(*shape, *coping, table);
    if (m_pDoc)
        m_pDoc->BeginUndoStep(CheckAnatomicName);
    orvena::platform::WaitCursor wait;
    auto result = std::make_unique<CObjTriMesh>();
    // On failure the unique_ptr frees the unfinished mesh, and the shape stays in the document as
    // it was.
    if (OffsetByTable(*shape, coping, table, *result) != 0) {
        OffsetFailed();
        return;
    }
    ReplaceShape(*shape, result.release(), CheckAnatomicName);
    char text[64];
    std::snprintf(text, sizeof text, AlteredMessage, altered);
    ShowMessage(text);
}

void CTovak_Main::ReducedCoping(CObjTriMesh* shape, CObjTriMesh* coping)
{
    if (!shape)
        return;
    std::vector<float> table;
    CTovak_OffsetTable offsets;
    // Ends without a message and before an undo step is begun, so a table that cannot be computed
    // leaves no trace in the undo list.
    if (offsets.ComputeFullReduction(*shape, coping, table, 0) != 0)
        return;
    if (m_pDoc)
        m_pDoc->BeginUndoStep(ReducedCopingName);
    orvena::platform::WaitCursor wait;
    auto result = std::make_unique<CObjTriMesh>();
    if (OffsetByTable(*shape, coping, table, *result) != 0) {
        OffsetFailed();
        return;
    }
    ReplaceShape(*shape, result.release(), ReducedCopingName);
}

// ---- partial reduction ---------------------------------------------------------------

void CTovak_Main::ReduceFront(CObjTriMesh* shape, CObjTriMesh* coping) { ReducePartly(shape, coping, false); }

void CTovak_Main::ReduceMolar(CObjTriMesh* shape, CObjTriMesh* coping) { ReducePartly(shape, coping, true); }

// Common body of ReduceFront and ReduceMolar; the flag picks the dialog's starting limits and the
// search routine, and all other steps are the same.
void CTovak_Main::ReducePartly(CObjTriMesh* shape, CObjTriMesh* coping, bool molar)
{
    if (!shape)
        return;
    float buccal[3], mesial[3], occlusal[3];
    ReadToothAxes(m_pView, buccal, mesial, occlusal);
    CTovak_FindRedAreaDlg dialog;
    dialog.m_fHorizontal = molar ? MolarHorizontal : FrontHorizontal;
    dialog.m_fVertical = molar ? MolarVertical : FrontVertical;
    // The axes are shown as text for information; this method takes only the two limits back from
    // the dialog.
    dialog.m_strOcclusalAxis = FormatToothAxis(occlusal);
    dialog.m_strBuccalAxis = FormatToothAxis(buccal);
    dialog.m_strMesialAxis = FormatToothAxis(mesial);
    if (!dialog.DoModal())
        return;

    orvena::platform::WaitCursor wait;
    // Read again so that the search uses the view as it stands once the dialog has closed, not the
    // axes that were shown in it.
    ReadToothAxes(m_pView, buccal, mesial, occlusal);
    CObjPtCloud curve;
    CTovak_FindRedArea finder;
    const int found =
        molar
            ? finder.FindReductionAreaMolar(*shape, buccal, occlusal, dialog.m_fHorizontal, dialog.m_fVertical, curve)
            : finder.FindReductionAreaFront(*shape, buccal, occlusal, dialog.m_fHorizontal, dialog.m_fVertical, curve);
    // Without a curve there is nothing to offset: the message names the shape, and the document is
    // left alone.
    if (found != 0) {
        char text[512];
        std::snprintf(text, sizeof text, AreaErrorMessage, shape->GetName().c_str());
        ShowMessage(text);
        return;
    }
    auto result = std::make_unique<CObjTriMesh>();
    if (PartlyReduce(*shape, coping, curve, *result, -1.0f) != 0) {
        OffsetFailed();
        return;
    }
    // The undo step begins only after both the search and the offset have succeeded, so a
    // cancelled or failed reduction adds none.
    if (m_pDoc)
        m_pDoc->BeginUndoStep(ReducedCopingName);
    ReplaceShape(*shape, result.release(), ReducedCopingName);
}

int CTovak_Main::PartlyReduce(CObjTriMesh& shape, CObjTriMesh* coping, CObjPtCloud& curve, CObjTriMesh& result,
                              float distance)
{
    std::vector<float> table;
    CTovak_OffsetTable offsets;
    // A failed table and a failed offset both come back as -1; the caller shows one message for
    // either. The curve must already describe the area to be reduced.
    if (offsets.ComputePartialReduction(shape, coping, curve, table, distance) != 0)
        return -1;
    orvena::platform::WaitCursor wait;
    return OffsetByTable(shape, coping, table, result) == 0 ? 0 : -1;
}

// ---- export and import ------------------------------------------------------------------

CObjPtCloud* CTovak_Main::FindShapeBorder(CObjTriMesh& shape)
{
    if (!m_pDoc)
        return nullptr;
    const std::string name = shape.GetName();
    // The first object with a matching name and status decides: of two borders with the same name
    // the earlier one is used, and if the match is not a point cloud the result is null without a
    // further search.
    for (CORVAObject* o = m_pDoc->GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->GetName() == name && o->GetStatus() == BorderStatus)
            return dynamic_cast<CObjPtCloud*>(o);
    return nullptr;
}

int CTovak_Main::SelectExportFile(std::string& path, CObjTriMesh& shape)
{
    CORVAApp* app = CurrentApp(m_pApp);
    orvena::platform::FileDialogRequest request;
    request.title = ExportTitle;
    if (app)
        request.folder = std::filesystem::path(app->m_Settings.m_strDataPath);
    request.fileName = shape.GetName();
    request.filters = {{"Shapes (*.asc)", "*.asc"}};
    request.defaultExtension = "asc";
    request.promptOverwrite = true;
    request.pathMustExist = true;
    std::filesystem::path chosen;
    // A cancelled dialog leaves both path and the remembered folder unchanged.
    if (!orvena::platform::Ui().SaveFile(request, chosen) || chosen.empty())
        return -1;
    path = chosen.string();
    // Remembers the chosen folder, so the next mesh of the same export opens its dialog there.
    if (app)
        app->m_Settings.m_strDataPath = chosen.parent_path().string();
    return 0;
}

void CTovak_Main::ExportShapes(const std::vector<CORVAObject*>& selection)
{
    const CORVAApp* app = CurrentApp(m_pApp);
    const float maxDist = app ? app->m_Settings.m_Tovak.m_fMaxDist : 0.0f;
    CTovak_Tools tools;
    for (CORVAObject* object : selection) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!mesh)
            continue;
        // A mesh without a border in the document is passed over silently, since the shape cannot
        // be built from the mesh alone.
        CObjPtCloud* border = FindShapeBorder(*mesh);
        if (!border)
            continue;
        CObjPtCloud shapeCloud;
        // The shape is built before a file name is asked for, so no dialog appears for a mesh that
        // cannot be exported.
        if (tools.BuildShapeFromMesh(*mesh, *border, shapeCloud, maxDist) != 0)
            continue;
        std::string path;
        // Cancelling ends the whole export, not just this mesh; files already written remain. A
        // failed write, by contrast, is logged and the loop goes on.
        if (SelectExportFile(path, *mesh) != 0)
            return;
        orvena::platform::WaitCursor wait;
        if (tools.WriteAscShape(path, shapeCloud) != 0)
            (m_pMonitor ? m_pMonitor : GetMonitor())->Log("Export Shape: cannot write " + path + "\n");
    }
}

int CTovak_Main::LoadShapeMesh(const std::string& path, CObjTriMesh& mesh, CObjPtCloud& border)
{
    // Searches the whole path for the last dot. A dot in a folder name does no harm: "v1.2/crown"
    // gives "2/crown", which matches no known format and fails.
    const size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    // Lower case makes "crown.ASC" match "asc". The lambda takes unsigned char because tolower is
    // undefined for negative values, which plain char can hold for accented letters.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    CTovak_Tools tools;
    CObjPtCloud shapeCloud;
    // Starts as a failure, so an unknown extension ends like an unreadable file.
    int read = -1;
    if (extension == "asc")
        read = tools.ReadAscShape(path, shapeCloud);
    else if (extension == "sb")
        read = tools.ReadSbShape(path, shapeCloud);
    if (read != 0)
        return -1;
    return tools.MeshShape(shapeCloud, mesh, border) == 0 ? 0 : -1;
}

void CTovak_Main::ImportShapeMeshes()
{
    CTovak_Tools tools;
    std::vector<std::string> names;
    std::string folder;
    if (tools.SelectShapeFiles(names, folder) <= 0 || !m_pDoc)
        return;
    orvena::platform::WaitCursor wait;
    for (const std::string& name : names) {
        // Only the last extension is cut: "lower.left.asc" becomes "lower.left", and a name
        // without a dot is kept whole.
        const std::string base = name.substr(0, name.rfind('.'));
        const std::string path = (std::filesystem::path(folder) / name).string();
        auto mesh = std::make_unique<CObjTriMesh>();
        auto border = std::make_unique<CObjPtCloud>();
        // An unreadable file is skipped and the others are still imported; the unique_ptrs free
        // what was read so far.
        if (LoadShapeMesh(path, *mesh, *border) != 0)
            continue;
        // Ownership passes to the document here; the raw pointer only serves to set the properties
        // afterwards.
        CObjTriMesh* addedMesh = mesh.release();
        m_pDoc->AddObject(nullptr, addedMesh, 0);
        addedMesh->SetName(base);
        addedMesh->SetStatus(ImportedStatus);
        addedMesh->SetDisplayMode(dispShadedExtras);
        CObjPtCloud* addedBorder = border.release();
        m_pDoc->AddObject(nullptr, addedBorder, 0);
        // The same base name as the mesh, together with the border status, is what FindShapeBorder
        // looks for; change either and the imported shape can no longer be exported.
        addedBorder->SetName(base);
        addedBorder->SetStatus(BorderStatus);
        addedBorder->SetVisible(0);
    }
}

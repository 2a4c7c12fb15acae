// Workspace files, version 18: the container around the objects' own records.
// Each object entry is built in memory and then handed to the file, so a
// record that its object cannot write ends the save before any byte of it
// reaches the disk, and the file replaces the previous one only when complete.

#include <filesystem>
#include <new>

#include "core/CORVAString.h"
#include "document/CORVAExportData.h"
#include "document/FileHost.h"
#include "document/MeshFileSupport.h"
#include "document/ReasonText.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CStorableVP.h"
#include "platform/Services.h"

using orvena::document::AtomicFileWriter;
using orvena::document::GetFileHost;
using orvena::document::Reason;

namespace {

constexpr int32_t WorkspaceVersion = 18;

// An empty buffer is skipped, as its data pointer may be null.
void AppendBuffer(AtomicFileWriter& out, const CORVAFile& memory)
{
    const std::vector<uint8_t>& bytes = memory.MemoryBuffer();
    if (!bytes.empty())
        out.Write(bytes.data(), bytes.size());
}

}   // namespace

// Decides whether an object gets a full record. SaveWorkspace writes only the kind number for any
// other kind, so such an object still takes up one entry in the file.
bool CORVAExportData::IsSavedWorkspaceKind(int kind)
{
    switch (kind) {
    case kindPtCloud:
    case kindTriMesh:
    case kindCylinder:
    case kindPlane:
    case kindLine:
    case kindSplineCurve:
    case kindSphere:
    case kindCircle:
    case kindEllipse:
    case kindCone:
    case kindQuadric:
    case kindTriangCloud:
    case kindPointCloud:
        return true;
    default:
        return false;
    }
}

void CORVAExportData::WriteObjectHeader(CORVAFile& file, CORVAObject& object) { object.WriteAttributeBlock(file); }

// Writes 76 bytes: a leading 0, 17 floats (9 for the axes, zoom, radius, 6 for the two centres)
// and the stored flag. The fields carry no names or tags, so their order is the format.
void CORVAExportData::WriteViewpoint(const CStorableVP& viewpoint, CORVAFile& file)
{
    file.WriteInt32(0);
    for (const float* v : {viewpoint.m_fRight, viewpoint.m_fUp, viewpoint.m_fTowardEye})
        for (int k = 0; k < 3; ++k)
            file.WriteFloat(v[k]);
    file.WriteFloat(viewpoint.m_fZoom);
    file.WriteFloat(viewpoint.m_fSceneRadius);
    for (const float* v : {viewpoint.m_fViewCenter, viewpoint.m_fRotationCenter})
        for (int k = 0; k < 3; ++k)
            file.WriteFloat(v[k]);
    file.WriteInt32(viewpoint.m_nStored);
}

// Asks for the path and passes it to the other overload. Cancelling sets the error text and
// returns WriteFailed without a message box.
int CORVAExportData::SaveWorkspace()
{
    orvena::platform::FileDialogRequest request;
    request.title = "Save Workspace";
    request.filters = {{"Orvena Workspace (*.ovw)", "*.ovw"}};
    request.defaultExtension = "ovw";
    request.folder = GetFileHost().GetDataPath();
    request.promptOverwrite = true;
    request.pathMustExist = true;
    std::filesystem::path chosen;
    if (!orvena::platform::Ui().SaveFile(request, chosen) || chosen.empty()) {
        m_strLastError = Reason("Cancelled");
        return WriteFailed;
    }
    // The folder is remembered before the save starts, so it stays chosen even if the save then
    // fails.
    GetFileHost().SetDataPath(chosen.parent_path().string());
    return SaveWorkspace(chosen.string());
}

int CORVAExportData::SaveWorkspace(const std::string& path)
{
    m_strLastError.clear();
    // Each early exit below returns through this, so all of them record the reason, reset the
    // status line before the message appears, and leave without reaching Commit.
    auto failed = [this](const std::string& reason) {
        Fail(reason);
        SetStatus("Ready");
        orvena::platform::Ui().Message("Error saving data!");
        return WriteFailed;
    };

    AtomicFileWriter out;
    if (!out.Open(path))
        return failed(out.Error());

    orvena::platform::WaitCursor wait;
    try {
        CORVAFile head = CORVAFile::MemoryWriter();
        head.WriteInt32(WorkspaceVersion);
        // A fresh record: the stored flag is always written as 0.
        CStorableVP viewpoint;
        // The view is made current before it is asked for its viewpoint. With no view, or one
        // without CViewpointAccess, the default viewpoint is written, so the layout stays the
        // same.
        if (m_pView) {
            m_pView->MakeCurrent();
            if (auto* access = dynamic_cast<CViewpointAccess*>(m_pView))
                access->GetViewpoint(viewpoint);
        }
        viewpoint.m_nStored = 0;
        WriteViewpoint(viewpoint, head);
        // The count covers every object, including kinds that are not saved in full; it matches
        // the number of entries because the loop writes at least the kind for each.
        const int n = m_pDoc ? m_pDoc->GetObjects().GetCount() : 0;
        head.WriteInt32(n);
        AppendBuffer(out, head);

        int i = 0;
        for (CORVAObject* object = m_pDoc ? m_pDoc->GetObjects().GetFirst() : nullptr; object;
             object = object->GetNext()) {
            ++i;
            SetStatus(StrPrintf("Writing object %d of %d", i, n));
            CORVAFile entry = CORVAFile::MemoryWriter();
            const int kind = object->GetKind();
            entry.WriteInt32(kind);
            if (IsSavedWorkspaceKind(kind)) {
                WriteObjectHeader(entry, *object);
                // A failed Save returns while the entry is still only in memory, so no part of it
                // was passed to the writer.
                if (!object->Save(entry))
                    return failed(StrPrintf("Object %d of %d (%s) cannot be written", i, n, object->GetName().c_str()));
            }
            AppendBuffer(out, entry);
            // A write error only ends the loop; the result is then settled by the Commit check
            // below.
            if (out.Failed())
                break;
        }
    } catch (const CORVAFileException& e) {
        return failed(e.what());
    } catch (const std::bad_alloc&) {
        return failed("Not enough memory to write the workspace");
    }
    if (!out.Commit())
        return failed(out.Error());

    SetStatus("Ready");
    // Reached only after a successful Commit, so a failed save never enters the recent files.
    GetFileHost().AddRecentFile(path);
    return WriteOk;
}

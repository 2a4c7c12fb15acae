#pragma once
// "Mesh Cloud" (template 371), the parameters of growing a triangulation
// over a cloud: the search radius in average point distances, the largest
// angle in degrees, a relative radius in edge lengths (below 0: off), the
// checks "Limited Radius:" and "Postprocessing:" and "Keep old data". Every
// member is zero (the caption empty) after construction; the caller presets
// them, runs DoModal and reads them back after OK. A caption that is not
// empty replaces "Mesh Cloud" as the window title.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "platform/DialogModel.h"
#include "platform/MeshOrgDialog.h"

class CMeshOrgDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::MeshOrgTemplate;
    static constexpr int IDC_MAX_ANGLE = orvena::platform::dlg::MeshOrgMaxAngle;
    static constexpr int IDC_SEARCH_RADIUS = orvena::platform::dlg::MeshOrgSearchRadius;
    static constexpr int IDC_KEEP_OLD_DATA = orvena::platform::dlg::MeshOrgKeepOldData;
    static constexpr int IDC_POSTPROCESSING = orvena::platform::dlg::MeshOrgPostProcessing;
    static constexpr int IDC_RELATIVE_RADIUS = orvena::platform::dlg::MeshOrgRelativeRadius;
    static constexpr int IDC_LIMITED_RADIUS = orvena::platform::dlg::MeshOrgLimitedRadius;
    static constexpr const char* DefaultCaption = "Mesh Cloud";

    CMeshOrgDlg();
    virtual ~CMeshOrgDlg();

    // The presets of the commands that open the dialog, "Keep old data" as
    // given (the keep-old-data setting). Border finding: "Find Border",
    // 4 point distances, 120 degrees, post-processing set.
    void PresetFindBorder(int keepOldData);
    // Advancing-front meshing of clouds: "Mesh Cloud", 4 point distances,
    // 120 degrees, relative radius off (-1), radius not limited, no
    // post-processing.
    void PresetMeshCloud(int keepOldData);
    // Patch meshing of a mesh: "Patch Mesh", 2 point distances, 120 degrees,
    // no post-processing.
    void PresetPatchMesh(int keepOldData);

    // The window title: the caption when one is set, else "Mesh Cloud".
    std::string GetTitle() const;
    // The members as the dialog's fields, keyed by control id.
    orvena::platform::DialogModel MakeModel() const;
    // Takes the fields back into the members.
    void ReadModel(const orvena::platform::DialogModel& model);
    // Runs the dialog through the platform UI; true for OK (the members then
    // hold the answers), false leaves them as they were.
    bool DoModal();

    float m_fMaxAngle = 0.0f;       // degrees
    float m_fSearchRadius = 0.0f;   // times the average point distance
    int32_t m_nKeepOldData = 0;
    int32_t m_nPostProcessing = 0;
    float m_fRelativeRadius = 0.0f;   // times the edge length; below 0 off
    int32_t m_nLimitedRadius = 0;
    std::string m_strCaption;
};

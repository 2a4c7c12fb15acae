#pragma once
// "Options" of the intraoral scans (template 396): the meshing of imported
// scans (largest triangle side, inverted normals), the smoothing iterations
// and the search-radius factor of the merge tool, and the folder of the
// numbered scan files. A Qt-free model: the caller copies the settings
// record in, DoModal runs it (true for OK, the members then hold the
// answers) and the caller copies them back. "Defaults" (button 3) puts the
// profile defaults into the numeric fields and clears the check box; the
// folder keeps its text.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "core/CORVASettings.h"
#include "platform/DialogModel.h"

class CIOOptionsDlg {
public:
    static constexpr int IDD = 396;
    static constexpr int IDC_MAX_SIDE_LENGTH = 1434;
    static constexpr int IDC_SEARCH_RADIUS = 1435;
    static constexpr int IDC_DIRECTORY = 1436;
    static constexpr int IDC_ITERATIONS = 1437;
    static constexpr int IDC_INVERT_NORMALS = 1451;
    static constexpr int IDC_DEFAULTS = 3;
    static constexpr const char* Title = "Options";
    // The texts "Defaults" writes into the numeric fields.
    static constexpr const char* DefaultMaxSideLength = "0.4";
    static constexpr const char* DefaultIterations = "5";
    static constexpr const char* DefaultSearchRadius = "15";

    void CopyFrom(const CORVASettings::IntraOralSettings& record);
    void CopyTo(CORVASettings::IntraOralSettings& record) const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // "Defaults" on an open model: the numeric fields and the check box.
    static void SetDefaults(orvena::platform::DialogModel& model);
    bool DoModal();

    float m_fMeshMaxSideLen = 0.0f;
    float m_fRegSeachRadFac = 0.0f;
    std::string m_strDataPath;
    int32_t m_nSmoothIter = 0;
    int32_t m_nInvNrv = 0;   // check state, 1 checked
};

namespace orvena::scanners {

// The application's "Options" of the intraoral scans (33281): the record
// copied into the dialog and, on OK, back; nothing goes to the profile.
// True for OK.
bool RunIntraOralOptions(CORVASettings::IntraOralSettings& record);

}   // namespace orvena::scanners

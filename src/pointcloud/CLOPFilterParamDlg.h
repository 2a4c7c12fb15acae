#pragma once
// "LOP Filter" (template 443), the parameters of the LOP filter: the
// iterations, the repulsion (0 to 0.5; a value outside is refused and the
// dialog stays open), the sample and search radii in millimetres and "Keep
// old data". Every member is 0 after construction; the command presets
// them, runs DoModal and reads them back after OK. A model that comes back
// from the user interface with the repulsion out of range counts as Cancel.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CLOPFilterParamDlg {
public:
    static constexpr int IDD = 443;
    static constexpr int IDC_SEARCH_RADIUS = 1567;
    static constexpr int IDC_ITERATIONS = 1587;
    static constexpr int IDC_SAMPLE_RADIUS = 1591;
    static constexpr int IDC_REPULSION = 1592;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr const char* Title = "LOP Filter";
    static constexpr double MinRepulsion = 0.0;
    static constexpr double MaxRepulsion = 0.5;

    CLOPFilterParamDlg();
    virtual ~CLOPFilterParamDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nIterations = 0;
    float m_fRepulsion = 0.0f;
    float m_fSampleRadius = 0.0f;   // mm
    float m_fSearchRadius = 0.0f;   // mm
    int32_t m_nKeepOldData = 0;
};

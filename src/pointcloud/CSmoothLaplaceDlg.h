#pragma once
// "Smooth Laplace" (template 402), the parameters of the Laplacian smoothing
// commands: the search radius in average point distances, the iterations
// and "Keep Old Data". A negative radius makes the form show "0" in a
// disabled field, and 0 comes back. Every member is 0 after construction;
// the command presets them, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CSmoothLaplaceDlg {
public:
    static constexpr int IDD = 402;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_ITERATIONS = 1442;
    static constexpr int IDC_SEARCH_RADIUS = 1443;
    static constexpr const char* Title = "Smooth Laplace";

    CSmoothLaplaceDlg();
    virtual ~CSmoothLaplaceDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nIterations = 0;
    int32_t m_nKeepOldData = 0;
    float m_fSearchRadius = 0.0f;   // times the average point distance
};

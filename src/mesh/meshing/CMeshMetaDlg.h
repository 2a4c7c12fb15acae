#pragma once
// "Mesh Cloud" (template 393), the parameters of the meshing pipeline: the
// sample radius in average point distances, the smoothing level (0 none to 3
// most; a level outside is refused and the dialog stays open), the reduction
// tolerance in mm, "Keep old data", the largest hole filled in mm² and the
// split limit in points (below 0: only the largest parts stay). Every member
// is 0 after construction; the command presets them, runs DoModal and reads
// them back after OK. A model that comes back from the user interface with
// the smoothing out of range counts as Cancel. The window docks 3 pixels
// inside the main window's right edge, one pixel above the active view's top.
//
// User-interface thread only.

#include <cstdint>

#include "core/CORVABase.h"
#include "platform/DialogModel.h"

class CMeshMetaDlg : public CORVABase {
public:
    static constexpr int IDD = 393;
    static constexpr int IDC_SAMPLE_RADIUS = 1330;
    static constexpr int IDC_SMOOTHING = 1284;
    static constexpr int IDC_TOLERANCE = 1424;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_MAX_HOLE_SIZE = 1425;
    static constexpr int IDC_SPLIT_LIMIT = 1288;
    static constexpr const char* Title = "Mesh Cloud";
    static constexpr int MinSmoothing = 0;
    static constexpr int MaxSmoothing = 3;
    // Docking: pixels inside the main window's right edge, above the view's top.
    static constexpr int RightInset = 3;
    static constexpr int AboveViewTop = 1;

    CMeshMetaDlg();
    ~CMeshMetaDlg() override;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fSampleRadius = 0.0f;   // times the average point distance; below 0 no sampling
    int32_t m_nSmoothing = 0;       // 0 .. 3
    float m_fTolerance = 0.0f;      // mm; below 0 no reduction
    int32_t m_nKeepOldData = 0;
    float m_fMaxHoleSize = 0.0f;   // mm²
    int32_t m_nSplitLimit = 0;     // points; below 0 the largest parts
};

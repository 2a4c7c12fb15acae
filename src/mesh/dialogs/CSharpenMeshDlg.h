#pragma once
// "Sharpen mesh" (template 441), the parameters of the mesh sharpening: the
// smallest angle in degrees, the iterations, the search radius and the
// fillet size in average edge lengths (a fillet below 0: none), the smallest
// part in triangles and "Keep old data". Every member is 0 after
// construction; the command presets them, runs DoModal and reads them back
// after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CSharpenMeshDlg {
public:
    static constexpr int IDD = 441;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    static constexpr int IDC_MIN_ANGLE = 1586;
    static constexpr int IDC_ITERATIONS = 1587;
    static constexpr int IDC_SEARCH_RADIUS = 1585;
    static constexpr int IDC_MIN_SIZE = 1588;
    static constexpr int IDC_FILLET_SIZE = 1589;
    static constexpr const char* Title = "Sharpen mesh";

    CSharpenMeshDlg();
    virtual ~CSharpenMeshDlg();

    // The presets of the sharpening; "Keep old data" as given (the
    // keep-old-data setting).
    void Preset(int keepOldData);
    // The smallest angle as the sharpening takes it, in radians.
    float GetMinAngleRadians() const;

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    float m_fMinAngle = 0.0f;   // degrees
    int32_t m_nIterations = 0;
    float m_fSearchRadius = 0.0f;   // times the average edge length
    int32_t m_nMinSize = 0;         // triangles
    float m_fFilletSize = 0.0f;     // times the average edge length; below 0 none
};

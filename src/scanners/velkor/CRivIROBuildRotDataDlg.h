#pragma once
// "Build Rotationscan Data" (template 343): the camera movement (mm) and the
// z-drifts of eight rotary scans (µm) with which rotary scans are generated
// or moved. When it opens, every drift is replaced by range / 2 − a draw in
// [0, range) (integer division; a range below 1 counts as 1), the generator
// seeded with the time in seconds, so the range 0 that the callers pass
// shows zeros. Number parsing is the only check.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CRivIROBuildRotDataDlg {
public:
    static constexpr int IDD = 343;
    static constexpr int IDC_CAMERA_MOVEMENT = 1348;
    static constexpr int DriftCount = 8;
    // The drift edits of scans 1 .. 8, in the order they are filled.
    static constexpr int IDC_Z_DRIFT[DriftCount] = {1346, 1347, 1349, 1350, 1351, 1352, 1353, 1354};
    static constexpr const char* Title = "Build Rotationscan Data";

    CRivIROBuildRotDataDlg();
    virtual ~CRivIROBuildRotDataDlg();

    // The drifts as the dialog shows them on opening: each of the eight
    // replaced by range / 2 − a draw in [0, range), the generator seeded
    // with `seed` (the dialog passes the time in seconds).
    void DrawZDrifts(int seed);

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // The dialog with the drifts drawn (seeded with the time). True for OK
    // (the members hold the answers); Cancel leaves every member.
    bool DoModal();

    float cameraMovement = 0.0f;       // mm
    int32_t zDrift[DriftCount] = {};   // µm, scans 1 .. 8
    int32_t randomRange = 0;           // set by the caller
};

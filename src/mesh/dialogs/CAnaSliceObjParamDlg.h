#pragma once
// "Slice Objects" (template 338), the parameters of the slicing tool: the
// slice distance in millimetres and the neighbourhood factor in average point
// distances (the slab half-width of clouds). With the only-meshes flag set the
// factor's field and its two labels are disabled. The slicer presets the
// members, runs DoModal and reads them back after OK.
//
// User-interface thread only.

#include <cstdint>

#include "platform/DialogModel.h"

class CAnaSliceObjParamDlg {
public:
    static constexpr int IDD = 338;
    static constexpr int IDC_NEIGHBORHOOD = 1086;
    static constexpr int IDC_SLICE_DISTANCE = 1087;
    // The labels of the factor's field, disabled with it.
    static constexpr int IDC_NEIGHBORHOOD_LABEL = 1301;
    static constexpr int IDC_NEIGHBORHOOD_UNIT = 1302;
    static constexpr const char* Title = "Slice Objects";
    static constexpr const char* SliceDistanceLabel = "Slice distance:";
    static constexpr const char* SliceDistanceUnit = "mm";
    static constexpr const char* NeighborhoodLabel = "Neighborhood:";
    static constexpr const char* NeighborhoodUnit = "* avg Pointdistance";

    CAnaSliceObjParamDlg();
    virtual ~CAnaSliceObjParamDlg();

    orvena::platform::DialogModel MakeModel() const;
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    float m_fSliceDistance = 0.0f;   // mm
    float m_fNeighborhood = 0.0f;    // times the average point distance
    bool m_bOnlyMeshes = false;      // disables the factor
};

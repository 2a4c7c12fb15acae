/*
 * Ties the shared calibration walk to the rotation calibration: the walk gets the slot
 * descriptions, and its hooks for importing, finishing and closing the compare tool pass straight
 * on to m_Calibration.
 */
#include "scanners/velkor/CRivIRORotCalibrationDlg.h"

#include <string>
#include <vector>

namespace {

// Uses static data only, because the base class takes the list before m_Calibration is
// constructed.
std::vector<std::string> Descriptions()
{
    std::vector<std::string> descriptions;
    for (int i = 0; i < CRivIRORotCalibration::StandardScanCount; ++i)
        descriptions.push_back(CRivIRORotCalibration::SlotDescription(i));
    return descriptions;
}

}   // namespace

// The rotation dialog numbers its data sets from 1.
CRivIRORotCalibrationDlg::CRivIRORotCalibrationDlg(void* parent) : CRivIROCalibrationWalk(parent, Descriptions(), 1)
{
    // The slots must exist before the first import, as ImportCalibrationScan rejects a slot
    // outside the list.
    m_Calibration.SetScanCount(CRivIRORotCalibration::StandardScanCount);
}

CRivIRORotCalibrationDlg::~CRivIRORotCalibrationDlg() = default;

int CRivIRORotCalibrationDlg::ImportScan(const std::string& path, int index)
{
    return m_Calibration.ImportCalibrationScan(path, index);
}

void CRivIRORotCalibrationDlg::RunCalibration() { m_Calibration.Calibrate(); }

void CRivIRORotCalibrationDlg::CloseCompareTool() { m_Calibration.CloseCompareTool(); }

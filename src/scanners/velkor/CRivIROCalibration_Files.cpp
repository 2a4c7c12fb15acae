// The ".cal" file of the XY part of the calibration record.

#include "scanners/velkor/CRivIROCalibration.h"

#include <string>

#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibrationFiles.h"

namespace {

// A null pointer stands for the shared record of GetVelkorCalibration, so saving and loading work
// with or without an attached record.
VelkorCalibrationData& RecordOf(VelkorCalibrationData* calibration)
{
    return calibration ? *calibration : GetVelkorCalibration();
}

}   // namespace

int CRivIROCalibration::SaveCalibration()
{
    using namespace orvena::scanners;
    // Cancelling and failing both give -1; the user has already seen a message for a failure and
    // none for a cancel.
    return SaveVelkorCalibration(VelkorCalKind::XY, RecordOf(calibration)) == CalDone ? 0 : -1;
}

int CRivIROCalibration::LoadCalibration()
{
    using namespace orvena::scanners;
    return LoadVelkorCalibration(VelkorCalKind::XY, RecordOf(calibration)) == CalDone ? 0 : -1;
}

bool CRivIROCalibration::SelectSaveFile(std::string& path)
{
    return orvena::scanners::SelectVelkorCalibrationSaveFile(path);
}

bool CRivIROCalibration::SelectLoadFile(std::string& path)
{
    return orvena::scanners::SelectVelkorCalibrationLoadFile(path);
}

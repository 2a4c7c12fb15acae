// The ".cal" file of the Rotation part of the calibration record.

#include "scanners/velkor/CRivIRORotCalibration.h"

#include <string>

#include "pointcloud/VelkorCalibration.h"
#include "scanners/velkor/CRivIROCalibrationFiles.h"

namespace {

// Falls back to the program-wide record when the calibration's own pointer is null, so saving and
// loading get a usable reference either way.
VelkorCalibrationData& RecordOf(VelkorCalibrationData* calibration)
{
    return calibration ? *calibration : GetVelkorCalibration();
}

}   // namespace

int CRivIRORotCalibration::SaveCalibration()
{
    using namespace orvena::scanners;
    // Every result other than CalDone becomes -1, so the caller cannot tell a cancelled dialog
    // from a failed write.
    return SaveVelkorCalibration(VelkorCalKind::Rotation, RecordOf(calibration)) == CalDone ? 0 : -1;
}

int CRivIRORotCalibration::LoadCalibration()
{
    using namespace orvena::scanners;
    return LoadVelkorCalibration(VelkorCalKind::Rotation, RecordOf(calibration)) == CalDone ? 0 : -1;
}

bool CRivIRORotCalibration::SelectSaveFile(std::string& path)
{
    return orvena::scanners::SelectVelkorCalibrationSaveFile(path);
}

bool CRivIRORotCalibration::SelectLoadFile(std::string& path)
{
    return orvena::scanners::SelectVelkorCalibrationLoadFile(path);
}

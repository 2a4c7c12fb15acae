/*
 * Keeps the calibration in a function-local static, which is built on the first call.
 */
#include "pointcloud/VelkorCalibration.h"

VelkorCalibrationData& GetVelkorCalibration()
{
    static VelkorCalibrationData record;
    return record;
}

void InitVelkorCalibration()
{
    VelkorCalibrationData& record = GetVelkorCalibration();
    record.xyValid = 0;
    record.rotValid = 0;
}

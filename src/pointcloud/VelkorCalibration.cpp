#include "pointcloud/VelkorCalibration.h"

VelkorCalibrationData& GetVelkorCalibration()
{
    static VelkorCalibrationData record;
    return record;
}

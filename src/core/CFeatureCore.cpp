#include "core/CFeatureCore.h"

CFeatureCore::CFeatureCore() {}

CFeatureCore::~CFeatureCore() {}

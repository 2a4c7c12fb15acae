// The matrix of a point cloud's coordinates, one point per row.

#include "core/CMathMatrix.h"

#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"

CMathMatrix::CMathMatrix(const CObjPointCloud& cloud) : CMathMatrix(std::span<CORVAPoint* const>(cloud.m_vPoints)) {}

CMathMatrix::CMathMatrix(const CObjPtCloud& cloud) : CMathMatrix(std::span<const CORVAPt>(cloud.m_vPoints)) {}

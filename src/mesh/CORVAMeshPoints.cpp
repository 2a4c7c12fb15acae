/*
 * Defines the constructor and destructor, both defaulted, outside the header.
 */
#include "mesh/CORVAMeshPoints.h"

CORVAMeshPoints::CORVAMeshPoints() = default;

CORVAMeshPoints::~CORVAMeshPoints() = default;

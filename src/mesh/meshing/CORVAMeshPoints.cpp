/*
 * Constructor and destructor have nothing to do beyond the members' own.
 */
#include "mesh/meshing/CORVAMeshPoints.h"

CORVAMeshPoints::CORVAMeshPoints() = default;

CORVAMeshPoints::~CORVAMeshPoints() = default;

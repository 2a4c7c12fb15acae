/*
 * The destructor empties the scratch vectors and work cloud; m_pMesh stays untouched.
 */
#include "tray/core/CORVAUndercuts.h"

CORVAUndercuts::CORVAUndercuts() = default;

CORVAUndercuts::~CORVAUndercuts()
{
    m_vSmoothedValues.clear();
    m_vNeighbourValues.clear();
    m_vNeighbours.clear();
    m_WorkCloud.Clear();
}

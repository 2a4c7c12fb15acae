/*
 * Turns the application's crown-extension settings into the radius and radians used by the
 * geometry steps, reading them anew on each call.
 */
#include "restorations/cast/CCastImproveModel.h"

#include "core/CORVAApp.h"

CCastImproveModel::CCastImproveModel() = default;

CCastImproveModel::~CCastImproveModel() = default;

float CCastImproveModel::GetAxisRadius() const { return m_pApp ? 0.5f * m_pApp->m_fCrownExtensionDiameter : 0.0f; }

float CCastImproveModel::GetExtensionAngle() const
{
    return m_pApp ? m_pApp->m_fCrownExtensionAngle * 3.1415927f / 180.0f : 0.0f;
}

/*
 * Profile queries and edits on the swept volume; the queries report through reference arguments,
 * the edits leave theirs unchanged.
 */
#include "volume/CCastVolume.h"

void CCastVolume::AdjustProfileAtPoint(float, float, float, float, float, float, CObjTriMesh&) {}

void CCastVolume::ReplaceCurveKeepingProfile(CObjPtCloud&, CObjTriMesh&) {}

void CCastVolume::GetProfileAtPoint(const float*, float& halfWidth, float& height, float& angle)
{
    // All three outputs are overwritten, so a caller's earlier values do not survive the call.
    halfWidth = height = angle = 0.0f;
}

void CCastVolume::GetProfileAtLengthFromStart(float, float& halfWidth, float& height, float& angle)
{
    halfWidth = height = angle = 0.0f;
}

void CCastVolume::GetProfileAtLengthFromEnd(float, float& halfWidth, float& height, float& angle)
{
    halfWidth = height = angle = 0.0f;
}

int CCastVolume::SetProfileDimensions(bool, bool, float, float, float) { return 0; }

void CCastVolume::SetPointHeight(CORVAPt&, float) {}

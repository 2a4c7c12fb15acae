#include "cam/CORVACAMZNeedles.h"

CORVACAMZNeedles::CORVACAMZNeedles() = default;
CORVACAMZNeedles::~CORVACAMZNeedles() = default;

int CORVACAMZNeedles::Init(float, float, float, float, float, float) { return -1; }
int CORVACAMZNeedles::ScanConvertMesh(CObjTriMesh&) { return -1; }
void CORVACAMZNeedles::StampRaster(const CORVACAMZNeedles&, int32_t, int32_t, float) {}
int CORVACAMZNeedles::CreateMesh(CObjTriMesh&, float, bool) { return -1; }
void CORVACAMZNeedles::DrawNeedles() {}
void CORVACAMZNeedles::NearestNeedle(float, float, int32_t& i, int32_t& j) const { i = j = 0; }

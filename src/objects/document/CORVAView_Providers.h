#pragma once
// What the view files read through the providers the window system installs
// (CORVAView::SetImageProvider and its siblings).

#include <string>

#include "objects/document/COpenGLFunc.h"

namespace orvena::objects::view_detail {

// The picture of a resource id; false (image empty) without one.
bool LoadImage(int resourceId, COpenGLImage& image);
// The text of a string id; empty without one.
std::string LoadText(int stringId);
// The main frame's modelling mode; 0 without a frame.
int ModellingMode();

}   // namespace orvena::objects::view_detail

#pragma once
// Template and control ids of "Delaunay", shared by its Qt-free model and
// its Qt form: the method as a radio group of two buttons (the model keys the
// group by the first button's id) and "Keep old data".

namespace orvena::platform::dlg {

constexpr int DelaunayTemplate = 476;
constexpr int DelaunayMaxMinAngle = 1033;   // radio button, method 0
constexpr int DelaunayMinMaxAngle = 1034;   // radio button, method 1
constexpr int DelaunayKeepOldData = 1087;

}   // namespace orvena::platform::dlg

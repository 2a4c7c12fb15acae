#pragma once
// Binds the dispatcher ids of the point and section tools, each on the
// primary selection with redraw off (the tool runs on after the command):
// 32908 "Move Points" (CEditMovePointDlg), 32898 "Cross Section", 33099
// "Slice Objects" and 33232 "Greyvalue profile" (CEditOneIntersectDlg in
// modes 0, 3 and 2), and 33600 "Adjust Gingiva Pressure" (CGingivaPressureDlg,
// template 484, shown).

namespace orvena::document {

void RegisterPointToolDispatch();

}   // namespace orvena::document

#pragma once
// Start-up bindings of the image-stack library: the stepping commands 32982,
// 32983 and 33207 on the first selected object when it is a CT image stack
// (the views are redrawn only after a step that moved), the stack read-out of
// the point-information tool and the grey-value profile of the section tool.

namespace orvena::ct {

void RegisterImageStackDispatch();

}   // namespace orvena::ct

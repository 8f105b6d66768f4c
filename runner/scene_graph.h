#pragma once

namespace olvex::runner {

// Chooses the scene graph's back-end before the first window exists. Without a GPU (no DRM
// render node, as under Xvfb or in a plain VM) OpenGL would run on a software rasteriser that
// spends most of a second compiling shaders before the first frame: the software back-end
// draws the same views at once (the frosted panel then shows its plain fill). A back-end named
// in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is left as chosen.
void chooseSceneGraphBackend();

} // namespace olvex::runner

#pragma once

class QApplication;

namespace ruko {

// Japanese dialog buttons and the window fonts of the original platform, mapped
// to fonts this machine has.
void setUpApplication(QApplication &app);

// The library's pictures and delivered files; safe to call more than once.
void initResources();

} // namespace ruko

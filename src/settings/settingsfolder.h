#pragma once

#include <QString>

namespace ruko {

// Where the settings folder `ruko` goes for a program in `programDir`:
// - an installed program (its folder has ../share/rukojava beside it): always the
//   user's config folder `configDir`, even where the program folder happens to be
//   writable (root, a prefix in the home folder), so that nothing is written into
//   the system's folders and every user has settings of their own;
// - otherwise (a build tree, a portable copy) beside the program when that can be
//   written, else the config folder.
// Nothing is created to find out.
QString chooseSettingsFolder(const QString &programDir, const QString &configDir);

} // namespace ruko

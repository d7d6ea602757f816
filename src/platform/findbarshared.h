#pragma once

#include "findrules.h"

#include <QList>
#include <QString>

namespace ruko {

// Shared by the find bar's two files.
extern const QString kNotFound;
// Where `match` stands among `matches`, or -1.
qsizetype matchIndexOf(const QList<TextMatch> &matches, TextMatch match);

} // namespace ruko

#pragma once

#include <QtGlobal>

namespace ruko {

qint64 currentProcessId();

// Whether process `pid` runs and is this same program (not another one that got
// the number later). Without /proc a running process counts as ours; off Unix
// nothing is known and the answer is false.
bool sameProgramRuns(qint64 pid);

} // namespace ruko

/*
 * Picks the registry at build time: the Windows one under Q_OS_WIN, otherwise one without any
 * keys.
 */
#include "registry.h"

#ifdef Q_OS_WIN
#include "winregistry.h"
#endif

namespace ruko {

std::unique_ptr<Registry> makeSystemRegistry()
{
#ifdef Q_OS_WIN
    return std::make_unique<WinRegistry>();
#else
    return std::make_unique<EmptyRegistry>();
#endif
}

} // namespace ruko

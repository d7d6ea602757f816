/*
 * Turns SIGTERM and SIGHUP into a call on the main thread. The signal handler writes a byte into a
 * socket pair, and a QSocketNotifier on the other end drains it. It then runs the stored handler,
 * or exits the event loop with code 0 if none is set. Elsewhere only the handler is stored.
 */
#include "sessionend.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace ruko {

namespace {

std::function<void()> &handler()
{
    static std::function<void()> h;
    return h;
}

#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1};

// Only a write is safe in a signal handler; the main thread reads it.
void onSignal(int)
{
    // errno is restored, since write can change it under the interrupted code.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

bool install()
{
    // Non-blocking, so the signal handler's write never blocks and the drain loop ends once the
    // socket is empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[16];
        // Several signals before the notifier fires lead to one handler call.
        while (::read(g_pipe[1], buffer, sizeof buffer) > 0) {
        }
        if (handler())
            handler()();
        else
            QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    // Started with it ignored (nohup), the program outlives its terminal.
    struct sigaction hangUp = {};
    if (::sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
    return true;
}
#endif

} // namespace

void watchSessionEnd(std::function<void()> onEnd)
{
    handler() = std::move(onEnd);
#ifdef Q_OS_UNIX
    // Set up once, on the first call; later calls only replace the handler, and a failed setup is
    // not retried.
    static const bool installed = install();
    Q_UNUSED(installed);
#endif
}

} // namespace ruko

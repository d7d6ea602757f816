/*
 * Decides when the editor's text is checked and which answers reach the screen. Each text change
 * raises a revision and restarts a single-shot pause timer, and the timer's end runs checkNow.
 * checkNow builds a request from the Source callbacks and hands it to the checker with a callback
 * that remembers the revision and generation it was asked under. An answer is shown only if the
 * object still exists and neither number has moved since. Every clear (switching off, the service
 * going away, a text too long, no JDK or an untouched template) raises the generation, so any
 * answer still on its way is dropped.
 */
#include "liveerrors.h"

#include "recoveryoffer.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace ruko {

namespace {

// Counts the UTF-8 bytes of UTF-16 text without encoding it: "aé€" gives 1 + 2 + 3 = 6.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A surrogate pair is four bytes, two for each half.
        bytes += u < 0x80 ? 1 : u < 0x800 || c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

} // namespace

LiveErrors::LiveErrors(Source source, Checker checker, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_checker(std::move(checker))
{
    // Single-shot and restarted at each change, so a check runs only once typing has paused for
    // kPauseMillis.
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMillis);
    connect(&m_pause, &QTimer::timeout, this, &LiveErrors::checkNow);
}

QString LiveErrors::checkedFileName(const QString &filePath, const QString &text)
{
    return sourceFileName(filePath, text);
}

void LiveErrors::textChanged()
{
    // Raised even while switched off, so an answer for an older text never matches.
    ++m_revision;
    if (m_on)
        m_pause.start();
}

void LiveErrors::serviceReadyChanged(bool ready)
{
    if (!ready) {
        // An answer asked of a service that has gone is dropped, and the marks are cleared.
        ++m_generation;
        show({});
    } else if (m_on && !m_pause.isActive()) {
        checkNow();
    }
}

void LiveErrors::setEnabled(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    ++m_generation;
    if (on) {
        checkNow();
        return;
    }
    m_pause.stop();
    show({});
}

void LiveErrors::checkNow()
{
    // A direct call stops the pause so that the same text is not checked twice.
    m_pause.stop();
    if (!m_on)
        return;
    const QString home = m_source.jdkHome();
    // Every UTF-16 unit is at least one UTF-8 byte, so a length over the limit rules the text out
    // before it is copied; the exact byte count is checked below.
    if (home.isEmpty() || m_source.length() > kMaxCheckedLength || m_source.untouchedTemplate()) {
        ++m_generation;
        show({});
        return;
    }
    CompileService::CheckRequest request;
    request.home = home;
    request.text = m_source.text();
    if (utf8Length(request.text) > kMaxCheckedLength) {
        ++m_generation;
        show({});
        return;
    }
    const QString path = m_source.filePath();
    request.fileName = checkedFileName(path, request.text);
    // With no file, the options are asked for an empty folder.
    request.options = m_source.options(path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    const quint64 revision = m_revision;
    const quint64 generation = m_generation;
    m_checker(request, [self = QPointer<LiveErrors>(this), revision,
                        generation](std::optional<QList<Finding>> findings) {
        // Not checked: what is shown stays, following the edits.
        if (!self || !findings || revision != self->m_revision || generation != self->m_generation)
            return;
        QList<Finding> errors;
        std::copy_if(findings->cbegin(), findings->cend(), std::back_inserter(errors),
                     [](const Finding &f) { return f.error; });
        self->show(std::move(errors));
    });
}

void LiveErrors::show(QList<Finding> errors)
{
    // A clear over an empty list emits nothing.
    if (errors.isEmpty() && m_errors.isEmpty())
        return;
    m_errors = std::move(errors);
    emit errorsChanged(m_errors);
}

} // namespace ruko

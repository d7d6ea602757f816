#pragma once

#include <QByteArray>
#include <QString>

namespace ruko {

struct KeptPage
{
    bool ok = true;
    QString copy;  // where the page that was there is kept; empty when none needed keeping
    QString error; // when not ok: the file concerned and why, one line each
};

// Before `page`, the page compile writes for `sname`, replaces the file at `pagePath`:
// a file there that compile did not write (for this source, at any applet size) is
// the user's own page. It is kept as <pagePath>.bak, or .bak2, .bak3... - the first
// name that is free or is a regular file (not a link, not the page itself) already
// holding those bytes, so no earlier copy is replaced or trusted through a link.
KeptPage keepReplacedPage(const QString &pagePath, const QByteArray &page, const QString &sname);

} // namespace ruko

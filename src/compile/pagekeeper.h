#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruko {

struct KeptPage
{
    bool ok = true;
    QString copy;  // where the page that was there is kept; empty when none needed keeping
    QString error; // when not ok: the file concerned and why, one line each
};

// The <param> tags that the user added to a page compile wrote for `sname`: the page is
// compile's tag for that class (at any size), then only <param> tags and white space,
// maybe "</applet>", and it ends with CR LF. The tags come as written, in their order.
// nullopt for any other page.
std::optional<QStringList> paramsOfCompilePage(const QByteArray &page, const QString &sname);

// The lines compile writes to the page at `pagePath`: its tag at this size, with the
// params of the page there when it is compile's own with params added.
QStringList compilePageLines(const QString &pagePath, const QString &sname, qint16 apw, qint16 aph);

// Before `page`, the page compile writes for `sname`, replaces the file at `pagePath`:
// a file there that compile did not write (for this source, at any applet size, maybe
// with params added) is the user's own page. It is kept as <pagePath>.bak, or .bak2,
// .bak3... - the first name that is free or is a regular file (not a link, not the page
// itself) already holding those bytes, so no earlier copy is replaced or trusted
// through a link.
KeptPage keepReplacedPage(const QString &pagePath, const QByteArray &page, const QString &sname);

} // namespace ruko

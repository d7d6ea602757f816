/*
 * Checks which folder chooseSettingsFolder picks, given a program folder named bin under a
 * temporary root and a config path that is never created. Each row builds a layout, calls the
 * function once and expects bin/ruko or config/ruko. It then checks that the call created nothing
 * in either place.
 */
#include "settings/settingsfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace ruko;

class TstSettingsFolder : public QObject
{
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
};

void TstSettingsFolder::choose_data()
{
    QTest::addColumn<QString>("layout"); // folders under the root, then how bin is set
    QTest::addColumn<bool>("besideProgram");
    // Tokens are applied left to right, so a readonly: or file: token relies on an earlier token
    // having made its parent folder.
    QTest::newRow("build tree") << "bin" << true;
    QTest::newRow("portable copy with its ruko") << "bin bin/ruko" << true;
    QTest::newRow("installed") << "bin share/rukojava" << false;
    QTest::newRow("installed, old ruko beside it") << "bin bin/ruko share/rukojava" << false;
    QTest::newRow("read-only program folder") << "bin readonly:bin" << false;
    QTest::newRow("read-only ruko folder") << "bin bin/ruko readonly:bin/ruko" << false;
    QTest::newRow("ruko is a file") << "bin file:bin/ruko" << false;
}

void TstSettingsFolder::choose()
{
    QFETCH(QString, layout);
    QFETCH(bool, besideProgram);
    // Root ignores permission bits, so the read-only rows would prove nothing.
    if (geteuid() == 0 && layout.contains(QLatin1String("readonly:")))
        QSKIP("root writes into read-only folders");
    QTemporaryDir root;
    const QString config = root.filePath(QStringLiteral("config"));
    const QStringList items = layout.split(QLatin1Char(' '));
    for (const QString &item : items) {
        if (item.startsWith(QLatin1String("readonly:"))) {
            // mid(9) drops the readonly: prefix; owner read and search stay, write goes.
            QFile::setPermissions(root.filePath(item.mid(9)), QFile::ReadOwner | QFile::ExeOwner);
        } else if (item.startsWith(QLatin1String("file:"))) {
            // Opening for writing leaves an empty file, so bin/ruko exists but is not a folder.
            QFile f(root.filePath(item.mid(5)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir(root.path()).mkpath(item));
        }
    }
    const QString bin = root.filePath(QStringLiteral("bin"));
    // Hidden entries are listed too, so a leftover hidden file would make the later comparison
    // fail.
    const QStringList before = QDir(bin).entryList(QDir::AllEntries | QDir::Hidden);

    const QString chosen = chooseSettingsFolder(bin, config);

    QCOMPARE(chosen,
             besideProgram ? bin + QStringLiteral("/ruko") : config + QStringLiteral("/ruko"));
    // Choosing writes nothing.
    QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden), before);
    QVERIFY(!QFileInfo::exists(config));
    // Write permission is given back so QTemporaryDir can remove the tree.
    for (const QString &item : items) {
        if (item.startsWith(QLatin1String("readonly:")))
            QFile::setPermissions(root.filePath(item.mid(9)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QTEST_MAIN(TstSettingsFolder)
#include "tst_settingsfolder.moc"

/*
 * Registers the library's Qt resources exactly once and prepares a QApplication before any window
 * exists. It names the program, installs the composition guard and loads Qt's own Japanese
 * translation when the system has one. It also routes the Japanese Windows font families and
 * "System" to CJK fonts often found on Linux.
 */
#include "application.h"

#include "platform/compositionguard.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

static void initRukoResources()
{
    // The resources live in a static library, so nothing registers them by itself.
    Q_INIT_RESOURCE(rukojava);
}

namespace ruko {

void initResources()
{
    // A function-local static is initialized only once, even with concurrent callers, so repeated
    // calls register nothing twice.
    static const bool once = (initRukoResources(), true);
    Q_UNUSED(once);
}

void setUpApplication(QApplication &app)
{
    initResources();
    installCompositionGuard(app);
    app.setApplicationName(QStringLiteral("rukojava"));
    app.setApplicationDisplayName(QString());
    // The interface is Japanese whatever the locale, the standard buttons included.
    auto *translator = new QTranslator(&app);
    // When qtbase_ja is not installed, the translator stays unused under the app and the standard
    // buttons keep Qt's default language.
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);

    // The first list holds fixed-pitch faces for the monospaced family and the second holds
    // proportional (P) faces. insertSubstitutions tries each list in order.
    const QStringList gothic = {QStringLiteral("IPAGothic"),
                                QStringLiteral("Noto Sans Mono CJK JP"),
                                QStringLiteral("TakaoGothic")};
    const QStringList pgothic = {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"),
                                 QStringLiteral("TakaoPGothic")};
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), pgothic);
    // "System" is given the fixed-pitch list, the same as the monospaced Gothic.
    QFont::insertSubstitutions(QStringLiteral("System"), gothic);
}

} // namespace ruko

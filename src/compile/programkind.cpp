#include "programkind.h"

#include "core/javasource.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <initializer_list>

namespace ruko {

namespace {

using Ptr = const char16_t *;

struct Token
{
    QStringView text;
    bool word; // an identifier, keyword or number; else one character of punctuation
};

bool isWordChar(char16_t c)
{
    if (c < 128)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'$';
    // Java letters reach far beyond ASCII (Japanese class names among them).
    return !QChar::isSpace(c);
}

// The code's tokens down to the members of top-level classes: what lies inside a
// method, an initializer or a nested class is dropped, but not its braces.
QList<Token> outlineTokens(QStringView source)
{
    QList<Token> tokens;
    int depth = 0;
    const Ptr end = source.utf16() + source.size();
    auto keep = [&](Ptr from, Ptr to, bool word) {
        if (depth <= 1)
            tokens.append({QStringView(from, to), word});
    };
    for (Ptr p = source.utf16(); p < end;) {
        const char16_t c = *p;
        const char16_t next = p + 1 < end ? p[1] : 0;
        if (c == u'/' && next == u'/') {
            p = javasource::pastLineComment(p + 2, end);
        } else if (c == u'/' && next == u'*') {
            p = javasource::pastBlockComment(p + 2, end);
        } else if (c == u'"' && next == u'"' && p + 2 < end && p[2] == u'"') {
            p = javasource::pastTextBlock(p + 3, end);
        } else if (c == u'"' || c == u'\'') {
            p = javasource::pastQuoted(p + 1, end, c);
        } else if (QChar::isSpace(c)) {
            ++p;
        } else if (isWordChar(c)) {
            Ptr q = p;
            while (q < end && isWordChar(*q))
                ++q;
            keep(p, q, true);
            p = q;
        } else {
            if (c == u'}' && depth > 0)
                --depth;
            keep(p, p + 1, false);
            if (c == u'{')
                ++depth;
            ++p;
        }
    }
    return tokens;
}

bool isAppletClass(QStringView name)
{
    for (QStringView applet :
         {u"Applet", u"JApplet", u"java.applet.Applet", u"javax.swing.JApplet"})
        if (name == applet)
            return true;
    return false;
}

bool isOneOf(QStringView word, std::initializer_list<QStringView> words)
{
    for (QStringView w : words)
        if (word == w)
            return true;
    return false;
}

bool isMainModifier(QStringView word)
{
    return isOneOf(word, {u"public", u"protected", u"private", u"static", u"final", u"synchronized",
                          u"strictfp"});
}

// The mains a type declares, as the launcher sees them.
struct Mains
{
    enum Form { None, Static, Instance };
    bool launchableOnEveryJdk = false; // public static void main(String[] ...): every JDK
    Form withArgs = None;              // a non-private void main(String[] ...)
    Form withoutArgs = None;           // a non-private void main()
    bool constructors = false;
    bool openConstructor = false; // a non-private one without parameters
    bool members = false;         // methods or fields: at the top level, a compact source

    // JDK 25 and later take main(String[]) first, then main(); an instance main
    // needs an object made by a constructor without parameters.
    Form chosen() const { return withArgs != None ? withArgs : withoutArgs; }
};

// What kind of type holds the mains, for an instance main.
enum class TypeKind { Class, AbstractClass, Record, EmptyRecord, Interface, Enum, Compact };

bool canMakeObject(const Mains &mains, TypeKind typeKind)
{
    switch (typeKind) {
    case TypeKind::Compact:
        return true;
    case TypeKind::Class:
        return !mains.constructors || mains.openConstructor;
    case TypeKind::EmptyRecord:
        return true;
    case TypeKind::Record:
        return mains.openConstructor;
    default:
        return false;
    }
}

bool launchable(const Mains &mains, TypeKind typeKind, bool simpleMains)
{
    if (!simpleMains)
        return mains.launchableOnEveryJdk;
    switch (mains.chosen()) {
    case Mains::Static:
        return true;
    case Mains::Instance:
        return canMakeObject(mains, typeKind);
    default:
        return false;
    }
}

// A top-level type as the outline reads it: enough to follow an inherited main.
struct TopClass
{
    QString name;
    QString base; // the simple name of the class it extends, or empty
    TypeKind typeKind = TypeKind::Class;
    Mains mains;
};

class Outline
{
public:
    explicit Outline(QStringView source) : m_t(outlineTokens(source)), m_n(m_t.size()) {}

    // The classes, and whether the source is compact, go to `classes` and `compact`
    // when given.
    ProgramKind read(QStringView fileClass, int jdkRelease, QList<TopClass> *classes = nullptr,
                     bool *compact = nullptr)
    {
        const bool simpleMains = jdkRelease >= kFirstJdkWithSimpleMains;
        ProgramKind kind;
        for (qsizetype i = 0; i < m_n;) {
            if (annotationAt(i)) {
                i = pastAnnotation(i);
            } else if ((is(i, u"package") && word(i + 1)) || is(i, u"import")) {
                kind.package = kind.package || is(i, u"package");
                i = pastStatement(i);
            } else if (declarationAt(i)) {
                const QStringView name = m_t[i + 1].text;
                TypeKind typeKind = typeKindAt(i);
                qsizetype j = i + 2;
                if (is(j, u"<"))
                    j = pastAngles(j);
                if (typeKind == TypeKind::Record && is(j, u"(") && is(j + 1, u")"))
                    typeKind = TypeKind::EmptyRecord;
                QString simpleBase;
                while (j < m_n && !is(j, u"{") && !is(j, u";")) {
                    if (is(j, u"extends")) {
                        const QString base = qualifiedName(j + 1);
                        kind.applet = kind.applet || isAppletClass(base);
                        if (!base.isEmpty()) {
                            kind.bases << base.section(QLatin1Char('.'), -1);
                            if (simpleBase.isEmpty())
                                simpleBase = kind.bases.last();
                        }
                    }
                    j = is(j, u"(") ? pastGroup(j) : j + 1;
                }
                if (!is(j, u"{")) {
                    i = j;
                    continue;
                }
                i = pastGroup(j);
                const Mains mains = mainsIn(j + 1, i - 1, name, typeKind == TypeKind::Interface);
                if (classes)
                    classes->append({name.toString(), simpleBase, typeKind, mains});
                if (launchable(mains, typeKind, simpleMains) &&
                    (kind.mainClass.isEmpty() || name == fileClass))
                    kind.mainClass = name.toString();
            } else {
                i = is(i, u"{") || is(i, u"(") ? pastGroup(i) : i + 1;
            }
        }
        // Methods and fields outside any class make a compact source: its class bears
        // the file's name, and the classes in it are members of that class.
        if (simpleMains) {
            const Mains top = mainsIn(0, m_n, fileClass, false);
            if (compact)
                *compact = top.members;
            if (top.members)
                kind.mainClass =
                    launchable(top, TypeKind::Compact, true) ? fileClass.toString() : QString();
        }
        kind.program = !kind.applet && !kind.mainClass.isEmpty();
        if (!kind.program)
            kind.mainClass.clear();
        return kind;
    }

private:
    bool is(qsizetype i, QStringView text) const { return i < m_n && m_t[i].text == text; }
    bool word(qsizetype i) const { return i < m_n && m_t[i].word; }

    // Past the bracket that closes the one at i: ( ) or { }.
    qsizetype pastGroup(qsizetype i) const
    {
        const QStringView open = m_t[i].text;
        const QStringView close = open == u"(" ? u")" : u"}";
        for (int level = 0; i < m_n; ++i) {
            if (m_t[i].text == open)
                ++level;
            else if (m_t[i].text == close && --level == 0)
                return i + 1;
        }
        return m_n;
    }

    // Type parameters: "<T extends Comparable<T>>" and the like.
    qsizetype pastAngles(qsizetype i) const
    {
        for (int level = 0; i < m_n && !is(i, u"{"); ++i) {
            if (is(i, u"<"))
                ++level;
            else if (is(i, u">") && --level == 0)
                return i + 1;
        }
        return i;
    }

    qsizetype pastStatement(qsizetype i) const
    {
        while (i < m_n && !is(i, u";"))
            ++i;
        return i + 1;
    }

    // "@Name", "@a.b.Name" or "@Name(...)"; "@interface" declares a type.
    bool annotationAt(qsizetype i) const
    {
        return is(i, u"@") && word(i + 1) && !is(i + 1, u"interface");
    }
    qsizetype pastAnnotation(qsizetype i) const
    {
        i += 2;
        while (is(i, u".") && word(i + 1))
            i += 2;
        return is(i, u"(") ? pastGroup(i) : i;
    }

    QString qualifiedName(qsizetype i) const
    {
        if (!word(i))
            return {};
        QString name = m_t[i].text.toString();
        for (i += 1; is(i, u".") && word(i + 1); i += 2)
            name += QLatin1Char('.') + m_t[i + 1].text.toString();
        return name;
    }

    // "class Name", "interface Name", "enum Name", "record Name(" or "record Name<".
    bool declarationAt(qsizetype i) const
    {
        if (!word(i + 1))
            return false;
        if (is(i, u"class") || is(i, u"interface") || is(i, u"enum"))
            return true;
        return is(i, u"record") && (is(i + 2, u"(") || is(i + 2, u"<"));
    }

    // Past the rest of a member: its body, or its ';'.
    qsizetype pastMember(qsizetype i) const
    {
        while (i < m_n && !is(i, u";") && !is(i, u"{"))
            i = is(i, u"(") ? pastGroup(i) : i + 1;
        return is(i, u"{") ? pastGroup(i) : i + 1;
    }

    // "abstract class", "record", "enum", ...: the modifiers stand before the keyword.
    TypeKind typeKindAt(qsizetype i) const
    {
        if (is(i, u"interface"))
            return TypeKind::Interface;
        if (is(i, u"enum"))
            return TypeKind::Enum;
        if (is(i, u"record"))
            return TypeKind::Record;
        for (qsizetype k = i - 1; k >= 0 && word(k) && !is(k, u"class"); --k) {
            if (is(k, u"abstract"))
                return TypeKind::AbstractClass;
        }
        return TypeKind::Class;
    }

    // The mains and constructors declared in the body between begin and end (not
    // those of nested classes).
    Mains mainsIn(qsizetype i, qsizetype end, QStringView typeName, bool isInterface) const
    {
        Mains mains;
        QList<QStringView> head; // the member's words before its '(', '=' or ';'
        while (i < end) {
            if (annotationAt(i)) {
                i = pastAnnotation(i);
            } else if (is(i, u";") || is(i, u"=")) {
                mains.members = mains.members || isMemberHead(head);
                head.clear();
                i = is(i, u";") ? i + 1 : pastMember(i);
            } else if (is(i, u"{")) {
                head.clear();
                i = pastGroup(i);
            } else if (is(i, u"(")) {
                const qsizetype close = pastGroup(i);
                noteMethod(head, i + 1, close - 1, typeName, isInterface, mains);
                head.clear();
                i = pastMember(close);
            } else {
                head.append(m_t[i++].text);
            }
        }
        return mains;
    }

    // A method or a field, not a type, package or import.
    static bool isMemberHead(const QList<QStringView> &head)
    {
        if (head.size() < 2)
            return false;
        for (QStringView w : head)
            if (isOneOf(w, {u"class", u"interface", u"enum", u"record", u"package", u"import"}))
                return false;
        return true;
    }

    void noteMethod(const QList<QStringView> &head, qsizetype params, qsizetype paramsEnd,
                    QStringView typeName, bool isInterface, Mains &mains) const
    {
        const bool noParams = params == paramsEnd;
        if (!head.isEmpty() && head.last() == typeName &&
            allModifiers(head.first(head.size() - 1))) {
            mains.constructors = true;
            mains.openConstructor =
                mains.openConstructor || (noParams && !head.contains(u"private"));
            return;
        }
        mains.members = mains.members || isMemberHead(head);
        if (head.size() < 2 || head.last() != u"main" || head.at(head.size() - 2) != u"void")
            return;
        const QList<QStringView> modifiers = head.first(head.size() - 2);
        if (!allModifiers(modifiers) || modifiers.contains(u"private"))
            return;
        const bool stringArray = isStringArrayParameter(params, paramsEnd);
        if (!stringArray && !noParams)
            return;
        // In an interface every method is public, and one with a body but no static is
        // a default method, which needs "default" (no main modifier).
        const bool isStatic = modifiers.contains(u"static");
        const Mains::Form form = isStatic ? Mains::Static : Mains::Instance;
        if (stringArray) {
            mains.withArgs = form;
            mains.launchableOnEveryJdk =
                mains.launchableOnEveryJdk ||
                (isStatic && (isInterface || modifiers.contains(u"public")));
        } else {
            mains.withoutArgs = form;
        }
    }

    static bool allModifiers(const QList<QStringView> &words)
    {
        for (QStringView w : words)
            if (!isMainModifier(w))
                return false;
        return true;
    }

    // "String[] a", "String a[]", "String... a", with "final", annotations and
    // "java.lang.String".
    bool isStringArrayParameter(qsizetype i, qsizetype end) const
    {
        QList<qsizetype> kept;
        while (i < end) {
            if (annotationAt(i))
                i = pastAnnotation(i);
            else if (is(i, u"final"))
                ++i;
            else
                kept.append(i++);
        }
        auto at = [&](qsizetype k, QStringView text) {
            return k < kept.size() && m_t[kept[k]].text == text;
        };
        qsizetype k = 0;
        if (at(0, u"String"))
            k = 1;
        else if (at(0, u"java") && at(1, u".") && at(2, u"lang") && at(3, u".") && at(4, u"String"))
            k = 5;
        else
            return false;
        const qsizetype rest = kept.size() - k;
        auto wordAt = [&](qsizetype r) { return m_t[kept[k + r]].word; };
        if (rest == 3 && at(k, u"[") && at(k + 1, u"]"))
            return wordAt(2);
        if (rest == 3 && at(k + 1, u"[") && at(k + 2, u"]"))
            return wordAt(0);
        return rest == 4 && at(k, u".") && at(k + 1, u".") && at(k + 2, u".") && wordAt(3);
    }

    QList<Token> m_t;
    qsizetype m_n;
};

} // namespace

ProgramKind programKind(QStringView source, QStringView fileClass, int jdkRelease)
{
    return Outline(source).read(fileClass, jdkRelease);
}

bool needsJdkWithSimpleMains(QStringView source, QStringView fileClass, int jdkRelease)
{
    return jdkRelease < kFirstJdkWithSimpleMains &&
           programKind(source, fileClass, kFirstJdkWithSimpleMains).program &&
           !programKind(source, fileClass, jdkRelease).program;
}

namespace {

// Follows `extends` from `pending` through the folder's sources, reading each class
// once (a cycle ends, a class without a source ends its branch). `visit` is given each
// class with its source and the classes to follow from it; true stops the walk.
using BaseVisit =
    std::function<bool(const QString &name, const QString &source, QStringList *next)>;

bool followBases(QStringList pending, const SourceOf &sourceOf, QStringList seen,
                 const BaseVisit &visit)
{
    while (!pending.isEmpty()) {
        const QString base = pending.takeFirst();
        if (seen.contains(base))
            continue;
        seen << base;
        const std::optional<QString> source = sourceOf(base);
        if (!source)
            continue;
        QStringList next;
        if (visit(base, *source, &next))
            return true;
        pending << next;
    }
    return false;
}

// Whether java starts `top` by a main it inherits from classes of the folder. Static
// mains are inherited from superclasses only, and an instance main needs an object of
// `top` itself.
bool inheritsMain(const TopClass &top, const SourceOf &sourceOf, bool simpleMains)
{
    const auto isClass = [](TypeKind h) {
        return h == TypeKind::Class || h == TypeKind::AbstractClass;
    };
    if (top.base.isEmpty() || !isClass(top.typeKind))
        return false;
    return followBases({top.base}, sourceOf, {top.name},
                       [&](const QString &name, const QString &source, QStringList *next) {
                           QList<TopClass> classes;
                           Outline(source).read(name, 0, &classes);
                           for (const TopClass &c : std::as_const(classes)) {
                               if (c.name != name || !isClass(c.typeKind))
                                   continue;
                               Mains seenFromTop = c.mains;
                               seenFromTop.constructors = top.mains.constructors;
                               seenFromTop.openConstructor = top.mains.openConstructor;
                               if (launchable(seenFromTop, top.typeKind, simpleMains))
                                   return true;
                               if (!c.base.isEmpty())
                                   *next << c.base;
                           }
                           return false;
                       });
}

} // namespace

bool extendsAppletThroughFolder(const ProgramKind &kind, const SourceOf &sourceOf)
{
    return followBases(kind.bases, sourceOf, {},
                       [](const QString &name, const QString &source, QStringList *next) {
                           const ProgramKind baseKind = programKind(source, name);
                           *next = baseKind.bases;
                           return baseKind.applet;
                       });
}

ProgramKind programKindInFolder(QStringView source, QStringView fileClass, int jdkRelease,
                                const SourceOf &sourceOf)
{
    QList<TopClass> classes;
    bool compact = false;
    ProgramKind kind = Outline(source).read(fileClass, jdkRelease, &classes, &compact);
    if (kind.applet || compact || kind.mainClass == fileClass)
        return kind;
    if (!kind.program && extendsAppletThroughFolder(kind, sourceOf)) {
        kind.applet = true;
        return kind;
    }
    // The file's class first, then the others in order, as for mains of their own.
    const bool simpleMains = jdkRelease >= kFirstJdkWithSimpleMains;
    std::stable_partition(classes.begin(), classes.end(),
                          [&](const TopClass &c) { return c.name == fileClass; });
    for (const TopClass &c : std::as_const(classes)) {
        if (kind.program && c.name != fileClass)
            break; // another class's own main stands
        if (inheritsMain(c, sourceOf, simpleMains)) {
            kind.program = true;
            kind.mainClass = c.name;
            break;
        }
    }
    return kind;
}

} // namespace ruko

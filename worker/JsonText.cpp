/*
 * Finds the boundaries of JSON values without building a tree, so a caller can drop members or
 * elements and write the rest back from the original bytes. valueAt and valueEnd walk the syntax,
 * checking quotes, brackets, colons, commas and nesting depth. members and elements list the child
 * spans of a container that valueAt found, and parsed hands one span to QJsonDocument when its
 * value is needed. rebuilt and applied then produce the edited text.
 */
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace JsonText {

namespace {

// Beyond 256 levels valueEnd gives -1, which also bounds its recursion.
constexpr int deepest = 256;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at)
{
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    return at;
}

// One past the closing quote of the string opening at `at`; -1 when it does not close.
qsizetype stringEnd(QByteArrayView text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        // A backslash skips the byte after it, so `\"` does not close the string; a raw control
        // byte makes the string malformed.
        if (text.at(i) == '\\')
            ++i;
        else if (text.at(i) == '"')
            return i + 1;
        else if (static_cast<unsigned char>(text.at(i)) < 0x20)
            return -1;
    }
    return -1;
}

// One past the end of the value at `at` (no leading space); -1 when malformed.
qsizetype valueEnd(QByteArrayView text, qsizetype at, int depth)
{
    if (at >= text.size() || depth > deepest)
        return -1;
    const char first = text.at(at);
    if (first == '"')
        return stringEnd(text, at);
    if (first == '{' || first == '[') {
        const char close = first == '{' ? '}' : ']';
        qsizetype i = skipSpace(text, at + 1);
        // This handles an empty container, such as "{}" or "[ ]".
        if (i < text.size() && text.at(i) == close)
            return i + 1;
        while (i < text.size()) {
            if (first == '{') {
                if (text.at(i) != '"')
                    return -1;
                i = stringEnd(text, i);
                if (i < 0)
                    return -1;
                i = skipSpace(text, i);
                if (i >= text.size() || text.at(i) != ':')
                    return -1;
                i = skipSpace(text, i + 1);
            }
            i = valueEnd(text, i, depth + 1);
            if (i < 0)
                return -1;
            i = skipSpace(text, i);
            // The text ended before the closing bracket.
            if (i >= text.size())
                return -1;
            if (text.at(i) == close)
                return i + 1;
            if (text.at(i) != ',')
                return -1;
            i = skipSpace(text, i + 1);
        }
        return -1;
    }
    // A number or a literal: checked by the parser when it is read.
    qsizetype i = at;
    while (i < text.size() &&
           (QByteArrayView("+-.eE").contains(text.at(i)) || (text.at(i) >= '0' && text.at(i) <= '9') ||
            (text.at(i) >= 'a' && text.at(i) <= 'z')))
        ++i;
    // When no byte matched, for example a ',' where a value was expected, the value is malformed.
    return i > at ? i : -1;
}

} // namespace

std::optional<Span> valueAt(QByteArrayView text, qsizetype at)
{
    const qsizetype begin = skipSpace(text, at);
    const qsizetype end = valueEnd(text, begin, 0);
    if (end < 0)
        return std::nullopt;
    return Span{begin, end};
}

std::optional<QList<Member>> members(QByteArrayView text, Span container)
{
    if (container.end - container.begin < 2 || text.at(container.begin) != '{')
        return std::nullopt;
    QList<Member> found;
    qsizetype i = skipSpace(text, container.begin + 1);
    // The loop stops before the container's last byte, its closing bracket, and relies on
    // `container` being a span that valueAt accepted.
    while (i < container.end - 1) {
        const qsizetype keyEnd = stringEnd(text, i);
        if (text.at(i) != '"' || keyEnd < 0)
            return std::nullopt;
        // Most keys hold no escape and are read as they stand; the others go through the parser.
        const QByteArrayView inner = text.sliced(i + 1, keyEnd - i - 2);
        const auto key = inner.contains('\\') ? parsed(text, Span{i, keyEnd})
                                              : std::optional<QJsonValue>(QString::fromUtf8(inner));
        const qsizetype colon = skipSpace(text, keyEnd);
        if (!key || colon >= container.end || text.at(colon) != ':')
            return std::nullopt;
        const auto value = valueAt(text, colon + 1);
        if (!value || value->end > container.end)
            return std::nullopt;
        // `whole` runs from the key's quote, so dropping a member drops its key with it.
        found.append(Member{key->toString(), Span{i, value->end}, *value});
        i = skipSpace(text, value->end);
        if (i < container.end - 1 && text.at(i) == ',')
            i = skipSpace(text, i + 1);
    }
    return found;
}

std::optional<QList<Span>> elements(QByteArrayView text, Span container)
{
    if (container.end - container.begin < 2 || text.at(container.begin) != '[')
        return std::nullopt;
    QList<Span> found;
    qsizetype i = skipSpace(text, container.begin + 1);
    while (i < container.end - 1) {
        const auto value = valueAt(text, i);
        if (!value || value->end > container.end)
            return std::nullopt;
        found.append(*value);
        i = skipSpace(text, value->end);
        if (i < container.end - 1 && text.at(i) == ',')
            i = skipSpace(text, i + 1);
    }
    return found;
}

std::optional<QJsonValue> parsed(QByteArrayView text, Span span)
{
    // Wrapped in an array, since a document is an object or an array.
    QByteArray wrapped = '[' + text.sliced(span.begin, span.end - span.begin).toByteArray() + ']';
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QByteArray rebuilt(QByteArrayView text, Span container, const QList<Span>& kept)
{
    // The opening and closing bytes are the container's own. Only commas separate the kept spans,
    // so a member list like `{A, B, C}` keeping A and C gives `{A,C}`.
    QByteArray out(1, text.at(container.begin));
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(text.sliced(kept.at(i).begin, kept.at(i).end - kept.at(i).begin));
    }
    out.append(text.at(container.end - 1));
    return out;
}

QByteArray applied(QByteArrayView text, QList<Replacement> replacements)
{
    // The text is copied from left to right, so the replacements must come in order of their
    // start.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.span.begin < b.span.begin; });
    QByteArray out;
    qsizetype at = 0;
    for (const Replacement& replacement : replacements) {
        out.append(text.sliced(at, replacement.span.begin - at));
        out.append(replacement.with);
        at = replacement.span.end;
    }
    out.append(text.sliced(at));
    return out;
}

} // namespace JsonText

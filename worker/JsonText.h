#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Edits of JSON text that leave everything not removed byte for byte as the browser wrote it: the
// text is read as spans (one per value), and a container is rewritten from the spans it keeps.
namespace JsonText {

struct Span
{
    qsizetype begin = 0;
    qsizetype end = 0; // one past the last byte
};

struct Member
{
    QString key;
    Span whole; // from the key's opening quote to the end of the value
    Span value;
};

// The span of the value starting at `at` (leading white space skipped); nullopt when the text there is
// not one well-formed value. Deeper nesting than a browser writes is refused.
[[nodiscard]] std::optional<Span> valueAt(QByteArrayView text, qsizetype at);

// The members of the object, or the elements of the array, that `container` spans; nullopt when it is
// not one.
[[nodiscard]] std::optional<QList<Member>> members(QByteArrayView text, Span container);
[[nodiscard]] std::optional<QList<Span>> elements(QByteArrayView text, Span container);

// The value a span holds, parsed; nullopt when it does not parse.
[[nodiscard]] std::optional<QJsonValue> parsed(QByteArrayView text, Span span);

// The container rewritten from the spans it keeps, in their order, separated by commas.
[[nodiscard]] QByteArray rebuilt(QByteArrayView text, Span container, const QList<Span>& kept);

// A change of the text: the bytes of `span` replaced by `with`.
struct Replacement
{
    Span span;
    QByteArray with;
};
// The text with the replacements made; they must not overlap.
[[nodiscard]] QByteArray applied(QByteArrayView text, QList<Replacement> replacements);

} // namespace JsonText

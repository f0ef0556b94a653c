#include "TimecardReadings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace TimecardReadings {

bool isList(const QVariant &value)
{
    // Only a real list counts: a text would otherwise read as a list of its
    // characters.
    const int type = value.typeId();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

QList<QVariant> asList(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isList(value))
        return value.toList();
    return {value};
}

QString text(const QVariant &value)
{
    return value.toString();
}

namespace {

// The number a text of digits, perhaps signed and followed by a fraction of
// zeros ("3600", "1.0"), stands for, exactly; nothing for any other text.
// Day numbers and interval bounds are all such texts, and reading them this
// way spares the locale-aware reading its cost for every one of them.
std::optional<double> wholeNumber(QStringView text)
{
    constexpr qsizetype MaxDigits = 15; // every such integer is exact in a double
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.sliced(1);
    const qsizetype point = text.indexOf(u'.');
    const QStringView digits = point < 0 ? text : text.first(point);
    if (digits.isEmpty() || digits.size() > MaxDigits)
        return std::nullopt;
    qint64 result = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        result = result * 10 + (c.unicode() - u'0');
    }
    if (point >= 0) {
        const QStringView zeros = text.sliced(point + 1);
        if (zeros.isEmpty() ||
            !std::all_of(zeros.begin(), zeros.end(), [](QChar c) { return c == u'0'; }))
            return std::nullopt;
    }
    const auto whole = static_cast<double>(result);
    return negative ? -whole : whole;
}

} // namespace

double number(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        if (const std::optional<double> whole =
                wholeNumber(*static_cast<const QString *>(value.constData())))
            return *whole;
    }
    bool ok = false;
    // Texts, as the converter gives every value, are read directly: the
    // variant's own conversion reads them the same way, through a lookup of
    // the conversion for each of the hundreds of thousands of values.
    const double result = value.typeId() == QMetaType::QString
                              ? static_cast<const QString *>(value.constData())->toDouble(&ok)
                              : value.toDouble(&ok);
    return ok && std::isfinite(result) ? result : 0.0;
}

int dayNumber(const QVariant &value)
{
    const double day = number(value);
    if (day >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (day <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(day);
}

bool flag(const QVariant &value)
{
    // A text is read as the variant's own conversion reads it, without the
    // lookup of that conversion for every trigger of every frame.
    if (value.typeId() == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(value.constData());
        // One character, as nearly every trigger element holds: only "0" is off.
        if (text.size() == 1)
            return text.front() != u'0';
        return !(text.isEmpty() || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
    }
    return value.toBool();
}

int integer(const QVariant &value)
{
    bool ok = false;
    const int result =
        value.typeId() == QMetaType::QString ? value.toString().toInt(&ok) : value.toInt(&ok);
    return ok ? result : 0;
}

} // namespace TimecardReadings

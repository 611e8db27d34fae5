/*
 * A line edit that checks its text against a pattern on request instead of blocking keys. Call
 * acceptable before value, because value reads the leading number and ignores the rest: "12abc"
 * gives 12.
 */
#include "corvane/app/views/number_edit.h"

#include <charconv>
#include <cmath>
#include <string>

namespace corvane {

NumberEdit::NumberEdit(int decimals, QWidget* parent) : QLineEdit(parent), decimals_(decimals) {
    setAlignment(Qt::AlignLeft);
    setMaxLength(32);
    const QString pattern =
        decimals > 0 ? QString("-?\\d{0,12}([.,]\\d{0,%1})?").arg(decimals) : QString("-?\\d{0,9}");
    pattern_ = QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

void NumberEdit::setUnsignedDigits(int digits) {
    pattern_ = QRegularExpression(QRegularExpression::anchoredPattern(QString("\\d{0,%1}").arg(digits)));
}

bool NumberEdit::acceptable() const {
    const QString t = text().trimmed();
    // The pattern allows a sign without digits, so a lone minus is refused separately.
    return t.isEmpty() || (pattern_.match(t).hasMatch() && t != "-");
}

double NumberEdit::value() const {
    std::string t = text().trimmed().replace(',', '.').toStdString();
    double v = 0;
    if (!t.empty()) std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// Halves round away from zero: 2.5 becomes 3.
int NumberEdit::intValue() const { return static_cast<int>(std::lround(value())); }

void NumberEdit::setValue(double v) {
    if (zeroEmpty_ && v == 0) {
        clear();
        return;
    }
    char buf[64];
    auto r = decimals_ > 0 ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals_)
                           : std::to_chars(buf, buf + sizeof buf, static_cast<long long>(std::llround(v)));
    // to_chars writes no terminating zero, so the length is passed.
    setText(QString::fromLatin1(buf, static_cast<int>(r.ptr - buf)));
}

}  // namespace corvane
